// Fuzz target: the user-editable files of the host services. The bytes are written to a scratch
// file and read as Colors.ini (the installation's extra inks) and as the update prompt's remind
// file; they are also given, as one line, to the Colors.ini line parser, and as the host's
// message to the building of the update dialog's texts. Any content must give a defined result,
// never a crash, a hang or an unbounded allocation.

#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzInputFile.h"
#include "zrutil/docscan/internal/ColorsIni.h"
#include "zrutil/host/internal/RemindFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInputFile file("fuzz_hostfiles", ".txt", data, size);
  if (!file.ok()) return 0;
  const std::u16string& path = file.wide();

  zr::detail::ColorTable table;
  zr::detail::readColorsIni(path.c_str(), table);
  const zr::detail::RemindFile remind = zr::detail::readRemindFile(path.c_str());
  (void)zr::detail::reminderRunning(remind, 1765584000);  // a fixed moment: runs repeat

  // The bytes as UTF-16 code units (any pairing, lone surrogates included) for the line parser.
  std::u16string line(size / 2, u'\0');
  for (size_t i = 0; i + 1 < size; i += 2) {
    line[i / 2] = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  }
  zr::detail::parseColorLine(line, table);

  // The message as the host gives it: a null-terminated 8-bit text; the link is its tail.
  const std::string message(reinterpret_cast<const char*>(data), size);
  (void)zr::detail::buildUpdateTexts(message.c_str(), message.c_str() + message.size() / 2);
  return 0;
}
