// AExPointArray: the point and type buffers, their doubling growth and whole-array copies.
// Points and types are plain data, so the buffers are grown with realloc.
#include "zrutil/collections/AExPointArray.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "zrutil/platform/win/CMemoryException.h"

namespace {

// The capacity after doubling `capacity` until it is at least `needed` (`strict`: more than
// `needed`); INT_MAX when doubling would pass it.
int doubledCapacity(int capacity, long long needed, bool strict) {
  if (strict ? needed >= INT_MAX : needed > INT_MAX) AfxThrowMemoryException();
  long long c = capacity < 1 ? 1 : capacity;
  while (strict ? c <= needed : c < needed) c *= 2;
  return c > INT_MAX ? INT_MAX : static_cast<int>(c);
}

template <class T>
T* resized(T* buffer, int capacity) {
  void* p = std::realloc(buffer, static_cast<size_t>(capacity) * sizeof(T));
  if (p == nullptr) AfxThrowMemoryException();
  return static_cast<T*>(p);
}

}  // namespace

AExPointArray::AExPointArray(int capacity) {
  reset(capacity);
}

AExPointArray::AExPointArray(const AExPointArray& other) {
  reset(other.m_capacity);
  m_count = other.m_count;
  std::memcpy(m_points, other.m_points, static_cast<size_t>(m_count) * sizeof(POINT));
  std::memcpy(m_types, other.m_types, static_cast<size_t>(m_count));
}

AExPointArray& AExPointArray::operator=(const AExPointArray& other) {
  if (&other != this) {
    AExPointArray copy(other);
    std::swap(m_capacity, copy.m_capacity);
    std::swap(m_count, copy.m_count);
    std::swap(m_points, copy.m_points);
    std::swap(m_types, copy.m_types);
  }
  return *this;
}

AExPointArray::~AExPointArray() {
  std::free(m_points);
  std::free(m_types);
}

void AExPointArray::reset(int capacity) {
  if (capacity < 1) capacity = 1;
  // Allocate both before freeing anything, so that a failure leaves the array as it was.
  POINT* points = resized<POINT>(nullptr, capacity);
  unsigned char* types = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(capacity)));
  if (types == nullptr) {
    std::free(points);
    AfxThrowMemoryException();
  }
  std::free(m_points);
  std::free(m_types);
  m_points = points;
  m_types = types;
  m_capacity = capacity;
  m_count = 0;
}

void AExPointArray::reallocate(int capacity) {
  m_points = resized(m_points, capacity);
  m_types = resized(m_types, capacity);
  m_capacity = capacity;
}

void AExPointArray::addPoint(const POINT& p, unsigned char type) {
  if (m_count == m_capacity) {
    POINT copy = p;  // `p` may live in the buffer that moves
    reallocate(doubledCapacity(m_capacity, static_cast<long long>(m_count) + 1, false));
    m_points[m_count] = copy;
  } else {
    m_points[m_count] = p;
  }
  m_types[m_count] = type;
  ++m_count;
}

void AExPointArray::addPoint(const AExPointArray& other) {
  int extra = other.m_count;  // read first: `other` may be this array
  if (extra == 0) return;
  long long needed = static_cast<long long>(m_count) + extra;
  int capacity = doubledCapacity(m_capacity, needed, true);
  if (capacity != m_capacity) reallocate(capacity);
  std::memcpy(m_points + m_count, other.m_points, static_cast<size_t>(extra) * sizeof(POINT));
  std::memcpy(m_types + m_count, other.m_types, static_cast<size_t>(extra));
  m_count += extra;
}

void AExPointArray::offsetPoints(const POINT& d) {
  if (d.x == 0 && d.y == 0) return;
  for (int i = 0; i < m_count; ++i) {
    // Wrap-around on overflow, as the platform's 32-bit arithmetic does, without signed overflow.
    m_points[i].x =
        static_cast<int32_t>(static_cast<uint32_t>(m_points[i].x) + static_cast<uint32_t>(d.x));
    m_points[i].y =
        static_cast<int32_t>(static_cast<uint32_t>(m_points[i].y) + static_cast<uint32_t>(d.y));
  }
}
