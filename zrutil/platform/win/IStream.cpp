// Reference counting of the structured-storage stream interface.
#include "zrutil/platform/win/IStream.h"

IStream::~IStream() = default;

unsigned long IStream::AddRef() {
  return m_refs.fetch_add(1, std::memory_order_relaxed) + 1;
}

unsigned long IStream::Release() {
  // The thread that takes the count to zero deletes the stream. acq_rel makes other threads'
  // earlier uses visible first.
  const unsigned long left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}
