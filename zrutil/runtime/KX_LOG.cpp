// KX_LOG: lines into the shared rolling log under the "KX_LOG" named mutex, with rotation and
// the system information block.
#include "zrutil/runtime/KX_LOG.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "zrutil/archive/AFilePath.h"
#include "zrutil/platform/base/Diagnostics.h"
#include "zrutil/platform/os/AppendFile.h"
#include "zrutil/platform/os/CalendarTime.h"
#include "zrutil/platform/os/FileSystem.h"
#include "zrutil/platform/os/NamedMutex.h"
#include "zrutil/platform/os/SystemInfo.h"
#include "zrutil/runtime/internal/TextFormat.h"

using zr::platform::AppendFile;
using zr::platform::FileSystem;
using zr::platform::NamedMutex;
using zr::platform::SystemInfo;

namespace {

constexpr long long kRotateAbove = 2000000;  // bytes
constexpr int kKeepRotated = 10;
constexpr char kLogName[] = "kxLog";

NamedMutex& logMutex() {
  static NamedMutex& mutex = NamedMutex::shared("KX_LOG");
  return mutex;
}

// Made when the library is loaded, so that every process has its lock from the start.
[[maybe_unused]] NamedMutex& g_loadTimeMutex = logMutex();

// What KXLogHelper keeps for its Log. The holder of the mutex is one thread, so the values are
// kept per thread; a stack lets a message argument log a line of its own.
struct Pending {
  const char* file;
  int line;
  char level;
  bool locked;  // false when the lock could not be taken: Log() then drops the line
};
constexpr int kMaxNesting = 8;
thread_local Pending t_pending[kMaxNesting];
thread_local int t_depth = 0;
thread_local int t_lastError = 0;  // of this thread's last Log

struct LocalNow {
  std::tm fields{};
  int millis = 0;
};

LocalNow localNow() {
  using namespace std::chrono;
  const auto since = system_clock::now().time_since_epoch();
  const long long ms = duration_cast<milliseconds>(since).count();
  LocalNow now;
  long long seconds = ms / 1000;
  now.millis = static_cast<int>(ms % 1000);
  if (now.millis < 0) {
    now.millis += 1000;
    --seconds;
  }
  // A time the C library cannot convert keeps the zero fields: the line is still written.
  (void)zr::platform::CalendarTime::toLocal(seconds, now.fields);
  return now;
}

void appendf(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string& out, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  zr::detail::appendFormatted(out, fmt, args);
  va_end(args);
}

std::string sysInfoText() {
  std::string s;
  const SystemInfo::Hardware hw = SystemInfo::hardware();
  s += "Hardware information: \r\n";
  appendf(s, "  OEM ID: %u\r\n", hw.oemId);
  appendf(s, "  Number of processors: %u\r\n", hw.processors);
  appendf(s, "  Page size: %u\r\n", hw.pageSize);
  appendf(s, "  Processor type: %u\r\n", hw.processorType);
  appendf(s, "  Minimum application address: %llx\r\n", hw.minAddress);
  appendf(s, "  Maximum application address: %llx\r\n", hw.maxAddress);
  appendf(s, "  Active processor mask: %llu\r\n", hw.activeMask);
  s += " 64 bit build\r\n";
  SystemInfo::OsVersion os;
  (void)SystemInfo::osVersion(os);  // 0.0 (0) when the kernel release cannot be read
  appendf(s, "OS Version is %d.%d (%d)\r\n", os.major, os.minor, os.build);
  SystemInfo::Memory mem;
  if (SystemInfo::memory(mem)) {
    s += "Memory\r\n";
    appendf(s, "  AvailPhy: %llu\r\n", mem.availPhys);
    appendf(s, "  TotalPhy: %llu\r\n", mem.totalPhys);
    appendf(s, "  AvailVirtual: %llu\r\n", mem.availVirtual);
    appendf(s, "  TotalVirtual: %llu\r\n", mem.totalVirtual);
  }
  s += "Drives\r\n";
  for (const SystemInfo::Volume& v : SystemInfo::localVolumes()) {
    s += "  Name: " + v.mountPoint + "\r\n";
    appendf(s, "  SpaceAvail: %llu\r\n", v.avail);
    appendf(s, "  SpaceTotal: %llu\r\n", v.total);
  }
  s += "Time            | Level | Line | Thread ID | Process ID | Source | Message\r\n";
  return s;
}

// The block that heads a new log file, gathered outside the log's mutex, so that measuring the
// disks never holds every other process's lines: before a process's first line, and again
// before a line once it is a minute old. Its lock is only ever tried: a thread that finds it
// taken (or a child forked while it was) keeps the block it has.
constexpr std::chrono::seconds kSysInfoAge{60};
std::mutex g_sysInfoMutex;
std::string g_sysInfo;
std::chrono::steady_clock::time_point g_sysInfoAt;

void refreshSysInfo() {
  const auto now = std::chrono::steady_clock::now();
  {
    std::unique_lock lock(g_sysInfoMutex, std::try_to_lock);
    if (!lock || (!g_sysInfo.empty() && now - g_sysInfoAt < kSysInfoAge)) return;
  }
  std::string text = sysInfoText();
  std::unique_lock lock(g_sysInfoMutex, std::try_to_lock);
  if (!lock) return;
  g_sysInfo.swap(text);
  g_sysInfoAt = now;
}

// The block gathered last; gathered now when there is none to be had.
std::string currentSysInfo() {
  {
    std::unique_lock lock(g_sysInfoMutex, std::try_to_lock);
    if (lock && !g_sysInfo.empty()) return g_sysInfo;
  }
  return sysInfoText();
}

const char* sourceName(const char* file) {
  if (!file) return "";
  const char* name = file;
  for (const char* p = file; *p; ++p) {
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  return name;
}

std::string appDirOf(const AFilePath& dir) {
  const AString& text = dir;
  return FileSystem::toNative(
      std::u16string_view(text.GetString(), static_cast<size_t>(text.GetLength())));
}

// The application directory for Log, which holds the mutex. Finding the library's own folder
// resolves links on every call, so the answer is kept while the one setting that can move it
// during the run, $ZRUTIL_APPDIR, stays the same.
// The log's folder and file for the application directory set now, worked out again only when
// ZRUTIL_APPDIR changes. Used under the log's mutex (one thread at a time in every process).
struct LogPaths {
  std::string dir;   // <application directory>/Temp
  std::string path;  // dir + "/kxLog.log"
};
const LogPaths& logPaths() {
  static std::string lastSetting;
  static LogPaths paths;
  static bool known = false;
  const char* setting = std::getenv("ZRUTIL_APPDIR");
  const std::string_view now = setting ? setting : "";
  if (!known || now != lastSetting) {
    paths.dir = appDirOf(AFilePath()) + "/Temp";
    paths.path = paths.dir + "/" + kLogName + ".log";
    lastSetting = now;
    known = true;
  }
  return paths;
}

// Writes `value` as at least `digits` decimal digits at `at`; the end of what it wrote.
char* putNumber(char* at, long long value, int digits = 1) {
  char text[24];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value < 0 ? -value : value);
  (void)ec;  // 24 characters hold any long long
  if (value < 0) *at++ = '-';
  for (int n = static_cast<int>(end - text); n < digits; ++n) *at++ = '0';
  std::memcpy(at, text, static_cast<size_t>(end - text));
  return at + (end - text);
}

// The time in a rotated file's name, or false when the name does not carry one. The name with
// ".log" removed and '_' read as blanks must give a word and the six numbers.
bool rotatedTime(const std::string& name, int fields[6]) {
  std::string text = name;
  for (size_t at; (at = text.find(".log")) != std::string::npos;) text.erase(at, 4);
  for (char& c : text) {
    if (c == '_') c = ' ';
  }
  return std::sscanf(text.c_str(), "%*s %4d%2d%2d %2d%2d%2d", &fields[0], &fields[1], &fields[2],
                     &fields[3], &fields[4], &fields[5]) == 6;
}

// Deletes the oldest rotated logs of `dir` (by the time in their names) until 10 are left.
void pruneRotated(const std::string& dir) {
  std::vector<FileSystem::DirEntry> entries;
  if (FileSystem::listDirectory(dir, entries, false) != 0) return;
  std::vector<std::string> names;
  for (const FileSystem::DirEntry& e : entries) {
    if (e.type != FileSystem::EntryType::Directory && e.name.rfind(kLogName, 0) == 0 &&
        e.name.find(".log") != std::string::npos) {
      names.push_back(e.name);
    }
  }
  for (int round = 0; round < kKeepRotated && names.size() > kKeepRotated; ++round) {
    size_t oldest = 0;
    bool found = false;
    int best[6] = {0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < names.size(); ++i) {
      int t[6];
      if (!rotatedTime(names[i], t)) continue;
      if (!found || std::lexicographical_compare(t, t + 6, best, best + 6)) {
        std::memcpy(best, t, sizeof best);
        oldest = i;
        found = true;
      }
    }
    // One that cannot be removed is left; the log goes on either way.
    (void)FileSystem::removeFile(dir + "/" + names[oldest]);
    names.erase(names.begin() + static_cast<long>(oldest));
  }
}

// Renames the full log to kxLog_YYYYMMDD_HHMMSS.log. A name taken already (two rotations in
// one second) gets a counter, kxLog_YYYYMMDD_HHMMSS_2.log, so that no rotated lines are lost.
void renameFull(const std::string& dir, const std::string& path, const std::tm& now) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%s_%04d%02d%02d_%02d%02d%02d", kLogName, now.tm_year + 1900,
                now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
  for (int n = 1; n < 100; ++n) {
    char name[96];
    if (n == 1) {
      std::snprintf(name, sizeof name, "/%s.log", stamp);
    } else {
      std::snprintf(name, sizeof name, "/%s_%d.log", stamp, n);
    }
    if (FileSystem::renamePath(path, dir + name, false) != EEXIST) return;
  }
}

