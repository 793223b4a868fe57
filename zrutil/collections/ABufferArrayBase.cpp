// The buffer mechanics shared by the byte, word, pointer and object arrays. The elements are
// trivially copyable, so the buffer is grown with realloc: the fixed policy (at most 1024 new
// elements per growth) copies large arrays often, and realloc usually extends the block in
// place or moves it with page remapping instead of copying.
#include "zrutil/collections/ABufferArrayBase.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zrutil/platform/win/CMemoryException.h"

namespace {

constexpr int kMinAutoStep = 4;
constexpr int kMaxAutoStep = 1024;

// `a + b` as an element count; a sum that does not fit an int cannot be held.
int checkedSum(int a, int b) {
  long long sum = static_cast<long long>(a) + b;
  if (sum > INT_MAX) AfxThrowMemoryException();
  return static_cast<int>(sum);
}

}  // namespace

ABufferArrayBase::~ABufferArrayBase() {
  std::free(m_pData);
}

void ABufferArrayBase::reallocate(long long capacity) {
  void* p = std::realloc(m_pData, byteCount(capacity));
  if (p == nullptr) AfxThrowMemoryException();
  m_pData = p;
  m_nMaxSize = static_cast<int>(capacity);
}

void ABufferArrayBase::SetSize(int newSize, int growBy) {
  if (growBy != -1) m_nGrowBy = growBy;
  if (newSize < 0) return;
  if (newSize == 0) {
    std::free(m_pData);
    m_pData = nullptr;
    m_nSize = m_nMaxSize = 0;
    return;
  }
  if (m_pData == nullptr) {
    void* p = std::calloc(static_cast<size_t>(newSize), m_elementSize);
    if (p == nullptr) AfxThrowMemoryException();
    m_pData = p;
    m_nSize = m_nMaxSize = newSize;
    return;
  }
  if (newSize > m_nMaxSize) {
    long long step = m_nGrowBy;
    if (step == 0) step = std::clamp(GetSize() / 8, kMinAutoStep, kMaxAutoStep);
    long long capacity = std::max<long long>(newSize, static_cast<long long>(m_nMaxSize) + step);
    reallocate(std::min<long long>(capacity, INT_MAX));
  }
  if (newSize > m_nSize) std::memset(bytes() + byteCount(m_nSize), 0, byteCount(newSize - m_nSize));
  m_nSize = newSize;
}

void ABufferArrayBase::FreeExtra() {
  if (m_nSize == m_nMaxSize) return;
  if (m_nSize == 0) {
    std::free(m_pData);
    m_pData = nullptr;
    m_nMaxSize = 0;
    return;
  }
  reallocate(m_nSize);
}

void ABufferArrayBase::RemoveAt(int index, int count) {
  if (index < 0 || count <= 0 || index > m_nSize - count) return;
  int tail = GetSize() - (index + count);
  if (tail > 0)
    std::memmove(bytes() + byteCount(index), bytes() + byteCount(index + count), byteCount(tail));
  m_nSize -= count;
}

bool ABufferArrayBase::growToHold(int index) {
  if (index < 0) return false;
  if (index >= m_nSize) SetSize(checkedSum(index, 1), -1);
  return true;
}

bool ABufferArrayBase::insertValue(int index, const void* value, int count) {
  if (index < 0 || count < 0) return false;
  if (index < m_nSize) {
    int oldSize = GetSize();
    SetSize(checkedSum(oldSize, count), -1);
    std::memmove(bytes() + byteCount(index + count), bytes() + byteCount(index),
                 byteCount(oldSize - index));
    std::memset(bytes() + byteCount(index), 0, byteCount(count));
  } else {
    SetSize(checkedSum(index, count), -1);
  }
  for (int i = 0; i < count; ++i) std::memcpy(bytes() + byteCount(index + i), value, m_elementSize);
  return true;
}

void ABufferArrayBase::insertArray(int start, const ABufferArrayBase* other) {
  if (other == nullptr || other->m_nSize == 0 || start < 0) return;
  int count = other->GetSize();
  // Inserting into itself moves the source: work from a snapshot.
  std::vector<unsigned char> snapshot;
  const unsigned char* source = other->bytes();
  if (other == this) {
    snapshot.assign(source, source + byteCount(count));
    source = snapshot.data();
  }
  insertValue(start, source, count);
  std::memcpy(bytes() + byteCount(start), source, byteCount(count));
}

int ABufferArrayBase::appendArray(const ABufferArrayBase& other) {
  int oldSize = GetSize();
  int count = other.GetSize();  // read before growing: `other` may be this array
  SetSize(checkedSum(oldSize, count), -1);
  if (count > 0) std::memcpy(bytes() + byteCount(oldSize), other.bytes(), byteCount(count));
  return oldSize;
}

void ABufferArrayBase::copyArray(const ABufferArrayBase& other) {
  if (&other == this) return;
  SetSize(other.GetSize(), -1);
  if (other.m_nSize > 0) std::memcpy(m_pData, other.m_pData, byteCount(other.m_nSize));
}
