// SBlock: one 64-bit Blowfish cipher block held as two 32-bit words, left then right.
//
// In a byte buffer the block's eight bytes are the two words in big-endian order.
//   SBlock iv(0x01234567u, 0x89ABCDEFu);
//   KXBlowFish cipher(key, keyLength, iv);
#pragma once
/// \file
/// \ingroup layer_security

#include <cstdint>

/// A plain value of two words: a cipher block, or the initial chain value KXBlowFish takes.
/// \ingroup layer_security
struct SBlock {
  /// Both words 0.
  SBlock() = default;
  /// The block whose first four bytes are `left` and last four `right`, big-endian.
  SBlock(std::uint32_t left, std::uint32_t right) : m_left(left), m_right(right) {}

  /// True when both words are equal.
  bool operator==(const SBlock&) const = default;

  /// The first four bytes of the block, most significant first.
  std::uint32_t m_left = 0;
  /// The last four bytes of the block, most significant first.
  std::uint32_t m_right = 0;
};
