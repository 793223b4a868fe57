// DscSearch: the window-wide search for data comments in SSE2, AVX2 and AVX-512 forms, the
// choice among them, and the reading of a data comment's byte count.
#include "zrutil/docscan/internal/DscSearch.h"

#include <algorithm>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace zr::detail {

namespace {

// The scalar rest of every form: "%%B" at a line start.
int dataCommentTail(const char* block, int i, int end) {
  // block[i - 1] is read, so callers start at least one byte past a readable position; the
  // condition keeps all three matched bytes before `end`.
  for (; i + 2 < end; ++i) {
    if (block[i] == '%' && block[i + 1] == '%' && block[i + 2] == 'B' && isLineEnd(block[i - 1]))
      return i;
  }
  return end;
}

// Each form tests, per lane, the byte before (a line end), the byte ('%'), and the two after
// ('%', 'B'), with loads that stay inside block[i - 1, i + width + 2).
int dataCommentSse2(const char* block, int i, int end) {
#if defined(__SSE2__)
  const __m128i percent = _mm_set1_epi8('%');
  const __m128i b = _mm_set1_epi8('B');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  // The last load (v2) reads block[i + 2, i + 18), so 18 bytes must remain: with end - i == 18 its
  // last byte is block[end - 1].
  for (; end - i >= 18; i += 16) {
    const __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i - 1));
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i + 1));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i + 2));
    // A lane starts a line when the byte before it, the same lane of the load one byte earlier, is
    // CR or LF.
    const __m128i starts = _mm_or_si128(_mm_cmpeq_epi8(prev, cr), _mm_cmpeq_epi8(prev, lf));
    const __m128i hit =
        _mm_and_si128(_mm_and_si128(starts, _mm_cmpeq_epi8(v0, percent)),
                      _mm_and_si128(_mm_cmpeq_epi8(v1, percent), _mm_cmpeq_epi8(v2, b)));
    const int hits = _mm_movemask_epi8(hit);
    // The lowest set bit is the earliest lane, so the first match in the chunk is returned.
    if (hits != 0) return i + __builtin_ctz(static_cast<unsigned>(hits));
  }
#endif
  // Takes the bytes left over after the 16-byte steps, or every byte when SSE2 is not compiled in.
  return dataCommentTail(block, i, end);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Set only where GCC or Clang can build per-function target code; hasAvx512, hasAvx2 and both
// choosers test it.
#define ZR_DSC_WIDE_FORMS 1

// The target attribute builds AVX2 instructions into this function alone; it runs only after
// hasAvx2 has confirmed the processor.
__attribute__((target("avx2"))) int dataCommentAvx2(const char* block, int i, int end) {
  const __m256i percent = _mm256_set1_epi8('%');
  const __m256i b = _mm256_set1_epi8('B');
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  // 34 is 32 lanes plus the two bytes after the last lane, the same rule as the 18 of the SSE2
  // form.
  for (; end - i >= 34; i += 32) {
    const __m256i prev = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + i - 1));
    const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + i));
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + i + 1));
    const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + i + 2));
    const __m256i starts =
        _mm256_or_si256(_mm256_cmpeq_epi8(prev, cr), _mm256_cmpeq_epi8(prev, lf));
    const __m256i hit = _mm256_and_si256(
        _mm256_and_si256(starts, _mm256_cmpeq_epi8(v0, percent)),
        _mm256_and_si256(_mm256_cmpeq_epi8(v1, percent), _mm256_cmpeq_epi8(v2, b)));
    const unsigned hits = static_cast<unsigned>(_mm256_movemask_epi8(hit));
    if (hits != 0) return i + __builtin_ctz(hits);
  }
  // The remainder (fewer than 34 bytes) still gets one or more 16-byte steps before the scalar
  // tail.
  return dataCommentSse2(block, i, end);
}

