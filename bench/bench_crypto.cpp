// calculateMD5Hash over 256 MiB and KXBlowFish over 64 MiB in ECB, CBC and CFB, both directions,
// against OpenSSL's libcrypto (when found) on the same buffers. Before the runs the outputs are
// compared with OpenSSL's, so that the 256 MiB digest also checks the 64-bit length count. After
// the runs a table gives ZRUTIL's throughput over OpenSSL's (at least 0.9 is the target).
//
//   bench_crypto --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "BenchTimes.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zrutil/security/KXBlowFish.h"
#include "zrutil/security/MD5Digest.h"

#if ZRUTIL_HAVE_OPENSSL
// The low-level Blowfish functions are deprecated in OpenSSL 3 but are its fastest path (EVP's
// Blowfish runs on top of them through the legacy provider).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#include <openssl/evp.h>
#endif

namespace {

// 256 << 20 is 268,435,456 bytes, a message length of 2^31 bits, so the digest comparison runs
// over a length count that needs more than 31 bits.
constexpr std::size_t kDigestBytes = std::size_t{256} << 20;
constexpr std::size_t kCipherBytes = std::size_t{64} << 20;

// The same 16 key bytes go to KXBlowFish and to BF_set_key, so both ciphers are keyed alike.
const unsigned char kKey[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5, 0x96, 0x87};
constexpr std::uint32_t kIvLeft = 0xFEDCBA98u, kIvRight = 0x76543210u;
// OpenSSL takes the chain start as 8 bytes, KXBlowFish as the two 32-bit halves above; both must
// name the same starting block or outputsAgree reports a mismatch.
const unsigned char kIv[8] = {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};

// A xorshift generator with a fixed seed, so every call with the same `n` yields the same bytes
// and both peers work on identical input.
std::vector<unsigned char> makeData(std::size_t n) {
  std::vector<unsigned char> data(n);
  std::uint32_t x = 2463534242u;
  for (unsigned char& c : data) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<unsigned char>(x);
  }
  return data;
}

const std::vector<unsigned char>& digestInput() {
  // Built once on first use and kept for the life of the process; both MD5 benchmarks and
  // outputsAgree share these 256 MiB.
  static const std::vector<unsigned char> data = makeData(kDigestBytes);
  return data;
}

// Indexed by the mode value, so the names line up only while ECB, CBC and CFB are 0, 1 and 2 in
// that order.
const char* const kModeNames[] = {"ecb", "cbc", "cfb"};

// ---- ZRUTIL ----

