// zrutil md5 and zrutil blowfish: the digest and the cipher over files.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "Tool.h"
#include "ToolArgs.h"
#include "zrutil/security/KXBlowFish.h"
#include "zrutil/security/MD5Digest.h"

namespace tool {

namespace {

std::string hex(const std::vector<unsigned char>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// The digest of a file read in pieces, in constant memory. False with `error` set.
bool digestOf(const std::string& path, std::string& digest, std::string& error) {
  MD5Digest md5;
  const bool read = readPieces(
      path,
      [&md5](const unsigned char* data, size_t size, std::string&) {
        md5.update(data, size);
        return true;
      },
      error, true);
  if (!read && stopSignal()) endBySignal(stopSignal());
  if (read) digest = hex(md5.finish());
  return read;
}

// A name as md5sum writes it on a line: a backslash, a line feed or a carriage return is
// escaped, and the line then starts with a backslash. `escaped` tells whether it was.
std::string lineName(const std::string& name, bool& escaped) {
  std::string out;
  escaped = false;
  for (char c : name) {
    if (c == '\\' || c == '\n' || c == '\r') {
      escaped = true;
      out += c == '\\' ? "\\\\" : c == '\n' ? "\\n" : "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// The name of an md5sum line whose text after the digest is `text`, undoing lineName; false
// for an escape lineName does not make.
bool unescapeName(const std::string& text, std::string& name) {
  name.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      name += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    if (text[i] == '\\') {
      name += '\\';
    } else if (text[i] == 'n') {
      name += '\n';
    } else if (text[i] == 'r') {
      name += '\r';
    } else {
      return false;
    }
  }
  return true;
}

// md5 --check: each line "DIGEST  NAME" (or "DIGEST *NAME", or "\\DIGEST  ESCAPED-NAME") of
// the lists is checked, "NAME: OK" or "NAME: FAILED" printed, as md5sum -c does.
int checkLists(const std::vector<std::string>& lists, bool json) {
  int status = kOk;
  DumpNode report("md5-check", 0, false);
  DumpNode& files = report;
  long failed = 0, unreadable = 0, malformed = 0;
  for (const std::string& list : lists) {
    std::vector<unsigned char> bytes;
    std::string error;
    if (!readFile(list, bytes, error)) {
      status = fail(list, error);
      continue;
    }
    const std::string text(bytes.begin(), bytes.end());
    size_t lineNumber = 0;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      at = end + 1;
      ++lineNumber;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      const bool escaped = line[0] == '\\';
      if (escaped) line.erase(0, 1);
      std::string name;
      const bool wellFormed =
          line.size() > 34 && line.find_first_not_of("0123456789abcdefABCDEF") == 32 &&
          line[32] == ' ' && (line[33] == ' ' || line[33] == '*') &&
          (escaped ? unescapeName(line.substr(34), name) : (name = line.substr(34), true));
      if (!wellFormed) {
        ++malformed;
        std::fprintf(stderr, "zrutil: %s: line %zu: not a line of md5sum\n", list.c_str(),
                     lineNumber);
        continue;
      }
      std::string want = line.substr(0, 32);
      for (char& c : want) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string got;
      const bool read = digestOf(name, got, error);
      const char* outcome = !read ? "FAILED open or read" : got == want ? "OK" : "FAILED";
      if (!read) {
        ++unreadable;
        fail(name, error);
      } else if (got != want) {
        ++failed;
      }
      if (json) {
        files.child(DumpNode("file", 0, false))
            .add("file", name)
            .addBool("ok", read && got == want)
            .add("outcome", outcome);
      } else {
        bool nameEscaped;
        const std::string shown = lineName(name, nameEscaped);
        std::printf("%s%s: %s\n", nameEscaped ? "\\" : "", shown.c_str(), outcome);
      }
    }
  }
  if (unreadable > 0) {
    std::fprintf(stderr, "zrutil: WARNING: %ld listed file%s could not be read\n", unreadable,
                 unreadable == 1 ? "" : "s");
  }
  if (failed > 0) {
    std::fprintf(stderr, "zrutil: WARNING: %ld computed checksum%s did NOT match\n", failed,
                 failed == 1 ? "" : "s");
  }
  if (malformed > 0) {
    std::fprintf(stderr, "zrutil: WARNING: %ld line%s improperly formatted\n", malformed,
                 malformed == 1 ? " is" : "s are");
  }
  if (json) {
    report.add("matched", static_cast<long>(files.children().size()) - failed - unreadable)
        .add("failed", failed)
        .add("unreadable", unreadable)
        .add("malformed", malformed);
    print(report, true);
  }
  return status != kOk || failed || unreadable || malformed ? kFailure : kOk;
}

}  // namespace

int runMd5(const std::vector<std::string>& args) {
  if (wantsHelp(args)) return help("md5");
  ToolArgs a(args, {}, {"--json", "--check", "-c"});
  if (!a.ok()) return usage("md5", a.error());
  if (a.positional().empty()) return usage("md5", "expected one or more files");
  const bool json = a.has("--json");
  if (a.has("--check") || a.has("-c")) return checkLists(a.positional(), json);
  int status = kOk;
  DumpNode report("md5", 0, false);
  DumpNode& files = report;
  for (const std::string& path : a.positional()) {
    std::string digest, error;
    if (!digestOf(path, digest, error)) {
      status = fail(path, error);
      continue;
    }
    if (json) {
      files.child(DumpNode("digest", 0, false)).add("file", path).add("md5", digest);
    } else {
      bool escaped;
      const std::string name = lineName(path, escaped);
      std::printf("%s%s  %s\n", escaped ? "\\" : "", digest.c_str(), name.c_str());
    }
  }
  if (json) print(report, true);
  return status;
}

namespace {

constexpr size_t kMaxKeyBytes = 56;

bool parseHexBlock(const std::string& text, SBlock& block) {
  uint64_t v = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v, 16);
  if (text.size() != 16 || ec != std::errc() || ptr != end) return false;
  block = SBlock(static_cast<uint32_t>(v >> 32), static_cast<uint32_t>(v));
  return true;
}

bool readKey(const std::string& path, std::vector<unsigned char>& key, std::string& error) {
  if (path == "-") {
    unsigned char buf[4096];
    ssize_t n;
    while ((n = ::read(0, buf, sizeof buf)) > 0) key.insert(key.end(), buf, buf + n);
    if (n < 0) {
      error = "cannot read standard input";
      return false;
    }
  } else if (!readFile(path, key, error)) {
    return false;
  }
  // A key file written by an editor ends with a line end that is not part of the key.
  while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
  // Blowfish uses only the first 56 bytes: a longer key would silently stand for a shorter one.
  if (key.size() > kMaxKeyBytes) {
    error = "the key has " + std::to_string(key.size()) + " bytes; Blowfish takes at most " +
            std::to_string(kMaxKeyBytes);
    return false;
  }
  return true;
}

}  // namespace

namespace {

// The cipher over a stream in pieces of whole blocks, the chain carried from one piece to the
// next, so that the result is that of the whole file at once. Encryption with padding adds
// PKCS#7 bytes at the end; decryption with padding holds the last block back until the end,
// checks its padding and drops it.
class BlockStream {
 public:
  BlockStream(const std::vector<unsigned char>& key, SBlock chain, int mode, bool encrypt, bool pad,
              FILE* out)
      : m_key(key), m_chain(chain), m_mode(mode), m_encrypt(encrypt), m_pad(pad), m_out(out) {}

