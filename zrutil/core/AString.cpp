// AString: buffer management (sharing, copy-on-write, exact-size allocation), conversions to and
// from 8-bit text, searching, editing and printf-style formatting.
//
// Every buffer is one allocation: a 16-byte header (count, length, allocated length) followed by
// the characters and a terminating 0. Empty strings point into one static buffer nobody frees.
#include "zrutil/core/AString.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <mutex>
#include <new>
#include <ostream>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "zrutil/core/internal/SmallBlocks.h"
#include "zrutil/platform/text/CodePage.h"
#include "zrutil/platform/text/StringResources.h"
#include "zrutil/platform/text/WideFormat.h"

using zr::platform::CodePage;
using zr::platform::WideFormat;

namespace {

// Longest string in characters: lengths are ints, and the byte size must not overflow.
constexpr long long kMaxLength = INT_MAX - 64;

int checkedLength(long long n) {
  if (n < 0 || n > kMaxLength) throw std::bad_alloc();
  return static_cast<int>(n);
}

size_t length16(const char16_t* s) {
  return s ? std::char_traits<char16_t>::length(s) : 0;
}

char16_t widen(char ch) {
  // Sign extension: 0x80..0xFF become U+FF80..U+FFFF.
  return static_cast<char16_t>(static_cast<signed char>(ch));
}

// First `ch` in [p, end), or null.
const char16_t* findUnit(const char16_t* p, const char16_t* end, char16_t ch) {
#if defined(__SSE2__)
  const __m128i needle = _mm_set1_epi16(static_cast<short>(ch));
  while (end - p >= 32) {
    const __m128i* v = reinterpret_cast<const __m128i*>(p);
    __m128i c0 = _mm_cmpeq_epi16(_mm_loadu_si128(v), needle);
    __m128i c1 = _mm_cmpeq_epi16(_mm_loadu_si128(v + 1), needle);
    __m128i c2 = _mm_cmpeq_epi16(_mm_loadu_si128(v + 2), needle);
    __m128i c3 = _mm_cmpeq_epi16(_mm_loadu_si128(v + 3), needle);
    __m128i any = _mm_or_si128(_mm_or_si128(c0, c1), _mm_or_si128(c2, c3));
    if (_mm_movemask_epi8(any)) {
      if (int m = _mm_movemask_epi8(c0)) return p + (__builtin_ctz(m) >> 1);
      if (int m = _mm_movemask_epi8(c1)) return p + 8 + (__builtin_ctz(m) >> 1);
      if (int m = _mm_movemask_epi8(c2)) return p + 16 + (__builtin_ctz(m) >> 1);
      return p + 24 + (__builtin_ctz(_mm_movemask_epi8(c3)) >> 1);
    }
    p += 32;
  }
  while (end - p >= 8) {
    int m = _mm_movemask_epi8(
        _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), needle));
    if (m) return p + (__builtin_ctz(m) >> 1);
    p += 8;
  }
#endif
  for (; p < end; ++p)
    if (*p == ch) return p;
  return nullptr;
}

// Length up to the first 0 within `max` units.
int boundedLength16(const char16_t* s, int max) {
  const char16_t* z = findUnit(s, s + max, 0);
  return z ? static_cast<int>(z - s) : max;
}

// First position of needle[0..m) in hay[0..n), or -1. m >= 2.
int findText(const char16_t* hay, int n, const char16_t* needle, int m) {
  if (m > n) return -1;
  const int last = n - m;  // last possible start
  int i = 0;
  const size_t middleBytes = static_cast<size_t>(m - 2) * sizeof(char16_t);
#if defined(__SSE2__)
  // Candidates are positions where both the first and the last character match; only those
  // are compared in full.
  const __m128i first = _mm_set1_epi16(static_cast<short>(needle[0]));
  const __m128i lastCh = _mm_set1_epi16(static_cast<short>(needle[m - 1]));
  for (; i + 7 <= last; i += 8) {
    __m128i bf = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i));
    __m128i bl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + m - 1));
    int mask =
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(bf, first), _mm_cmpeq_epi16(bl, lastCh)));
    while (mask) {
      int bit = __builtin_ctz(mask);
      int pos = i + (bit >> 1);
      if (std::memcmp(hay + pos + 1, needle + 1, middleBytes) == 0) return pos;
      mask &= ~(3 << bit);
    }
  }
#endif
  const char16_t c0 = needle[0];
  const char16_t* end = hay + last + 1;
  for (const char16_t* p = hay + i; p < end; ++p) {
    p = findUnit(p, end, c0);
    if (!p) break;
    if (p[m - 1] == needle[m - 1] && std::memcmp(p + 1, needle + 1, middleBytes) == 0)
      return static_cast<int>(p - hay);
  }
  return -1;
}

