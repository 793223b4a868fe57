// Tests of the Blowfish cipher: the published ECB vectors (8-byte keys and keys of 1 to 24
// bytes), published CBC and CFB vectors, the 56-byte key limit, refused lengths that change
// nothing, the chain restarting at every call, overlapping buffers and concurrent use.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "zrutil/security/KXBlowFish.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Reads the text two characters at a time as one base-16 byte, so "4EF9" gives {0x4E, 0xF9}; the
// loop needs i + 1 < size, so an odd last character is dropped, and std::stoi throws on a pair
// that is not hex.
Bytes fromHex(const std::string& hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Writes the high nibble first in upper-case digits, so the result compares directly with the
// upper-case vectors below; the byte 0x4E gives "4E".
std::string toHex(const unsigned char* p, std::size_t n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}
std::string toHex(const Bytes& b) {
  return toHex(b.data(), b.size());
}

// Builds a cipher over the whole key; the default chain block is the one the published ECB vectors
// are checked with.
KXBlowFish cipherFor(const Bytes& key, SBlock chain = SBlock()) {
  return KXBlowFish(key.data(), key.size(), chain);
}

// Returns the message of a std::runtime_error thrown by f, or "(no exception)" so that an
// EXPECT_EQ against the expected message prints what went wrong; exceptions of other types pass on
// and fail the test.
template <class F>
std::string failure(F f) {
  try {
    f();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(no exception)";
}

// A message of n bytes that is not all alike.
Bytes message(std::size_t n) {
  Bytes m(n);
  // The byte is i * 37 + 11 cut to 8 bits: 11, 48, 85, ... Since 37 is odd, any 256 consecutive
  // bytes are all different, so no two blocks in that span are alike.
  for (std::size_t i = 0; i < n; ++i) m[i] = static_cast<unsigned char>(i * 37 + 11);
  return m;
}

// Eric Young's variable-key ECB vectors: key, plaintext, ciphertext.
struct EcbRow {
  // Each field is upper-case hex of one 8-byte value, in the form toHex produces.
  const char* key;
  const char* plain;
  const char* cipher;
};
constexpr EcbRow kEcbRows[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

TEST(KXBlowFish, PublishedVariableKeyVectors) {
  for (const EcbRow& row : kEcbRows) {
    SCOPED_TRACE(std::string("key ") + row.key + " plain " + row.plain);
    // A new cipher for each row, with the default chain.
    const KXBlowFish cipher = cipherFor(fromHex(row.key));
    Bytes buf = fromHex(row.plain);
    // One 8-byte block, encrypted in place.
    cipher.Encrypt(buf.data(), buf.size(), KXBlowFish::ECB);
    EXPECT_EQ(toHex(buf), row.cipher);
    Bytes back(8);
    // The two-buffer form reads the ciphertext and writes into the separate buffer back, checking
    // that the same object also decrypts.
    cipher.Decrypt(buf.data(), back.data(), back.size(), KXBlowFish::ECB);
    EXPECT_EQ(toHex(back), row.plain);
  }
}

// The same plaintext under the first 1..24 bytes of one key: cyclic use of short keys and keys
// longer than the 8 bytes above.
TEST(KXBlowFish, PublishedKeyLengthVectors) {
  // 24 key bytes; the loop uses the first 1 to 24 of them, so expected[length - 1] belongs to that
  // prefix.
  const Bytes key = fromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
  const char* const expected[24] = {
      "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
      "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
      "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
      "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
      "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
      "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080"};
  for (std::size_t length = 1; length <= 24; ++length) {
    SCOPED_TRACE("key length " + std::to_string(length));
    // Only the first length bytes are passed, so bytes past the prefix cannot affect the result.
    const KXBlowFish cipher(key.data(), length, SBlock());
    const Bytes plain = fromHex("FEDCBA9876543210");
    Bytes out(8);
    // plain is const: the two-buffer Encrypt leaves its input alone and writes out.
    cipher.Encrypt(plain.data(), out.data(), 8, KXBlowFish::ECB);
    EXPECT_EQ(toHex(out), expected[length - 1]);
  }
}

TEST(KXBlowFish, KeysBeyond56BytesAreCut) {
  Bytes key(80);
  // i * 13 + 1 with odd 13 gives 80 different bytes, so a key byte past the 56th that counted
  // would change the result.
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(i * 13 + 1);
  const Bytes plain = message(16);
  // Encrypts the same two blocks under the first keyLength bytes of the same key, with a new
  // cipher each time.
  auto encrypted = [&](std::size_t keyLength) {
    Bytes buf = plain;
    KXBlowFish(key.data(), keyLength, SBlock()).Encrypt(buf.data(), buf.size(), KXBlowFish::ECB);
    return toHex(buf);
  };
  const std::string at56 = encrypted(56);
  // Lengths 57, 72 and 80 must all match the 56-byte result, because bytes past the 56th are not
  // used.
  EXPECT_EQ(encrypted(57), at56);
  EXPECT_EQ(encrypted(72), at56);  // other implementations cut at 72 bytes
  EXPECT_EQ(encrypted(80), at56);
  EXPECT_NE(encrypted(55), at56);  // the 56th byte still counts
}

TEST(KXBlowFish, EmptyOrNullKeyIsRefused) {
  const unsigned char key[1] = {1};
  // A zero length and a null key with a nonzero length are both refused with the same message,
  // from the constructor.
  EXPECT_EQ(failure([&] { KXBlowFish(key, 0, SBlock()); }), "Incorrect key length");
  EXPECT_EQ(failure([&] { KXBlowFish(nullptr, 8, SBlock()); }), "Incorrect key length");
}

// Every operation in every mode refuses lengths that are zero or not whole blocks, and null
// buffers, before writing anything.
TEST(KXBlowFish, RefusedBufferLengthsChangeNothing) {
  // Zero, 1 and 7 bytes are less than a block; 12 and 23 are more than one block but not whole
  // blocks.
  const KXBlowFish cipher = cipherFor(fromHex("0123456789ABCDEF"));
  const Bytes original = message(24);
  for (std::size_t n : {0u, 1u, 7u, 12u, 23u}) {
    for (int mode : {KXBlowFish::ECB, KXBlowFish::CBC, KXBlowFish::CFB}) {
      SCOPED_TRACE("n " + std::to_string(n) + " mode " + std::to_string(mode));
      Bytes buf = original;
      // The output buffer is filled with 0xEE, so any byte a refused call wrote would show in the
      // comparison below.
      Bytes out(24, 0xEE);
      const Bytes outBefore = out;
      EXPECT_EQ(failure([&] { cipher.Encrypt(buf.data(), n, mode); }), "Incorrect buffer length");
      EXPECT_EQ(failure([&] { cipher.Decrypt(buf.data(), n, mode); }), "Incorrect buffer length");
      EXPECT_EQ(failure([&] { cipher.Encrypt(buf.data(), out.data(), n, mode); }),
                "Incorrect buffer length");
      EXPECT_EQ(failure([&] { cipher.Decrypt(buf.data(), out.data(), n, mode); }),
                "Incorrect buffer length");
      EXPECT_EQ(buf, original);
      EXPECT_EQ(out, outBefore);
    }
  }
  Bytes buf = original;
  // A null input or output is refused even with a valid 8-byte length, with the same message as a
  // bad length.
  EXPECT_EQ(failure([&] { cipher.Encrypt(nullptr, 8, KXBlowFish::ECB); }),
            "Incorrect buffer length");
  EXPECT_EQ(failure([&] { cipher.Encrypt(nullptr, buf.data(), 8, KXBlowFish::CBC); }),
            "Incorrect buffer length");
  EXPECT_EQ(failure([&] { cipher.Decrypt(buf.data(), nullptr, 8, KXBlowFish::CFB); }),
            "Incorrect buffer length");
  EXPECT_EQ(buf, original);
}

// Eric Young's chained-mode vector: key 0123456789ABCDEFF0E1D2C3B4A59687, initialisation block
// FEDCBA9876543210, the text "7654321 Now is the time for " with its terminating zero, padded
// with zeros to 32 bytes.
struct ChainRow {
  int mode;
  const char* cipher;
};
constexpr ChainRow kChainRows[] = {
    {KXBlowFish::CBC, "6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC"},
    {KXBlowFish::CFB, "E73214A2822139CAF26ECF6D2EB9E76E3DA3DE04D1517200519D57A6C3384ECE"},
};

TEST(KXBlowFish, PublishedChainedVectorsAndRoundTrips) {
  const Bytes key = fromHex("0123456789ABCDEFF0E1D2C3B4A59687");
  // The two 32-bit halves of the initialisation block FEDCBA9876543210, high half first.
  const SBlock iv(0xFEDCBA98u, 0x76543210u);
  Bytes plain(32, 0);
  // 28 characters are copied; the four bytes after them, the terminating zero among them, stay
  // zero from the constructor.
  std::memcpy(plain.data(), "7654321 Now is the time for ", 28);
  for (const ChainRow& row : kChainRows) {
    SCOPED_TRACE("mode " + std::to_string(row.mode));
    const KXBlowFish cipher = cipherFor(key, iv);
    Bytes out(32);
    cipher.Encrypt(plain.data(), out.data(), out.size(), row.mode);
    EXPECT_EQ(toHex(out), row.cipher);
    Bytes inPlace = plain;
    // The in-place form must give exactly the bytes of the two-buffer form.
    cipher.Encrypt(inPlace.data(), inPlace.size(), row.mode);
    EXPECT_EQ(inPlace, out);

    // A fresh object with the same key and chain restores the plaintext, both ways.
    const KXBlowFish fresh = cipherFor(key, iv);
    Bytes back(32);
    fresh.Decrypt(out.data(), back.data(), back.size(), row.mode);
    EXPECT_EQ(back, plain);
    fresh.Decrypt(inPlace.data(), inPlace.size(), row.mode);
    EXPECT_EQ(inPlace, plain);

    // A longer message of many blocks round-trips too, and a different chain changes every
    // block of it.
    const Bytes longPlain = message(1024);
    Bytes longCipher = longPlain;
    // cipher has already run twice, yet its chain starts afresh, so fresh can decrypt the result
    // below.
    cipher.Encrypt(longCipher.data(), longCipher.size(), row.mode);
    Bytes other = longPlain;
    // In CBC and CFB every block depends on the chain through all the blocks before it, so
    // changing the chain must change each of the 128 blocks.
    cipherFor(key, SBlock(1, 2)).Encrypt(other.data(), other.size(), row.mode);
    for (std::size_t b = 0; b < longPlain.size(); b += 8)
      EXPECT_NE(std::memcmp(other.data() + b, longCipher.data() + b, 8), 0) << "block " << b / 8;
    fresh.Decrypt(longCipher.data(), longCipher.size(), row.mode);
    EXPECT_EQ(longCipher, longPlain);
  }
}

TEST(KXBlowFish, UnknownModesBehaveAsEcb) {
  // A nonzero chain, so a mode that used it would not match the ECB output.
  const KXBlowFish cipher = cipherFor(fromHex("FEDCBA9876543210"), SBlock(5, 6));
  const Bytes plain = message(32);
  Bytes ecb = plain;
  cipher.Encrypt(ecb.data(), ecb.size(), KXBlowFish::ECB);
  for (int mode : {-1, 3, 99}) {
    Bytes buf = plain;
    cipher.Encrypt(buf.data(), buf.size(), mode);
    EXPECT_EQ(buf, ecb) << "mode " << mode;
    cipher.Decrypt(buf.data(), buf.size(), mode);
    EXPECT_EQ(buf, plain) << "mode " << mode;
  }
}

// The chain is where every call starts: the same input gives the same output on every call, and
// a message split over two calls is chained per call, so its second half encrypts as if alone.
TEST(KXBlowFish, ChainRestartsAtEveryCall) {
  for (int mode : {KXBlowFish::CBC, KXBlowFish::CFB}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    // Not const, because ResetChain is called below.
    KXBlowFish cipher = cipherFor(fromHex("1F1F1F1F0E0E0E0E"), SBlock(0x01020304u, 0x05060708u));
    const Bytes plain = message(16);
    Bytes whole = plain;
    cipher.Encrypt(whole.data(), 16, mode);
    Bytes again = plain;
    cipher.Encrypt(again.data(), 16, mode);
    // A second call with the same input gives the same output, so the first call did not move the
    // chain.
    EXPECT_EQ(again, whole);

    Bytes halves = plain;
    cipher.Encrypt(halves.data(), 8, mode);
    cipher.Encrypt(halves.data() + 8, 8, mode);
    EXPECT_EQ(std::memcmp(halves.data(), whole.data(), 8), 0);
    // The second half, encrypted in its own call, starts from the initial chain rather than from
    // the first ciphertext block, so it differs from the single 16-byte call.
    EXPECT_NE(std::memcmp(halves.data() + 8, whole.data() + 8, 8), 0);
    Bytes secondAlone(plain.begin() + 8, plain.end());
    cipher.Encrypt(secondAlone.data(), 8, mode);
    // It matches the second half encrypted alone, which confirms that each call restarts the
    // chain.
    EXPECT_EQ(std::memcmp(halves.data() + 8, secondAlone.data(), 8), 0);

    // After ResetChain the output is still that of the first call.
    cipher.ResetChain();
    Bytes afterReset = plain;
    cipher.Encrypt(afterReset.data(), 16, mode);
    EXPECT_EQ(afterReset, whole);
  }
}

TEST(KXBlowFish, CopiesCarryTheWholeState) {
  const KXBlowFish a = cipherFor(fromHex("0123456789ABCDEF"), SBlock(7, 8));
  // Its key and chain both differ from those of a, so each copy below must replace both to give
  // a's output.
  KXBlowFish b = cipherFor(fromHex("FEDCBA9876543210"), SBlock(1, 1));
  const Bytes plain = message(24);
  Bytes expected = plain;
  a.Encrypt(expected.data(), expected.size(), KXBlowFish::CBC);

  b = a;
  KXBlowFish c(a);
  // A one-byte key, replaced by assigning a temporary copy of a.
  KXBlowFish d = cipherFor(fromHex("00"), SBlock());
  d = KXBlowFish(a);
  for (const KXBlowFish* copy : {&b, &c, &d}) {
    Bytes buf = plain;
    copy->Encrypt(buf.data(), buf.size(), KXBlowFish::CBC);
    EXPECT_EQ(buf, expected);
  }
}

// Input and output ranges that overlap by part of the buffer give the same result as separate
// buffers: no block is overwritten before it is read.
TEST(KXBlowFish, OverlappingBuffers) {
  const KXBlowFish cipher = cipherFor(fromHex("7CA110454A1A6E57"), SBlock(3, 4));
  const Bytes plain = message(64);
  for (int mode : {KXBlowFish::ECB, KXBlowFish::CBC, KXBlowFish::CFB}) {
    // Negative shifts put the output before the input and positive ones after it; -3 and 5 are not
    // whole blocks, and 8 and -8 overlap by 56 of the 64 bytes.
    for (std::ptrdiff_t shift : {-16, -8, -3, 5, 8, 24}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " shift " + std::to_string(shift));
      Bytes expectedEnc(64), expectedDec(64);
      // The expected results come from separate buffers; decrypting the plaintext as if it were
      // ciphertext is enough for the comparison.
      cipher.Encrypt(plain.data(), expectedEnc.data(), 64, mode);
      cipher.Decrypt(plain.data(), expectedDec.data(), 64, mode);

      // Base 32 leaves room for the shift of -16, and 160 bytes hold the furthest output, at 32 +
      // 24 + 64 = 120.
      const std::size_t base = 32;
      Bytes arena(128 + 32, 0);
      std::memcpy(arena.data() + base, plain.data(), 64);
      cipher.Encrypt(arena.data() + base, arena.data() + base + shift, 64, mode);
      EXPECT_EQ(Bytes(arena.begin() + base + shift, arena.begin() + base + shift + 64),
                expectedEnc);

      // The plaintext is copied in again because the encryption above overwrote the arena.
      std::memcpy(arena.data() + base, plain.data(), 64);
      cipher.Decrypt(arena.data() + base, arena.data() + base + shift, 64, mode);
      EXPECT_EQ(Bytes(arena.begin() + base + shift, arena.begin() + base + shift + 64),
                expectedDec);
    }
  }
}

// Buffer operations only read the object: several threads may share one.
TEST(KXBlowFishThreadTest, ThreadsShareOneObject) {
  const KXBlowFish cipher = cipherFor(fromHex("0131D9619DC1376E"), SBlock(9, 10));
  // 4096 bytes are 512 blocks, so each call runs long enough for the threads to overlap.
  const Bytes plain = message(4096);
  Bytes expected = plain;
  cipher.Encrypt(expected.data(), expected.size(), KXBlowFish::CBC);

  // Each thread writes only its own slot, and the slots are read only after every join.
  std::array<bool, 4> ok{};
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < ok.size(); ++t) {
    // t is captured by value so that each thread keeps its own index; everything else is shared by
    // reference.
    threads.emplace_back([&, t] {
      bool good = true;
      for (int round = 0; round < 20; ++round) {
        Bytes buf = plain;
        cipher.Encrypt(buf.data(), buf.size(), KXBlowFish::CBC);
        // Once a round fails, good stays false for the rest of the thread.
        good = good && buf == expected;
        cipher.Decrypt(buf.data(), buf.size(), KXBlowFish::CBC);
        good = good && buf == plain;
      }
      ok[t] = good;
    });
  }
  for (std::thread& th : threads) th.join();
  for (bool good : ok) EXPECT_TRUE(good);
}

}  // namespace
