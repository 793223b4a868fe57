// calculateMD5Hash: MD5 over whole 64-byte blocks with the four rounds written out, then the
// padded tail.
#include "zrutil/security/MD5Digest.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr std::size_t kBlockBytes = 64;

// Assembles the four bytes least significant first, so each message word comes out the same
// whatever the host's byte order.
inline std::uint32_t load32le(const unsigned char* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

// Writes `v` least significant byte first, the inverse of load32le; the digest is the four state
// words written this way one after another.
inline void store32le(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

// One step of each round: a = b + ((a + f(b, c, d) + x + k) <<< s). The selection functions are
// written in forms with fewer operations than the textbook ones but the same results: the two
// terms of G never share a bit, so their OR is their sum.
inline void roundF(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                   std::uint32_t x, int s, std::uint32_t k) {
  // The selection takes each bit of c where b has a 1 and of d where b has a 0, because d ^ (b &
  // (c ^ d)) keeps d where b is 0 and swaps in c where b is 1.
  a = b + std::rotl(a + (d ^ (b & (c ^ d))) + x + k, s);
}

inline void roundG(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                   std::uint32_t x, int s, std::uint32_t k) {
  a = b + std::rotl(a + (b & d) + (c & ~d) + x + k, s);
}

inline void roundH(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                   std::uint32_t x, int s, std::uint32_t k) {
  a = b + std::rotl(a + (b ^ c ^ d) + x + k, s);
}

inline void roundI(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                   std::uint32_t x, int s, std::uint32_t k) {
  a = b + std::rotl(a + (c ^ (b | ~d)) + x + k, s);
}

// Runs `blocks` 64-byte blocks through the compression function. The constants are
// floor(|sin(i)| * 2^32) for steps i = 1..64, as RFC 1321 lists them.
void processBlocks(std::uint32_t (&state)[4], const unsigned char* p, std::size_t blocks) {
  // The chain value is kept in locals across all the blocks and written back once at the end; with
  // `blocks` 0 the loop does not run and `state` gets its own values back.
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  // `p` must point at `blocks` * 64 readable bytes, since each pass consumes exactly one 64-byte
  // block.
  for (; blocks != 0; --blocks, p += kBlockBytes) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = load32le(p + 4 * i);
    // The values from before the block are kept because each block's result is added to them at
    // the end, not put in their place.
    const std::uint32_t a0 = a, b0 = b, c0 = c, d0 = d;

    roundF(a, b, c, d, x[0], 7, 0xD76AA478);
    roundF(d, a, b, c, x[1], 12, 0xE8C7B756);
    roundF(c, d, a, b, x[2], 17, 0x242070DB);
    roundF(b, c, d, a, x[3], 22, 0xC1BDCEEE);
    roundF(a, b, c, d, x[4], 7, 0xF57C0FAF);
    roundF(d, a, b, c, x[5], 12, 0x4787C62A);
    roundF(c, d, a, b, x[6], 17, 0xA8304613);
    roundF(b, c, d, a, x[7], 22, 0xFD469501);
    roundF(a, b, c, d, x[8], 7, 0x698098D8);
    roundF(d, a, b, c, x[9], 12, 0x8B44F7AF);
    roundF(c, d, a, b, x[10], 17, 0xFFFF5BB1);
    roundF(b, c, d, a, x[11], 22, 0x895CD7BE);
    roundF(a, b, c, d, x[12], 7, 0x6B901122);
    roundF(d, a, b, c, x[13], 12, 0xFD987193);
    roundF(c, d, a, b, x[14], 17, 0xA679438E);
    roundF(b, c, d, a, x[15], 22, 0x49B40821);

    roundG(a, b, c, d, x[1], 5, 0xF61E2562);
    roundG(d, a, b, c, x[6], 9, 0xC040B340);
    roundG(c, d, a, b, x[11], 14, 0x265E5A51);
    roundG(b, c, d, a, x[0], 20, 0xE9B6C7AA);
    roundG(a, b, c, d, x[5], 5, 0xD62F105D);
    roundG(d, a, b, c, x[10], 9, 0x02441453);
    roundG(c, d, a, b, x[15], 14, 0xD8A1E681);
    roundG(b, c, d, a, x[4], 20, 0xE7D3FBC8);
    roundG(a, b, c, d, x[9], 5, 0x21E1CDE6);
    roundG(d, a, b, c, x[14], 9, 0xC33707D6);
    roundG(c, d, a, b, x[3], 14, 0xF4D50D87);
    roundG(b, c, d, a, x[8], 20, 0x455A14ED);
    roundG(a, b, c, d, x[13], 5, 0xA9E3E905);
    roundG(d, a, b, c, x[2], 9, 0xFCEFA3F8);
    roundG(c, d, a, b, x[7], 14, 0x676F02D9);
    roundG(b, c, d, a, x[12], 20, 0x8D2A4C8A);

    roundH(a, b, c, d, x[5], 4, 0xFFFA3942);
    roundH(d, a, b, c, x[8], 11, 0x8771F681);
    roundH(c, d, a, b, x[11], 16, 0x6D9D6122);
    roundH(b, c, d, a, x[14], 23, 0xFDE5380C);
    roundH(a, b, c, d, x[1], 4, 0xA4BEEA44);
    roundH(d, a, b, c, x[4], 11, 0x4BDECFA9);
    roundH(c, d, a, b, x[7], 16, 0xF6BB4B60);
    roundH(b, c, d, a, x[10], 23, 0xBEBFBC70);
    roundH(a, b, c, d, x[13], 4, 0x289B7EC6);
    roundH(d, a, b, c, x[0], 11, 0xEAA127FA);
    roundH(c, d, a, b, x[3], 16, 0xD4EF3085);
    roundH(b, c, d, a, x[6], 23, 0x04881D05);
    roundH(a, b, c, d, x[9], 4, 0xD9D4D039);
    roundH(d, a, b, c, x[12], 11, 0xE6DB99E5);
    roundH(c, d, a, b, x[15], 16, 0x1FA27CF8);
    roundH(b, c, d, a, x[2], 23, 0xC4AC5665);

    roundI(a, b, c, d, x[0], 6, 0xF4292244);
    roundI(d, a, b, c, x[7], 10, 0x432AFF97);
    roundI(c, d, a, b, x[14], 15, 0xAB9423A7);
    roundI(b, c, d, a, x[5], 21, 0xFC93A039);
    roundI(a, b, c, d, x[12], 6, 0x655B59C3);
    roundI(d, a, b, c, x[3], 10, 0x8F0CCC92);
    roundI(c, d, a, b, x[10], 15, 0xFFEFF47D);
    roundI(b, c, d, a, x[1], 21, 0x85845DD1);
    roundI(a, b, c, d, x[8], 6, 0x6FA87E4F);
    roundI(d, a, b, c, x[15], 10, 0xFE2CE6E0);
    roundI(c, d, a, b, x[6], 15, 0xA3014314);
    roundI(b, c, d, a, x[13], 21, 0x4E0811A1);
    roundI(a, b, c, d, x[4], 6, 0xF7537E82);
    roundI(d, a, b, c, x[11], 10, 0xBD3AF235);
    roundI(c, d, a, b, x[2], 15, 0x2AD7D2BB);
    roundI(b, c, d, a, x[9], 21, 0xEB86D391);

    a += a0;
    b += b0;
    c += c0;
    d += d0;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

}  // namespace

namespace zr::detail {

std::size_t md5Padding(std::uint64_t messageLength, unsigned char (&padding)[72]) {
  // `used` is how many bytes the message's last, incomplete block holds; the padding must bring
  // that block to 56 bytes modulo 64 so the 8-byte length ends it.
  const std::size_t used = static_cast<std::size_t>(messageLength % kBlockBytes);
  // 0x80 and zeros up to 56 modulo 64: 1 to 64 bytes.
  const std::size_t marker = (used < 56 ? 56 : 120) - used;
  std::memset(padding, 0, marker);
  // The marker length is always at least 1, so this byte lies inside the zeroed part.
  padding[0] = 0x80;
  // The length in bits modulo 2^64, as the standard defines it.
  const std::uint64_t bits = messageLength * 8;
  for (int i = 0; i < 8; ++i) padding[marker + i] = static_cast<unsigned char>(bits >> (8 * i));
  return marker + 8;
}

}  // namespace zr::detail

void calculateMD5Hash(const std::vector<unsigned char>& data, std::vector<unsigned char>& digest) {
  std::uint32_t state[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
  const std::size_t size = data.size();
  const std::size_t whole = size / kBlockBytes;
  // Whole blocks are hashed straight from the vector; only the tail, fewer than 64 bytes, is
  // copied.
  processBlocks(state, data.data(), whole);

  // The tail of the message and its padding fill one or two final blocks.
  unsigned char last[2 * kBlockBytes];
  const std::size_t rest = size % kBlockBytes;
  // With no tail the copy is skipped, so an empty vector's data pointer is never handed to memcpy.
  if (rest != 0) std::memcpy(last, data.data() + whole * kBlockBytes, rest);
  unsigned char padding[72];
  const std::size_t padded = zr::detail::md5Padding(size, padding);
  std::memcpy(last + rest, padding, padded);
  // `rest` + `padded` is always 64 or 128; for example, 100 bytes leave a tail of 36 and padding
  // of 28, one block, while 60 bytes leave 60 and padding of 68, two blocks.
  processBlocks(state, last, (rest + padded) / kBlockBytes);

  // Built before `digest` is touched: `digest` may be `data` itself.
  unsigned char result[16];
  for (int i = 0; i < 4; ++i) store32le(result + 4 * i, state[i]);
  digest.assign(result, result + 16);
}

void MD5Digest::update(const unsigned char* data, std::size_t size) {
  // `used` counts the bytes waiting in `m_buffer` from earlier calls; `m_length` counts
  // everything, so its remainder modulo 64 is the buffer's fill.
  std::size_t used = static_cast<std::size_t>(m_length % kBlockBytes);
  m_length += size;
  if (used != 0) {
    // For example, with 6 bytes buffered and 100 given, 58 fill the buffer, that block is hashed,
    // and the other 42 are buffered, matching 170 modulo 64.
    const std::size_t take = std::min(size, kBlockBytes - used);
    std::memcpy(m_buffer + used, data, take);
    data += take;
    size -= take;
    used += take;
    // The buffer is still incomplete, so everything given has been taken and nothing is left to
    // hash.
    if (used < kBlockBytes) return;
    processBlocks(m_state, m_buffer, 1);
  }
  processBlocks(m_state, data, size / kBlockBytes);
  // Whatever is left after the whole blocks, fewer than 64 bytes, is kept at the start of the
  // buffer for the next call.
  std::memcpy(m_buffer, data + size / kBlockBytes * kBlockBytes, size % kBlockBytes);
}

std::vector<unsigned char> MD5Digest::finish() {
  unsigned char padding[72];
  // The padding is taken from the length before it is added, and it makes the total a multiple of
  // 64, so `update` leaves nothing in the buffer.
  const std::size_t padded = zr::detail::md5Padding(m_length, padding);
  update(padding, padded);  // completes the last block
  unsigned char result[16];
  // The digest is read out before the object is reset, so that the next message starts from the
  // initial state and a length of 0.
  for (int i = 0; i < 4; ++i) store32le(result + 4 * i, m_state[i]);
  *this = MD5Digest();
  return std::vector<unsigned char>(result, result + 16);
}
