// Zip archives through minizip's unzip interface, unpacked relative to folder descriptors.
//
// Every folder of an entry's name is opened with O_NOFOLLOW relative to the folder before it,
// starting at the target folder's descriptor, and made with mkdirat when missing; files are
// created exclusively under a temporary name in their folder and renamed into place. No path
// text below the target is ever handed to the system as a whole, so neither a hostile name nor
// a link planted in the target (before or during the unpack) leads anywhere outside it. The
// process's current directory is not touched. minizip (with zlib) is opened on the first
// archive opened.
#include "zrutil/platform/os/internal/ZipReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "zrutil/platform/os/FileSystem.h"
#include "zrutil/platform/os/PosixFile.h"
#include "zrutil/platform/os/UniqueFd.h"
#include "zrutil/platform/os/internal/LazyLibrary.h"
#include "zrutil/platform/text/CodePage.h"

namespace zr::detail {

using platform::CodePage;
using platform::FileSystem;
using platform::PosixFile;
using platform::UniqueFd;

namespace {

#define ZR_MINIZIP_FUNCTIONS(X)    \
  X(fill_fopen64_filefunc)         \
  X(unzOpen2_64)                   \
  X(unzClose)                      \
  X(unzGoToFirstFile)              \
  X(unzGoToNextFile)               \
  X(unzGetCurrentFileInfo64)       \
  X(unzOpenCurrentFile)            \
  X(unzReadCurrentFile)            \
  X(unzCloseCurrentFile)           \
  X(unzGetCurrentFileZStreamPos64) \
  X(unzGetLocalExtrafield)

ZR_LAZY_API(MinizipApi, ZR_MINIZIP_FUNCTIONS);

// The minizip library, loaded once (the reason it could not be is reported once).
const zr::detail::LazyLibrary<MinizipApi>& minizip() {
  static const zr::detail::LazyLibrary<MinizipApi> library(
      ZRUTIL_MINIZIP_SONAME, "zrutil unzip: minizip", "no zip archive can be opened");
  return library;
}

// The functions of the loaded library; only called once an archive is open, so loaded.
const MinizipApi& unz() {
  return *minizip().api();
}

constexpr size_t kBufferSize = 1 << 16;
constexpr unsigned kDosCodePage = 437;
constexpr unsigned long kFlagEncrypted = 0x1;
constexpr unsigned long kFlagUtf8 = 0x800;
constexpr unsigned long kDosDirectory = 0x10;
// Hosts of "version made by" whose external attributes carry a Unix mode in their upper half.
constexpr unsigned kHostUnix = 3;
constexpr unsigned kHostMac = 19;
constexpr unsigned long kMethodStored = 0;
constexpr unsigned long kMethodDeflated = 8;

// What the archive's open callback saw: the errno of a failed open, 0 when the file opened;
// and a descriptor of its own on the file opened, for reading the entries' local headers.
struct OpenState {
  int error = 0;
  UniqueFd fd;
};

// minizip's open callback: a regular file only (O_NONBLOCK keeps a FIFO from blocking the open;
// it is refused right after), close-on-exec, read only.
voidpf ZCALLBACK openRegularFile(voidpf opaque, const void* filename, int mode) {
  auto* state = static_cast<OpenState*>(opaque);
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ || !filename) {
    state->error = EINVAL;
    return nullptr;
  }
  UniqueFd fd(
      ::open(static_cast<const char*>(filename), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) {
    state->error = errno;
    return nullptr;
  }
  struct stat st;
  int err = 0;
  if (::fstat(fd.get(), &st) != 0) {
    err = errno;
  } else if (!S_ISREG(st.st_mode)) {
    err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  }
  if (err != 0) {
    state->error = err;
    return nullptr;
  }
  int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  UniqueFd own(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
  if (!own) {
    state->error = errno;
    return nullptr;
  }
  FILE* f = ::fdopen(fd.get(), "rb");
  if (!f) {
    state->error = errno;
    return nullptr;
  }
  (void)fd.release();  // the stream owns it now
  state->fd = std::move(own);
  return f;
}

// The text of one of minizip's (or zlib's) negative read results.
std::string readErrorText(int rc) {
  switch (rc) {
    case UNZ_ERRNO:
      return "the archive cannot be read";
    case Z_DATA_ERROR:
      return "its compressed data is damaged";
    case Z_MEM_ERROR:
      return "out of memory while inflating its data";
    case UNZ_CRCERROR:
      return "its data fails the CRC check";
    default:
      return "its data cannot be read (error " + std::to_string(rc) + ")";
  }
}

// The current entry's directory record and stored name; false when the record is damaged.
bool currentEntry(unzFile zip, unz_file_info64& info, std::string& stored) {
  if (unz().unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    return false;
  }
  // The name's length is a 16-bit field of the entry: at most 65,535 bytes.
  stored.assign(info.size_filename, '\0');
  return stored.empty() ||
         unz().unzGetCurrentFileInfo64(zip, &info, stored.data(), static_cast<uLong>(stored.size()),
                                       nullptr, 0, nullptr, 0) == UNZ_OK;
}

// Where an entry lies in the archive file, as its local header places it.
struct Span {
  uint64_t begin = 0;  ///< the local header's first byte
  uint64_t end = 0;    ///< one past the entry's compressed data
  size_t entry = 0;    ///< its place in the directory
};

// Checks every entry of the directory against its local header and against the others, before
// anything is unpacked: an entry whose local header names another file than the directory (its
// signature, method, name length and sizes minizip checks when it opens the entry), or whose
// bytes overlap another entry's (the overlapping zip bomb: a few kilobytes unpacked into
// gigabytes, one compressed stream shared by many entries), is refused. Returns the reason per
// entry, in directory order (empty: sound); false when the directory cannot be walked.
bool checkLayout(unzFile zip, int fd, std::vector<std::string>& refusals) {
  constexpr size_t kLocalHeader = 30;
  refusals.clear();
  std::vector<Span> spans;
  int rc = unz().unzGoToFirstFile(zip);
  for (; rc == UNZ_OK; rc = unz().unzGoToNextFile(zip)) {
    const size_t index = refusals.size();
    refusals.emplace_back();
    unz_file_info64 info;
    std::string name;
    if (!currentEntry(zip, info, name)) continue;  // reported when it is unpacked
    // Opening reads the local header (and refuses one whose signature, method or name length
    // disagree); where its data begins then places the header.
    if (unz().unzOpenCurrentFile(zip) != UNZ_OK) continue;  // reported when it is unpacked
    const uint64_t data = unz().unzGetCurrentFileZStreamPos64(zip);
    const int extra = unz().unzGetLocalExtrafield(zip, nullptr, 0);
    unz().unzCloseCurrentFile(zip);
    const uint64_t before = kLocalHeader + name.size() + static_cast<uint64_t>(std::max(extra, 0));
    if (extra < 0 || data < before) {
      refusals[index] = "its local header cannot be found";
      continue;
    }
    Span span{data - before, data + info.compressed_size, index};
    // The local header's name, which minizip compares by length only.
    std::string local(name.size(), '\0');
    size_t got = 0;
    if (PosixFile::readFullyAt(fd, static_cast<int64_t>(span.begin + kLocalHeader), local.data(),
                               local.size(), got) != 0 ||
        got != local.size()) {
      refusals[index] = "its local header cannot be read";
    } else if (local != name) {
      refusals[index] = "its local header names another file";
    }
    spans.push_back(span);
  }
  if (rc != UNZ_END_OF_LIST_OF_FILE) return false;
  // Each entry that begins before an earlier one ends overlaps it: both are refused.
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.begin < b.begin; });
  const Span* reach = nullptr;  // of the entries so far, the one that ends last
  constexpr const char* kOverlap = "its data overlaps another entry's (refused as a zip bomb)";
  for (const Span& span : spans) {
    if (reach && span.begin < reach->end) {
      refusals[span.entry] = kOverlap;
      refusals[reach->entry] = kOverlap;
    }
    if (!reach || span.end > reach->end) reach = &span;
  }
  return true;
}

// Unpacks the entries of one open archive into one folder.
class Unpacker {
 public:
  Unpacker(unzFile zip, int root, const ZipReader::ProblemSink& sink,
           const ZipReader::ProgressSink& progress, uint64_t total)
      : m_zip(zip),
        m_root(root),
        m_sink(sink),
        m_progress(progress),
        m_total(total),
        m_buffer(kBufferSize) {}

