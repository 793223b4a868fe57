// AString: the library's string of UTF-16 code units with a shared, reference-counted,
// copy-on-write buffer. Passed by value at nearly every interface; converts to and from UTF-8,
// the ANSI code page and the C library's locale, formats printf-style and splits tokens.
//
//   AString s = AString::FastFormat(u"%s-%d", u"part", 7);   // "part-7"
//   AString head, rest = AString::Token(s, u"-", head);       // head "part", rest "7"
#pragma once
/// \file
/// \ingroup layer_core

#include <atomic>
#include <compare>
#include <concepts>
#include <cstdarg>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "zrutil/core/AStringFormat.h"
#include "zrutil/platform/base/SingleThreaded.h"
#include "zrutil/platform/base/ZRExport.h"
#include "zrutil/platform/win/CString.h"

class AFilePath;

/// A string of UTF-16 code units whose buffer copies share until one of them writes
/// (reference-counted copy on write, safe to copy across threads). Converts to and from UTF-8,
/// the ANSI code page and the C library's locale; std::less<AString> is specialised to sort
/// ordinally and to look `const char16_t*` keys up without making a string. Allocation failures
/// (and lengths beyond the range of int) throw std::bad_alloc.
/// \ingroup layer_core
class ZR_API AString {
 public:
  /// Encoding selector of AString(const char*, eCharEncoding): eUTF8 (0) is UTF-8, any other
  /// value the ANSI code page.
  enum eCharEncoding { eUTF8 = 0, eANSI = 1 };

  // ---- Construction and assignment (8-bit text without an encoding argument is UTF-8) ----

  /// The empty string; allocates nothing.
  AString() noexcept : m_pchData(emptyChars()) {}
  /// Shares the buffer of `s` (copies when `s` is locked).
  AString(const AString& s) : m_pchData(s.m_pchData) {
    Data* d = s.data();
    if (d->refs.load(std::memory_order_relaxed) >= 0)
      addRef(d);
    else if (d->allocLength > 0)
      copyLocked(s);
  }
  /// Takes the buffer of `s` (a locked one stays locked), leaving `s` empty.
  AString(AString&& s) noexcept : m_pchData(s.m_pchData) {
    if (data()->allocLength > 0) s.m_pchData = emptyChars();
  }
  /// Copies up to the first 0; null gives an empty string.
  AString(const char16_t* s);
  /// Copies exactly `n` characters; `n` <= 0 gives an empty string.
  AString(const char16_t* s, int n);
  /// `ch` repeated `n` times; `n` < 1 gives an empty string.
  AString(char16_t ch, int n);
  /// From UTF-8 (as FromUtf8); null gives an empty string.
  AString(const char* s);
  /// From the first `n` bytes of UTF-8 (`n` < 0: up to the terminating 0). The result ends at
  /// the first 0 character produced.
  AString(const char* s, int n);
  /// FromUtf8 when `e` is eUTF8, FromANSI otherwise; null gives an empty string.
  AString(const char* s, eCharEncoding e);
  /// All units of a std::u16string_view or a std::u16string. Exactly those types, not a class
  /// derived from or converting to them: a framework string (CString) converts through its
  /// `const char16_t*` instead, as on Windows, so that `AString s(cs)`, `s = cs`,
  /// `s.Compare(cs)` or `s + cs` have one best match rather than two equally good ones.
  template <class S>
  requires(std::same_as<S, std::u16string_view> || std::same_as<S, std::u16string>)
      AString(const S& s)
      : AString(std::u16string_view(s), ViewTag{}) {}
  /// Gives up the share of the buffer (freed with the last) and the 8-bit conversion caches.
  ~AString() {
    if (m_caches.load(std::memory_order_relaxed)) destroyCaches();
    releaseData(data());
  }

  /// Shares the buffer of `s`; copies the text instead when either buffer is locked.
  AString& operator=(const AString& s);
  /// Takes the buffer of `s`, leaving `s` empty; a locked target copies the text into its own
  /// buffer instead and leaves `s` alone.
  AString& operator=(AString&& s);
  AString& operator=(const char16_t* s);  ///< null gives an empty string
  /// The one character `ch`.
  AString& operator=(char16_t ch);
  AString& operator=(const char* s);  ///< UTF-8; null gives an empty string
  AString& operator=(char ch);        ///< widened with sign extension (0xE9 -> U+FFE9)
  /// The path's text (defined with AFilePath).
  AString& operator=(const AFilePath& path);

