// libFuzzer target for AString: arbitrary bytes through the 8-bit conversions (UTF-8, ANSI, the
// C locale, the bounded copies), and the same bytes read as UTF-16 through formatting (with the
// format's conversions rewritten to match a fixed argument list), searching and replacing.
//
//   build-fuzz/bin/fuzz_string -max_total_time=300 fuzz/corpus/fuzz_string
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "zrutil/core/AString.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// The fixed arguments every fuzzed format is given, in this order.
enum class Arg { Int, Double, Str };
constexpr Arg kArgs[] = {Arg::Int, Arg::Double, Arg::Str, Arg::Int, Arg::Double, Arg::Str};
constexpr int kArgCount = 6;

// Rewrites `fmt` so that it is safe with the fixed arguments: the k-th conversion keeps its
// flags, (short) width and precision but gets a conversion letter for the k-th argument's type
// (chosen by the fuzzed letter); length modifiers and '*' are dropped; conversions beyond the
// argument list become "%%". A spec cut off by the end of the text is dropped.
std::u16string sanitizeFormat(const std::u16string& fmt) {
  static const char16_t intConv[] = u"diuxXoc";
  static const char16_t dblConv[] = u"feEgGaA";
  std::u16string out;
  int used = 0;
  size_t i = 0;
  while (i < fmt.size()) {
    const char16_t c = fmt[i++];
    if (c == 0) continue;
    if (c != u'%') {
      out.push_back(c);
      continue;
    }
    if (i < fmt.size() && fmt[i] == u'%') {
      out += u"%%";
      ++i;
      continue;
    }
    std::u16string spec = u"%";
    while (i < fmt.size() && std::u16string_view(u"-+ #0").find(fmt[i]) != std::u16string::npos)
      spec.push_back(fmt[i++]);
    for (int digits = 0; i < fmt.size() && fmt[i] >= u'0' && fmt[i] <= u'9'; ++i)
      if (++digits <= 3) spec.push_back(fmt[i]);
    if (i < fmt.size() && fmt[i] == u'.') {
      spec.push_back(fmt[i++]);
      for (int digits = 0; i < fmt.size() && fmt[i] >= u'0' && fmt[i] <= u'9'; ++i)
        if (++digits <= 3) spec.push_back(fmt[i]);
    }
    while (i < fmt.size() &&
           std::u16string_view(u"hlLqjztIw*0123456789").find(fmt[i]) != std::u16string::npos)
      ++i;
    if (i >= fmt.size()) break;
    const char16_t letter = fmt[i++];
    if (used >= kArgCount) {
      out += u"%%";
      continue;
    }
    switch (kArgs[used++]) {
      case Arg::Int:
        spec.push_back(intConv[letter % 7]);
        break;
      case Arg::Double:
        spec.push_back(dblConv[letter % 7]);
        break;
      case Arg::Str:
        spec.push_back(u's');
        break;
    }
    out += spec;
  }
  return out;
}

// Replace's step-by-step definition, for a non-empty `what`.
std::u16string replaceStepwise(std::u16string s, const std::u16string& what,
                               const std::u16string& with) {
  for (size_t pos = 0; (pos = s.find(what, pos)) != std::u16string::npos; pos += with.size())
    s.replace(pos, what.size(), with);
  return s;
}

