// AStackException: what AStack throws when it is full, empty or cannot get its buffer.
//
// what() is the plain 8-bit text ("AStack is full", "AStack is empty", "Empty stack",
// "Out of space!\n"). Thrown and caught by value, like the standard exceptions:
//   try { stack.Pop(); } catch (const AStackException& e) { report(e.what()); }
#pragma once
/// \file
/// \ingroup layer_collections

#include <stdexcept>

#include "zrutil/platform/base/ZRExport.h"

/// What AStack throws, by value, when it is full, empty or cannot get its buffer; what() gives
/// the plain 8-bit text. Its type information lives in the library, so hosts catch this type.
/// \ingroup layer_collections
class ZR_API AStackException : public std::runtime_error {
 public:
  /// An exception whose what() is a copy of `text`.
  explicit AStackException(const char* text);
  ~AStackException() override;
};