  /// Takes the next bytes of the input. False with `error` set when the output fails.
  bool add(const unsigned char* data, size_t size, std::string& error) {
    m_pending.insert(m_pending.end(), data, data + size);
    const size_t whole = m_pending.size() / 8 * 8;
    if (whole == 0) return true;
    bool ok = run(m_pending.data(), whole, error);
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(whole));
    return ok;
  }

  /// Ends the stream. False with `error` set and `dataFault` telling whether the input was at
  /// fault (its length, its padding) rather than the output.
  bool finish(std::string& error, bool& dataFault) {
    dataFault = true;
    if (m_encrypt && m_pad) {
      const unsigned char n = static_cast<unsigned char>(8 - m_pending.size() % 8);
      m_pending.insert(m_pending.end(), n, n);
      dataFault = false;
      if (!run(m_pending.data(), m_pending.size(), error)) return false;
      m_pending.clear();
      return true;
    }
    if (!m_pending.empty() || (!m_any && !m_held)) {
      error = "Incorrect buffer length";  // as the cipher says it
      return false;
    }
    if (m_held) {
      const unsigned n = m_last[7];
      bool valid = n >= 1 && n <= 8;
      for (unsigned i = 0; valid && i < n; ++i) valid = m_last[7 - i] == n;
      if (!valid) {
        error = "the padding is not valid (wrong key or mode?)";
        return false;
      }
      dataFault = false;
      return put(m_last, 8 - n, error);
    }
    return true;
  }

