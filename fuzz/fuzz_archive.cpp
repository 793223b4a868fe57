// Fuzz target: archives from outside. The first byte chooses the format (8-bit or Unicode
// strings, 4- or 8-byte lengths); the rest is read as a class table followed by objects, made
// through a factory that knows every persistent class of the library. Damaged archives must
// raise an archive exception, never crash, hang, leak or allocate without bound; what reading
// returns must be safe to delete the way a host deletes it.
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "zrutil/archive/AArchive.h"
#include "zrutil/archive/AMemFile.h"
#include "zrutil/collections/AObList.h"
#include "zrutil/platform/win/CException.h"
#include "zrutil/settings/ALibraryClasses.h"

namespace {

std::vector<ARoot*> g_created;

ARoot* recordingFactory(const char16_t* name) {
  ARoot* object = ZRCreateLibraryObject(name);
  if (object) g_created.push_back(object);
  return object;
}

// Deletes what the reads handed over: each new object a top-level read returned, as the host
// that asked for it does. Objects that the data left to nobody (read into containers that do
// not own them, and adopted by none that does) would leak in a host too; they are deleted
// afterwards, from the ones that no surviving owning list holds, so that their own contents
// go with them.
void release(const std::vector<ARoot*>& returned) {
  std::unordered_set<const ARoot*> destroyed;
  std::unordered_set<const ARoot*>* previous = zr::detail::exchangeDestroyedLog(&destroyed);
  for (ARoot* object : returned) delete object;
  std::vector<ARoot*> left;
  for (ARoot* object : g_created) {
    if (!destroyed.count(object)) left.push_back(object);
  }
  std::unordered_set<const ARoot*> owned;
  for (ARoot* object : left) {
    const auto* list = dynamic_cast<const AObList*>(object);
    if (list == nullptr || !list->OwnsItems()) continue;
    for (POSITION pos = list->GetHeadPosition(); pos != nullptr;) owned.insert(list->GetNext(pos));
  }
  for (ARoot* object : left) {
    if (!owned.count(object)) delete object;
  }
  zr::detail::exchangeDestroyedLog(previous);
  g_created.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  GLInitArchive(recordingFactory);
  const uint8_t config = data[0];
  std::vector<unsigned char> bytes(data + 1, data + size);
  bytes.push_back(0);  // a memory file needs a buffer even for empty input
  std::vector<ARoot*> returned;
  {
    AMemFile mem(bytes.data(), static_cast<unsigned>(size - 1), 0);
    AArchive ar(&mem, CArchive::load, 4096, nullptr, (config & 1) ? 190 : 240);
    ar.m_b64BitLength = (config & 2) ? 1 : 0;
    try {
      ar.readClassTable();
      for (int i = 0; i < 16; ++i) {
        const size_t before = g_created.size();
        ARoot* object = nullptr;
        try {
          object = ar.torviReadObject();
        } catch (...) {
          // The archive deleted what the failed read made.
          g_created.resize(before);
          throw;
        }
        // A new object belongs to the caller; a reference to one read before does not.
        if (object && g_created.size() > before && g_created[before] == object) {
          returned.push_back(object);
        }
      }
    } catch (CException* e) {
      e->Delete();
    }
  }
  release(returned);
  return 0;
}
