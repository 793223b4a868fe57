// The growable byte buffer.
#include "zrutil/runtime/KXDynamicMemory.h"

#include <cstring>
#include <new>
#include <utility>

// A grow size of 0 is stored as 1, so SetAllocSize's division by m_growSize can never divide by
// zero.
KXDynamicMemory::KXDynamicMemory(unsigned int allocSize, unsigned int growSize)
    : m_growSize(growSize == 0 ? 1 : growSize) {
  if (allocSize != 0) SetAllocSize(allocSize);
}

KXDynamicMemory::KXDynamicMemory(const KXDynamicMemory& other) : m_growSize(other.m_growSize) {
  if (other.m_data == nullptr) return;
  // The copy gets the source's full capacity, not only its bytes in use, so later appends to it
  // grow at the same points.
  m_data = new (std::nothrow) unsigned char[other.m_allocSize];
  if (m_data == nullptr) return;  // an empty copy: nothing throws
  std::memcpy(m_data, other.m_data, other.m_size);
  // Capacity and size are set only after the allocation has succeeded, so a failed copy stays at 0
  // and 0 with a null buffer.
  m_allocSize = other.m_allocSize;
  m_size = other.m_size;
}

KXDynamicMemory& KXDynamicMemory::operator=(const KXDynamicMemory& other) {
  if (this == &other) return *this;
  // Copy-and-swap: after the swaps the temporary holds the old buffer and frees it when it goes
  // out of scope. A failed copy leaves this object empty.
  KXDynamicMemory copy(other);
  std::swap(m_size, copy.m_size);
  std::swap(m_allocSize, copy.m_allocSize);
  std::swap(m_growSize, copy.m_growSize);
  std::swap(m_data, copy.m_data);
  return *this;
}

KXDynamicMemory::~KXDynamicMemory() {
  delete[] m_data;
}

int KXDynamicMemory::SetAllocSize(unsigned int n) {
  // The round-up is done in 64 bits so that n + m_growSize - 1 cannot wrap. For example, n 5000
  // with step 4096 gives steps 2 and rounded 8192.
  const unsigned long long steps =
      (static_cast<unsigned long long>(n) + m_growSize - 1) / m_growSize;
  const unsigned long long rounded = steps * m_growSize;
  // A capacity below the bytes in use is refused, so SetAllocSize never drops data.
  if (rounded > 0xFFFFFFFFull || rounded < m_size) return -1;
  if (rounded == m_allocSize) return 0;
  unsigned char* data = nullptr;
  // A rounded size of 0 (n 0 with size 0) frees the buffer and leaves m_data null.
  if (rounded != 0) {
    data = new (std::nothrow) unsigned char[rounded];
    if (data == nullptr) return -1;
    if (m_size != 0) std::memcpy(data, m_data, m_size);
  }
  // The old buffer is freed only after the new one has been filled, so any earlier return keeps
  // the contents.
  delete[] m_data;
  m_data = data;
  m_allocSize = static_cast<unsigned int>(rounded);
  return 0;
}

int KXDynamicMemory::AppendData(const void* data, unsigned int count) {
  if (count == 0) return 0;
  if (data == nullptr) return -1;
  const unsigned long long needed = static_cast<unsigned long long>(m_size) + count;
  if (needed > 0xFFFFFFFFull) return -1;
  // The buffer grows only when needed exceeds the capacity. For example, size 4090 plus 16 bytes
  // with step 4096 needs 4106, and the capacity becomes 8192.
  if (needed > m_allocSize && SetAllocSize(static_cast<unsigned int>(needed)) != 0) return -1;
  std::memcpy(m_data + m_size, data, count);
  m_size = static_cast<unsigned int>(needed);
  return 0;
}

int KXDynamicMemory::SetGrowSize(unsigned int n) {
  if (n == 0) return -1;
  m_growSize = n;
  // The current capacity is rounded to the new step, which may grow it: capacity 4096 with step
  // 3000 becomes 6000.
  return m_data != nullptr ? SetAllocSize(m_allocSize) : 0;
}

unsigned char* KXDynamicMemory::GetData(unsigned int offset) {
  // An offset equal to the capacity is accepted and yields the end address.
  if (m_data == nullptr || offset > m_allocSize) return nullptr;
  return m_data + offset;
}

void KXDynamicMemory::SetSize(unsigned int n) {
  m_size = n < m_allocSize ? n : m_allocSize;
}