 private:
  bool put(const unsigned char* data, size_t size, std::string& error) {
    if (size == 0 || std::fwrite(data, 1, size, m_out) == size) return true;
    error = std::strerror(errno);
    return false;
  }

  // Whole blocks through the cipher from the carried chain, and out.
  bool run(unsigned char* data, size_t size, std::string& error) {
    m_any = true;
    unsigned char lastInput[8];
    std::memcpy(lastInput, data + size - 8, 8);
    KXBlowFish cipher(m_key.data(), m_key.size(), m_chain);
    if (m_encrypt) {
      cipher.Encrypt(data, size, m_mode);
    } else {
      cipher.Decrypt(data, size, m_mode);
    }
    // The next piece chains on from the last block of ciphertext.
    const unsigned char* cipherText = m_encrypt ? data + size - 8 : lastInput;
    m_chain = SBlock(load32(cipherText), load32(cipherText + 4));
    if (m_encrypt || !m_pad) return put(data, size, error);
    if (m_held && !put(m_last, 8, error)) return false;
    std::memcpy(m_last, data + size - 8, 8);
    m_held = true;
    return put(data, size - 8, error);
  }

  static uint32_t load32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  }

  const std::vector<unsigned char>& m_key;
  SBlock m_chain;
  int m_mode;
  bool m_encrypt, m_pad;
  FILE* m_out;
  std::vector<unsigned char> m_pending;  // bytes short of a whole block
  unsigned char m_last[8] = {};          // decrypting with padding: the last block, held back
  bool m_held = false;
  bool m_any = false;  // any block went through
};

}  // namespace

int runBlowfish(const std::vector<std::string>& args) {
  if (wantsHelp(args)) return help("blowfish");
  ToolArgs a(args, {"--mode", "--key-file", "--iv"}, {"--pad"});
  if (!a.ok()) return usage("blowfish", a.error());
  const auto& p = a.positional();
  if (p.size() != 3 || (p[0] != "encrypt" && p[0] != "decrypt")) {
    return usage("blowfish", "expected: blowfish encrypt|decrypt ... IN OUT");
  }
  const bool encrypt = p[0] == "encrypt";
  if (!a.hasValue("--mode")) return usage("blowfish", "--mode ecb|cbc|cfb is required");
  const std::string modeName = a.value("--mode");
  int mode;
  if (modeName == "ecb") {
    mode = KXBlowFish::ECB;
  } else if (modeName == "cbc") {
    mode = KXBlowFish::CBC;
  } else if (modeName == "cfb") {
    mode = KXBlowFish::CFB;
  } else {
    return usage("blowfish", "--mode is ecb, cbc or cfb");
  }
  if (!a.hasValue("--key-file")) return usage("blowfish", "--key-file is required");
  SBlock iv(0, 0);
  if (a.hasValue("--iv") && !parseHexBlock(a.value("--iv"), iv)) {
    return usage("blowfish", "--iv takes 16 hex digits");
  }
  const std::string keyPath = a.value("--key-file");
  if (keyPath == "-" && p[1] == "-") {
    return usage("blowfish", "the key and IN cannot both be standard input");
  }
  std::vector<unsigned char> key;
  std::string error;
  if (!readKey(keyPath, key, error)) return fail(keyPath, error);
  try {
    KXBlowFish check(key.data(), key.size(), iv);
  } catch (const std::runtime_error& e) {
    return fail(keyPath, e.what());  // the library names what it refused: the key
  }
  // The input is checked before the output is touched: an input that cannot be read leaves
  // no output behind.
  if (const std::string why = readError(p[1]); !why.empty()) return fail(p[1], why);
  const bool pad = a.has("--pad");
  std::string failedPath = p[2];
  const bool written = writeStream(
      p[2],
      [&](FILE* out, std::string& why) {
        BlockStream stream(key, iv, mode, encrypt, pad, out);
        std::string outputError;
        const bool read = readPieces(
            p[1],
            [&](const unsigned char* data, size_t size, std::string&) {
              return stream.add(data, size, outputError);
            },
            why, true);
        if (!read) {
          if (!outputError.empty()) {
            why = outputError;
          } else {
            failedPath = p[1];
          }
          return false;
        }
        bool dataFault = false;
        if (!stream.finish(why, dataFault)) {
          if (dataFault) failedPath = p[1];
          return false;
        }
        return true;
      },
      error);
  if (!written) return fail(failedPath, error);
  return kOk;
}

}  // namespace tool
