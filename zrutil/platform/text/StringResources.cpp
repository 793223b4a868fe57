// The library's own string table and the host's installable resource module.
#include "zrutil/platform/text/StringResources.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace zr::platform {

namespace {

// Pairs a text id with a static UTF-16 literal, so the table can be a constexpr array that is
// searched by id.
struct OwnText {
  unsigned id;
  const char16_t* text;
};

// Every text the library shows or names by number, sorted by id.
constexpr OwnText kOwnTexts[] = {
    {1022, u"\u00B0"},
    {1023, u"OK"},
    {2129, u"in"},
    {2130, u"ft"},
    {2131, u"mm"},
    {2132, u"cm"},
    {2133, u"m"},
    {2134, u"pt"},
    {2135, u"inches"},
    {2136, u"Bytes"},
    {2137, u"KB"},
    {2138, u"MB"},
    {2174,
     u"This version of Windows is not supported. Please contact the vendor for a newer version "
     u"of the software."},
    {11703, u"File with same name exists. Overwrite?"},
    {11704, u"Failed to copy file"},
    {12699, u"Please enter a number between %1 and %2 "},
    {12700, u"Error"},
    {13162, u"This file is too big to save as the legacy format."},
    {17000, u"Keyword"},
    {17001, u"Data Column"},
};

// loadOwn's binary search needs ascending ids, so an entry added out of order fails the build; a
// repeated id would still pass, and the search would find the first.
static_assert(std::is_sorted(std::begin(kOwnTexts), std::end(kOwnTexts),
                             [](const OwnText& a, const OwnText& b) { return a.id < b.id; }));

std::mutex& hostMutex() {
  static std::mutex m;
  return m;
}

// The installed table is never changed in place; installing swaps this pointer, so a reader still
// holding a copy keeps its old table alive.
std::shared_ptr<const StringResources::Table>& hostTable() {
  static std::shared_ptr<const StringResources::Table> table;
  return table;
}

}  // namespace

// lower_bound yields the first entry whose id is not below `id`; a mismatch or the end means the
// id is absent.
bool StringResources::loadOwn(unsigned id, std::u16string& out) {
  const OwnText* it = std::lower_bound(std::begin(kOwnTexts), std::end(kOwnTexts), id,
                                       [](const OwnText& t, unsigned key) { return t.id < key; });
  if (it == std::end(kOwnTexts) || it->id != id) return false;
  out = it->text;
  return true;
}

// Only the pointer copy is locked; the search runs unlocked. With {{2131, u"Millimeter"}}
// installed, 2131 gives "Millimeter" and 12700 falls through to "Error".
bool StringResources::load(unsigned id, std::u16string& out) {
  std::shared_ptr<const Table> host;
  {
    std::lock_guard guard(hostMutex());
    host = hostTable();
  }
  if (host) {
    auto it = host->find(id);
    if (it != host->end()) {
      out = it->second;
      return true;
    }
  }
  return loadOwn(id, out);
}

void StringResources::installHostModule(Table table) {
  std::shared_ptr<const Table> next;
  // The table is built before locking, which keeps the allocation out of the critical section; an
  // empty table leaves the pointer null, so load skips the host.
  if (!table.empty()) next = std::make_shared<const Table>(std::move(table));
  std::lock_guard guard(hostMutex());
  hostTable() = std::move(next);
}

}  // namespace zr::platform
