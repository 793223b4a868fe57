// UTF-8 / UTF-16 conversion by hand, code-page conversion through iconv, and the C runtime's
// locale conversions.
//
// Single-byte code pages are turned into a pair of lookup tables once, so converting them takes no
// lock and no iconv call. Multi-byte code pages go through iconv, with one descriptor per thread
// and code page kept open for reuse (an iconv_t must not be shared between threads).
#include "zrutil/platform/text/CodePage.h"

#include <iconv.h>
#include <langinfo.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "zrutil/platform/base/Diagnostics.h"

namespace zr::platform {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Writes what the `k` bytes at `s`, which form no character, decode to: one U+FFFD, or with
// `escape` each byte as the lone surrogate U+DC00 + byte (invalid bytes are never ASCII).
inline char16_t* putInvalid(const unsigned char* s, size_t k, char16_t* d, bool escape) {
  if (!escape) {
    *d++ = kReplacement;
    return d;
  }
  for (size_t i = 0; i < k; ++i) *d++ = static_cast<char16_t>(0xDC00 + s[i]);
  return d;
}

const char* utf16Name() {
  return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

// iconv's name for a Windows code page number.
std::string iconvName(unsigned cp) {
  switch (cp) {
    case 936:
      return "CP936";
    case 949:
      return "CP949";
    case 950:
      return "BIG5";
    case 1361:
      return "JOHAB";
    case 10000:
      return "MACINTOSH";
    case 20127:
      return "ASCII";
    case 20866:
      return "KOI8-R";
    case 21866:
      return "KOI8-U";
    case 20932:
    case 51932:
      return "EUC-JP";
    case 51936:
      return "EUC-CN";
    case 51949:
      return "EUC-KR";
    case 54936:
      return "GB18030";
    case 65000:
      return "UTF-7";
    default:
      break;
  }
  if (cp >= 28591 && cp <= 28606) return "ISO-8859-" + std::to_string(cp - 28590);
  return "CP" + std::to_string(cp);
}

// How one code page converts: by hand (UTF-8), by tables (single-byte) or through iconv.
struct Codec {
  enum Kind { kUtf8, kTable, kIconv };
  Kind kind = kUtf8;
  std::string name;  // iconv's name
  char16_t toUnicode[256] = {};
  std::unique_ptr<unsigned char[]> fromUnicode;  // 0x10000 entries; 0 = unmappable (but U+0000)
};

// Builds the codec for `cp`, or returns null when iconv does not know it.
std::unique_ptr<Codec> buildCodec(unsigned cp) {
  auto codec = std::make_unique<Codec>();
  if (cp == CodePage::kUtf8) return codec;
  codec->name = iconvName(cp);
  iconv_t cd = iconv_open(utf16Name(), codec->name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  codec->kind = Codec::kIconv;
  // Decode every byte on its own. A code page is single-byte when each byte either maps to one
  // BMP character or is rejected outright; a byte that starts a longer sequence, shifts state or
  // yields several units makes it a multi-byte one.
  bool singleByte = true;
  for (unsigned b = 0; b < 256 && singleByte; ++b) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in = static_cast<char>(b);
    char16_t units[8];
    char* inPtr = &in;
    size_t inLeft = 1;
    char* outPtr = reinterpret_cast<char*>(units);
    size_t outLeft = sizeof units;
    size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    if (r == static_cast<size_t>(-1)) {
      if (errno == EILSEQ) {
        codec->toUnicode[b] = static_cast<char16_t>(b);  // undefined byte: same value, as Windows
        continue;
      }
      singleByte = false;
      break;
    }
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);  // flush anything held back
    size_t count = static_cast<size_t>(reinterpret_cast<char16_t*>(outPtr) - units);
    if (count != 1 || (units[0] >= 0xD800 && units[0] <= 0xDFFF)) {
      singleByte = false;
      break;
    }
    codec->toUnicode[b] = units[0];
  }
  iconv_close(cd);
  if (!singleByte) return codec;
  codec->kind = Codec::kTable;
  codec->fromUnicode = std::make_unique<unsigned char[]>(0x10000);
  for (unsigned b = 256; b-- > 0;) {  // downwards, so the lowest byte wins a shared character
    codec->fromUnicode[codec->toUnicode[b]] = static_cast<unsigned char>(b);
  }
  return codec;
}

// The codec for `cp`, built on first use and kept for the life of the process (the registry is
// never destroyed, so conversions stay usable during static destruction). Null when unknown.
const Codec* findCodec(unsigned cp) {
  static std::mutex* mutex = new std::mutex;
  static auto* codecs = new std::map<unsigned, std::unique_ptr<Codec>>;
  std::lock_guard lock(*mutex);
  auto it = codecs->find(cp);
  if (it != codecs->end()) return it->second.get();
  std::unique_ptr<Codec> codec = buildCodec(cp);
  if (!codec) return nullptr;  // unknown code pages are not remembered, so the map stays small
  return codecs->emplace(cp, std::move(codec)).first->second.get();
}

// $ZRUTIL_ACP when it names a code page iconv knows, else 1252.
unsigned readAnsiSetting() {
  const char* value = std::getenv("ZRUTIL_ACP");
  if (!value || !*value) return 1252;
  unsigned cp = 0;
  const char* end = value + std::strlen(value);
  auto [ptr, ec] = std::from_chars(value, end, cp);
  if (ec == std::errc() && ptr == end && cp != 0 && findCodec(cp)) return cp;
  DiagnosticSink::report(std::string("zrutil: ZRUTIL_ACP=") + value +
                         " is not a known code page; using 1252");
  return 1252;
}

struct AnsiSetting {
  unsigned cp;
  const Codec* codec;
};

const AnsiSetting& ansiSetting() {
  static const AnsiSetting setting = [] {
    unsigned cp = readAnsiSetting();
    return AnsiSetting{cp, findCodec(cp)};
  }();
  return setting;
}

// Open iconv descriptors of this thread, reused between calls and closed when the thread ends.
class IconvCache {
 public:
  ~IconvCache() {
    for (Entry& e : entries_) {
      if (e.codec) iconv_close(e.cd);
    }
  }
  // A descriptor in its initial state, or (iconv_t)-1 when iconv cannot open one.
  iconv_t get(const Codec* codec, bool toUtf16) {
    for (Entry& e : entries_) {
      if (e.codec == codec && e.toUtf16 == toUtf16) {
        iconv(e.cd, nullptr, nullptr, nullptr, nullptr);
        return e.cd;
      }
    }
    iconv_t cd = toUtf16 ? iconv_open(utf16Name(), codec->name.c_str())
                         : iconv_open(codec->name.c_str(), utf16Name());
    if (cd == reinterpret_cast<iconv_t>(-1)) return cd;
    Entry& slot = entries_[next_];
    next_ = (next_ + 1) % kSlots;
    if (slot.codec) iconv_close(slot.cd);
    slot = Entry{codec, toUtf16, cd};
    return cd;
  }

