// Fuzz target: unZipFileUtil on archives from outside. Each input is written as a zip file and
// unpacked into a fresh folder that holds a symbolic link to a sibling folder, under a scratch
// folder of this process. Whatever the bytes, the unpack must end with a result, and nothing
// beside the fresh folder may appear or change: the run aborts when it does.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "zrutil/collections/AStringArray.h"
#include "zrutil/host/AUnzip.h"
#include "zrutil/platform/os/FileSystem.h"
#include "zrutil/platform/seams/ScriptedMessageBoxPresenter.h"

namespace {

using zr::platform::FileSystem;

struct Scratch {
  std::string parent;   // this process's scratch folder
  std::string zip;      // the input as a file
  std::string target;   // the fresh folder of each input
  std::string outside;  // a sibling the planted link points to
  std::shared_ptr<zr::platform::ScriptedMessageBoxPresenter> boxes;
};

Scratch& scratch() {
  static Scratch* s = [] {
    auto* made = new Scratch;
    std::string pattern = FileSystem::tempDirectory() + "/fuzz_unzip.XXXXXX";
    if (!mkdtemp(pattern.data())) abort();
    made->parent = pattern;
    made->zip = pattern + "/in.zip";
    made->target = pattern + "/target";
    made->outside = pattern + "/outside";
    if (FileSystem::makeDirectory(made->outside) != 0) abort();
    std::FILE* keep = std::fopen((made->outside + "/keep").c_str(), "wb");
    if (!keep) abort();
    std::fclose(keep);
    // No Temp folder here: the log lines of refused entries are dropped.
    setenv("ZRUTIL_APPDIR", pattern.c_str(), 1);
    // The scratch folder goes when the run ends normally.
    std::atexit([] { (void)FileSystem::removeTree(scratch().parent); });
    made->boxes = std::make_shared<zr::platform::ScriptedMessageBoxPresenter>();
    zr::platform::MessageBoxPresenter::install(made->boxes);
    return made;
  }();
  return *s;
}

// The entries of `dir` by name and type, or abort when it cannot be listed.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<FileSystem::DirEntry> list;
  if (FileSystem::listDirectory(dir, list, false) != 0) abort();
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(e.name + ":" + std::to_string(static_cast<int>(e.type)));
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Scratch& s = scratch();
  std::FILE* f = std::fopen(s.zip.c_str(), "wb");
  if (!f) abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  (void)FileSystem::removeTree(s.target);  // absent on the first run; made anew below
  if (FileSystem::makeDirectory(s.target) != 0) abort();
  if (FileSystem::createSymlink("../outside", s.target + "/planted", false) != 0) abort();

  static const std::vector<std::string> parentBefore = entries(s.parent);
  static const std::vector<std::string> outsideBefore = entries(s.outside);
  AFilePath zip(FileSystem::fromNative(s.zip).c_str());
  AFilePath folder(FileSystem::fromNative(s.target).c_str());
  AStringArray problems;
  (void)unZipFileUtil(zip, folder, problems);
  s.boxes->reset();

  std::FILE* keep = std::fopen((s.outside + "/keep").c_str(), "rb");
  const bool keptEmpty = keep && std::fgetc(keep) == EOF;
  if (keep) std::fclose(keep);
  if (entries(s.parent) != parentBefore || entries(s.outside) != outsideBefore || !keptEmpty) {
    std::fprintf(stderr, "fuzz_unzip: something was made outside %s\n", s.target.c_str());
    abort();
  }
  return 0;
}
