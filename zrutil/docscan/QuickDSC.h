// QuickDSC: reads the Document Structuring Convention comments of a PostScript or EPS file
// without interpreting any PostScript, and the small helpers beside it: comment value decoding,
// UTF-8 to ANSI conversion and the screen settings of a named ink.
//
//   DSCInfo* info = QuickDSC(AFilePath(u"/srv/jobs/job.ps"));
//   if (info) { printf("%d pages\n", info->pageCount); QuickDSCFree(info); }
#pragma once
/// \file
/// \ingroup layer_docscan

#include <cstdint>

#include "zrutil/archive/AFilePath.h"
#include "zrutil/docscan/DSCInfo.h"
#include "zrutil/platform/base/ZRExport.h"

/// Scans the file and returns a new record the caller frees with QuickDSCFree. Null when the
/// record cannot be allocated, the file cannot be opened, is shorter than 128 bytes, or its
/// first comment line is missing, does not begin with "%!" or does not stand at the start of
/// the PostScript section; QuickDSCLastFailure then says which. Never throws; holds
/// ALocaleSwitcherEx for the whole scan.
ZR_API DSCInfo* QuickDSC(const AFilePath& path);

/// Why QuickDSC returned null.
enum class QuickDSCFailure {
  none,           ///< the last call on this thread returned a record
  missing,        ///< no file of that name (or a folder on the way is missing)
  unreadable,     ///< the file exists but cannot be read: no permission, a folder, a pipe, EIO
  tooShort,       ///< shorter than 128 bytes
  notPostScript,  ///< its first line is not a "%!" comment at the start of the PostScript
  noMemory,       ///< the record could not be allocated
};

/// Why the last QuickDSC call on the calling thread returned null; `none` after one that
/// returned a record. Kept per thread, as errno is.
ZR_API QuickDSCFailure QuickDSCLastFailure();

/// An English sentence for `failure`, for a log line or a message ("not a PostScript file").
ZR_API const char* QuickDSCFailureText(QuickDSCFailure failure);

/// Frees the record with every list entry, text, the chart and the ICC profile. Null is ignored.
ZR_API void QuickDSCFree(DSCInfo* info);

/// Decodes a comment value as the scan does: blanks trimmed, a PostScript "( )" string with its
/// escapes or a "< >" hexadecimal string decoded, other text verbatim; with `utf8` set, UTF-8 is
/// then converted to the ANSI code page (kept when that fails). When the result is shorter than
/// `dstSize` it is copied to `dst` and 1 returned; else (also for an empty value) 0.
ZR_API int ScanPSString(const char* src, char* dst, unsigned int dstSize, bool utf8);

/// UTF-8 text in the ANSI code page, as a new C-heap string the caller frees with free(). Null
/// when the input is null or empty, or is not valid UTF-8.
ZR_API char* convertFromUTF8(const char* text);

/// Reads bytes [start, end) of the file and finds "/" + `name`, then the first "setscreen" after
/// it; the two numbers before the spot function in front of "setscreen" are the frequency and
/// the angle. Returns 1 with both set; else 0 (`*frequency` is 0 once the range was read).
ZR_API int readAdobeScreenSettings(const char16_t* path, const char* name, int64_t start,
                                   int64_t end, double* frequency, double* angle);
