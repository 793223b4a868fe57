// calculateMD5Hash: the MD5 message digest (RFC 1321) of a byte vector; MD5Digest the same of
// a message given in pieces (a file read in chunks, in constant memory).
//
// Inputs of any size are hashed correctly: the message length is counted in 64 bits.
//   std::vector<unsigned char> digest;
//   calculateMD5Hash(data, digest);   // digest.size() == 16
//   MD5Digest md5;  md5.update(chunk, n);  ...;  digest = md5.finish();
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

/// The MD5 digest of a message given in pieces of any size, equal to calculateMD5Hash of the
/// whole. A plain value: no allocation until finish.
class ZR_API MD5Digest {
 public:
  /// Adds `size` bytes of `data` to the message.
  void update(const unsigned char* data, std::size_t size);
  /// The 16 bytes of the digest of the message given so far; the object then starts a new one.
  std::vector<unsigned char> finish();

 private:
  std::uint32_t m_state[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
  unsigned char m_buffer[64] = {};  // the start of a block not yet complete
  std::uint64_t m_length = 0;       // bytes given so far
};

namespace zr::detail {
/// The bytes MD5 appends to a message of `messageLength` bytes: 0x80, zeros up to 56 modulo 64,
/// then the length in bits as a 64-bit little-endian number. Fills `padding` and returns how many
/// bytes it wrote (9 to 72). Exposed so that the length field of messages too large to hash in a
/// test can be checked.
ZR_API std::size_t md5Padding(std::uint64_t messageLength, unsigned char (&padding)[72]);
}  // namespace zr::detail