__attribute__((target("avx512f,avx512bw"))) int dataCommentAvx512(const char* block, int i,
                                                                  int end) {
  const __m512i percent = _mm512_set1_epi8('%');
  const __m512i b = _mm512_set1_epi8('B');
  const __m512i cr = _mm512_set1_epi8('\r');
  const __m512i lf = _mm512_set1_epi8('\n');
  // 66 is 64 lanes plus two bytes; the remainder goes down through AVX2, SSE2 and the scalar tail.
  for (; end - i >= 66; i += 64) {
    const __m512i prev = _mm512_loadu_si512(block + i - 1);
    const __m512i v0 = _mm512_loadu_si512(block + i);
    const __m512i v1 = _mm512_loadu_si512(block + i + 1);
    const __m512i v2 = _mm512_loadu_si512(block + i + 2);
    const __mmask64 starts = _mm512_cmpeq_epi8_mask(prev, cr) | _mm512_cmpeq_epi8_mask(prev, lf);
    const __mmask64 hits = starts & _mm512_cmpeq_epi8_mask(v0, percent) &
                           _mm512_cmpeq_epi8_mask(v1, percent) & _mm512_cmpeq_epi8_mask(v2, b);
    // The mask is 64 bits wide, hence the 64-bit count of trailing zeros.
    if (hits != 0) return i + __builtin_ctzll(hits);
  }
  return dataCommentAvx2(block, i, end);
}

__attribute__((target("avx2"))) int commentStartAvx2(const char* block, int from, int end,
                                                     char before) {
  if (from >= end) return end;
  // Position `from` is tested on its own because its preceding byte comes from `before`, which may
  // lie outside the block.
  if (block[from] == '%' && isLineEnd(before)) return from;
  int i = from + 1;
  const __m256i percent = _mm256_set1_epi8('%');
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  // From i = from + 1 on, the load one byte earlier stays in block[from, end).
  for (; end - i >= 32; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + i));
    const __m256i prev = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + i - 1));
    const __m256i starts =
        _mm256_or_si256(_mm256_cmpeq_epi8(prev, cr), _mm256_cmpeq_epi8(prev, lf));
    const unsigned hits = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(v, percent), starts)));
    if (hits != 0) return i + __builtin_ctz(hits);
  }
  // i > from here, so block[i - 1] is inside the block and serves as `before` for the inline form.
  return commentStart(block, i, end, block[i - 1]);
}

__attribute__((target("avx2"))) int lineEndAvx2(const char* block, int from, int end) {
  int i = from;
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  for (; end - i >= 32; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + i));
    const unsigned hits = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(v, lf))));
    if (hits != 0) return i + __builtin_ctz(hits);
  }
  return lineEnd(block, i, end);
}

__attribute__((target("avx512f,avx512bw"))) int commentStartAvx512(const char* block, int from,
                                                                   int end, char before) {
  if (from >= end) return end;
  if (block[from] == '%' && isLineEnd(before)) return from;
  int i = from + 1;
  const __m512i percent = _mm512_set1_epi8('%');
  const __m512i cr = _mm512_set1_epi8('\r');
  const __m512i lf = _mm512_set1_epi8('\n');
  for (; end - i >= 64; i += 64) {
    const __m512i v = _mm512_loadu_si512(block + i);
    const __m512i prev = _mm512_loadu_si512(block + i - 1);
    const __mmask64 hits = (_mm512_cmpeq_epi8_mask(prev, cr) | _mm512_cmpeq_epi8_mask(prev, lf)) &
                           _mm512_cmpeq_epi8_mask(v, percent);
    if (hits != 0) return i + __builtin_ctzll(hits);
  }
  // Re-testing block[i] with block[i - 1] as `before` gives the same answer as a lane of the loop
  // would.
  return commentStartAvx2(block, i, end, block[i - 1]);
}

