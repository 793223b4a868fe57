// unZipFileUtil over the platform's zip reader: the message boxes, the log lines and the
// making of the target folder.
#include "zrutil/host/AUnzip.h"

#include <string>

#include "zrutil/collections/AStringArray.h"
#include "zrutil/core/ZRMessageBox.h"
#include "zrutil/platform/os/FileSystem.h"
#include "zrutil/platform/os/internal/ZipReader.h"
#include "zrutil/runtime/KX_LOG.h"

using zr::detail::ZipReader;
using zr::platform::FileSystem;

namespace {

constexpr const char* kCannotOpen = "Failed to open the zip file.";
constexpr const char* kCannotUnzip = "Failed to unzip the downloaded file.";

// Both public overloads come here. The two-argument form passes null `problems`, so report then
// only logs.
int unzip(AFilePath& zip, AFilePath& folder, AStringArray* problems, UnzipReport how,
          const UnzipProgress& progress) {
  const std::string zipPath = FileSystem::toNative(zip.GetFullPath().view());
  const std::string folderPath = FileSystem::toNative(folder.GetFullPath().view());
  // Each problem becomes "ENTRY: REASON", or just the reason when no entry is named. It is logged
  // with the zip's path and, when a list was given, appended to it.
  auto report = [&](const ZipReader::Problem& problem) {
    const std::string line =
        problem.entry.empty() ? problem.reason : problem.entry + ": " + problem.reason;
    KX_LOG::KXLogHelper(__FILE__, __LINE__, 'E').Log("unzip %s: %s", zipPath.c_str(), line.c_str());
    if (problems) problems->Add(AString(FileSystem::fromNative(line)));
  };

  ZipReader reader;
  std::string why;
  if (!reader.open(zipPath, why)) {
    // An open failure names no entry, so its line is the zip path, ": " and the reader's reason.
    report(ZipReader::Problem{"", zipPath + ": " + why});
    if (how == UnzipReport::messageBox) ZRMessageBox(kCannotOpen, 0);
    return 0;
  }
  // A missing folder is made here; one that cannot be made fails in unpackInto with its reason.
  if (!folder.isDirectory()) multiCreateDirectory(FileSystem::fromNative(folderPath).c_str());
  // The message box is shown only in messageBox mode; in silent mode the caller learns of the
  // failure from the 0 result and `problems`.
  if (!reader.unpackInto(folderPath, report, progress)) {
    if (how == UnzipReport::messageBox) ZRMessageBox(kCannotUnzip, 0);
    return 0;
  }
  return 1;
}

}  // namespace

int unZipFileUtil(AFilePath& zip, AFilePath& folder) {
  // An empty progress function, so no progress is reported.
  return unzip(zip, folder, nullptr, UnzipReport::messageBox, {});
}

int unZipFileUtil(AFilePath& zip, AFilePath& folder, AStringArray& problems, UnzipReport how,
                  const UnzipProgress& progress) {
  return unzip(zip, folder, &problems, how, progress);
}
