// unZipFileUtil: unpacks a zip archive (a downloaded update, a job package) into a folder,
// telling the user in a message box when it cannot.
//
//   AFilePath zip(u"/srv/in/update.zip"), folder(u"/srv/app");
//   if (!unZipFileUtil(zip, folder)) return;   // the user was told
//   AStringArray problems;                      // a server: no box, the reasons in `problems`
//   if (!unZipFileUtil(zip, folder, problems, UnzipReport::silent)) log(problems);
#pragma once
/// \file
/// \ingroup layer_host

#include <cstdint>
#include <functional>

#include "zrutil/archive/AFilePath.h"
#include "zrutil/platform/base/ZRExport.h"

class AStringArray;

/// Unpacks every entry of the archive `zip` into `folder`, which is made (with any missing
/// folders leading to it) when it does not exist; sub-folders of the entries are made, existing
/// files replaced. The process's current directory is not changed, so other threads may use
/// relative paths meanwhile. Entries that could lead outside `folder` (absolute names, "..",
/// symbolic links on the way or as entries) are refused, and so are entries whose bytes overlap
/// another entry's (an overlapping zip bomb: all such entries) or whose local header disagrees
/// with the archive's directory; a file whose data is damaged leaves nothing under its name; the
/// other entries are still unpacked. Each refused or failed
/// entry is written to the log. Returns 1 when every entry was unpacked. Returns 0 after the
/// message box "Failed to open the zip file." when the archive cannot be opened (nothing is
/// made then), or "Failed to unzip the downloaded file." when any entry was not unpacked.
ZR_API int unZipFileUtil(AFilePath& zip, AFilePath& folder);
/// Called with the bytes unpacked so far and the bytes of all entries.
using UnzipProgress = std::function<void(uint64_t done, uint64_t total)>;

/// How unZipFileUtil tells of a failure besides its result and the log.
enum class UnzipReport {
  messageBox,  ///< a message box, as the two-argument call does (an application with a user)
  silent,      ///< no box: the caller reads `problems` (a server, a service, a batch tool)
};

/// As above; in addition each problem is appended to `problems` as one line, "ENTRY: REASON"
/// (or just the reason for a fault of the archive or the folder). With UnzipReport::silent no
/// message box is shown: a print server without a user unpacks this way.
/// `progress`, when given, is told the bytes unpacked so far and those of all entries as data is
/// written (from the calling thread), and once more at the end: for a progress bar.
ZR_API int unZipFileUtil(AFilePath& zip, AFilePath& folder, AStringArray& problems,
                         UnzipReport how = UnzipReport::messageBox,
                         const UnzipProgress& progress = {});