 private:
  static constexpr size_t kSlots = 4;
  struct Entry {
    const Codec* codec = nullptr;
    bool toUtf16 = false;
    iconv_t cd = nullptr;
  };
  Entry entries_[kSlots];
  size_t next_ = 0;
};

iconv_t threadIconv(const Codec* codec, bool toUtf16) {
  thread_local IconvCache cache;
  return cache.get(codec, toUtf16);
}

// Multi-byte decoding through iconv: an invalid byte becomes U+FFFD and decoding goes on after
// it; an incomplete sequence at the end becomes one U+FFFD.
void iconvDecode(const Codec* codec, const char* src, size_t n, std::u16string& out) {
  iconv_t cd = threadIconv(codec, true);
  if (cd == reinterpret_cast<iconv_t>(-1)) {  // out of descriptors: still no silent loss
    out.assign(n, kReplacement);
    return;
  }
  std::u16string buf(n + 16, u'\0');
  size_t used = 0;
  char* inPtr = const_cast<char*>(src);  // iconv's signature; it does not write the input
  size_t inLeft = n;
  bool flushing = false;
  for (;;) {
    char* outPtr = reinterpret_cast<char*>(buf.data() + used);
    size_t outLeft = (buf.size() - used) * sizeof(char16_t);
    size_t r = flushing ? iconv(cd, nullptr, nullptr, &outPtr, &outLeft)
                        : iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    int err = errno;
    used = static_cast<size_t>(reinterpret_cast<char16_t*>(outPtr) - buf.data());
    if (r != static_cast<size_t>(-1)) {
      if (flushing) break;
      flushing = true;  // all input taken; emit whatever a stateful decoder holds back
      continue;
    }
    if (err == E2BIG) {
      buf.resize(buf.size() * 2);
      continue;
    }
    if (buf.size() - used < 2) buf.resize(buf.size() * 2);
    buf[used++] = kReplacement;
    if (flushing) break;
    if (err == EILSEQ && inLeft > 0) {
      ++inPtr;
      --inLeft;
    } else {  // EINVAL: the input ends inside a sequence
      inPtr += inLeft;
      inLeft = 0;
    }
  }
  buf.resize(used);
  out = std::move(buf);
}

// Multi-byte encoding through iconv: a character the code page lacks becomes '?'.
void iconvEncode(const Codec* codec, const char16_t* src, size_t n, std::string& out) {
  iconv_t cd = threadIconv(codec, false);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    out.assign(n, '?');
    return;
  }
  std::string buf(n * 2 + 16, '\0');
  size_t used = 0;
  char* inPtr = reinterpret_cast<char*>(const_cast<char16_t*>(src));
  size_t inLeft = n * sizeof(char16_t);
  bool flushing = false;
  for (;;) {
    char* outPtr = buf.data() + used;
    size_t outLeft = buf.size() - used;
    size_t r = flushing ? iconv(cd, nullptr, nullptr, &outPtr, &outLeft)
                        : iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    int err = errno;
    used = static_cast<size_t>(outPtr - buf.data());
    if (r != static_cast<size_t>(-1)) {
      if (flushing) break;
      flushing = true;
      continue;
    }
    if (err == E2BIG) {
      buf.resize(buf.size() * 2);
      continue;
    }
    if (flushing) break;
    if (buf.size() - used < 1) buf.resize(buf.size() * 2);
    buf[used++] = '?';
    // Skip the offending character: a whole surrogate pair, else one unit.
    size_t skip = sizeof(char16_t);
    if (err == EILSEQ && inLeft >= 2 * sizeof(char16_t)) {
      char16_t first, second;
      std::memcpy(&first, inPtr, sizeof first);
      std::memcpy(&second, inPtr + sizeof first, sizeof second);
      if (first >= 0xD800 && first <= 0xDBFF && second >= 0xDC00 && second <= 0xDFFF) skip *= 2;
    }
    if (err != EILSEQ || skip > inLeft) skip = inLeft;
    inPtr += skip;
    inLeft -= skip;
  }
  buf.resize(used);
  out = std::move(buf);
}

