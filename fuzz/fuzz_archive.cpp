// Fuzz target: archives from outside. The first byte chooses the format (8-bit or Unicode
// strings, 4- or 8-byte lengths); the rest is read as a class table followed by objects, made
// through a factory that knows every persistent class of the library. Damaged archives must
// raise an archive exception, never crash, hang, leak or allocate without bound.
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "zrutil/collections/AObArray.h"
#include "zrutil/collections/AObList.h"
#include "zrutil/persist/AArchive.h"
#include "zrutil/persist/ALibraryClasses.h"
#include "zrutil/persist/AMemFile.h"
#include "zrutil/platform/CException.h"

namespace {

std::vector<ARoot*> g_created;

ARoot* recordingFactory(const char16_t* name) {
  ARoot* object = ZRCreateLibraryObject(name);
  if (object) g_created.push_back(object);
  return object;
}

// Deletes what the successful reads made: containers let go first, so each object is deleted
// once whatever ownership flags the data asked for.
void releaseCreated() {
  std::unordered_set<ARoot*> unique(g_created.begin(), g_created.end());
  for (ARoot* object : unique) {
    if (auto* array = dynamic_cast<AObArray*>(object)) array->RemoveAll();
    if (auto* list = dynamic_cast<AObList*>(object)) list->RemoveAll();
  }
  for (ARoot* object : unique) delete object;
  g_created.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  GLInitArchive(recordingFactory);
  const uint8_t config = data[0];
  std::vector<unsigned char> bytes(data + 1, data + size);
  bytes.push_back(0);  // a memory file needs a buffer even for empty input
  {
    AMemFile mem(bytes.data(), static_cast<unsigned>(size - 1), 0);
    AArchive ar(&mem, CArchive::load, 4096, nullptr, (config & 1) ? 190 : 240);
    ar.m_b64BitLength = (config & 2) ? 1 : 0;
    try {
      ar.readClassTable();
      for (int i = 0; i < 16; ++i) {
        const size_t before = g_created.size();
        try {
          ar.torviReadObject();
        } catch (...) {
          // The archive deleted what the failed read made.
          g_created.resize(before);
          throw;
        }
      }
    } catch (CException* e) {
      e->Delete();
    }
  }
  releaseCreated();
  return 0;
}