  // Tells the progress sink what has been written so far.
  void progressed() {
    if (m_progress) m_progress(m_done, m_total);
  }

  // Unpacks the current entry; false when it was refused or failed (and reported).
  bool unpackCurrent() {
    unz_file_info64 info;
    std::string stored;
    if (!currentEntry(m_zip, info, stored)) {
      return fail("", "an entry of the archive's directory is damaged");
    }
    const std::string name = ZipReader::entryName(stored, (info.flag & kFlagUtf8) != 0);
    if (name.find('\0') != std::string::npos) return fail(name, "its name holds a NUL byte");
    if (!name.empty() && name.front() == '/') return fail(name, "its name is an absolute path");

    std::vector<std::string> parts;
    for (size_t pos = 0; pos <= name.size();) {
      size_t end = name.find('/', pos);
      if (end == std::string::npos) end = name.size();
      std::string part = name.substr(pos, end - pos);
      if (part == "..") return fail(name, "its name leads out of the folder (\"..\")");
      if (!part.empty() && part != ".") parts.push_back(std::move(part));
      pos = end + 1;
    }

    const unsigned host = static_cast<unsigned>(info.version >> 8) & 0xFF;
    const bool hasUnixMode = (host == kHostUnix || host == kHostMac) && (info.external_fa >> 16);
    const mode_t unixMode = static_cast<mode_t>(info.external_fa >> 16);
    if (hasUnixMode && S_ISLNK(unixMode)) {
      return fail(name, "it is a symbolic link, which is not created");
    }
    const bool isFolder = (!name.empty() && name.back() == '/') ||
                          (info.external_fa & kDosDirectory) != 0 ||
                          (hasUnixMode && S_ISDIR(unixMode));
    if (isFolder) {
      UniqueFd folder;
      return openFolders(name, parts, parts.size(), folder);
    }
    if (parts.empty()) return fail(name, "it has no file name");
    if (info.flag & kFlagEncrypted) return fail(name, "it is encrypted, and no password is given");
    if (info.compression_method != kMethodStored && info.compression_method != kMethodDeflated) {
      return fail(name, "it is packed by compression method " +
                            std::to_string(info.compression_method) + ", which is not supported");
    }
    UniqueFd folder;
    if (!openFolders(name, parts, parts.size() - 1, folder)) return false;
    const mode_t mode = hasUnixMode && (unixMode & 0777) ? (unixMode & 0777) : 0666;
    return writeFile(name, folder ? folder.get() : m_root, parts.back(), info, mode);
  }