void tableDecode(const Codec* codec, const char* src, size_t n, std::u16string& out) {
  out.resize(n);
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  for (size_t i = 0; i < n; ++i) out[i] = codec->toUnicode[s[i]];
}

void tableEncode(const Codec* codec, const char16_t* src, size_t n, std::string& out) {
  out.resize(n);
  size_t used = 0;
  for (size_t i = 0; i < n; ++i) {
    char16_t c = src[i];
    unsigned char b = codec->fromUnicode[c];
    if (b == 0 && c != 0) {
      b = '?';
      // A surrogate pair is one character, hence one '?'.
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF)
        ++i;
    }
    out[used++] = static_cast<char>(b);
  }
  out.resize(used);
}

void decodeWith(const Codec* codec, const char* src, size_t n, std::u16string& out) {
  switch (codec->kind) {
    case Codec::kUtf8:
      out = CodePage::utf8ToUtf16(src, n);
      break;
    case Codec::kTable:
      tableDecode(codec, src, n, out);
      break;
    case Codec::kIconv:
      iconvDecode(codec, src, n, out);
      break;
  }
}

void encodeWith(const Codec* codec, const char16_t* src, size_t n, std::string& out) {
  switch (codec->kind) {
    case Codec::kUtf8:
      out.clear();
      CodePage::appendUtf8(src, n, out);
      break;
    case Codec::kTable:
      tableEncode(codec, src, n, out);
      break;
    case Codec::kIconv:
      iconvEncode(codec, src, n, out);
      break;
  }
}

}  // namespace

