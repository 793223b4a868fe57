// Fuzz target: text files from outside read line by line. The bytes are written to a scratch
// file and read back with AStdioFile::ReadString through buffers of several sizes, in the "C"
// and a UTF-8 locale. Any content must give lines or the end, never a crash or a hang.

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzInputFile.h"
#include "zrutil/archive/AStdioFile.h"
#include "zrutil/platform/win/CException.h"

namespace {

void readAll(const std::u16string& path, unsigned bufferSize) {
  AStdioFile file;
  if (!file.Open(path.c_str(), AFile::fileRead)) return;
  char16_t buffer[600];
  try {
    // A line per call; the loop ends at the end of the file (bounded by the file's size).
    for (int lines = 0; lines < 100000 && file.ReadString(buffer, bufferSize); ++lines) {
    }
  } catch (CException* e) {
    e->Delete();
  }
  file.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInputFile file("fuzz_textfile", ".txt", data, size);
  if (!file.ok()) return 0;
  const std::u16string& path = file.wide();
  const char* locales[] = {"C", "C.UTF-8"};
  for (const char* locale : locales) {
    std::setlocale(LC_CTYPE, locale);
    for (unsigned bufferSize : {2u, 3u, 17u, 600u}) readAll(path, bufferSize);
  }
  std::setlocale(LC_CTYPE, "C");
  return 0;
}
