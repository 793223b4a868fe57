// AColor: a packed RGB colour as a 32-bit colour reference (red in bits 0-7, green 8-15, blue
// 16-23; bits 24-31 carried along), with its archive record.
//
//   AColor orange(255, 128, 0);
//   COLORREF ref = orange;                // 0x000080FF
//   bool same = orange == RGB(255, 128, 0);  // compares with any integer colour
//   orange.torviSerialize(archive);       // a tagged section with the three channels
#pragma once
/// \file
/// \ingroup layer_geometry

#include <concepts>
#include <cstdint>

#include "zrutil/platform/base/ZRExport.h"
#include "zrutil/platform/win/WinTypes.h"

class AArchive;

/// A value of one 32-bit colour; copies are independent. The top byte takes part in copies and
/// comparisons but not in the archive record.
/// \ingroup layer_geometry
class ZR_API AColor {
 public:
  /// 0 (black).
  AColor() = default;
  /// The 32-bit colour reference unchanged, top byte included.
  AColor(COLORREF rgb) : m_color(rgb) {}
  /// The three channels packed, top byte 0 (as the RGB macro).
  AColor(unsigned char r, unsigned char g, unsigned char b)
      : m_color(static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
                (static_cast<uint32_t>(b) << 16)) {}
  /// Each channel is the low 8 bits of trunc(v * 255 / max): no rounding and no clamping, so
  /// a channel above `max` wraps (2.0 of 1.0 gives 254) and a negative one wraps from 256.
  /// A channel that is not a finite number (max 0, infinities, not-a-number) gives 0.
  AColor(double r, double g, double b, double max);
  /// Copies all 32 bits.
  AColor(const AColor& other) = default;
  /// Copies all 32 bits.
  AColor& operator=(const AColor& other) = default;

  /// Bits 0-7, 0 to 255.
  unsigned char Red() const { return static_cast<unsigned char>(m_color & 0xFF); }
  /// Bits 8-15, 0 to 255.
  unsigned char Green() const { return static_cast<unsigned char>((m_color >> 8) & 0xFF); }
  /// Bits 16-23, 0 to 255.
  unsigned char Blue() const { return static_cast<unsigned char>((m_color >> 16) & 0xFF); }
  /// The 32-bit colour reference, top byte included.
  operator COLORREF() const { return m_color; }

  /// Compares the whole 32-bit value, top byte included.
  bool operator==(const AColor& other) const { return m_color == other.m_color; }
  /// As comparing with AColor(rgb) (the low 32 bits of `rgb`). Taking every integer type as it
  /// is makes `color == 0`, `color != dword` and `rgb == color` pick this one comparison
  /// instead of being ambiguous with the built-in one through operator COLORREF.
  template <std::integral T>
  bool operator==(T rgb) const {
    return m_color == static_cast<COLORREF>(rgb);
  }

  /// Writes or reads the colour as a tagged section: tag 0 holds red, green and blue as three
  /// 16-bit values with the channel in the high byte. Reading sets the top byte to 0; a record
  /// without tag 0 leaves the colour unchanged. Damaged data raise the archive's exception.
  /// Returns 1.
  virtual int torviSerialize(AArchive& ar);

 private:
  COLORREF m_color = 0;
};