void Md5Zrutil(benchmark::State& state) {
  const std::vector<unsigned char>& data = digestInput();
  // Reused across iterations, so its storage is not allocated again on each pass.
  std::vector<unsigned char> digest;
  for (auto _ : state) {
    calculateMD5Hash(data, digest);
    benchmark::DoNotOptimize(digest.data());
  }
  // Bytes per iteration times iterations: three passes over 256 MiB count as 768 MiB, which the
  // console shows as throughput.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void BlowfishZrutil(benchmark::State& state, int mode, bool encrypt) {
  const KXBlowFish cipher(kKey, sizeof kKey, SBlock(kIvLeft, kIvRight));
  // Transformed in place on every iteration, so each pass works on the previous pass's output; the
  // size, and with it the work, stays the same.
  std::vector<unsigned char> buf = makeData(kCipherBytes);
  for (auto _ : state) {
    if (encrypt) {
      cipher.Encrypt(buf.data(), buf.size(), mode);
    } else {
      cipher.Decrypt(buf.data(), buf.size(), mode);
    }
    // Keeps the writes into `buf` observable, so the optimizer cannot drop the in-place pass as
    // unused.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buf.size()));
}

// ---- OpenSSL ----

#if ZRUTIL_HAVE_OPENSSL
void md5OpenSsl(const std::vector<unsigned char>& data, unsigned char (&digest)[16]) {
  unsigned int size = 0;
  // A one-shot digest with the default engine; `size` receives 16 for MD5.
  EVP_Digest(data.data(), data.size(), digest, &size, EVP_md5(), nullptr);
}

void Md5OpenSsl(benchmark::State& state) {
  const std::vector<unsigned char>& data = digestInput();
  unsigned char digest[16];
  for (auto _ : state) {
    md5OpenSsl(data, digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

// One pass of OpenSSL's Blowfish over a whole buffer, the chain starting from kIv.
void blowfishOpenSsl(const BF_KEY& key, unsigned char* buf, std::size_t n, int mode, bool encrypt) {
  const int direction = encrypt ? BF_ENCRYPT : BF_DECRYPT;
  unsigned char iv[8];
  // OpenSSL's CBC and CFB calls overwrite `iv` with the chain's end, so a fresh copy makes every
  // pass start from kIv, as the KXBlowFish side does.
  std::memcpy(iv, kIv, sizeof iv);
  switch (mode) {
    case KXBlowFish::CBC:
      BF_cbc_encrypt(buf, buf, static_cast<long>(n), &key, iv, direction);
      break;
    case KXBlowFish::CFB: {
      // The offset within the current 64-bit CFB block; 0 starts on a block boundary.
      int num = 0;
      BF_cfb64_encrypt(buf, buf, static_cast<long>(n), &key, iv, &num, direction);
      break;
    }
    default:
      // One call per 8-byte block; the buffers passed here (64 MiB and 1 MiB) are whole multiples
      // of 8.
      for (std::size_t i = 0; i < n; i += 8) BF_ecb_encrypt(buf + i, buf + i, &key, direction);
      break;
  }
}

void BlowfishOpenSsl(benchmark::State& state, int mode, bool encrypt) {
  BF_KEY key;
  BF_set_key(&key, sizeof kKey, kKey);
  std::vector<unsigned char> buf = makeData(kCipherBytes);
  for (auto _ : state) {
    blowfishOpenSsl(key, buf.data(), buf.size(), mode, encrypt);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buf.size()));
}

// The library's outputs must equal OpenSSL's before their speeds are worth comparing.
bool outputsAgree() {
  bool agree = true;
  std::vector<unsigned char> digest;
  calculateMD5Hash(digestInput(), digest);
  unsigned char peer[16];
  md5OpenSsl(digestInput(), peer);
  if (digest.size() != 16 || std::memcmp(digest.data(), peer, 16) != 0) {
    std::printf("MD5 of 256 MiB differs from OpenSSL's\n");
    agree = false;
  }
  const KXBlowFish cipher(kKey, sizeof kKey, SBlock(kIvLeft, kIvRight));
  BF_KEY key;
  BF_set_key(&key, sizeof kKey, kKey);
  // 1 MiB is enough to compare every mode in both directions without the cost of the 64 MiB
  // benchmark buffer.
  const std::vector<unsigned char> plain = makeData(std::size_t{1} << 20);
  for (int mode : {KXBlowFish::ECB, KXBlowFish::CBC, KXBlowFish::CFB}) {
    for (bool encrypt : {true, false}) {
      // Decrypting plaintext still compares like work: both sides get the same input bytes.
      std::vector<unsigned char> own = plain, other = plain;
      if (encrypt) {
        cipher.Encrypt(own.data(), own.size(), mode);
      } else {
        cipher.Decrypt(own.data(), own.size(), mode);
      }
      blowfishOpenSsl(key, other.data(), other.size(), mode, encrypt);
      if (own != other) {
        std::printf("Blowfish %s %s differs from OpenSSL's\n", kModeNames[mode],
                    encrypt ? "encrypt" : "decrypt");
        agree = false;
      }
    }
  }
  return agree;
}
#endif

// "op/impl" (built with append: g++ 12 at -O3 warns falsely about chained concatenation).
std::string caseName(const std::string& op, const char* impl) {
  std::string name = op;
  name.append("/").append(impl);
  return name;
}

std::string blowfishOp(int mode, bool encrypt) {
  std::string op = "blowfish_";
  op.append(kModeNames[mode]).append(encrypt ? "_encrypt" : "_decrypt");
  return op;
}

void registerAll() {
#if ZRUTIL_HAVE_OPENSSL
  // Runs before any benchmark is registered, so a mismatch is printed ahead of the console output;
  // the benchmarks still run.
  if (!outputsAgree()) std::printf("OUTPUTS DIFFER: the ratios below compare unlike work\n");
#endif
  benchmark::RegisterBenchmark(caseName("md5_256MiB", "zrutil").c_str(), Md5Zrutil)
      ->Unit(benchmark::kMillisecond);
#if ZRUTIL_HAVE_OPENSSL
  benchmark::RegisterBenchmark(caseName("md5_256MiB", "openssl").c_str(), Md5OpenSsl)
      ->Unit(benchmark::kMillisecond);
#endif
  for (int mode : {KXBlowFish::ECB, KXBlowFish::CBC, KXBlowFish::CFB}) {
    for (bool encrypt : {true, false}) {
      const std::string op = blowfishOp(mode, encrypt);
      benchmark::RegisterBenchmark(caseName(op, "zrutil").c_str(), BlowfishZrutil, mode, encrypt)
          ->Unit(benchmark::kMillisecond);
#if ZRUTIL_HAVE_OPENSSL
      benchmark::RegisterBenchmark(caseName(op, "openssl").c_str(), BlowfishOpenSsl, mode, encrypt)
          ->Unit(benchmark::kMillisecond);
#endif
    }
  }
}

// The ratio table printed after the runs.
void printRatios(const BenchTimes& times) {
  std::vector<std::string> ops = {"md5_256MiB"};
  // The same mode and direction order as registerAll, so the table rows follow the registered
  // cases.
  for (int mode : {KXBlowFish::ECB, KXBlowFish::CBC, KXBlowFish::CFB})
    for (bool encrypt : {true, false}) ops.push_back(blowfishOp(mode, encrypt));
  std::printf("\nZRUTIL throughput / OpenSSL throughput (median CPU time; target >= 0.90)\n");
  for (const std::string& op : ops) {
    auto own = times.find(caseName(op, "zrutil"));
    auto peer = times.find(caseName(op, "openssl"));
    // A case missing either side, such as a build without OpenSSL, prints no row.
    if (own == times.end() || peer == times.end()) continue;
    // Both sides process the same bytes, so peer time over our time equals our throughput over
    // theirs: 110 ms against OpenSSL's 99 ms gives 0.90, exactly the target.
    const double ratio = peer->second / own->second;
    std::printf("%-24s %5.2f   (%.1f ms vs %.1f ms)%s\n", op.c_str(), ratio, own->second,
                peer->second, ratio < 0.9 ? "  BELOW TARGET" : "");
  }
}

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarks(argc, argv, registerAll, printRatios);
}