int findIn(const char16_t* hay, int n, const char16_t* needle, int m) {
  if (m <= 0) return 0;
  if (m == 1) {
    const char16_t* p = findUnit(hay, hay + n, needle[0]);
    return p ? static_cast<int>(p - hay) : -1;
  }
  return findText(hay, n, needle, m);
}

bool inSet(const char16_t* set, char16_t ch) {
  if (!set) return false;
  for (; *set; ++set)
    if (*set == ch) return true;
  return false;
}

std::u16string_view viewOf(const char16_t* s) {
  return s ? std::u16string_view(s) : std::u16string_view();
}

int sign(int c) {
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// _wcsicmp semantics over explicit lengths: the end of a string compares as 0.
int compareNoCase(std::u16string_view a, std::u16string_view b) {
  const size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int ca = i < a.size() ? static_cast<int>(std::towlower(a[i])) : 0;
    int cb = i < b.size() ? static_cast<int>(std::towlower(b[i])) : 0;
    if (ca != cb) return ca - cb;
  }
  return 0;
}

// Case-maps in place, one code point at a time; a mapping that would change the number of code
// units is not applied.
template <typename Map>
void mapCase(char16_t* p, int n, Map map) {
  for (int i = 0; i < n; ++i) {
    char16_t c = p[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000) {
      char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (p[i + 1] - 0xDC00);
      char32_t m = static_cast<char32_t>(map(static_cast<wint_t>(cp)));
      if (m >= 0x10000 && m <= 0x10FFFF) {
        p[i] = static_cast<char16_t>(0xD800 + ((m - 0x10000) >> 10));
        p[i + 1] = static_cast<char16_t>(0xDC00 + ((m - 0x10000) & 0x3FF));
      }
      ++i;
    } else {
      wint_t m = map(static_cast<wint_t>(c));
      if (m < 0x10000 && !(m >= 0xD800 && m < 0xE000)) p[i] = static_cast<char16_t>(m);
    }
  }
}

// The leading run of ASCII after white space: the part swscanf could read a number from.
std::string numberPrefix(const char16_t* p, int n) {
  int i = 0;
  while (i < n && std::iswspace(p[i])) ++i;
  std::string out;
  for (; i < n && p[i] != 0 && p[i] < 0x80; ++i) out.push_back(static_cast<char>(p[i]));
  return out;
}

// The first character of the C locale's decimal point; '.' when there is none.
char16_t localDecimalPoint() {
  const std::lconv* lc = std::localeconv();
  const char* dp = lc ? lc->decimal_point : nullptr;
  if (!dp || !*dp) return u'.';
  if (static_cast<unsigned char>(dp[0]) < 0x80) return static_cast<char16_t>(dp[0]);
  std::u16string w;
  if (CodePage::localToUtf16(dp, w) && !w.empty()) return w[0];
  return u'.';
}

// Every "%s" of a format becomes "%ls", so that "%s" always takes a wide string; a doubled
// percent followed by s is rewritten as well (it then prints "%ls").
class RewrittenFormat {
 public:
  explicit RewrittenFormat(const char16_t* fmt) : text_(fmt) {
    // The formatter already reads %s as a wide string, so the rewrite only changes the result
    // where a "%s" follows another '%' ("%%s" prints "%ls"); elsewhere the copy is skipped.
    size_t len = 0, hits = 0;
    bool afterPercent = false;
    for (; fmt[len]; ++len) {
      if (fmt[len] == u'%' && fmt[len + 1] == u's') {
        ++hits;
        if (len > 0 && fmt[len - 1] == u'%') afterPercent = true;
      }
    }
    if (!afterPercent) return;
    const size_t need = len + hits + 1;
    char16_t* out = need <= kStack ? stack_ : (heap_.resize(need), heap_.data());
    text_ = out;
    for (const char16_t* p = fmt; *p; ++p) {
      *out++ = *p;
      if (p[0] == u'%' && p[1] == u's') {
        *out++ = u'l';
        *out++ = u's';
        ++p;
      }
    }
    *out = 0;
  }
  const char16_t* get() const { return text_; }

 private:
  static constexpr size_t kStack = 256;
  const char16_t* text_;
  char16_t stack_[kStack];
  std::u16string heap_;
};

}  // namespace

// ---- Buffers ----

// The 8-bit forms of one string. A conversion of unchanged text leaves them as they are, so
// pointers handed out earlier stay valid while other threads convert the same const string; the
// mutex orders those threads. A cache is rebuilt only after the text (or for `local` the locale)
// changed, which the string's rules forbid while another thread reads it.
struct AString::Caches {
  std::mutex mutex;
  std::u16string utf8Source;  // the text `utf8` was made from
  std::string utf8;
  std::string local;
};

char16_t* AString::emptyChars() noexcept {
  struct EmptyBuffer {
    Data header;
    char16_t text[4];
  };
  static constinit EmptyBuffer s_empty = {{{-1}, 0, 0, 0}, {0, 0, 0, 0}};
  return s_empty.text;
}

