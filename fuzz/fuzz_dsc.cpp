// Fuzz target: PostScript and EPS files from outside. The bytes are written to a per-process
// scratch file in the temporary folder and scanned with QuickDSC; the same bytes go through the
// value decoder, the UTF-8 conversion and the screen-settings search. Damaged input must give a
// record or null, never a crash, a hang, an out-of-bounds read or an unbounded allocation.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzInputFile.h"
#include "zrutil/docscan/QuickDSC.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInputFile file("fuzz_dsc", ".ps", data, size);
  if (!file.ok()) return 0;
  const std::u16string& wide = file.wide();

  if (DSCInfo* info = QuickDSC(AFilePath(wide.c_str()))) QuickDSCFree(info);

  const std::string text(reinterpret_cast<const char*>(data), size);
  char dst[256];
  ScanPSString(text.c_str(), dst, sizeof dst, size % 2 == 0);
  std::free(convertFromUTF8(text.c_str()));
  double frequency = 0, angle = 0;
  readAdobeScreenSettings(wide.c_str(), "Cyan", 0, static_cast<int64_t>(size), &frequency, &angle);
  return 0;
}