__attribute__((target("avx512f,avx512bw"))) int lineEndAvx512(const char* block, int from,
                                                              int end) {
  int i = from;
  const __m512i cr = _mm512_set1_epi8('\r');
  const __m512i lf = _mm512_set1_epi8('\n');
  for (; end - i >= 64; i += 64) {
    const __m512i v = _mm512_loadu_si512(block + i);
    const __mmask64 hits = _mm512_cmpeq_epi8_mask(v, cr) | _mm512_cmpeq_epi8_mask(v, lf);
    if (hits != 0) return i + __builtin_ctzll(hits);
  }
  return lineEndAvx2(block, i, end);
}
#endif

// SSE2 entries for the table, with the signatures the function pointers need; without SSE2 they
// fall to byte loops.
int commentStartSse2(const char* block, int from, int end, char before) {
  return commentStart(block, from, end, before);
}
int lineEndSse2(const char* block, int from, int end) {
  return lineEnd(block, from, end);
}

bool hasAvx512() {
#if defined(ZR_DSC_WIDE_FORMS)
  // Initializes the processor data that __builtin_cpu_supports reads, so the test also holds if it
  // runs during static initialization.
  __builtin_cpu_init();
  // Both features are required because the AVX-512 forms are compiled for avx512f and avx512bw,
  // and byte compares need BW.
  return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512f");
#else
  return false;
#endif
}

bool hasAvx2() {
#if defined(ZR_DSC_WIDE_FORMS)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

using Form = int (*)(const char*, int, int);

// Widest form first, so the fastest available search is taken.
Form chooseForm() {
#if defined(ZR_DSC_WIDE_FORMS)
  if (hasAvx512()) return dataCommentAvx512;
  if (hasAvx2()) return dataCommentAvx2;
#endif
  return dataCommentSse2;
}

LineSearch chooseLineSearch() {
#if defined(ZR_DSC_WIDE_FORMS)
  if (hasAvx512()) return {commentStartAvx512, lineEndAvx512};
  if (hasAvx2()) return {commentStartAvx2, lineEndAvx2};
#endif
  return {commentStartSse2, lineEndSse2};
}

inline bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

const LineSearch& lineSearch() {
  // A function-local static is initialized once, even with concurrent first calls, so detection
  // runs a single time.
  static const LineSearch search = chooseLineSearch();
  return search;
}

int dataCommentCandidate(const char* block, int from, int end, char before) {
  static const Form form = chooseForm();
  // Fewer than three bytes cannot hold "%%B".
  if (end - from < 3) return end;
  if (isLineEnd(before) && block[from] == '%' && block[from + 1] == '%' && block[from + 2] == 'B')
    return from;
  // The forms start one byte later so their reads of block[i - 1] stay in the block; position
  // `from` was checked above with `before`.
  return form(block, from + 1, end);
}

bool dataByteCount(std::string_view value, int64_t& count) {
  size_t i = 0;
  while (i < value.size() && isBlank(value[i])) ++i;
  bool negative = false;
  // Only one leading sign is taken; the digits must follow it directly.
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  count = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    // Saturated far beyond any file size, so that adding a position cannot overflow.
    count = std::min<int64_t>(count * 10 + (value[i] - '0'), INT64_C(1) << 58);
  }
  // Example: " -0" gives negative with count 0 and returns true; "-5" returns false; "abc" returns
  // true with count 0.
  return !(negative && count > 0);
}

bool skippedDataBytes(std::string_view line, int64_t& count) {
  constexpr std::string_view kData = "%%BeginData:";
  constexpr std::string_view kBinary = "%%BeginBinary:";
  if (line.substr(0, kData.size()) == kData) {
    const std::string_view value = line.substr(kData.size());
    // Any "Hex" in the value rules it out: "%%BeginData: 100 Hex Bytes" is false, while
    // "%%BeginData: 100 Binary Bytes" gives 100.
    return value.find("Hex") == std::string_view::npos && dataByteCount(value, count);
  }
  if (line.substr(0, kBinary.size()) == kBinary) {
    // Binary sections are always skipped by their count.
    return dataByteCount(line.substr(kBinary.size()), count);
  }
  return false;
}

}  // namespace zr::detail