namespace {

// The bytes of a buffer for n characters: room for them and the terminator, rounded down to a
// multiple of 4, and the header. Short buffers (most strings) come from SmallBlocks.
size_t bufferBytes(int n) {
  return ((2 * static_cast<size_t>(n) + 5) & ~size_t(3)) + 16;
}

// Under AddressSanitizer every buffer is an allocation of its own, so that it can see a string
// overrun or a buffer used after its end, which blocks cut from a slab would hide.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSmallBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSmallBlocks = false;
#else
constexpr bool kSmallBlocks = true;
#endif
#else
constexpr bool kSmallBlocks = true;
#endif

bool fromSmallBlocks(size_t bytes) {
  return kSmallBlocks && bytes <= zr::detail::SmallBlocks::kLargest;
}

}  // namespace

// n > 0: only the static empty buffer has an allocated length of 0.
AString::Data* AString::allocData(int n) {
  // Room for exactly n characters and the terminator, rounded down to a multiple of 4 bytes.
  const size_t bytes = bufferBytes(n);
  Data* d = static_cast<Data*>(fromSmallBlocks(bytes) ? zr::detail::SmallBlocks::allocate(bytes)
                                                      : ::operator new(bytes));
  new (&d->refs) std::atomic<int>(1);
  d->length = n;
  d->allocLength = n;
  d->reserved = 0;
  d->chars()[n] = 0;
  return d;
}

void AString::freeData(Data* d) noexcept {
  // The allocated length never changes, so it tells where the buffer came from.
  const size_t bytes = bufferBytes(d->allocLength);
  d->refs.~atomic();
  if (fromSmallBlocks(bytes)) {
    zr::detail::SmallBlocks::release(d);
  } else {
    ::operator delete(d);
  }
}

void AString::release() noexcept {
  releaseData(data());
  m_pchData = emptyChars();
}

void AString::adopt(Data* d) noexcept {
  releaseData(data());
  m_pchData = d->chars();
}

void AString::copyLocked(const AString& s) {
  m_pchData = emptyChars();
  assignCopy(s.m_pchData, s.data()->length);
}

// Makes the buffer private before characters are changed in place.
void AString::copyBeforeWrite() {
  Data* d = data();
  if (d->refs.load(std::memory_order_acquire) > 1) {
    const int n = d->length;
    if (n == 0) {  // a shared buffer emptied earlier: nothing to copy
      release();
      return;
    }
    Data* nd = allocData(n);
    std::memcpy(nd->chars(), m_pchData, static_cast<size_t>(n) * sizeof(char16_t));
    adopt(nd);
  }
}

// Replaces the whole content: reuses the buffer when unshared and large enough, otherwise
// allocates exactly n. `s` may point into this string's own buffer.
void AString::assignCopy(const char16_t* s, int n) {
  Data* d = data();
  const bool reusable = d->refs.load(std::memory_order_acquire) < 2 && d->allocLength >= n;
  if (n <= 0) {
    if (reusable && d->allocLength > 0) {
      d->length = 0;
      m_pchData[0] = 0;
    } else if (d->allocLength > 0) {
      release();
    }
    return;
  }
  if (reusable) {
    std::memmove(m_pchData, s, static_cast<size_t>(n) * sizeof(char16_t));
    d->length = n;
    m_pchData[n] = 0;
  } else {
    Data* nd = allocData(n);
    std::memcpy(nd->chars(), s, static_cast<size_t>(n) * sizeof(char16_t));
    adopt(nd);
  }
}

// Appends n characters: in place while unshared and the allocation suffices, else into a new
// buffer of exactly the new length. `s` may point into this string's own buffer.
void AString::concatInPlace(const char16_t* s, int n) {
  if (n <= 0) return;
  Data* d = data();
  const int len = d->length;
  const int total = checkedLength(static_cast<long long>(len) + n);
  if (d->refs.load(std::memory_order_acquire) < 2 && d->allocLength >= total) {
    std::memmove(m_pchData + len, s, static_cast<size_t>(n) * sizeof(char16_t));
    d->length = total;
    m_pchData[total] = 0;
  } else {
    Data* nd = allocData(total);
    std::memcpy(nd->chars(), m_pchData, static_cast<size_t>(len) * sizeof(char16_t));
    std::memcpy(nd->chars() + len, s, static_cast<size_t>(n) * sizeof(char16_t));
    adopt(nd);
  }
}

void AString::destroyCaches() noexcept {
  delete m_caches.exchange(nullptr, std::memory_order_acquire);
}

AString::Caches& AString::caches() const {
  Caches* c = m_caches.load(std::memory_order_acquire);
  if (c) return *c;
  auto* made = new Caches;
  if (m_caches.compare_exchange_strong(c, made, std::memory_order_acq_rel,
                                       std::memory_order_acquire)) {
    return *made;
  }
  delete made;  // another thread made it first
  return *c;
}

// ---- Construction and assignment ----

