// DscSearch: the byte searches of the DSC scan: line ends, comment lines (a '%' at a line
// start), the comments that declare binary data, and the byte count such a comment gives. The
// per-line searches are inline (SSE2, 16 bytes at a time); the search through a whole window for
// data comments takes the widest vectors the processor has, chosen once at run time.
#pragma once

#include <cstdint>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zr::detail {

inline bool isLineEnd(char c) {
  return c == '\r' || c == '\n';
}

/// Index of the first CR or LF in block[from, end), or `end`. Lines are short: one pass over 16
/// bytes at a time beats two library searches, whose calls cost more than the search.
inline int lineEnd(const char* block, int from, int end) {
  int i = from;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; end - i >= 16; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
    const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
    if (hits != 0) return i + __builtin_ctz(static_cast<unsigned>(hits));
  }
#endif
  while (i < end && !isLineEnd(block[i])) ++i;
  return i;
}

/// Index of the first '%' in block[from, end) that stands at a line start, or `end`; `before` is
/// the character before block[from]. A '%' inside a line is passed over without stopping.
inline int commentStart(const char* block, int from, int end, char before) {
  if (from >= end) return end;
  if (block[from] == '%' && isLineEnd(before)) return from;
  int i = from + 1;
#if defined(__SSE2__)
  const __m128i percent = _mm_set1_epi8('%');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; end - i >= 16; i += 16) {
    // A hit is a '%' whose preceding byte (the same lane of the load one byte earlier) ends a
    // line.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
    const __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i - 1));
    const __m128i starts = _mm_or_si128(_mm_cmpeq_epi8(prev, cr), _mm_cmpeq_epi8(prev, lf));
    const int hits = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(v, percent), starts));
    if (hits != 0) return i + __builtin_ctz(static_cast<unsigned>(hits));
  }
#endif
  for (; i < end; ++i) {
    if (block[i] == '%' && isLineEnd(block[i - 1])) return i;
  }
  return end;
}

/// The per-line searches above in the widest vectors the processor has (AVX-512, AVX2, else
/// the inline SSE2 forms): same arguments, same results.
struct LineSearch {
  int (*commentStart)(const char* block, int from, int end, char before);
  int (*lineEnd)(const char* block, int from, int end);
};
/// The forms chosen for this processor, once.
const LineSearch& lineSearch();

/// Index of the first line in block[from, end) that begins with "%%B" (where the comments that
/// declare binary data are), or `end`; `before` is the character before block[from]. Takes
/// AVX-512, AVX2 or SSE2, whichever the processor has.
int dataCommentCandidate(const char* block, int from, int end, char before);

/// The byte count of a "%%BeginData:" or "%%BeginBinary:" comment, from `value` (the text after
/// the keyword): blanks, a sign, digits (saturated far above any file size). False for a negative
/// count, which the scan passes over like any other comment (moving back would loop for ever).
bool dataByteCount(std::string_view value, int64_t& count);

/// The byte count that the comment line `line` (without its line end) makes the scan skip: a
/// "%%BeginData:" that is not "Hex", or a "%%BeginBinary:". False for any other line.
bool skippedDataBytes(std::string_view line, int64_t& count);

}  // namespace zr::detail
