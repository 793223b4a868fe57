// Tests of the MD5 digest: RFC 1321's suite, lengths around the padding boundaries, a message of
// many blocks, a digest vector that held data or is the input itself, the 64-bit length field of
// messages too large to hash here, and messages given in pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "zrutil/security/MD5Digest.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::string toHex(const Bytes& b) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (unsigned char c : b) {
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s;
}

std::string md5Hex(const Bytes& data) {
  Bytes digest;
  calculateMD5Hash(data, digest);
  EXPECT_EQ(digest.size(), 16u);
  return toHex(digest);
}

Bytes bytesOf(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

struct TextRow {
  const char* text;
  const char* digest;
};

TEST(MD5Digest, Rfc1321Suite) {
  const TextRow rows[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const TextRow& row : rows) EXPECT_EQ(md5Hex(bytesOf(row.text)), row.digest) << row.text;
}

// Messages of n letters 'a' around the lengths where the padding needs a second block.
TEST(MD5Digest, PaddingBoundaries) {
  const struct {
    std::size_t length;
    const char* digest;
  } rows[] = {
      {55, "ef1772b6dff9a122358552954ad0df65"},   {56, "3b0c8ac703f828b04c6c197006d17218"},
      {57, "652b906d60af96844ebd21b674f35e93"},   {63, "b06521f39153d618550606be297466d5"},
      {64, "014842d480b571495a4a0363793f7367"},   {65, "c743a45e0d2e6a95cb859adae0248435"},
      {119, "8a7bd0732ed6a28ce75f6dabc90e1613"},  {120, "5f61c0ccad4cac44c75ff505e1f1e537"},
      {127, "020406e1d05cdc2aa287641f7ae2cc39"},  {128, "e510683b3f5ffe4093d021808bc6ff70"},
      {1000, "cabe45dcc9ae5b66ba86600cca6b8ba8"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(md5Hex(Bytes(row.length, 'a')), row.digest) << row.length << " bytes";
}

TEST(MD5Digest, MessageOfManyBlocks) {
  Bytes data(std::size_t{1} << 20);
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<unsigned char>((i * 31 + 7) % 251);
  EXPECT_EQ(md5Hex(data), "135194bb26b3ecdb6693b6610b5f81cd");
}

// A message given in pieces of every size around the block boundaries digests as the whole does;
// finish starts the object afresh.
TEST(MD5Digest, PiecesDigestAsTheWhole) {
  Bytes data(1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 31 + 7);
  for (size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 128u, 999u, 1000u}) {
    MD5Digest md5;
    for (size_t at = 0; at < data.size(); at += piece) {
      md5.update(data.data() + at, std::min(piece, data.size() - at));
    }
    EXPECT_EQ(toHex(md5.finish()), md5Hex(data)) << "pieces of " << piece;
    EXPECT_EQ(toHex(md5.finish()), "d41d8cd98f00b204e9800998ecf8427e");
  }
}

TEST(MD5Digest, DigestVectorIsReplaced) {
  const Bytes data(40, 0xAA);
  Bytes digest(100, 0x55);  // held data before: longer than a digest
  calculateMD5Hash(data, digest);
  EXPECT_EQ(toHex(digest), "a2125bb003218804f35340f4d9d897e3");

  Bytes shorter = {1, 2, 3};
  calculateMD5Hash(data, shorter);
  EXPECT_EQ(shorter, digest);

  // The input vector may receive its own digest.
  Bytes same = data;
  calculateMD5Hash(same, same);
  EXPECT_EQ(same, digest);
}

// The padding that ends a message: 0x80, zeros to 56 modulo 64, then the length in bits as a
// 64-bit little-endian number. Lengths of 256 MiB and more need more than 31 bits.
TEST(MD5Digest, PaddingCarriesTheLengthIn64Bits) {
  const struct {
    std::uint64_t length;
    std::size_t paddingSize;
    const char* lengthField;  // the last 8 padding bytes
  } rows[] = {
      {0, 64, "0000000000000000"},
      {3, 61, "1800000000000000"},
      {55, 9, "b801000000000000"},
      {56, 72, "c001000000000000"},
      {64, 64, "0002000000000000"},
      {(std::uint64_t{1} << 28) - 1, 65, "f8ffff7f00000000"},  // 256 MiB - 1
      {std::uint64_t{1} << 28, 64, "0000008000000000"},        // 256 MiB: 2^31 bits
      {std::uint64_t{1} << 29, 64, "0000000001000000"},        // 512 MiB: 2^32 bits
      {(std::uint64_t{5} << 32) + 9, 55, "4800000028000000"},  // 20 GiB and 9 bytes
      {(std::uint64_t{1} << 61) + 1, 63, "0800000000000000"},  // bit count modulo 2^64
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("length " + std::to_string(row.length));
    unsigned char padding[72];
    const std::size_t size = zr::detail::md5Padding(row.length, padding);
    ASSERT_EQ(size, row.paddingSize);
    EXPECT_EQ((row.length + size) % 64, 0u);
    EXPECT_EQ(padding[0], 0x80);
    for (std::size_t i = 1; i + 8 < size; ++i) EXPECT_EQ(padding[i], 0) << "byte " << i;
    EXPECT_EQ(toHex(Bytes(padding + size - 8, padding + size)), row.lengthField);
  }
}

}  // namespace
