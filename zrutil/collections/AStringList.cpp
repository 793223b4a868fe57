// AStringList: the numbered string list over a vector of strings.
#include "zrutil/collections/AStringList.h"

#include <string_view>

#include "zrutil/collections/internal/ACollectionArchive.h"

ZR_IMPLEMENT_PERSISTENT(AStringList)

namespace {
// A null pointer becomes an empty view, so it is never measured as a 0-terminated string.
std::u16string_view viewOf(const char16_t* text) {
  return text != nullptr ? std::u16string_view(text) : std::u16string_view();
}
}  // namespace

AStringList::AStringList(int) {}

AStringList::~AStringList() = default;

long AStringList::AddHead(const char16_t* text) {
  m_strings.insert(m_strings.begin(), AString(viewOf(text)));
  // The inserted string is at position 1. Positions already handed out now name the string before
  // the one they named.
  m_current = 1;
  return m_current;
}

long AStringList::AddTail(const char16_t* text) {
  m_strings.emplace_back(viewOf(text));
  // The new string's position equals the new count: after two strings, adding a third returns 3.
  m_current = GetCount();
  return m_current;
}

void AStringList::AddHead(const AStringList* other) {
  if (other == nullptr) return;
  // The copy is taken before inserting. Inserting a vector's own range into itself is not allowed,
  // and the copy makes AddHead(this) double the list. Neither list-adding form moves the current
  // position.
  const std::vector<AString> copy = other->m_strings;  // `other` may be this list
  m_strings.insert(m_strings.begin(), copy.begin(), copy.end());
}

void AStringList::AddTail(const AStringList* other) {
  if (other == nullptr) return;
  const std::vector<AString> copy = other->m_strings;
  m_strings.insert(m_strings.end(), copy.begin(), copy.end());
}

void AStringList::CopyList(const AStringList& other) {
  if (&other == this) return;
  m_strings = other.m_strings;
  m_current = 0;
}

long AStringList::GetHeadPosition() {
  if (!IsEmpty()) m_current = 1;
  return m_current;
}

long AStringList::GetTailPosition() {
  if (!IsEmpty()) m_current = GetCount();
  return m_current;
}

AString& AStringList::GetNext(long& pos) {
  if (valid(pos)) {
    // Position n is stored at index n - 1.
    m_scratch = m_strings[static_cast<size_t>(pos - 1)];
    // With 2 strings, pos 1 becomes 2 and pos 2 becomes 0, which ends a loop that tests pos != 0.
    pos = pos < GetCount() ? pos + 1 : 0;
  } else {
    pos = 0;
    m_scratch.Empty();
  }
  return m_scratch;
}

// The const form cannot write the scratch string, so it returns a copy instead.
AString AStringList::GetNext(long& pos) const {
  if (!valid(pos)) {
    pos = 0;
    return AString();
  }
  AString s = m_strings[static_cast<size_t>(pos - 1)];
  pos = pos < GetCount() ? pos + 1 : 0;
  return s;
}

AString& AStringList::GetPrev(long& pos) {
  if (valid(pos)) {
    m_scratch = m_strings[static_cast<size_t>(pos - 1)];
    // Moving back from position 1 gives 0, which ends a backward loop.
    --pos;
  } else {
    pos = 0;
    m_scratch.Empty();
  }
  return m_scratch;
}

AString AStringList::GetPrev(long& pos) const {
  if (!valid(pos)) {
    pos = 0;
    return AString();
  }
  // The index is pos - 1 before the decrement, so pos 3 reads the third string and leaves pos at
  // 2.
  return m_strings[static_cast<size_t>(pos-- - 1)];
}

AString& AStringList::GetAt(long pos) {
  if (valid(pos)) {
    m_scratch = m_strings[static_cast<size_t>(pos - 1)];
  } else {
    m_scratch.Empty();
  }
  return m_scratch;
}

AString AStringList::GetAt(long pos) const {
  return valid(pos) ? m_strings[static_cast<size_t>(pos - 1)] : AString();
}

AString& AStringList::GetHead() {
  if (IsEmpty()) {
    m_scratch.Empty();
    return m_scratch;
  }
  return m_strings.front();
}

AString AStringList::GetHead() const {
  return IsEmpty() ? AString() : m_strings.front();
}

AString& AStringList::GetTail() {
  if (IsEmpty()) {
    m_scratch.Empty();
    return m_scratch;
  }
  return m_strings.back();
}

AString AStringList::GetTail() const {
  return IsEmpty() ? AString() : m_strings.back();
}

void AStringList::SetAt(long pos, const char16_t* text) {
  if (valid(pos)) m_strings[static_cast<size_t>(pos - 1)] = AString(viewOf(text));
}

long AStringList::InsertAfter(long pos, const char16_t* text) {
  if (pos < 0 || pos > GetCount()) return 0;
  // Position pos + 1 is index pos, so InsertAfter(0, t) inserts at the front and
  // InsertAfter(count, t) appends. The current position is not changed.
  m_strings.insert(m_strings.begin() + pos, AString(viewOf(text)));
  return pos;
}

long AStringList::InsertBefore(long pos, const char16_t* text) {
  if (pos < 1 || pos > GetCount() + 1) return 0;
  // With 3 strings, InsertBefore(4, t) appends and returns 5.
  m_strings.insert(m_strings.begin() + (pos - 1), AString(viewOf(text)));
  return pos + 1;
}

long AStringList::Find(const char16_t* text) {
  return IsEmpty() ? 0 : Find(text, 1);
}

long AStringList::Find(const char16_t* text, long start) {
  if (!valid(start)) return 0;
  const std::u16string_view wanted = viewOf(text);
  // The search starts at `start` itself and stops at the count. Only a match moves the current
  // position.
  for (long pos = start; pos <= GetCount(); ++pos) {
    if (m_strings[static_cast<size_t>(pos - 1)].view() == wanted) {
      m_current = pos;
      return pos;
    }
  }
  return 0;
}

long AStringList::FindIndex(int index) const {
  // FindIndex(0) on a list of 3 gives 1 and FindIndex(3) gives 0. It converts a 0-based index into
  // a position without searching.
  return index >= 0 && index < GetCount() ? index + 1 : 0;
}

void AStringList::RemoveAt(long pos) {
  if (valid(pos)) m_strings.erase(m_strings.begin() + (pos - 1));
}

AString AStringList::RemoveHead() {
  if (IsEmpty()) return AString();
  AString s = m_strings.front();
  m_strings.erase(m_strings.begin());
  return s;
}

AString AStringList::RemoveTail() {
  if (IsEmpty()) return AString();
  AString s = m_strings.back();
  m_strings.pop_back();
  return s;
}

void AStringList::RemoveAll() {
  m_strings.clear();
}

int AStringList::torviSerialize(AArchive& ar) {
  if (!zr::detail::beginSection(ar, *this)) return 0;
  if (ar.IsStoring()) {
    ar.Tag(1);
    ar.WriteCount(static_cast<unsigned long long>(m_strings.size()));
    ar.Tag(2);
    for (const AString& s : m_strings) ar << s;
  } else {
    // Unlike AStringArray's reader, tag 1 is not tested here, and the count is always read.
    ar.Tag(1);
    const int count = ar.ReadElementCount(1);
    ar.Tag(2);
    for (int i = 0; i < count; ++i) {
      AString s;
      ar >> s;
      // Each string is appended with AddTail, so reading adds to the existing strings and leaves
      // the current position at the new count.
      AddTail(s);
    }
  }
  ar.TagEnd();
  return 1;
}
