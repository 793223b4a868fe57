// KXBlowFish: the Blowfish block cipher (64-bit blocks, 16 rounds, keys of 1 to 56 bytes) with
// ECB, CBC and CFB modes over whole buffers whose length is a multiple of 8 bytes.
//
//   KXBlowFish cipher(key, keyLength, SBlock(0, 0));
//   cipher.Encrypt(buffer, 64, KXBlowFish::CBC);   // in place
//   cipher.Decrypt(buffer, 64, KXBlowFish::CBC);   // the chain restarts at every call
#pragma once
/// \file
/// \ingroup layer_security

#include <cstddef>
#include <cstdint>

#include "zrutil/platform/base/ZRExport.h"
#include "zrutil/security/SBlock.h"

/// A plain value (about 4 KiB): copies carry the whole key schedule. The buffer operations only
/// read the object, so several threads may use one object at once; ResetChain and assignment need
/// exclusive use. Errors are std::runtime_error with the texts "Incorrect key length" and
/// "Incorrect buffer length"; a refused buffer is left unchanged.
/// \ingroup layer_security
class ZR_API KXBlowFish {
 public:
  /// Values of the `mode` argument; any other value behaves as ECB.
  enum { ECB = 0, CBC = 1, CFB = 2 };

  /// Runs the key schedule over the first 56 bytes of `key` (longer keys are cut). Both the
  /// initial chain and the chain are set to `chain`. Throws "Incorrect key length" when
  /// `keyLength` is 0 or `key` is null.
  KXBlowFish(const unsigned char* key, std::size_t keyLength, const SBlock& chain);

  /// Encrypts (decrypts) `n` bytes of `buf` in place. `n` must be a non-zero multiple of 8, else
  /// "Incorrect buffer length" is thrown and nothing changes. CBC and CFB start from the chain at
  /// every call: a message split over several calls is chained per call.
  void Encrypt(unsigned char* buf, std::size_t n, int mode) const;
  /// Decrypts `n` bytes of `buf` in place, with the same rules as Encrypt.
  void Decrypt(unsigned char* buf, std::size_t n, int mode) const;
  /// As above, reading `in` and writing `out` (the two may be the same or overlap).
  void Encrypt(const unsigned char* in, unsigned char* out, std::size_t n, int mode) const;
  /// Decrypts `n` bytes of `in` into `out` (the two may be the same or overlap); as Encrypt.
  void Decrypt(const unsigned char* in, unsigned char* out, std::size_t n, int mode) const;

  /// Restores the chain from the initial chain given at construction.
  void ResetChain() { m_chain = m_initialChain; }

 private:
  /// One block through the 16 rounds, forwards or backwards.
  void Encrypt(SBlock& block) const;
  void Decrypt(SBlock& block) const;
  /// The round function: ((S1[a] + S2[b]) ^ S3[c]) + S4[d], a being the argument's top byte.
  std::uint32_t F(std::uint32_t x) const;

  template <bool Encrypting>
  void run(const unsigned char* in, unsigned char* out, std::size_t n, int mode) const;

  SBlock m_initialChain;
  SBlock m_chain;
  std::uint32_t m_p[18];
  std::uint32_t m_s[4][256];
};