  // The current entry's name as unpacking reads it; empty when the directory entry is damaged.
  std::string currentName() {
    unz_file_info64 info;
    std::string stored;
    if (!currentEntry(m_zip, info, stored)) return "";
    return ZipReader::entryName(stored, (info.flag & kFlagUtf8) != 0);
  }

  // Reports a problem of `entry` (its control characters shown as '?', so that a NUL or a line
  // end in a hostile name cannot cut or split the report); returns false.
  bool fail(std::string entry, const std::string& reason) {
    for (char& c : entry) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    if (m_sink) m_sink(ZipReader::Problem{std::move(entry), reason});
    return false;
  }

 private:
  // Opens the first `count` folders of `parts` one below the other, starting at the target,
  // making each one that is missing; `out` gets the last (none when `count` is 0: the target).
  bool openFolders(const std::string& name, const std::vector<std::string>& parts, size_t count,
                   UniqueFd& out) {
    std::string way;
    for (size_t i = 0; i < count; ++i) {
      way += (i ? "/" : "") + parts[i];
      const int at = out ? out.get() : m_root;
      int fd = -1;
      if (int err = openFolder(at, parts[i], fd)) {
        if (err == ELOOP)
          return fail(name, "its way passes through the symbolic link \"" + way + "\"");
        if (err == ENOTDIR) return fail(name, "\"" + way + "\" on its way is not a folder");
        return fail(name,
                    "the folder \"" + way + "\" cannot be made: " + PosixFile::errorText(err));
      }
      out.reset(fd);
    }
    return true;
  }

