// A print server unpacks an update: no message box (there is no one to answer it), the reason
// for each entry that failed in a list, the other entries unpacked all the same. The
// update.zip beside this file holds two files and an entry "../outside.txt", which would land
// outside the folder and is refused.
#include <zrutil/zrutil.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

// A server has no one to answer a box: any box a call still shows becomes a line on standard
// error, answered with its default button.
class BoxesToStderr : public zr::platform::MessageBoxPresenter {
 public:
  std::atomic<int> shown{0};
  int show(const std::u16string& text, const std::u16string& caption, unsigned style) override {
    ++shown;
    std::fprintf(stderr, "box \"%s\": %s\n", AString(caption.c_str()).toUtf8(),
                 AString(text.c_str()).toUtf8());
    return defaultButton(style);
  }
  int showAuto(unsigned, const std::u16string& text, const std::u16string& caption) override {
    show(text, caption, 0);
    return kCancel;
  }
};

// Unpacks `zip` into `folder` and prints the result and each problem; the result.
int unpack(const std::filesystem::path& zip, const std::filesystem::path& folder) {
  AFilePath from(AString(zip.c_str())), to(AString(folder.c_str()));
  AStringArray problems;
  const int all = unZipFileUtil(from, to, problems, UnzipReport::silent);
  std::printf("%s: %d\n", zip.filename().c_str(), all);
  for (int i = 0; i < problems.GetSize(); ++i) std::printf("  %s\n", problems.GetAt(i).toUtf8());
  return all;
}

}  // namespace

int main() {
  auto boxes = std::make_shared<BoxesToStderr>();
  zr::platform::MessageBoxPresenter::install(boxes);
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("unzip-example-" + std::to_string(::getpid()));

  // 0: not every entry was unpacked; the two files are there, the refused entry is not.
  const std::filesystem::path folder = scratch / "app";
  const int all = unpack(EXAMPLE_ZIP, folder);
  const bool unpacked = std::filesystem::exists(folder / "readme.txt") &&
                        std::filesystem::exists(folder / "profiles" / "cutter.ini") &&
                        !std::filesystem::exists(scratch / "outside.txt");
  // An archive that cannot be opened: nothing is made, and the list says why.
  const int missing = unpack(scratch / "no-such.zip", scratch / "other");

  std::printf("message boxes shown: %d\n", boxes->shown.load());
  const bool ok = all == 0 && unpacked && missing == 0 && boxes->shown == 0;
  std::filesystem::remove_all(scratch);
  zr::platform::MessageBoxPresenter::install(nullptr);
  return ok ? 0 : 1;
}