AString::AString(const char16_t* s) : m_pchData(emptyChars()) {
  assignCopy(s, checkedLength(static_cast<long long>(length16(s))));
}

AString::AString(const char16_t* s, int n) : m_pchData(emptyChars()) {
  if (s && n > 0) assignCopy(s, n);
}

AString::AString(char16_t ch, int n) : m_pchData(emptyChars()) {
  if (n < 1) return;
  Data* d = allocData(checkedLength(n));
  std::fill_n(d->chars(), n, ch);
  m_pchData = d->chars();
}

AString::AString(const char* s) : m_pchData(emptyChars()) {
  FromUtf8(s, *this);
}

// Decodes n bytes of UTF-8 and assigns exactly the decoded text.
void AString::assignUtf8(const char* s, size_t n) {
  constexpr size_t kStack = 256;
  if (n <= kStack) {
    char16_t buf[kStack];
    const size_t m = CodePage::utf8ToUtf16(s, n, buf);
    assignCopy(buf, static_cast<int>(m));
    return;
  }
  // UTF-8 never decodes to more units than it has bytes.
  Data* d = allocData(checkedLength(static_cast<long long>(n)));
  const int m = static_cast<int>(CodePage::utf8ToUtf16(s, n, d->chars()));
  d->length = m;
  d->chars()[m] = 0;
  Data* own = data();
  if (m < static_cast<int>(n) ||
      (own->refs.load(std::memory_order_acquire) < 2 && own->allocLength >= m)) {
    assignCopy(d->chars(), m);
    freeData(d);
  } else {
    adopt(d);
  }
}

AString::AString(const char* s, int n) : m_pchData(emptyChars()) {
  if (!s) return;
  size_t bytes = n < 0 ? std::strlen(s) : static_cast<size_t>(n);
  // The only UTF-8 that decodes to a 0 character is a 0 byte.
  if (const void* z = std::memchr(s, 0, bytes)) bytes = static_cast<const char*>(z) - s;
  if (bytes) assignUtf8(s, bytes);
}

AString::AString(const char* s, eCharEncoding e) : m_pchData(emptyChars()) {
  if (e == eUTF8)
    FromUtf8(s, *this);
  else
    FromANSI(s, *this);
}

AString::AString(std::u16string_view s, ViewTag) : m_pchData(emptyChars()) {
  assignCopy(s.data(), checkedLength(static_cast<long long>(s.size())));
}

AString& AString::operator=(const AString& s) {
  if (m_pchData == s.m_pchData) return *this;
  Data* sd = s.data();
  Data* d = data();
  const bool targetLocked = d->refs.load(std::memory_order_relaxed) < 0 && d->allocLength > 0;
  if (sd->refs.load(std::memory_order_relaxed) < 0 || targetLocked) {
    assignCopy(s.m_pchData, sd->length);
  } else {
    addRef(sd);
    releaseData(d);
    m_pchData = s.m_pchData;
  }
  return *this;
}

AString& AString::operator=(AString&& s) {
  if (this == &s) return *this;
  Data* d = data();
  if (d->refs.load(std::memory_order_relaxed) < 0 && d->allocLength > 0) {
    // A locked target keeps its buffer.
    assignCopy(s.m_pchData, s.data()->length);
  } else {
    releaseData(d);
    m_pchData = s.m_pchData;
    s.m_pchData = emptyChars();
  }
  return *this;
}

AString& AString::operator=(const char16_t* s) {
  assignCopy(s, checkedLength(static_cast<long long>(length16(s))));
  return *this;
}

AString& AString::operator=(char16_t ch) {
  assignCopy(&ch, 1);
  return *this;
}

AString& AString::operator=(const char* s) {
  FromUtf8(s, *this);
  return *this;
}

AString& AString::operator=(char ch) {
  char16_t w = widen(ch);
  assignCopy(&w, 1);
  return *this;
}

AString& AString::operator+=(const AString& s) {
  concatInPlace(s.m_pchData, s.GetLength());
  return *this;
}

AString& AString::operator+=(const char16_t* s) {
  concatInPlace(s, checkedLength(static_cast<long long>(length16(s))));
  return *this;
}

AString& AString::operator+=(char16_t ch) {
  concatInPlace(&ch, 1);
  return *this;
}

AString& AString::operator+=(char ch) {
  char16_t w = widen(ch);
  concatInPlace(&w, 1);
  return *this;
}

namespace {
AString concat(const char16_t* a, int na, const char16_t* b, int nb) {
  AString r;
  const int total = checkedLength(static_cast<long long>(na) + nb);
  if (total == 0) return r;
  char16_t* p = r.GetBufferSetLength(total);
  if (na) std::memcpy(p, a, static_cast<size_t>(na) * sizeof(char16_t));
  if (nb) std::memcpy(p + na, b, static_cast<size_t>(nb) * sizeof(char16_t));
  return r;
}
int len16(const char16_t* s) {
  return checkedLength(static_cast<long long>(length16(s)));
}
}  // namespace