void fuzzEightBit(const char* bytes, size_t size) {
  const std::string z(bytes, size);  // its c_str() ends at the first 0 byte
  const size_t zlen = std::strlen(z.c_str());

  const AString counted(bytes, static_cast<int>(size));
  AString utf8;
  const int okUtf8 = AString::FromUtf8(z.c_str(), utf8);
  check(okUtf8 == (zlen > 0 ? 1 : 0));
  check(counted == utf8);  // both end at the first 0 byte
  check(utf8.GetAllocLength() == utf8.GetLength());

  // UTF-8 that came from decoding has no unpaired surrogates, so it round-trips exactly.
  check(AString::fromUtf8(utf8.toUtf8()) == utf8);
  check(AString::ToUtf8(utf8) == utf8.toStdString());

  AString ansi;
  AString::FromANSI(z.c_str(), ansi);
  check(AString::fromLocal8Bit(z.c_str()) == ansi);
  (void)ansi.toLocal8Bit();
  (void)utf8.toLocal8Bit();
  (void)counted.toDouble();
  (void)counted.toInt();

  for (size_t cap : {size_t(0), size_t(1), size_t(3), size_t(6)}) {
    char16_t wide[8];
    std::fill(std::begin(wide), std::end(wide), u'#');
    const size_t n = AString_mbstowcsz(wide, z.c_str(), cap);
    check(n <= cap);
    check(wide[cap] == u'#');
    if (cap) check(std::char_traits<char16_t>::find(wide, cap, 0) != nullptr);
    char narrow[8];
    std::memset(narrow, '#', sizeof narrow);
    const size_t m = AString_wcstombsz(narrow, ansi.GetString(), cap);
    check(m <= cap);
    check(narrow[cap] == '#');
    if (cap) check(std::memchr(narrow, 0, cap) != nullptr);
  }
}

void fuzzWide(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, 0);
  std::memcpy(text.data(), data, text.size() * sizeof(char16_t));
  const AString s(text);

  // Formatting with a sanitized format and the fixed arguments.
  const std::u16string fmt = sanitizeFormat(text);
  const char16_t* str1 = u"wide \u00e9";
  const char16_t* str2 = u"";
  AString f1;
  f1.Format(fmt.c_str(), 42, 3.25, str1, -7, -1e300, str2);
  const AString f2 = AString::FastFormat(fmt.c_str(), 42, 3.25, str1, -7, -1e300, str2);
  check(f1 == f2);
  AString f3(u"previous");
  f3.Format(AString(fmt), 42, 3.25, str1, -7, -1e300, str2);
  check(f3 == f1);

  // Searching and replacing against std::u16string.
  if (text.empty()) return;
  const size_t split = data[0] % 5;
  const std::u16string what = text.substr(0, std::min(split, text.size()));
  const std::u16string with = split < text.size() ? text.substr(split, split) : std::u16string();
  const std::u16string hay = text.size() > 2 * split ? text.substr(2 * split) : std::u16string();
  const AString h(hay);
  const size_t at = hay.find(what);
  check(h.Find(AString(what)) == (at == std::u16string::npos ? -1 : static_cast<int>(at)));
  const size_t ch = hay.find(text[0]);
  check(h.Find(text[0]) == (ch == std::u16string::npos ? -1 : static_cast<int>(ch)));
  const AString replaced = AString::Replace(h, AString(what), AString(with));
  if (!what.empty()) check(replaced.toU16String() == replaceStepwise(hay, what, with));
  AString head;
  const AString rest = AString::Token(h, AString(what), head);
  check(head.GetLength() + rest.GetLength() + (rest.IsEmpty() && head == h ? 0 : 1) ==
        h.GetLength());

  AString edited(h);
  edited.MakeUpper();
  edited.Trim();
  edited.Delete(static_cast<int>(split));
  (void)edited.Mid(static_cast<int>(split), static_cast<int>(split) - 2);
  (void)h.SpanExcluding(what.c_str());
  (void)h.skipSeparator(static_cast<int>(split), what.c_str());
  (void)h.HasCharacters(AString(what));
  (void)h.CompareNoCase(AString(what));

  if (size >= 9) {
    double v;
    std::memcpy(&v, data + 1, sizeof v);
    AString d;
    d.LocalDecimalFormat(v, static_cast<int>(static_cast<int8_t>(data[0])) % 40);
    check(!d.IsEmpty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  fuzzEightBit(reinterpret_cast<const char*>(data), size);
  fuzzWide(data, size);
  return 0;
}