  // Opens the folder `name` of the folder `at`, making it when missing; never through a
  // symbolic link (ELOOP), also when one replaces the folder between making and opening it.
  static int openFolder(int at, const std::string& name, int& fd) {
    const int flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    fd = ::openat(at, name.c_str(), flags);
    if (fd < 0 && errno == ENOENT) {
      if (::mkdirat(at, name.c_str(), 0777) != 0 && errno != EEXIST) return errno;
      fd = ::openat(at, name.c_str(), flags);
    }
    if (fd >= 0) return 0;
    const int err = errno;
    // O_DIRECTORY reports a link as ENOTDIR; tell the two apart.
    struct stat st;
    if (err == ENOTDIR && ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode)) {
      return ELOOP;
    }
    return err;
  }

  // Writes the current entry's data into a new temporary file of the folder `at` and renames it
  // onto `leaf` once all of it was read and its CRC matched.
  bool writeFile(const std::string& name, int at, const std::string& leaf,
                 const unz_file_info64& info, mode_t mode) {
    std::string temp;
    int rawFd = -1;
    if (int err = FileSystem::createUniqueFileAt(at, ".zrunzip", ".tmp", mode, temp, rawFd)) {
      return fail(name, "no file can be made in its folder: " + PosixFile::errorText(err));
    }
    UniqueFd out(rawFd);
    std::string why;
    if (unz().unzOpenCurrentFile(m_zip) != UNZ_OK) {
      why = "its data cannot be found (damaged local header)";
    } else {
      uint64_t total = 0;
      int rc;
      while ((rc = unz().unzReadCurrentFile(m_zip, m_buffer.data(),
                                            static_cast<unsigned>(m_buffer.size()))) > 0) {
        size_t done = 0;
        if (int err =
                PosixFile::writeFully(out.get(), m_buffer.data(), static_cast<size_t>(rc), done)) {
          why = "it cannot be written: " + PosixFile::errorText(err);
          break;
        }
        total += static_cast<uint64_t>(rc);
        m_done += static_cast<uint64_t>(rc);
        progressed();
      }
      if (why.empty() && rc < 0) why = readErrorText(rc);
      const int closed = unz().unzCloseCurrentFile(m_zip);
      if (why.empty() && total != info.uncompressed_size) {
        why = "its data ends after " + std::to_string(total) + " of " +
              std::to_string(info.uncompressed_size) + " bytes";
      }
      if (why.empty() && closed != UNZ_OK) why = readErrorText(closed);
    }
    if (why.empty()) setModificationTime(out.get(), info.tmu_date);
    if (int err = out.close(); err != 0 && why.empty()) {
      why = "it cannot be written: " + PosixFile::errorText(err);
    }
    if (why.empty() && ::renameat(at, temp.c_str(), at, leaf.c_str()) != 0) {
      why = "it cannot take its name: " + PosixFile::errorText(errno);
    }
    if (why.empty()) return true;
    ::unlinkat(at, temp.c_str(), 0);
    return fail(name, why);
  }

  // The entry's date and time (local time, as zip stores it) as the file's access and
  // modification times; an impossible date leaves the times as they are.
  static void setModificationTime(int fd, const tm_unz& date) {
    std::tm t{};
    t.tm_sec = static_cast<int>(date.tm_sec);
    t.tm_min = static_cast<int>(date.tm_min);
    t.tm_hour = static_cast<int>(date.tm_hour);
    t.tm_mday = static_cast<int>(date.tm_mday);
    t.tm_mon = static_cast<int>(date.tm_mon);
    t.tm_year = static_cast<int>(date.tm_year) - 1900;
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    if (when == static_cast<std::time_t>(-1)) return;
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ::futimens(fd, times);
  }

