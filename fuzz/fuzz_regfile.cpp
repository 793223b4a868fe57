// Fuzz target of the .reg file reader: any bytes must give a defined result, never a crash, a
// hang or an unbounded allocation. A file that parses is written again, and what is written
// must parse back to the same edits (the export's promise that its files import unchanged).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "zrutil/settings/ARegistryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ARegistryFile::Content first;
  std::string error;
  if (!ARegistryFile::parse(std::span<const unsigned char>(data, size), first, error)) return 0;
  std::vector<unsigned char> bytes;
  // A name holding a carriage return has no line to be written on: refused, not a fault.
  const HKEY root = first.root ? first.root : HKEY_CURRENT_USER;
  if (!ARegistryFile::write(root, first.edits, bytes, error)) return 0;
  ARegistryFile::Content second;
  if (!ARegistryFile::parse(bytes, second, error)) std::abort();
  if (second.root != first.root || second.edits.size() != first.edits.size()) std::abort();
  for (size_t i = 0; i < first.edits.size(); ++i) {
    const zr::platform::RegEdit& a = first.edits[i];
    const zr::platform::RegEdit& b = second.edits[i];
    if (a.kind != b.kind || a.key != b.key || a.name != b.name || a.type != b.type ||
        a.data != b.data) {
      std::abort();
    }
  }
  return 0;
}
