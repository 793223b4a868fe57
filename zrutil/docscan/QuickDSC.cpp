// QuickDSC and its helpers: the scan under the numeric locale lock, freeing the record, comment
// value decoding for callers, UTF-8 to ANSI conversion and the screen settings of a named ink.
#include "zrutil/docscan/QuickDSC.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "zrutil/core/ALocaleSwitcherEx.h"
#include "zrutil/docscan/internal/DscFile.h"
#include "zrutil/docscan/internal/DscScanner.h"
#include "zrutil/platform/os/FileSystem.h"

using zr::detail::DscFile;
using zr::detail::DscScanner;
using zr::platform::FileSystem;

namespace {

// A null path becomes an empty native path.
std::string nativePath(const char16_t* path) {
  return path ? FileSystem::toNative(std::u16string_view(path)) : std::string();
}

inline bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// Why a file that opened was not accepted: too short, unreadable at its start, or not
// PostScript.
QuickDSCFailure refusedFile(DscFile& file) {
  // Checked in order: a 100-byte file is tooShort; 128 bytes or more whose head cannot be read is
  // unreadable; anything else the scanner refused is notPostScript.
  if (file.fileSize() < 128) return QuickDSCFailure::tooShort;
  unsigned char head[128];
  if (file.readAt(0, head, sizeof head) != sizeof head) return QuickDSCFailure::unreadable;
  return QuickDSCFailure::notPostScript;
}

// Each thread keeps its own result, reset at the start of every QuickDSC call, so one thread's
// scan never overwrites another's failure.
thread_local QuickDSCFailure lastFailure = QuickDSCFailure::none;

}  // namespace

DSCInfo* QuickDSC(const AFilePath& path) {
  lastFailure = QuickDSCFailure::none;
  // calloc zero-fills, so every pointer in the record starts null and QuickDSCFree can release a
  // record the scan filled only in part.
  auto* info = static_cast<DSCInfo*>(std::calloc(1, sizeof(DSCInfo)));
  if (!info) {
    lastFailure = QuickDSCFailure::noMemory;
    return nullptr;
  }
  bool ok = false;
  QuickDSCFailure failure = QuickDSCFailure::noMemory;  // what an exception below means
  try {
    // Made before the file and destroyed at the end of the try block, so the switch spans the
    // open, the scan and the failure diagnosis.
    ALocaleSwitcherEx locale;
    DscFile file;
    int err = 0;
    if (file.open(nativePath(static_cast<const char16_t*>(path)), &err)) {
      DscScanner scanner(file, info);
      try {
        ok = scanner.scan();
      } catch (...) {
        ok = scanner.accepted();  // what was read before memory ran out stands
      }
      // The cause is looked for only when the scanner never accepted the file.
      if (!ok && !scanner.accepted()) failure = refusedFile(file);
    } else {
      // ENOENT or ENOTDIR gives missing, ENOMEM gives noMemory, and any other error, such as
      // EACCES, gives unreadable.
      failure = err == ENOENT || err == ENOTDIR ? QuickDSCFailure::missing
                : err == ENOMEM                 ? QuickDSCFailure::noMemory
                                                : QuickDSCFailure::unreadable;
    }
  } catch (...) {
    // An exception outside the inner try discards the record, reported with whatever failure held:
    // noMemory unless it was already set.
    ok = false;
  }
  if (!ok) {
    QuickDSCFree(info);
    lastFailure = failure;
    return nullptr;
  }
  return info;
}

QuickDSCFailure QuickDSCLastFailure() {
  return lastFailure;
}

const char* QuickDSCFailureText(QuickDSCFailure failure) {
  switch (failure) {
    case QuickDSCFailure::none:
      return "no failure";
    case QuickDSCFailure::missing:
      return "no such file";
    case QuickDSCFailure::unreadable:
      return "the file cannot be read";
    case QuickDSCFailure::tooShort:
      return "too short for a PostScript file (under 128 bytes)";
    case QuickDSCFailure::notPostScript:
      return "not a PostScript file (no \"%!\" line at its start)";
    case QuickDSCFailure::noMemory:
      return "out of memory";
  }
  // Reached only for a value outside the enumerators, such as a cast integer.
  return "unknown failure";
}