size_t CodePage::utf8ToUtf16(const char* src, size_t n, char16_t* dst, Invalid invalid) {
  const bool escape = invalid == Invalid::kEscape;
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  const unsigned char* const end = s + n;
  char16_t* d = dst;
  while (s < end) {
#if defined(__SSE2__)
    // Runs of ASCII, sixteen bytes at a time. All sixteen are widened even when only a prefix is
    // ASCII: the output never runs ahead of the input, so `dst` has room for them.
    while (end - s >= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
      const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
      const __m128i zero = _mm_setzero_si128();
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(bytes, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8), _mm_unpackhi_epi8(bytes, zero));
      if (high != 0) {
        const int ascii = std::countr_zero(high);
        s += ascii;
        d += ascii;
        break;
      }
      s += 16;
      d += 16;
    }
#else
    // Runs of ASCII, eight bytes at a time.
    while (end - s >= 8) {
      uint64_t word;
      std::memcpy(&word, s, 8);
      if (word & 0x8080808080808080ull) break;
      for (int i = 0; i < 8; ++i) d[i] = s[i];
      s += 8;
      d += 8;
    }
#endif
    // Then up to sixteen bytes one character at a time, so that text mixing ASCII with other
    // characters does not go back to the block path after every character.
    const unsigned char* const stop = end - s > 16 ? s + 16 : end;
    while (s < stop) {
      const unsigned c = *s;
      const size_t left = static_cast<size_t>(end - s);
      if (c < 0x80) {
        *d++ = static_cast<char16_t>(c);
        ++s;
      } else if (c < 0xC2) {  // stray continuation byte, or the lead of an overlong pair
        d = putInvalid(s, 1, d, escape);
        ++s;
      } else if (c < 0xE0) {
        if (left >= 2 && (s[1] & 0xC0) == 0x80) {
          *d++ = static_cast<char16_t>(((c & 0x1F) << 6) | (s[1] & 0x3F));
          s += 2;
        } else {
          d = putInvalid(s, 1, d, escape);
          ++s;
        }
      } else if (c < 0xF0) {
        // The second byte's range excludes overlongs (E0) and surrogates (ED).
        const unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
        if (left < 2 || s[1] < lo || s[1] > hi) {
          d = putInvalid(s, 1, d, escape);
          s += 1;
        } else if (left < 3 || (s[2] & 0xC0) != 0x80) {
          d = putInvalid(s, 2, d, escape);
          s += 2;
        } else {
          *d++ = static_cast<char16_t>(((c & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F));
          s += 3;
        }
      } else if (c < 0xF5) {
        // The second byte's range excludes overlongs (F0) and code points above U+10FFFF (F4).
        const unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        if (left < 2 || s[1] < lo || s[1] > hi) {
          d = putInvalid(s, 1, d, escape);
          s += 1;
        } else if (left < 3 || (s[2] & 0xC0) != 0x80) {
          d = putInvalid(s, 2, d, escape);
          s += 2;
        } else if (left < 4 || (s[3] & 0xC0) != 0x80) {
          d = putInvalid(s, 3, d, escape);
          s += 3;
        } else {
          const uint32_t cp =
              ((c & 0x07) << 18) | ((s[1] & 0x3F) << 12) | ((s[2] & 0x3F) << 6) | (s[3] & 0x3F);
          *d++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
          *d++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
          s += 4;
        }
      } else {  // F5..FF never occur in UTF-8
        d = putInvalid(s, 1, d, escape);
        ++s;
      }
    }
  }
  return static_cast<size_t>(d - dst);
}

std::u16string CodePage::utf8ToUtf16(const char* src, size_t n, Invalid invalid) {
  std::u16string out(n, u'\0');
  out.resize(utf8ToUtf16(src, n, out.data(), invalid));
  return out;
}

