// Helpers of the archive tests: storing into and loading from memory, hex dumps, and a test
// factory that knows the library's classes plus a few test classes.
#pragma once

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "zrutil/archive/AArchive.h"
#include "zrutil/archive/AMemFile.h"

using Bytes = std::vector<unsigned char>;

/// The bytes an archive of `version` holds after `write` (and the closing flush).
inline Bytes storeBytes(const std::function<void(AArchive&)>& write,
                        int version = AArchive::s_nCurrentVersion, int bufSize = 4096) {
  AMemFile mem;
  {
    AArchive ar(&mem, CArchive::store, bufSize, nullptr, version);
    write(ar);
    ar.Flush();
  }
  unsigned n = 0;
  unsigned char* p = mem.Detach(n);
  Bytes out(p, p + n);
  std::free(p);
  return out;
}

/// Runs `read` on a loading archive over a copy of `bytes`.
inline void loadBytes(const Bytes& bytes, const std::function<void(AArchive&)>& read,
                      int version = AArchive::s_nCurrentVersion, int bufSize = 4096) {
  Bytes copy = bytes;
  if (copy.empty()) copy.push_back(0);  // a memory file needs a buffer; the length says 0
  AMemFile mem(copy.data(), static_cast<unsigned>(bytes.size()), 0);
  AArchive ar(&mem, CArchive::load, bufSize, nullptr, version);
  read(ar);
}

/// "01 0A FF": bytes as spaced upper-case hex.
inline std::string hex(const Bytes& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (unsigned char b : bytes) {
    if (!s.empty()) s += ' ';
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

/// The bytes of spaced hex text.
inline Bytes unhex(const std::string& text) {
  Bytes out;
  for (size_t i = 0; i + 1 < text.size() + 1;) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size()) break;
    out.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

/// The bytes of a class table followed by what `write` stores: the objects are written first
/// through a clone, so that the table in front names every class they use.
inline Bytes storeWithClassTable(const std::function<void(AArchive&)>& write) {
  return storeBytes([&](AArchive& ar) {
    AMemFile body;
    AArchive bodyAr(&body, CArchive::store);
    bodyAr.clone(ar);
    write(bodyAr);
    bodyAr.Flush();
    bodyAr.unclone(ar);
    ar.writeClassTable();
    body.SeekToBegin();
    Bytes rest(static_cast<size_t>(body.GetLength()));
    body.Read(rest.data(), static_cast<unsigned>(rest.size()));
    ar.Write(rest.data(), static_cast<unsigned>(rest.size()));
  });
}

/// Cause of the CArchiveException* that `f` raises; -1 when it raises nothing.
template <class F>
int archiveCause(F&& f) {
  try {
    f();
  } catch (CArchiveException* e) {
    const int cause = e->m_cause;
    e->Delete();
    return cause;
  }
  return -1;
}