AString operator+(const AString& a, const AString& b) {
  return concat(a, a.GetLength(), b, b.GetLength());
}
AString operator+(const AString& a, const char16_t* b) {
  return concat(a, a.GetLength(), b, len16(b));
}
AString operator+(const char16_t* a, const AString& b) {
  return concat(a, len16(a), b, b.GetLength());
}
AString operator+(const AString& a, char16_t b) {
  return concat(a, a.GetLength(), &b, 1);
}
AString operator+(char16_t a, const AString& b) {
  return concat(&a, 1, b, b.GetLength());
}
AString operator+(const AString& a, char b) {
  char16_t w = widen(b);
  return concat(a, a.GetLength(), &w, 1);
}
AString operator+(char a, const AString& b) {
  char16_t w = widen(a);
  return concat(&w, 1, b, b.GetLength());
}

// ---- Access and buffer control ----

void AString::SetAt(int i, char16_t ch) {
  // Out-of-range writes are dropped: they would corrupt the heap or the shared empty buffer.
  if (i < 0 || i >= GetLength()) return;
  copyBeforeWrite();
  m_pchData[i] = ch;
}

char16_t* AString::GetBuffer(int minLen) {
  minLen = std::max(minLen, 0);
  Data* d = data();
  if (d->refs.load(std::memory_order_acquire) > 1 || minLen > d->allocLength) {
    const int len = d->length;
    const int n = std::max(minLen, len);
    if (n == 0) return m_pchData;  // shared buffer holding "" and nothing requested
    Data* nd = allocData(checkedLength(n));
    std::memcpy(nd->chars(), m_pchData, static_cast<size_t>(len) * sizeof(char16_t));
    nd->length = len;
    nd->chars()[len] = 0;
    adopt(nd);
  }
  return m_pchData;
}

char16_t* AString::GetBufferSetLength(int n) {
  n = std::max(n, 0);
  char16_t* p = GetBuffer(n);
  Data* d = data();
  if (d->allocLength > 0) {
    d->length = n;
    p[n] = 0;
  }
  return p;
}

void AString::ReleaseBuffer(int n) {
  copyBeforeWrite();
  Data* d = data();
  if (d->allocLength == 0) return;  // the shared empty buffer
  if (n < 0)
    n = boundedLength16(m_pchData, d->allocLength);
  else
    n = std::min(n, d->allocLength);
  d->length = n;
  m_pchData[n] = 0;
}

char16_t* AString::LockBuffer() {
  char16_t* p = GetBuffer(0);
  Data* d = data();
  if (d->allocLength > 0) d->refs.store(-1, std::memory_order_relaxed);
  return p;
}

void AString::UnlockBuffer() {
  Data* d = data();
  if (d->allocLength > 0 && d->refs.load(std::memory_order_relaxed) == -1)
    d->refs.store(1, std::memory_order_relaxed);
}

void AString::FreeExtra() {
  Data* d = data();
  if (d->allocLength <= d->length) return;
  const int len = d->length;
  if (len == 0) {
    release();
    return;
  }
  Data* nd = allocData(len);
  std::memcpy(nd->chars(), m_pchData, static_cast<size_t>(len) * sizeof(char16_t));
  adopt(nd);
}

void AString::Empty() {
  Data* d = data();
  if (d->length == 0) return;
  if (d->refs.load(std::memory_order_relaxed) < 0) {
    d->length = 0;  // locked: stays in place
    m_pchData[0] = 0;
  } else {
    release();
  }
}

AString::operator CString() const {
  return CString(std::u16string(view()));
}

const AString& AString::getEmptyString() {
  static const AString s_empty;
  return s_empty;
}

const AString& AStringGetEmptyString() {
  return AString::getEmptyString();
}

std::ostream& operator<<(std::ostream& os, const AString& s) {
  return os << AString::ToUtf8(s);
}

// ---- Comparison and search ----

int AString::Compare(const AString& s) const {
  return sign(view().compare(s.view()));
}
int AString::Compare(const char16_t* s) const {
  return sign(view().compare(viewOf(s)));
}

int AString::CompareNoCase(const AString& s) const {
  return compareNoCase(view(), s.view());
}
int AString::CompareNoCase(const char16_t* s) const {
  return compareNoCase(view(), viewOf(s));
}

int AString::Collate(const char16_t* s) const {
  // Unpaired surrogates are kept, so that strings differing only in them do not collate equal.
  const auto wide = [](std::u16string_view v) {
    return CodePage::utf16ToWide(v.data(), v.size(), CodePage::LoneSurrogate::kKeep);
  };
  return std::wcscoll(wide(view()).c_str(), wide(viewOf(s)).c_str());
}

int AString::Find(char16_t ch) const {
  const char16_t* p = findUnit(m_pchData, m_pchData + GetLength(), ch);
  return p ? static_cast<int>(p - m_pchData) : -1;
}