  /// Appends `s`, which may be this string itself.
  AString& operator+=(const AString& s);
  /// Appends up to the first 0 of `s`; null appends nothing.
  AString& operator+=(const char16_t* s);
  /// Appends one character.
  AString& operator+=(char16_t ch);
  AString& operator+=(char ch);  ///< widened with sign extension (0xE9 -> U+FFE9)
  /// Appends the path's text (defined with AFilePath).
  AString& operator+=(const AFilePath& path);

  /// Same as AString(s): UTF-8 text, e.g. a translatable literal.
  static AString TrString(const char* s) { return AString(s); }

  // ---- Access and buffer control ----

  /// The number of UTF-16 code units (a surrogate pair counts 2), terminator not included.
  int GetLength() const noexcept { return data()->length; }
  /// True when the length is 0.
  bool IsEmpty() const noexcept { return data()->length == 0; }
  /// Characters the buffer can hold without reallocating; 0 for the shared empty buffer.
  int GetAllocLength() const noexcept { return data()->allocLength; }
  /// The characters, 0-terminated; never null.
  operator const char16_t*() const noexcept { return m_pchData; }
  /// The characters, 0-terminated; never null. Valid until the string is next changed.
  const char16_t* GetString() const noexcept { return m_pchData; }
  /// Character `i`; not bounds-checked (0 <= i <= GetLength()).
  char16_t operator[](int i) const noexcept { return m_pchData[i]; }
  /// Makes the buffer private, then stores `ch` at `i`; not bounds-checked (0 <= i < length).
  void SetAt(int i, char16_t ch);

  /// A writable buffer of at least `minLen` characters holding the current text: the current
  /// buffer when unshared and large enough, else a new private one of max(minLen, length).
  /// Finish with ReleaseBuffer.
  char16_t* GetBuffer(int minLen);
  /// GetBuffer(n), then the length becomes `n` (a 0 is stored at `n`).
  char16_t* GetBufferSetLength(int n);
  /// After writing through GetBuffer: the length becomes `n`, or the position of the first 0
  /// when `n` is -1. `n` is kept within the allocated length.
  void ReleaseBuffer(int n = -1);
  /// GetBuffer(0), then marks the buffer locked so that copies take private copies instead of
  /// sharing it. Returns the characters.
  char16_t* LockBuffer();
  /// Ends LockBuffer: copies share the buffer again. Does nothing when the buffer is not locked.
  void UnlockBuffer();
  /// Moves the text into a buffer of exactly its length when the allocation is larger.
  void FreeExtra();
  /// Makes the string empty; a locked buffer stays in place (length 0), any other is released.
  void Empty();
  /// A framework string with a copy of all GetLength() units.
  operator CString() const;

  /// A process-wide empty string.
  static const AString& getEmptyString();

  // ---- Comparison and search (0-based indexes; -1 means not found) ----

  /// Ordinal comparison of the code units: -1, 0 or 1. A null pointer counts as "".
  int Compare(const AString& s) const;
  /// The same against a 0-terminated `s`; null counts as "".
  int Compare(const char16_t* s) const;
  /// Case-insensitive ordinal comparison (towlower of each unit): negative, 0 or positive.
  int CompareNoCase(const AString& s) const;
  /// The same against a 0-terminated `s`; null counts as "".
  int CompareNoCase(const char16_t* s) const;
  /// Comparison by the C library's current collation locale (LC_COLLATE).
  int Collate(const char16_t* s) const;

  /// First position of `ch`, or -1.
  int Find(char16_t ch) const;
  /// Last position of `ch`, or -1.
  int ReverseFind(char16_t ch) const;
  /// First position of `s`; an empty (or null) `s` is found at 0.
  int Find(const AString& s) const;
  /// The same for a 0-terminated `s`.
  int Find(const char16_t* s) const;
  /// First position of any character of `set`.
  int FindOneOf(const char16_t* set) const;
  /// The same with a UTF-8 `set`.
  int FindOneOf(const char* set) const;
  /// The leading run of characters that are in `set`.
  AString SpanIncluding(const char16_t* set) const;
  /// The leading run of characters that are not in `set`.
  AString SpanExcluding(const char16_t* set) const;
  /// 1 if a character of this string occurs in `set`, else 0. Walking from the start, a
  /// character whose low byte is a lead byte of the locale's double-byte code page is skipped
  /// together with the character after it.
  int HasCharacters(const AString& set) const;
  /// The first position at or after `start` whose character is not in `seps`; the length when
  /// there is none or when `start` is at or past the end. A negative `start` counts as 0.
  int skipSeparator(int start, const char16_t* seps) const;