void CodePage::appendUtf8(const char16_t* src, size_t n, std::string& out, Invalid invalid) {
  const bool escape = invalid == Invalid::kEscape;
  const size_t old = out.size();
  out.resize(old + n * 3);  // no unit needs more than three bytes (a pair takes four for two)
  char* const base = out.data() + old;
  char* d = base;
  size_t i = 0;
  while (i < n) {
#if defined(__SSE2__)
    // Runs of ASCII, sixteen units at a time.
    while (n - i >= 16) {
      const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 8));
      const __m128i wide = _mm_and_si128(_mm_or_si128(lo, hi), _mm_set1_epi16(-0x80));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(wide, _mm_setzero_si128())) != 0xFFFF) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
      d += 16;
      i += 16;
    }
#else
    // Runs of ASCII, four units at a time.
    while (n - i >= 4) {
      uint64_t word;
      std::memcpy(&word, src + i, 8);
      if (word & 0xFF80FF80FF80FF80ull) break;
      for (int k = 0; k < 4; ++k) d[k] = static_cast<char>(src[i + k]);
      d += 4;
      i += 4;
    }
#endif
    // Then up to sixteen units one character at a time (see utf8ToUtf16).
    const size_t stop = n - i > 16 ? i + 16 : n;
    while (i < stop) {
      uint32_t c = src[i++];
      if (c < 0x80) {
        *d++ = static_cast<char>(c);
        continue;
      }
      if (c < 0x800) {
        *d++ = static_cast<char>(0xC0 | (c >> 6));
        *d++ = static_cast<char>(0x80 | (c & 0x3F));
        continue;
      }
      if (c >= 0xD800 && c <= 0xDFFF) {
        if (c <= 0xDBFF && i < n && src[i] >= 0xDC00 && src[i] <= 0xDFFF) {
          c = 0x10000 + ((c - 0xD800) << 10) + (src[i++] - 0xDC00);
          *d++ = static_cast<char>(0xF0 | (c >> 18));
          *d++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
          *d++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
          *d++ = static_cast<char>(0x80 | (c & 0x3F));
          continue;
        }
        if (escape && c >= 0xDC80 && c <= 0xDCFF) {  // an escaped byte of a native name
          *d++ = static_cast<char>(c - 0xDC00);
          continue;
        }
        c = kReplacement;  // unpaired surrogate
      }
      *d++ = static_cast<char>(0xE0 | (c >> 12));
      *d++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *d++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  out.resize(old + static_cast<size_t>(d - base));
}

std::wstring CodePage::utf16ToWide(const char16_t* src, size_t n) {
  return utf16ToWide(src, n, LoneSurrogate::kReplace);
}

std::wstring CodePage::utf16ToWide(const char16_t* src, size_t n, LoneSurrogate lone) {
  // Collation converts both strings on every call: fill a sized string rather than append.
  std::wstring out(n, L'\0');
  wchar_t* d = out.data();
  for (size_t i = 0; i < n; ++i) {
    char32_t c = src[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c <= 0xDBFF && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (src[i + 1] - 0xDC00);
        ++i;
      } else if (lone == LoneSurrogate::kReplace) {
        c = 0xFFFD;
      }
    }
    *d++ = static_cast<wchar_t>(c);
  }
  out.resize(static_cast<size_t>(d - out.data()));
  return out;
}

