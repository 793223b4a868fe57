// AStringArray: the string array over std::vector<AString>, with the checked reads and writes,
// the growing ElementAt and the two searches. Running out of memory raises CMemoryException*,
// as in the buffer arrays.
#include "zrutil/collections/AStringArray.h"

#include <new>
#include <stdexcept>

#include "zrutil/collections/internal/ACollectionArchive.h"
#include "zrutil/platform/win/CMemoryException.h"

ZR_IMPLEMENT_PERSISTENT(AStringArray)

namespace {

// Runs `grow`, turning the standard library's allocation failures into the library's.
template <class F>
decltype(auto) growing(F&& grow) {
  try {
    return grow();
  } catch (const std::bad_alloc&) {
    AfxThrowMemoryException();
  } catch (const std::length_error&) {
    AfxThrowMemoryException();
  }
}

}  // namespace

AStringArray::AStringArray() = default;
// The root part is copied by ARoot's copy constructor; only the string vector goes through
// `growing`.
AStringArray::AStringArray(const AStringArray& other) : ARoot(other) {
  growing([&] { m_strings = other.m_strings; });
}
AStringArray& AStringArray::operator=(const AStringArray& other) {
  Copy(other);
  return *this;
}
AStringArray::~AStringArray() = default;

AString AStringArray::GetAt(int index) const {
  // An index outside the array yields an empty copy and never touches the vector, so reading
  // cannot grow it.
  if (index < 0 || index >= GetSize()) return AString();
  return m_strings[static_cast<size_t>(index)];
}

AString& AStringArray::ElementAt(int index) {
  if (index < 0) {
    // The scratch string is per thread and emptied on each negative-index call, so threads never
    // see each other's writes through it.
    thread_local AString scratch;
    scratch.Empty();
    return scratch;
  }
  // With size 2, ElementAt(4) resizes to 5, and the new slots 2, 3 and 4 are empty strings.
  if (index >= GetSize()) growing([&] { m_strings.resize(static_cast<size_t>(index) + 1); });
  return m_strings[static_cast<size_t>(index)];
}

void AStringArray::SetAt(int index, const char16_t* text) {
  if (index < 0 || index >= GetSize()) return;
  m_strings[static_cast<size_t>(index)] = AString(text);
}

void AStringArray::SetAtGrow(int index, const char16_t* text) {
  if (index < 0) return;
  ElementAt(index) = AString(text);
}

int AStringArray::Add(const AString& text) {
  growing([&] { m_strings.push_back(text); });
  // After the push_back the new string is the last, so its index is size - 1.
  return GetSize() - 1;
}
int AStringArray::Add(const char16_t* text) {
  return Add(AString(text));
}
int AStringArray::Add(const char* text) {
  return Add(AString(text));
}

void AStringArray::InsertAt(int index, const char16_t* text, int count) {
  if (index < 0 || index > GetSize() || count <= 0) return;
  AString value(text);
  // The text is converted once into `value` and then copied `count` times by the vector.
  growing([&] { m_strings.insert(m_strings.begin() + index, static_cast<size_t>(count), value); });
}

void AStringArray::InsertAt(int index, AStringArray* other) {
  if (other == nullptr || other->IsEmpty() || index < 0 || index > GetSize()) return;
  growing([&] {
    // Inserting a vector's own range into itself is not allowed for std::vector, so this array's
    // strings are copied into a snapshot first.
    if (other == this) {
      std::vector<AString> snapshot(m_strings);
      m_strings.insert(m_strings.begin() + index, snapshot.begin(), snapshot.end());
    } else {
      m_strings.insert(m_strings.begin() + index, other->m_strings.begin(), other->m_strings.end());
    }
  });
}

void AStringArray::RemoveAt(int index, int count) {
  // The test uses size - count so that index + count is never formed. With size 5, index 3 and
  // count 2 it removes strings 3 and 4; index 4 with count 2 does nothing.
  if (index < 0 || count <= 0 || index > GetSize() - count) return;
  m_strings.erase(m_strings.begin() + index, m_strings.begin() + index + count);
}

void AStringArray::SetSize(int newSize, int) {
  if (newSize < 0) return;
  growing([&] { m_strings.resize(static_cast<size_t>(newSize)); });
}

int AStringArray::Append(const AStringArray& other) {
  int oldSize = GetSize();
  growing([&] {
    if (&other == this) {
      // Reserving first keeps push_back from reallocating, so the reference taken by m_strings[i]
      // stays valid. Only the first oldSize strings are copied.
      m_strings.reserve(m_strings.size() * 2);
      for (int i = 0; i < oldSize; ++i) m_strings.push_back(m_strings[static_cast<size_t>(i)]);
    } else {
      m_strings.insert(m_strings.end(), other.m_strings.begin(), other.m_strings.end());
    }
  });
  return oldSize;
}

void AStringArray::Copy(const AStringArray& other) {
  if (&other == this) return;
  growing([&] { m_strings = other.m_strings; });
}

int find(const AStringArray& array, const AString& text) {
  for (int i = 0; i < array.GetSize(); ++i)
    if (array.GetAt(i) == text) return i;
  return -1;
}

int findIgnoreCase(const AStringArray& array, const AString& text) {
  for (int i = 0; i < array.GetSize(); ++i)
    if (array.GetAt(i).CompareNoCase(text) == 0) return i;
  return -1;
}

int AStringArray::torviSerialize(AArchive& ar) {
  if (!zr::detail::beginSection(ar, *this)) return 0;
  if (ar.IsStoring()) {
    ar.Tag(1);
    ar.WriteCount(static_cast<unsigned long long>(GetSize()));
    ar.Tag(2);
    for (int i = 0; i < GetSize(); ++i) ar << m_strings[static_cast<size_t>(i)];
  } else {
    // The stored count resizes the array before tag 2. Without tag 1, the current size decides how
    // many strings are read into the existing slots.
    if (ar.GetTag(1)) SetSize(ar.ReadElementCount(1), -1);
    ar.Tag(2);
    // A skipping archive reads no strings, and the slots keep their values.
    if (!ar.isSkipping()) {
      for (int i = 0; i < GetSize(); ++i) ar >> m_strings[static_cast<size_t>(i)];
    }
  }
  ar.TagEnd();
  return 1;
}
