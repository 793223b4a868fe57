// zrutil md5 and zrutil blowfish: the digest and the cipher over files.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "Tool.h"
#include "ToolArgs.h"
#include "zrutil/security/KXBlowFish.h"
#include "zrutil/security/MD5Digest.h"

namespace tool {

int runMd5(const std::vector<std::string>& args) {
  if (wantsHelp(args)) return help("md5");
  ToolArgs a(args, {}, {"--json"});
  if (!a.ok()) return usage("md5", a.error());
  if (a.positional().empty()) return usage("md5", "expected one or more files");
  int status = kOk;
  DumpNode report("md5", 0, false);
  for (const std::string& path : a.positional()) {
    std::vector<unsigned char> bytes;
    std::string error;
    if (!readFile(path, bytes, error, true)) {
      status = fail(path, error);
      continue;
    }
    std::vector<unsigned char> digest;
    calculateMD5Hash(bytes, digest);
    std::string hex;
    static const char* digits = "0123456789abcdef";
    for (unsigned char b : digest) {
      hex += digits[b >> 4];
      hex += digits[b & 15];
    }
    if (a.has("--json")) {
      report.child(DumpNode("digest", 0, false)).add("file", path).add("md5", hex);
    } else {
      std::printf("%s  %s\n", hex.c_str(), path.c_str());
    }
  }
  if (a.has("--json")) print(report, true);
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

int runBlowfish(const std::vector<std::string>& args) {
  if (wantsHelp(args)) return help("blowfish");
  ToolArgs a(args, {"--mode", "--key-file", "--iv"}, {"--pad"});
  if (!a.ok()) return usage("blowfish", a.error());
  const auto& p = a.positional();
  if (p.size() != 3 || (p[0] != "encrypt" && p[0] != "decrypt")) {
    return usage("blowfish", "expected: blowfish encrypt|decrypt ... IN OUT");
  }
  const bool encrypt = p[0] == "encrypt";
  const std::string modeName = a.value("--mode", "ecb");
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
  std::vector<unsigned char> key;
  std::string error;
  const std::string keyPath = a.value("--key-file");
  if (!readKey(keyPath, key, error)) return fail(keyPath, error);
  std::vector<unsigned char> data;
  if (!readFile(p[1], data, error)) return fail(p[1], error);
  const bool pad = a.has("--pad");
  if (encrypt && pad) {
    const unsigned char n = static_cast<unsigned char>(8 - data.size() % 8);
    data.insert(data.end(), n, n);
  }
  try {
    KXBlowFish cipher(key.data(), key.size(), iv);
    if (encrypt) {
      cipher.Encrypt(data.data(), data.size(), mode);
    } else {
      cipher.Decrypt(data.data(), data.size(), mode);
    }
  } catch (const std::runtime_error& e) {
    // The library's own message names what was refused: the key or the data's length.
    const bool keyRefused = std::string(e.what()).find("key") != std::string::npos;
    return fail(keyRefused ? keyPath : p[1], e.what());
  }
  if (!encrypt && pad) {
    const unsigned n = data.empty() ? 0 : data.back();
    bool valid = n >= 1 && n <= 8 && n <= data.size();
    for (unsigned i = 0; valid && i < n; ++i) valid = data[data.size() - 1 - i] == n;
    if (!valid) return fail(p[1], "the padding is not valid (wrong key or mode?)");
    data.resize(data.size() - n);
  }
  if (!writeFile(p[2], data, error)) return fail(p[2], error);
  return kOk;
}

}  // namespace tool