// Writes the control characters of line[from..] as visible escapes (\n, \r, \t, else \x1b with
// two hex digits), so that a message or a source name holding a line end stays on its own line and
// cannot pass for a line of its own. Backslashes stay as they are: Windows paths are common in
// messages, and no escape can make a second line.
void escapeControls(std::string& line, size_t from) {
  const auto isControl = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  };
  const auto first = std::find_if(line.begin() + static_cast<long>(from), line.end(), isControl);
  if (first == line.end()) return;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string escaped(line.begin(), first);
  escaped.reserve(line.size() + 16);
  for (auto it = first; it != line.end(); ++it) {
    const auto u = static_cast<unsigned char>(*it);
    if (!isControl(*it)) {
      escaped += *it;
    } else if (u == '\n') {
      escaped += "\\n";
    } else if (u == '\r') {
      escaped += "\\r";
    } else if (u == '\t') {
      escaped += "\\t";
    } else {
      escaped += "\\x";
      escaped += kHex[u >> 4];
      escaped += kHex[u & 15];
    }
  }
  line.swap(escaped);
}

// The log folders whose loss (missing, or not a real folder) has been reported and that no line
// has been written into since: a lost folder is reported once, not once per line. Used under the
// log's mutex.
std::set<std::string> g_lostFolders;

