// calculateMD5Hash: the MD5 message digest (RFC 1321) of a byte vector.
//
// Inputs of any size are hashed correctly: the message length is counted in 64 bits.
//   std::vector<unsigned char> digest;
//   calculateMD5Hash(data, digest);   // digest.size() == 16
#pragma once
/// \file
/// \ingroup layer_security

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zrutil/platform/base/ZRExport.h"

/// Replaces the contents of `digest` with the 16 bytes of the MD5 digest of `data`, in the
/// standard order (the four state words, each little-endian). `digest` may be `data` itself.
/// Reentrant; only the vectors' allocation can throw.
ZR_API void calculateMD5Hash(const std::vector<unsigned char>& data,
                             std::vector<unsigned char>& digest);

namespace zr::detail {
/// The bytes MD5 appends to a message of `messageLength` bytes: 0x80, zeros up to 56 modulo 64,
/// then the length in bits as a 64-bit little-endian number. Fills `padding` and returns how many
/// bytes it wrote (9 to 72). Exposed so that the length field of messages too large to hash in a
/// test can be checked.
ZR_API std::size_t md5Padding(std::uint64_t messageLength, unsigned char (&padding)[72]);
}  // namespace zr::detail
