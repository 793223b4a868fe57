// Fuzz target: compound documents from outside. The bytes are written to a scratch file, opened
// read-only as a compound document, and every storage and stream in it is walked and read.
// Damaged documents must give a status, never a crash, a hang or an unbounded allocation.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzInputFile.h"
#include "zrutil/platform/win/IStorage.h"

namespace {

void walk(IStorage* storage, int depth) {
  std::vector<STATSTG> elements;
  if (storage->EnumElements(elements) != S_OK) return;
  for (const STATSTG& e : elements) {
    if (e.type == STGTY_STREAM) {
      IStream* stream = nullptr;
      if (storage->OpenStream(e.name.c_str(), STGM_READ | STGM_SHARE_EXCLUSIVE, &stream) != S_OK) {
        continue;
      }
      char buf[4096];
      unsigned long got = 0;
      do {
        got = 0;
        if (stream->Read(buf, sizeof buf, &got) != S_OK) break;
      } while (got == sizeof buf);
      stream->Release();
    } else if (e.type == STGTY_STORAGE && depth < 100) {
      IStorage* child = nullptr;
      if (storage->OpenStorage(e.name.c_str(), STGM_READ | STGM_SHARE_EXCLUSIVE, &child) == S_OK) {
        walk(child, depth + 1);
        child->Release();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInputFile file("fuzz_storage", ".ole", data, size);
  if (!file.ok()) return 0;
  const std::u16string& path = file.wide();
  IStorage* root = nullptr;
  if (StgOpenStorage(path.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, &root) == S_OK) {
    walk(root, 0);
    root->Release();
  }
  return 0;
}