  unzFile m_zip;
  int m_root;
  const ZipReader::ProblemSink& m_sink;
  const ZipReader::ProgressSink& m_progress;
  uint64_t m_total = 0;
  uint64_t m_done = 0;
  std::vector<char> m_buffer;
};

}  // namespace

ZipReader::ZipReader() = default;

ZipReader::~ZipReader() {
  close();
}

bool ZipReader::open(const std::string& path, std::string& why) {
  close();
  if (!minizip().api()) {
    why = "the zip library cannot be loaded (" + minizip().error() + ")";
    return false;
  }
  OpenState state;
  zlib_filefunc64_def functions;
  unz().fill_fopen64_filefunc(&functions);
  functions.zopen64_file = openRegularFile;
  functions.opaque = &state;
  m_zip = unz().unzOpen2_64(path.c_str(), &functions);
  if (m_zip) {
    m_fd = std::move(state.fd);
    return true;
  }
  why = state.error ? PosixFile::errorText(state.error)
                    : "not a zip archive, or its directory is damaged";
  return false;
}

void ZipReader::close() {
  if (m_zip) unz().unzClose(static_cast<unzFile>(m_zip));
  m_zip = nullptr;
  m_fd.reset();
}

namespace {

// The bytes of all entries, as the archive's directory gives them (saturated).
uint64_t totalBytes(unzFile zip) {
  uint64_t total = 0;
  unz_file_info64 info;
  std::string stored;
  for (int rc = unz().unzGoToFirstFile(zip); rc == UNZ_OK; rc = unz().unzGoToNextFile(zip)) {
    if (!currentEntry(zip, info, stored)) break;
    total =
        info.uncompressed_size > UINT64_MAX - total ? UINT64_MAX : total + info.uncompressed_size;
  }
  return total;
}

}  // namespace

bool ZipReader::unpackInto(const std::string& folder, const ProblemSink& onProblem,
                           const ProgressSink& onProgress) {
  auto* zip = static_cast<unzFile>(m_zip);
  if (!zip) {
    if (onProblem) onProblem(Problem{"", "no archive is open"});
    return false;
  }
  UniqueFd root(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root) {
    if (onProblem) {
      onProblem(Problem{
          "", "the folder " + folder + " cannot be opened: " + PosixFile::errorText(errno)});
    }
    return false;
  }
  Unpacker unpacker(zip, root.get(), onProblem, onProgress, onProgress ? totalBytes(zip) : 0);
  std::vector<std::string> refusals;
  if (!checkLayout(zip, m_fd.get(), refusals)) {
    unpacker.fail("", "the archive's directory is damaged");
    return false;
  }
  bool complete = true;
  size_t index = 0;
  int rc = unz().unzGoToFirstFile(zip);
  for (; rc == UNZ_OK; rc = unz().unzGoToNextFile(zip), ++index) {
    if (index < refusals.size() && !refusals[index].empty()) {
      unpacker.fail(unpacker.currentName(), refusals[index]);
      complete = false;
    } else if (!unpacker.unpackCurrent()) {
      complete = false;
    }
  }
  if (rc != UNZ_END_OF_LIST_OF_FILE) {
    unpacker.fail("", "the archive's directory is damaged after the last entry read");
    complete = false;
  }
  unpacker.progressed();
  return complete;
}

std::string ZipReader::entryName(std::string_view stored, bool utf8Flag) {
  std::string name;
  bool ascii = true;
  for (char c : stored) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  std::u16string wide;
  if (utf8Flag || ascii || !CodePage::decode(kDosCodePage, stored.data(), stored.size(), wide)) {
    name.assign(stored);
  } else {
    name = CodePage::utf16ToUtf8(wide.data(), wide.size());
  }
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

}  // namespace zr::detail