int AString::ReverseFind(char16_t ch) const {
  for (int i = GetLength() - 1; i >= 0; --i)
    if (m_pchData[i] == ch) return i;
  return -1;
}

int AString::Find(const AString& s) const {
  return findIn(m_pchData, GetLength(), s.m_pchData, s.GetLength());
}

int AString::Find(const char16_t* s) const {
  return findIn(m_pchData, GetLength(), s,
                static_cast<int>(std::min<size_t>(length16(s), INT_MAX)));
}

int AString::FindOneOf(const char16_t* set) const {
  const int n = GetLength();
  for (int i = 0; i < n; ++i)
    if (inSet(set, m_pchData[i])) return i;
  return -1;
}

int AString::FindOneOf(const char* set) const {
  return FindOneOf(AString(set).GetString());
}

AString AString::SpanIncluding(const char16_t* set) const {
  int i = 0;
  const int n = GetLength();
  while (i < n && inSet(set, m_pchData[i])) ++i;
  return Left(i);
}

AString AString::SpanExcluding(const char16_t* set) const {
  int i = 0;
  const int n = GetLength();
  while (i < n && !inSet(set, m_pchData[i])) ++i;
  return Left(i);
}

int AString::HasCharacters(const AString& set) const {
  const int n = GetLength();
  const char16_t* sb = set.m_pchData;
  const char16_t* se = sb + set.GetLength();
  for (int i = 0; i < n; ++i) {
    const char16_t c = m_pchData[i];
    if (CodePage::isLocalLeadByte(static_cast<unsigned char>(c & 0xFF))) {
      ++i;  // the trail unit goes with it
      continue;
    }
    if (findUnit(sb, se, c)) return 1;
  }
  return 0;
}

int AString::skipSeparator(int start, const char16_t* seps) const {
  const int n = GetLength();
  for (int i = std::max(start, 0); i < n; ++i)
    if (!inSet(seps, m_pchData[i])) return i;
  return n;
}

// ---- Extraction and editing ----

AString AString::Left(int n) const {
  const int len = GetLength();
  if (n >= len) return *this;
  return AString(m_pchData, std::max(n, 0));
}

AString AString::Right(int n) const {
  const int len = GetLength();
  if (n >= len) return *this;
  n = std::max(n, 0);
  return AString(m_pchData + len - n, n);
}

AString AString::Mid(int first, int count) const {
  const int len = GetLength();
  first = std::max(first, 0);
  count = std::max(count, 0);
  if (first >= len) return AString();
  count = static_cast<int>(std::min<long long>(count, len - first));
  if (first == 0 && count == len) return *this;
  return AString(m_pchData + first, count);
}

AString AString::Mid(int first) const {
  return Mid(first, INT_MAX);
}

int AString::Delete(int i) {
  const int len = GetLength();
  if (i < 0 || i >= len) return len;
  // The result is a new string of exactly length - 1, as Left(i) + Mid(i + 1) builds it.
  AString r;
  if (len > 1) {
    char16_t* p = r.GetBufferSetLength(len - 1);
    std::memcpy(p, m_pchData, static_cast<size_t>(i) * sizeof(char16_t));
    std::memcpy(p + i, m_pchData + i + 1, static_cast<size_t>(len - i - 1) * sizeof(char16_t));
  }
  *this = r;
  return len - 1;
}

AString& AString::MakeUpper() {
  copyBeforeWrite();
  mapCase(m_pchData, GetLength(), [](wint_t c) { return std::towupper(c); });
  return *this;
}

AString& AString::MakeLower() {
  copyBeforeWrite();
  mapCase(m_pchData, GetLength(), [](wint_t c) { return std::towlower(c); });
  return *this;
}

AString& AString::TrimLeft() {
  const int len = GetLength();
  int i = 0;
  while (i < len && std::iswspace(m_pchData[i])) ++i;
  if (i > 0) {
    copyBeforeWrite();
    std::memmove(m_pchData, m_pchData + i, static_cast<size_t>(len - i + 1) * sizeof(char16_t));
    data()->length = len - i;
  }
  return *this;
}

AString& AString::TrimRight() {
  const int len = GetLength();
  int n = len;
  while (n > 0 && std::iswspace(m_pchData[n - 1])) --n;
  if (n < len) {
    copyBeforeWrite();
    data()->length = n;
    m_pchData[n] = 0;
  }
  return *this;
}

AString& AString::Trim() {
  TrimRight();
  return TrimLeft();
}

int AString::LoadStringW(unsigned int id) {
  std::u16string text;
  if (!zr::platform::StringResources::load(id, text)) return 0;  // the text stays as it was
  assignCopy(text.data(), checkedLength(static_cast<long long>(text.size())));
  return 1;
}

// ---- Conversion ----