void QuickDSCFree(DSCInfo* info) {
  if (!info) return;
  for (DSCDriverParam* p = info->driverParams; p;) {
    DSCDriverParam* next = p->next;
    std::free(p);  // the text lives in the same block
    p = next;
  }
  for (DSCPlateFile* p = info->plateFiles; p;) {
    DSCPlateFile* next = p->next;
    std::free(p->name);
    std::free(p->fileName);
    std::free(p);
    p = next;
  }
  for (DSCColor* c = info->customColors; c;) {
    DSCColor* next = c->next;
    std::free(c->name);
    std::free(c);
    c = next;
  }
  for (DSCPage* p = info->pages; p;) {
    DSCPage* next = p->next;
    std::free(p->plateColor);
    std::free(p->label);
    std::free(p);
    p = next;
  }
  DscScanner::freeChart(info->chart);
  std::free(info->title);
  std::free(info->creator);
  std::free(info->forWhom);
  std::free(info->iccProfile);
  std::free(info);
}

int ScanPSString(const char* src, char* dst, unsigned int dstSize, bool utf8) {
  if (!src || !dst) return 0;
  try {
    std::string result = DscScanner::decodeValue(std::string_view(src));
    // An empty decoded value gives 0, just like one that does not fit.
    if (result.empty()) return 0;
    if (utf8) {
      std::string ansi;
      // When the conversion fails or yields nothing, the UTF-8 text is kept.
      if (DscScanner::utf8ToAnsi(result, ansi) && !ansi.empty()) result.swap(ansi);
    }
    // The text needs one byte more for its terminator: with dstSize 5, "abcd" is copied but
    // "abcde" gives 0 with `dst` untouched; dstSize 0 always gives 0.
    if (result.size() >= dstSize) return 0;
    std::strncpy(dst, result.c_str(), dstSize);
    return 1;
  } catch (...) {
    return 0;
  }
}

char* convertFromUTF8(const char* text) {
  // Null or empty input gives null, not an empty string; a returned text comes from malloc.
  if (!text || !*text) return nullptr;
  try {
    std::string ansi;
    if (!DscScanner::utf8ToAnsi(text, ansi) || ansi.empty()) return nullptr;
    char* out = static_cast<char*>(std::malloc(ansi.size() + 1));
    if (!out) return nullptr;
    std::memcpy(out, ansi.c_str(), ansi.size() + 1);
    return out;
  } catch (...) {
    return nullptr;
  }
}

int readAdobeScreenSettings(const char16_t* path, const char* name, int64_t start, int64_t end,
                            double* frequency, double* angle) {
  if (!path || !name || !*name || !frequency || !angle || start < 0) return 0;
  try {
    DscFile file;
    if (!file.open(nativePath(path))) return 0;
    // An empty or reversed range gives 0.
    if (end <= start) return 0;
    // The range is read as far as the file goes: a range past its end allocates nothing more.
    const int64_t stop = std::min(end, file.fileSize());
    // With start 100, end 500 and a 300-byte file, stop is 300 and 200 bytes are allocated; a
    // start past the end allocates none.
    std::vector<char> bytes(static_cast<size_t>(std::max<int64_t>(stop - start, 0)));
    // The buffer shrinks to what was actually read.
    bytes.resize(file.readAt(start, bytes.data(), bytes.size()));
    *frequency = 0;
    const std::string_view text(bytes.data(), bytes.size());
    const std::string key = std::string("/") + name;
    const size_t at = text.find(key);
    if (at == std::string_view::npos) return 0;
    // Only a "setscreen" after the key counts, so one earlier in the range is ignored.
    const size_t screen = text.find("setscreen", at + key.size());
    if (screen == std::string_view::npos) return 0;

    // Backwards from "setscreen": blanks, the spot function, blanks, the angle, blanks, the
    // frequency; both numbers must begin with a digit.
    size_t i = screen;
    auto skipBlanks = [&] {
      while (i > 0 && isSpace(text[i - 1])) --i;
    };
    auto word = [&]() -> std::string_view {
      const size_t wordEnd = i;
      while (i > 0 && !isSpace(text[i - 1])) --i;
      return text.substr(i, wordEnd - i);
    };
    skipBlanks();
    // The word just before "setscreen" is taken as the spot function and only checked to be
    // non-empty.
    if (word().empty()) return 0;
    skipBlanks();
    const std::string_view angleWord = word();
    skipBlanks();
    const std::string_view freqWord = word();
    auto number = [](std::string_view w, double& out) {
      // A leading digit is required, so "-45" and ".5" are refused; from_chars need not use the
      // whole word, so "60x" gives 60.
      if (w.empty() || w.front() < '0' || w.front() > '9') return false;
      return std::from_chars(w.data(), w.data() + w.size(), out).ec == std::errc();
    };
    double a = 0, f = 0;
    if (!number(angleWord, a) || !number(freqWord, f)) return 0;
    *angle = a;
    *frequency = f;
    return 1;
  } catch (...) {
    return 0;
  }
}
