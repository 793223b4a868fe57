// Fuzz target: PostScript and EPS files from outside. The bytes are written to a per-process
// scratch file in the temporary folder and scanned with QuickDSC; the same bytes go through the
// value decoder, the UTF-8 conversion and the screen-settings search. Damaged input must give a
// record or null, never a crash, a hang, an out-of-bounds read or an unbounded allocation.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "zrutil/docscan/QuickDSC.h"
#include "zrutil/platform/FileSystem.h"

namespace {

const std::string& scratchPath() {
  static const std::string path =
      zr::platform::FileSystem::tempDirectory() + "/fuzz_dsc_" + std::to_string(getpid()) + ".ps";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = scratchPath();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  const std::u16string wide = zr::platform::FileSystem::fromNative(path);

  if (DSCInfo* info = QuickDSC(AFilePath(wide.c_str()))) QuickDSCFree(info);

  const std::string text(reinterpret_cast<const char*>(data), size);
  char dst[256];
  ScanPSString(text.c_str(), dst, sizeof dst, size % 2 == 0);
  std::free(convertFromUTF8(text.c_str()));
  double frequency = 0, angle = 0;
  readAdobeScreenSettings(wide.c_str(), "Cyan", 0, static_cast<int64_t>(size), &frequency, &angle);
  return 0;
}