  // ---- Extraction and editing ----

  /// The first `n` characters, `n` clamped to 0..length.
  AString Left(int n) const;
  /// The last `n` characters, `n` clamped to 0..length.
  AString Right(int n) const;
  /// `count` characters from `first`; negative arguments count as 0, `count` is cut to the end
  /// and `first` past the end gives "".
  AString Mid(int first, int count) const;
  /// Everything from `first` on (a negative `first` counts as 0).
  AString Mid(int first) const;
  /// Removes the character at `i`; an `i` outside the text changes nothing. Returns the length.
  int Delete(int i);
  /// Upper case in place (towupper per code point in the C library's locale); returns *this.
  AString& MakeUpper();
  /// Lower case in place (towlower per code point in the C library's locale); returns *this.
  AString& MakeLower();
  /// Removes leading white space (iswspace); returns *this.
  AString& TrimLeft();
  /// Removes trailing white space (iswspace); returns *this.
  AString& TrimRight();
  /// Removes white space at both ends; returns *this.
  AString& Trim();
  /// Replaces the content with string resource `id` (StringResources::load). Returns non-zero
  /// when found; otherwise the string is left unchanged and 0 is returned.
  int LoadStringW(unsigned int id);

  // ---- Conversion ----

  /// The UTF-8 form, kept in this object's UTF-8 cache: valid until the next UTF-8 conversion
  /// of this object or its destruction. toUtf8, operator const char* and toLatin1 are the same.
  /// Like every const member, safe on one object from several threads at once: converting
  /// unchanged text hands out the same cache, so a pointer another thread holds stays valid.
  const char* toUtf8() const;
  /// toUtf8(): UTF-8, not Latin-1 or the ANSI code page.
  operator const char*() const { return toUtf8(); }
  /// toUtf8(): UTF-8 despite the name, with the same lifetime.
  const char* toLatin1() const { return toUtf8(); }
  /// The UTF-8 form as a standard string (also refreshes the UTF-8 cache).
  std::string toStdString() const;
  /// A standard string with a copy of all GetLength() units.
  std::u16string toU16String() const { return std::u16string(m_pchData, GetLength()); }
  /// UTF-8 of all GetLength() characters.
  static std::string ToUtf8(const AString& s);
  /// The multibyte form in the C library's current LC_CTYPE locale, kept in this object's local
  /// cache (with the same lifetime and thread rules as toUtf8); a static "" when the text cannot
  /// be represented or is empty.
  const char* toLocal8Bit() const;

  /// From 0-terminated UTF-8 (as FromUtf8); null gives "". Malformed input is replaced.
  static AString fromUtf8(const char* s);
  /// From all bytes of `s` as UTF-8; malformed input is replaced.
  static AString fromUtf8(std::string_view s);
  /// From the ANSI code page; null gives "".
  static AString fromLocal8Bit(const char* s);
  /// Convert `s` into `out`; return 1 on success. Input that converts to nothing (null or "")
  /// empties `out` and returns 0. Malformed input is replaced, never rejected.
  static int FromUtf8(const char* s, AString& out);
  /// The same from the ANSI code page; text that does not convert also empties `out` and
  /// returns 0.
  static int FromANSI(const char* s, AString& out);

  /// The number at the start of the text (after white space), as swscanf "%lf" reads it in the
  /// current LC_NUMERIC locale; 0.0 when there is none.
  double toDouble() const;
  /// The integer at the start of the text (after white space), as swscanf "%d"; 0 when there is
  /// none. Values outside the range of int clamp to INT_MIN / INT_MAX.
  int toInt() const;

  // ---- Formatting and splitting ----