const std::string& AString::utf8Cache() const {
  Caches& c = caches();
  std::lock_guard lock(c.mutex);
  const std::u16string_view text = view();
  if (c.utf8Source != text) {
    c.utf8Source.assign(text);
    c.utf8.clear();
    CodePage::appendUtf8(text.data(), text.size(), c.utf8);
  }
  return c.utf8;
}

const char* AString::toUtf8() const {
  if (IsEmpty()) return "";
  return utf8Cache().c_str();
}

std::string AString::toStdString() const {
  if (IsEmpty()) return std::string();
  return utf8Cache();
}

std::string AString::ToUtf8(const AString& s) {
  return CodePage::utf16ToUtf8(s.m_pchData, static_cast<size_t>(s.GetLength()));
}

const char* AString::toLocal8Bit() const {
  if (IsEmpty()) return "";
  // wcstombs semantics: the text up to its first 0. The locale may have changed since the last
  // call, so the text is converted each time; the cache changes only when the result differs.
  std::string text;
  const int n = boundedLength16(m_pchData, GetLength());
  if (!CodePage::utf16ToLocal(m_pchData, static_cast<size_t>(n), text) || text.empty()) return "";
  Caches& c = caches();
  std::lock_guard lock(c.mutex);
  if (c.local != text) c.local = std::move(text);
  return c.local.c_str();
}

AString AString::fromUtf8(const char* s) {
  AString r;
  FromUtf8(s, r);
  return r;
}

AString AString::fromUtf8(std::string_view s) {
  AString r;
  if (!s.empty()) r.assignUtf8(s.data(), s.size());
  return r;
}

AString AString::fromLocal8Bit(const char* s) {
  AString r;
  FromANSI(s, r);
  return r;
}

int AString::FromUtf8(const char* s, AString& out) {
  if (!s || !*s) {
    out.Empty();
    return 0;
  }
  out.assignUtf8(s, std::strlen(s));
  return 1;
}

int AString::FromANSI(const char* s, AString& out) {
  if (!s || !*s) {
    out.Empty();
    return 0;
  }
  std::u16string w = CodePage::ansiToUtf16(s, std::strlen(s));
  if (w.empty()) {
    out.Empty();
    return 0;
  }
  out.assignCopy(w.data(), checkedLength(static_cast<long long>(w.size())));
  return 1;
}

size_t AString_mbstowcsz(char16_t* dst, const char* src, size_t dstCount) {
  if (dst && dstCount == 0) return 0;
  if (!src) {
    if (dst) dst[0] = 0;
    return 0;
  }
  const std::u16string w = CodePage::ansiToUtf16(src, std::strlen(src));
  const size_t need = w.size() + 1;
  if (!dst) return need;
  if (need <= dstCount) {
    std::memcpy(dst, w.data(), w.size() * sizeof(char16_t));
    dst[w.size()] = 0;
    return need;
  }
  // Too small: as much as fits without splitting a surrogate pair, terminated; still a failure.
  size_t k = dstCount - 1;
  if (k > 0 && w[k - 1] >= 0xD800 && w[k - 1] < 0xDC00) --k;
  std::memcpy(dst, w.data(), k * sizeof(char16_t));
  dst[k] = 0;
  return 0;
}

size_t AString_wcstombsz(char* dst, const char16_t* src, size_t dstCount) {
  if (dst && dstCount == 0) return 0;
  if (!src) {
    if (dst) dst[0] = 0;
    return 0;
  }
  const size_t n = length16(src);
  const std::string a = CodePage::utf16ToAnsi(src, n);
  const size_t need = a.size() + 1;
  if (!dst) return need;
  if (need <= dstCount) {
    std::memcpy(dst, a.data(), a.size());
    dst[a.size()] = 0;
    return need;
  }
  // Too small: whole characters as far as they fit, terminated; still a failure.
  size_t used = 0;
  for (size_t i = 0; i < n;) {
    size_t units = 1;
    if (src[i] >= 0xD800 && src[i] < 0xDC00 && i + 1 < n && src[i + 1] >= 0xDC00 &&
        src[i + 1] < 0xE000)
      units = 2;
    const std::string piece = CodePage::utf16ToAnsi(src + i, units);
    if (used + piece.size() > dstCount - 1) break;
    std::memcpy(dst + used, piece.data(), piece.size());
    used += piece.size();
    i += units;
  }
  dst[used] = 0;
  return 0;
}

double AString::toDouble() const {
  const std::string s = numberPrefix(m_pchData, GetLength());
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  return end == s.c_str() ? 0.0 : v;
}

