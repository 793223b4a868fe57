// AStack: the fixed-capacity stack of doubles.
#include "zrutil/collections/AStack.h"

#include <algorithm>
#include <new>

namespace {
// Uses nothrow new, so a failed allocation returns null and is reported as AStackException instead
// of std::bad_alloc. A capacity of 0 still gets a buffer, and Is_Full treats that stack as full.
double* allocateBuffer(unsigned capacity) {
  double* buffer = new (std::nothrow) double[capacity];
  if (buffer == nullptr) throw AStackException("Out of space!\n");
  return buffer;
}
}  // namespace

AStack::AStack(unsigned capacity) : m_capacity(capacity), m_buffer(allocateBuffer(capacity)) {}

AStack::AStack(const AStack& other)
    : m_capacity(other.m_capacity), m_top(other.m_top), m_buffer(allocateBuffer(other.m_capacity)) {
  // Only the used part, indices 0..m_top, is copied. With m_top 2 that is 3 values; an empty stack
  // (m_top -1) copies none.
  std::copy(other.m_buffer, other.m_buffer + (m_top + 1), m_buffer);
}

AStack& AStack::operator=(const AStack& other) {
  if (this != &other) {
    double* buffer = allocateBuffer(other.m_capacity);  // before any change: throws cleanly
    std::copy(other.m_buffer, other.m_buffer + (other.m_top + 1), buffer);
    delete[] m_buffer;
    m_buffer = buffer;
    m_capacity = other.m_capacity;
    m_top = other.m_top;
  }
  return *this;
}

AStack::~AStack() {
  delete[] m_buffer;
}

void AStack::Push(const double& value) {
  if (Is_Full()) throw AStackException("AStack is full");
  // Pre-increment: the first push moves the index from -1 to 0 and writes slot 0.
  m_buffer[++m_top] = value;
}

double AStack::Pop() {
  if (Is_Empty()) throw AStackException("AStack is empty");
  // Post-decrement: the old top is returned, then the index drops.
  return m_buffer[m_top--];
}

double AStack::Top() const {
  if (Is_Empty()) throw AStackException("Empty stack");
  return m_buffer[m_top];
}