// Log's work while the mutex is held; every failure drops the message. 0 when the line was
// written, else why not (an errno value). `lost` is set to the log's folder when the line is the
// first one dropped because that folder is missing or is not a folder.
int writeLine(const Pending& p, const char* fmt, va_list args, std::string& lost) {
  const LocalNow now = localNow();
  // "HH:MM:SS:mmm | L | line | thread | process | ", written out by hand: this is a log line's
  // commonest cost after its system calls.
  char head[128];
  char* at = head;
  const auto field = [&at](long long value, int digits, const char* after) {
    at = putNumber(at, value, digits);
    const size_t n = std::strlen(after);
    std::memcpy(at, after, n);
    at += n;
  };
  field(now.fields.tm_hour, 2, ":");
  field(now.fields.tm_min, 2, ":");
  field(now.fields.tm_sec, 2, ":");
  field(now.millis, 3, " | ");
  *at++ = p.level;
  std::memcpy(at, " | ", 3);
  at += 3;
  field(p.line, 1, " | ");
  field(SystemInfo::threadId(), 1, " | ");
  field(SystemInfo::processId(), 1, " | ");
  // The line is built in this thread's buffer, kept between lines (a small one is given back).
  thread_local std::string t_line;
  std::string& line = t_line;
  if (line.capacity() > 4096) std::string().swap(line);
  line.assign(head, static_cast<size_t>(at - head));
  line += sourceName(p.file);
  line += " |";
  zr::detail::appendFormatted(line, fmt, args);
  escapeControls(line, static_cast<size_t>(at - head));
  line += "\r\n";

  const LogPaths& paths = logPaths();
  const std::string& dir = paths.dir;
  const std::string& path = paths.path;
  AppendFile file;
  int err = file.open(path, false);
  if (err == ENOENT) {
    // A new log is made only in a real folder, never through a symbolic link.
    FileSystem::EntryType type;
    if (!FileSystem::entryType(dir, type)) {
      err = ENOENT;
    } else if (type != FileSystem::EntryType::Directory) {
      err = ENOTDIR;
    } else {
      err = file.open(path, true);
    }
    if ((err == ENOENT || err == ENOTDIR) && g_lostFolders.insert(dir).second) lost = dir;
  }
  if (err != 0) return err;
  if (file.size() > kRotateAbove) {
    (void)file.close();  // the file is renamed away below
    renameFull(dir, path, now.fields);
    pruneRotated(dir);
    (void)FileSystem::removeFile(path);  // still there when it could not be renamed
    err = file.open(path, true);
    if (err != 0) return err;
  }
  if (file.size() == 0) line.insert(0, currentSysInfo());
  err = file.append(line.data(), line.size());
  const int closed = file.close();
  if (err == 0 && !g_lostFolders.empty()) g_lostFolders.erase(dir);  // found again
  return err != 0 ? err : closed;
}

}  // namespace