int AString::toInt() const {
  const std::string s = numberPrefix(m_pchData, GetLength());
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (end == s.c_str()) return 0;
  return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

// ---- Formatting and splitting ----

// Formats (after the "%s" rewrite) and assigns the text up to its first 0. Short results
// are formatted into a stack buffer in one pass; longer ones are measured, then formatted into a
// new buffer of exactly their size. Nothing is written into this string's buffer while
// formatting, so arguments may point into it.
void AString::formatFrom(const char16_t* fmt, va_list args) {
  if (!fmt) {
    Empty();
    return;
  }
  const RewrittenFormat rewritten(fmt);
  fmt = rewritten.get();
  constexpr int kStack = 512;
  char16_t buf[kStack];
  va_list a;
  va_copy(a, args);
  const int n = WideFormat::formatV(buf, kStack, fmt, a);
  va_end(a);
  if (n <= 0) {
    Empty();
    return;
  }
  if (n < kStack) {
    assignCopy(buf, boundedLength16(buf, n));
    return;
  }
  Data* d = allocData(checkedLength(n));
  va_copy(a, args);
  const int m = WideFormat::formatV(d->chars(), static_cast<size_t>(n) + 1, fmt, a);
  va_end(a);
  const int len = m < 0 ? 0 : boundedLength16(d->chars(), std::min(m, n));
  Data* own = data();
  if (len < n || (own->refs.load(std::memory_order_acquire) < 2 && own->allocLength >= len)) {
    assignCopy(d->chars(), len);
    freeData(d);
  } else {
    adopt(d);
  }
}

AString& AString::formatArgs(const char16_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  formatFrom(fmt, args);
  va_end(args);
  return *this;
}

AString& AString::FormatV(const char16_t* fmt, va_list args) {
  formatFrom(fmt, args);
  return *this;
}

AString& AString::LocalDecimalFormat(double value, int decimals) {
  if (!(std::fabs(value) <= 1e120)) {  // also infinities and NaN
    *this = u"NaN";
    return *this;
  }
  // Digits beyond 18 cannot carry information in a double: they are computed as 18 and padded
  // with zeros, which keeps the fraction within a 64-bit integer. Very large requests are capped.
  decimals = std::clamp(decimals, -300, 340);
  const int computed = std::min(decimals, 18);
  const double scale = std::pow(10.0, computed);
  const char16_t point = localDecimalPoint();
  const double r = std::floor(std::fabs(value) * scale + 0.5) / scale;
  double ip = 0.0;
  const double f = std::modf(r, &ip);
  if (value < 0) ip *= -1.0;  // keeps "-0" for small negative values
  if (decimals > 0) {
    const long long frac = std::llround(f * scale);
    Format(u"%-.f%c%0*lld", ip, point, computed, frac);
    if (decimals > computed) *this += AString(u'0', decimals - computed);
  } else {
    Format(u"%-.f", ip);
  }
  return *this;
}

AString AString::Replace(const AString& src, const AString& what, const AString& with) {
  const int sl = src.GetLength();
  const int wl = what.GetLength();
  const int rl = with.GetLength();
  const char16_t* s = src.m_pchData;
  const char16_t* r = with.m_pchData;
  if (wl == 0) {
    // Matches at every position and once at the end: `with` before each character and after.
    if (rl == 0) return src;
    const int total =
        checkedLength(static_cast<long long>(sl) + (static_cast<long long>(sl) + 1) * rl);
    AString out;
    char16_t* p = out.GetBufferSetLength(total);
    for (int i = 0; i < sl; ++i) {
      std::memcpy(p, r, static_cast<size_t>(rl) * sizeof(char16_t));
      p += rl;
      *p++ = s[i];
    }
    std::memcpy(p, r, static_cast<size_t>(rl) * sizeof(char16_t));
    return out;
  }
  // Collect the matches first (left to right, never overlapping), then build once.
  int first[64];
  std::vector<int> more;
  int count = 0;
  for (int pos = 0; pos <= sl - wl;) {
    const int at = findIn(s + pos, sl - pos, what.m_pchData, wl);
    if (at < 0) break;
    const int hit = pos + at;
    if (count < 64)
      first[count] = hit;
    else
      more.push_back(hit);
    ++count;
    pos = hit + wl;
  }
  if (count == 0) return src;
  const int total =
      checkedLength(static_cast<long long>(sl) + static_cast<long long>(count) * (rl - wl));
  AString out;
  if (total == 0) return out;
  char16_t* p = out.GetBufferSetLength(total);
  int from = 0;
  for (int k = 0; k < count; ++k) {
    const int hit = k < 64 ? first[k] : more[static_cast<size_t>(k - 64)];
    std::memcpy(p, s + from, static_cast<size_t>(hit - from) * sizeof(char16_t));
    p += hit - from;
    std::memcpy(p, r, static_cast<size_t>(rl) * sizeof(char16_t));
    p += rl;
    from = hit + wl;
  }
  std::memcpy(p, s + from, static_cast<size_t>(sl - from) * sizeof(char16_t));
  return out;
}

AString AString::Token(AString src, const AString& delims, AString& head) {
  const int nd = delims.GetLength();
  for (int k = 0; k < nd; ++k) {
    const int p = src.Find(delims[k]);
    if (p >= 0) {
      AString rest = src.Mid(p + 1);
      head = src.Mid(0, p);
      return rest;
    }
  }
  head = src;
  return AString();
}
