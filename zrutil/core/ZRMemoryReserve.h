// The emergency memory reserve: one megabyte held back so that a host that runs out of memory
// can still report it.
//
//   AllocateReservedMemory();                                    // at start-up
//   std::set_new_handler([] { NewMemoryHandler(0); });           // frees the reserve, throws
#pragma once
/// \file
/// \ingroup layer_core

#include <cstddef>

#include "zrutil/platform/base/ZRExport.h"

/// Size of the reserve block in bytes.
inline constexpr size_t kZRReservedMemorySize = 1048576;

/// Allocates the reserve block when none exists.
ZR_API void AllocateReservedMemory();
/// Frees the reserve block when it exists.
ZR_API void ReleaseReservedMemory();
/// True while the reserve block is held.
ZR_API bool HasReservedMemory();
/// Frees the reserve and throws a new CMemoryException; never returns. Shaped as the Windows
/// runtime's new-handler; install it through std::set_new_handler with a small lambda.
[[noreturn]] ZR_API int NewMemoryHandler(size_t size);