size_t CodePage::utf8CharLength(const char* src, size_t n) {
  if (n == 0) return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  const unsigned c = s[0];
  if (c < 0x80) return 1;
  size_t extra;
  unsigned min;
  if (c >= 0xC2 && c <= 0xDF) {
    extra = 1, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    extra = 2, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    extra = 3, min = 0x10000;
  } else {
    return 0;
  }
  if (extra >= n) return 0;
  unsigned cp = c & (0x3Fu >> extra);
  for (size_t k = 1; k <= extra; ++k) {
    const unsigned t = s[k];
    if ((t & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (t & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return extra + 1;
}

bool CodePage::isValidUtf8(const char* src, size_t n) {
  for (size_t i = 0; i < n;) {
    if (static_cast<unsigned char>(src[i]) < 0x80) {
      ++i;
      continue;
    }
    const size_t len = utf8CharLength(src + i, n - i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

bool CodePage::isWellFormedUtf16(const char16_t* src, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = src[i];
    if (c < 0xD800 || c > 0xDFFF) continue;
    if (c > 0xDBFF || i + 1 == n || src[i + 1] < 0xDC00 || src[i + 1] > 0xDFFF) return false;
    ++i;
  }
  return true;
}

std::u16string CodePage::wideToUtf16(const wchar_t* src, size_t n) {
  std::u16string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    char32_t c = static_cast<char32_t>(src[i]);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string CodePage::utf16ToUtf8(const char16_t* src, size_t n, Invalid invalid) {
  std::string out;
  appendUtf8(src, n, out, invalid);
  return out;
}

unsigned CodePage::ansiCodePage() {
  return ansiSetting().cp;
}

std::u16string CodePage::ansiToUtf16(const char* src, size_t n) {
  std::u16string out;
  decodeWith(ansiSetting().codec, src, n, out);
  return out;
}

std::string CodePage::utf16ToAnsi(const char16_t* src, size_t n) {
  std::string out;
  encodeWith(ansiSetting().codec, src, n, out);
  return out;
}

namespace {

// The codec of `codePage`; 0 is the ANSI code page. Null for one that is not known.
const Codec* codecFor(unsigned codePage) {
  return codePage == 0 ? ansiSetting().codec : findCodec(codePage);
}

}  // namespace

bool CodePage::decode(unsigned codePage, const char* src, size_t n, std::u16string& out) {
  const Codec* codec = codecFor(codePage);
  if (!codec) {
    out.clear();
    return false;
  }
  decodeWith(codec, src, n, out);
  return true;
}

bool CodePage::encode(unsigned codePage, const char16_t* src, size_t n, std::string& out) {
  const Codec* codec = codecFor(codePage);
  if (!codec) {
    out.clear();
    return false;
  }
  encodeWith(codec, src, n, out);
  return true;
}

bool CodePage::localToUtf16(const char* src, std::u16string& out) {
  out.clear();
  if (!src) return true;
  size_t left = std::strlen(src);
  std::u16string result;
  result.reserve(left);
  std::mbstate_t state{};
  while (left > 0) {
    wchar_t wc = 0;
    size_t k = std::mbrtowc(&wc, src, left, &state);
    if (k == static_cast<size_t>(-1) || k == static_cast<size_t>(-2)) return false;
    if (k == 0) k = 1;  // not reached before the terminator; guards the loop regardless
    src += k;
    left -= k;
    const auto c = static_cast<uint32_t>(wc);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    if (c >= 0x10000) {
      result.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      result.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      result.push_back(static_cast<char16_t>(c));
    }
  }
  out = std::move(result);
  return true;
}

bool CodePage::utf16ToLocal(const char16_t* src, size_t n, std::string& out) {
  out.clear();
  std::string result;
  result.reserve(n);
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = src[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c > 0xDBFF || i + 1 >= n || src[i + 1] < 0xDC00 || src[i + 1] > 0xDFFF) return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (src[++i] - 0xDC00);
    }
    size_t k = std::wcrtomb(bytes, static_cast<wchar_t>(c), &state);
    if (k == static_cast<size_t>(-1)) return false;
    result.append(bytes, k);
  }
  if (!std::mbsinit(&state)) {  // a stateful encoding: return to the initial shift state
    size_t k = std::wcrtomb(bytes, L'\0', &state);
    if (k == static_cast<size_t>(-1)) return false;
    result.append(bytes, k - 1);  // without the terminator wcrtomb adds
  }
  out = std::move(result);
  return true;
}

bool CodePage::isLocalLeadByte(unsigned char byte) {
  if (MB_CUR_MAX <= 1) return false;
  const char* codeset = nl_langinfo(CODESET);
  if (!codeset || std::strcmp(codeset, "UTF-8") == 0) return false;
  std::mbstate_t state{};
  const char c = static_cast<char>(byte);
  return std::mbrlen(&c, 1, &state) == static_cast<size_t>(-2);
}

}  // namespace zr::platform