  /// Replaces the content with the printf-style formatted text (WideFormat conventions): "%s"
  /// takes a const char16_t*, an AString or a CString, "%hs" and "%S" 8-bit (UTF-8) text. A
  /// format written in the call is checked against the arguments when the call compiles
  /// (AStringFormat.h): an argument its conversion cannot take does not compile. A formatting
  /// error gives "".
  template <class... Args>
  AString& Format(AStringFormat<std::type_identity_t<Args>...> fmt, const Args&... args) {
    return formatArgs(fmt.get(), zr::detail::formatArg(args)...);
  }
  /// The same with the format in a variable: a `const char16_t*` (null gives ""), an AString
  /// (which may be this string) or a CString. Only the arguments' kinds are checked: a class
  /// object other than AString or CString does not compile.
  template <zr::detail::FormatText F, class... Args>
  AString& Format(const F& fmt, const Args&... args) {
    static_assert((zr::detail::kFormattable<Args> && ...),
                  "Format takes numbers, pointers, AString and CString, no other objects");
    return formatArgs(zr::detail::formatText(fmt), zr::detail::formatArg(args)...);
  }
  /// Format with the arguments in a `va_list`, which is left for the caller to va_end. The
  /// arguments are not checked: "%s" must find a const char16_t* in the list.
  AString& FormatV(const char16_t* fmt, va_list args);
  /// A new string formatted as Format does, with the same checks.
  template <class... Args>
  static AString FastFormat(AStringFormat<std::type_identity_t<Args>...> fmt, const Args&... args) {
    AString r;
    r.formatArgs(fmt.get(), zr::detail::formatArg(args)...);
    return r;
  }
  /// FastFormat with the format in a variable, checked as Format's.
  template <zr::detail::FormatText F, class... Args>
  static AString FastFormat(const F& fmt, const Args&... args) {
    AString r;
    r.Format(fmt, args...);
    return r;
  }
  /// Replaces the content with `value` in fixed point with `decimals` digits after the locale's
  /// decimal point (LC_NUMERIC); "NaN" when |value| > 1e120. A negative value that rounds to
  /// zero keeps its minus sign ("-0.0").
  AString& LocalDecimalFormat(double value, int decimals);
  /// `src` with every occurrence of `what` replaced by `with`, left to right, never searching
  /// inserted text again. An empty `what` inserts `with` before every character and at the end.
  static AString Replace(const AString& src, const AString& what, const AString& with);
  /// Splits at the first occurrence of the first character of `delims` that occurs in `src`
  /// at all: `head` gets the text before it and the rest after it is returned. With no split,
  /// `head` = `src` and "" is returned.
  static AString Token(AString src, const AString& delims, AString& head);

  /// True when both hold the same code units (case-sensitive).
  friend bool operator==(const AString& a, const AString& b) noexcept {
    return a.view() == b.view();
  }
  /// True when `a` holds the code units of the 0-terminated `b`; null `b` counts as "".
  friend bool operator==(const AString& a, const char16_t* b) noexcept {
    return a.view() == (b ? std::u16string_view(b) : std::u16string_view());
  }
  /// Ordinal order of the code units (as Compare); also gives <, <=, > and >=.
  friend std::strong_ordering operator<=>(const AString& a, const AString& b) noexcept {
    return a.view() <=> b.view();
  }
  /// The same against a 0-terminated `b`; null `b` counts as "".
  friend std::strong_ordering operator<=>(const AString& a, const char16_t* b) noexcept {
    return a.view() <=> (b ? std::u16string_view(b) : std::u16string_view());
  }
  /// The characters as a view of all GetLength() units.
  std::u16string_view view() const noexcept {
    return std::u16string_view(m_pchData, static_cast<size_t>(GetLength()));
  }

 private:
  // 16-byte header in front of the characters. refs: number of strings sharing the buffer, or -1
  // for a locked buffer and for the shared empty buffer (whose allocLength is 0; every other
  // buffer has allocLength > 0).
  struct Data {
    std::atomic<int> refs;
    int length;
    int allocLength;
    int reserved;
    char16_t* chars() noexcept { return reinterpret_cast<char16_t*>(this + 1); }
  };
  static_assert(sizeof(Data) == 16, "AString buffer header must be 16 bytes");
  struct ViewTag {};
  AString(std::u16string_view s, ViewTag);
  struct Caches;

