// Fuzz target: a third-party skin's skin.ini. The bytes are written to a scratch file and read as
// skin.ini, and given, as one line of UTF-16 units, to the line parser. Any content must give a
// defined result, never a crash, a hang or an unbounded allocation.

#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzInputFile.h"
#include "zrutil/ui/internal/SkinIni.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInputFile file("fuzz_skinini", ".ini", data, size);
  if (!file.ok()) return 0;
  const std::u16string& path = file.wide();
  (void)zr::detail::readSkinIni(path.c_str());

  std::u16string line(size / 2, u'\0');
  for (size_t i = 0; i + 1 < size; i += 2) {
    line[i / 2] = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  }
  zr::detail::SkinSettings settings;
  zr::detail::parseSkinIniLine(line, settings);
  return 0;
}