KX_LOG KX_LOG::KXLogHelper(const char* sourceFile, int line, char level) {
  bool locked = true;
  try {
    refreshSysInfo();
    logMutex().lock();
  } catch (const std::exception&) {
    // The mutex cannot be had (the runtime folder is unusable): the line is dropped, as
    // every other failure of the log is, and Log() must not release a lock it never took.
    locked = false;
  }
  const int slot = t_depth;
  if (slot < kMaxNesting) t_pending[slot] = Pending{sourceFile, line, level, locked};
  ++t_depth;
  return KX_LOG(slot);
}

KX_LOG::~KX_LOG() {
  // Log pops this helper's entry; when it is still pending, Log never ran for it (an argument
  // of the call threw): give back what the helper took, and the entries of helpers made after
  // it in that argument's evaluation with it.
  while (t_depth > m_slot) {
    --t_depth;
    const bool locked = t_depth < kMaxNesting ? t_pending[t_depth].locked : true;
    if (locked) logMutex().unlock();
  }
}

void KX_LOG::Log(const char* fmt, ...) {
  if (t_depth == 0) {
    t_lastError = EINVAL;
    return;
  }
  --t_depth;
  const Pending p = t_depth < kMaxNesting ? t_pending[t_depth] : Pending{nullptr, 0, ' ', true};
  if (!p.locked) {
    t_lastError = ENOLCK;
    return;
  }
  va_list args;
  va_start(args, fmt);
  int err = 0;
  std::string lost;
  try {
    err = writeLine(p, fmt, args, lost);
  } catch (...) {
    // Out of memory while building the line: the message is dropped like any other failure.
    err = ENOMEM;
  }
  va_end(args);
  logMutex().unlock();
  t_lastError = err;
  // Told once the mutex is free, so that a sink that logs does not wait for itself.
  if (!lost.empty()) {
    try {
      zr::platform::DiagnosticSink::report(
          "KX_LOG: " + lost + (err == ENOTDIR ? " is not a folder" : " is missing") +
          "; the shared log's lines are dropped until it is a folder");
    } catch (...) {
      // Out of memory for the line: the report is lost, the log goes on.
    }
  }
}

int KX_LOG::LastError() {
  return t_lastError;
}

void KX_LOG::WriteSysInfo(FILE* file) {
  if (!file) return;
  try {
    const std::string text = sysInfoText();
    std::fwrite(text.data(), 1, text.size(), file);
  } catch (...) {
  }
}

AString KX_LOG::LogFilePath() {
  return FileSystem::fromNative(appDirOf(AFilePath()) + "/Temp/" + kLogName + ".log").c_str();
}
