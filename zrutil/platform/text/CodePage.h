// Conversions between UTF-16 and the 8-bit encodings the library meets.
//
// UTF-8 is the encoding of 8-bit text that names none. The "ANSI code page" is a process setting
// (ZRUTIL_ACP, default 1252) so that 8-bit text written on Windows decodes as it did there. The
// "local" conversions follow the C library's LC_CTYPE locale. Malformed input never fails a
// conversion: it is replaced (or, for file names, escaped), and nothing reads past the given
// length.
//
//   std::u16string w = zr::platform::CodePage::utf8ToUtf16("caf\xC3\xA9", 5);
#pragma once
/// \file
/// \ingroup layer_platform

#include <cstddef>
#include <string>

#include "zrutil/platform/base/ZRExport.h"

namespace zr::platform {

/// Static conversions between UTF-16 and UTF-8, the C library's wide text, the ANSI code page,
/// any code page iconv knows by its Windows number, and the current LC_CTYPE locale. All are
/// safe from several threads (iconv descriptors are kept per thread).
/// \ingroup layer_platform
class ZR_API CodePage {
 public:
  /// Code page 65001, the number Windows gives UTF-8.
  static constexpr unsigned kUtf8 = 65001;

  /// What the UTF-8 conversions make of bytes that are not UTF-8 and of unpaired surrogates.
  enum class Invalid {
    /// Decoding: each maximal invalid subsequence becomes one U+FFFD. Encoding: an unpaired
    /// surrogate becomes U+FFFD (EF BF BD).
    kReplace,
    /// For native file names, which are bytes: decoding turns each byte that is not part of a
    /// character into the lone surrogate U+DC00 + byte (U+DC80..U+DCFF), and encoding turns such
    /// a lone surrogate back into its byte, so every byte sequence survives the round trip.
    /// Other unpaired surrogates still encode as U+FFFD.
    kEscape,
  };

  /// Decodes `n` bytes of UTF-8 into `dst`, which must have room for `n` code units (UTF-8 never
  /// needs more). Returns the units written.
  static size_t utf8ToUtf16(const char* src, size_t n, char16_t* dst,
                            Invalid invalid = Invalid::kReplace);
  /// The same, into a new string.
  static std::u16string utf8ToUtf16(const char* src, size_t n, Invalid invalid = Invalid::kReplace);

  /// Encodes `n` UTF-16 code units as UTF-8, appending to `out`.
  static void appendUtf8(const char16_t* src, size_t n, std::string& out,
                         Invalid invalid = Invalid::kReplace);
  /// Encodes `n` UTF-16 code units as UTF-8, into a new string.
  static std::string utf16ToUtf8(const char16_t* src, size_t n,
                                 Invalid invalid = Invalid::kReplace);
  /// What the conversion of UTF-16 to wide text makes of a surrogate that is not part of a pair.
  enum class LoneSurrogate {
    kReplace,  ///< it becomes U+FFFD
    kKeep,     ///< it stays as it is (collation keeps such strings apart)
  };

  /// The C library's wide text (UTF-32 here) and UTF-16, both ways; a lone surrogate or a
  /// value beyond Unicode becomes U+FFFD.
  static std::wstring utf16ToWide(const char16_t* src, size_t n);
  /// Wide text (UTF-32) to UTF-16; a surrogate value or one beyond U+10FFFF becomes U+FFFD.
  static std::u16string wideToUtf16(const wchar_t* src, size_t n);
  /// UTF-16 to wide text with the choice of what a lone surrogate becomes.
  static std::wstring utf16ToWide(const char16_t* src, size_t n, LoneSurrogate lone);

  /// Strict UTF-8: the length (1 to 4) of the well-formed character the `n` bytes start with, or
  /// 0 when they start with none (an overlong form, an encoded surrogate, a value past U+10FFFF,
  /// a stray continuation byte, a cut sequence, or n == 0).
  static size_t utf8CharLength(const char* src, size_t n);
  /// True when the `n` bytes are well-formed UTF-8 throughout (as utf8CharLength judges).
  static bool isValidUtf8(const char* src, size_t n);
  /// True when the `n` units hold no surrogate outside a high-low pair.
  static bool isWellFormedUtf16(const char16_t* src, size_t n);

  /// The process's ANSI code page: $ZRUTIL_ACP when it names one iconv knows, else 1252.
  /// Read once, on first use.
  static unsigned ansiCodePage();

  /// Decodes `n` bytes in the ANSI code page. Bytes a single-byte code page leaves undefined
  /// become the code point of the same value (as Windows does); invalid multi-byte sequences
  /// become U+FFFD.
  static std::u16string ansiToUtf16(const char* src, size_t n);
  /// Encodes in the ANSI code page; characters it cannot represent become '?'.
  static std::string utf16ToAnsi(const char16_t* src, size_t n);

  /// Decodes / encodes in any code page iconv knows by its Windows number (1250, 1252, 932, ...);
  /// 0 (Windows' CP_ACP) is the ANSI code page and 65001 is UTF-8. Same replacement rules as the
  /// ANSI conversions. Return false (leaving `out` empty) only when the code page is unknown.
  [[nodiscard]] static bool decode(unsigned codePage, const char* src, size_t n,
                                   std::u16string& out);
  /// Encodes `n` UTF-16 units in code page `codePage` (0 the ANSI code page, 65001 UTF-8),
  /// replacing characters it cannot represent with '?'. False, with `out` empty, only when the
  /// code page is unknown.
  [[nodiscard]] static bool encode(unsigned codePage, const char16_t* src, size_t n,
                                   std::string& out);

  /// C-runtime conversions in the current LC_CTYPE locale (mbstowcs / wcstombs semantics): false
  /// when some input cannot be converted in that locale. This one decodes the 0-terminated
  /// `src` (null gives an empty string and true); `out` is empty on failure.
  [[nodiscard]] static bool localToUtf16(const char* src, std::u16string& out);
  /// Encodes `n` UTF-16 units in the current LC_CTYPE locale, ending a stateful encoding in its
  /// initial shift state. False, with `out` empty, for a lone surrogate or a character the
  /// locale cannot represent.
  [[nodiscard]] static bool utf16ToLocal(const char16_t* src, size_t n, std::string& out);

  /// True when `byte` starts a two-byte character of the current LC_CTYPE locale's double-byte
  /// code page (Shift-JIS, GBK, ...). UTF-8 and single-byte locales have no lead bytes.
  static bool isLocalLeadByte(unsigned char byte);
};

}  // namespace zr::platform