  Data* data() const noexcept { return reinterpret_cast<Data*>(m_pchData) - 1; }
  static char16_t* emptyChars() noexcept;
  static Data* allocData(int n);
  static void freeData(Data* d) noexcept;
  /// Takes one more share of `d` (whose count is 1 or more). While the process has one thread,
  /// no other can touch a count: a plain load and store do, without a locked instruction.
  static void addRef(Data* d) noexcept {
    if (zr::platform::processIsSingleThreaded()) {
      d->refs.store(d->refs.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    } else {
      d->refs.fetch_add(1, std::memory_order_relaxed);
    }
  }
  /// Gives up one share of `d`: frees it when this was the last (or a locked buffer). The last
  /// share needs no atomic change: no other string holds the buffer to race with.
  static void releaseData(Data* d) noexcept {
    const int r = d->refs.load(std::memory_order_acquire);
    if (r == 1 || (r < 0 && d->allocLength > 0)) {
      freeData(d);
    } else if (r > 1) {
      if (zr::platform::processIsSingleThreaded()) {
        d->refs.store(r - 1, std::memory_order_relaxed);
      } else if (d->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        freeData(d);
      }
    }
  }
  void release() noexcept;
  void copyLocked(const AString& s);
  void copyBeforeWrite();
  void assignCopy(const char16_t* s, int n);
  void concatInPlace(const char16_t* s, int n);
  void adopt(Data* d) noexcept;
  void assignUtf8(const char* s, size_t n);
  void formatFrom(const char16_t* fmt, va_list args);
  /// Format's work once its arguments are checked and converted.
  AString& formatArgs(const char16_t* fmt, ...);
  void destroyCaches() noexcept;
  Caches& caches() const;
  /// The UTF-8 cache, brought up to date with the text.
  const std::string& utf8Cache() const;

  char16_t* m_pchData;
  /// The 8-bit conversions, made on first use; set once (atomically, so that const members may
  /// race to make it) and freed with the string.
  mutable std::atomic<Caches*> m_caches{nullptr};
};

/// A new string: `a` followed by `b`.
ZR_API AString operator+(const AString& a, const AString& b);
/// A new string: `a` followed by the 0-terminated `b` (null counts as "").
ZR_API AString operator+(const AString& a, const char16_t* b);
/// A new string: the 0-terminated `a` (null counts as "") followed by `b`.
ZR_API AString operator+(const char16_t* a, const AString& b);
/// A new string: `a` followed by the character `b`.
ZR_API AString operator+(const AString& a, char16_t b);
/// A new string: the character `a` followed by `b`.
ZR_API AString operator+(char16_t a, const AString& b);
/// A new string: `a` followed by `b` widened with sign extension (0xE9 -> U+FFE9).
ZR_API AString operator+(const AString& a, char b);
/// A new string: `a` widened with sign extension (0xE9 -> U+FFE9) followed by `b`.
ZR_API AString operator+(char a, const AString& b);

// A specialisation in namespace std: the reference leaves std out, and Doxygen cannot place this
// class there, so it is kept out of the reference; the AString class comment mentions it.
/// \cond
/// Orders strings by their UTF-16 code units, as operator<=> does, so that std::map<AString, T>
/// and std::set<AString> sort ordinally. It is transparent: a null-terminated `const char16_t*`
/// (null counts as "", a CString converts to it) is compared unit by unit where it stands, so
/// that looking text up in such a container makes no string.
template <>
struct std::less<AString> {
  using is_transparent = void;
  bool operator()(const AString& a, const AString& b) const noexcept { return a.view() < b.view(); }
  bool operator()(const AString& a, const char16_t* b) const noexcept { return compare(a, b) < 0; }
  bool operator()(const char16_t* a, const AString& b) const noexcept { return compare(b, a) > 0; }
  /// <0, 0 or >0 as `key` sorts before, with or after the null-terminated `text`, found
  /// without measuring `text` first.
  static int compare(const AString& key, const char16_t* text) noexcept {
    const char16_t* k = key.GetString();
    const size_t n = static_cast<size_t>(key.GetLength());
    if (text == nullptr) return n == 0 ? 0 : 1;
    size_t i = 0;
    for (; i < n && text[i] != 0; ++i) {
      if (k[i] != text[i]) return k[i] < text[i] ? -1 : 1;
    }
    if (i == n) return text[i] == 0 ? 0 : -1;
    return 1;  // the text ended first
  }
};
/// \endcond

/// Writes the UTF-8 form (for logs and test output).
ZR_API std::ostream& operator<<(std::ostream& os, const AString& s);

/// The process-wide empty string (same as AString::getEmptyString()).
ZR_API const AString& AStringGetEmptyString();

/// ANSI code page to UTF-16, the whole of `src` including its terminator. Returns the units
/// written including the terminator, or 0 on failure (null `src`, a non-null `dst` with
/// `dstCount` 0, or `dst` too small: then `dst` gets as much as fits, 0-terminated). With a
/// null `dst` returns the units needed. Never writes past `dstCount`.
ZR_API size_t AString_mbstowcsz(char16_t* dst, const char* src, size_t dstCount);
/// UTF-16 to the ANSI code page, same rules (counts in bytes).
ZR_API size_t AString_wcstombsz(char* dst, const char16_t* src, size_t dstCount);
