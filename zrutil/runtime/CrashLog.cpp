// CrashLog: crash logs, the desktop log and the detailed-log switch.
#include "zrutil/runtime/CrashLog.h"

#include <atomic>
#include <cstdarg>
#include <exception>
#include <mutex>
#include <string>

#include "zrutil/archive/AFile.h"
#include "zrutil/archive/AFilePath.h"
#include "zrutil/core/AString.h"
#include "zrutil/geometry/ATime.h"
#include "zrutil/platform/os/AppendFile.h"
#include "zrutil/platform/os/FileSystem.h"
#include "zrutil/platform/os/NamedMutex.h"
#include "zrutil/platform/os/UserFolders.h"
#include "zrutil/platform/win/CException.h"
#include "zrutil/runtime/internal/TextFormat.h"

using zr::platform::FileSystem;
using zr::platform::NamedMutex;

namespace {

// Serializes the crash-log writers of this process; made when the library is loaded.
std::mutex g_crashLogMutex;

// Serializes the crash-log writers of all processes, so that a message that fails half-way is
// always taken back whole and never lies between another process's messages.
NamedMutex& crashLogProcessMutex() {
  static NamedMutex& mutex = NamedMutex::shared("KX_CRASHLOG");
  return mutex;
}

std::string native(const AString& text) {
  return FileSystem::toNative(
      std::u16string_view(text.GetString(), static_cast<size_t>(text.GetLength())));
}

// Runtime data folder + "/Logs", or "" when that is not a real folder.
std::string logsFolder() {
  AFilePath data;
  data.GetRuntimeDataFolder();
  const AString& text = data;
  const std::string dir = native(text) + "/Logs";
  FileSystem::EntryType type;
  if (!FileSystem::entryType(dir, type) || type != FileSystem::EntryType::Directory) return "";
  return dir;
}

// " @ <short date> <time with seconds> " in UTF-8, for the time now.
std::string stampNow() {
  const ATime now = ATime::GetTickCount();
  AString date, time;
  now.getDateString(date, 1, 1);
  now.getTimeString(time, 1, 1);
  return std::string(" @ ") + date.toUtf8() + " " + time.toUtf8() + " ";
}

void crashLog(int torviProduct, bool withTime, const char* fmt, va_list args) {
  std::string text;
  zr::detail::appendFormatted(text, fmt, args);
  text += withTime ? stampNow() + "\n" : std::string("\n");

  std::lock_guard guard(g_crashLogMutex);
  const std::string dir = logsFolder();
  if (dir.empty()) return;
  std::unique_lock<NamedMutex> processes;
  try {
    processes = std::unique_lock<NamedMutex>(crashLogProcessMutex());
  } catch (const std::exception&) {
    // The shared mutex cannot be had (no usable runtime folder): a crash log is not lost for
    // want of a lock, the message is written without it (a failed write may then leave a torn
    // message when another process appended at that moment).
  }
  // Opened while the lock is held and closed before it is released.
  zr::platform::AppendFile file;
  if (file.open(dir + (torviProduct ? "/torvi crash.log" : "/vl crash.log"), true) != 0) return;
  // A crash log that cannot be written has nowhere left to report it.
  (void)file.append(text.data(), text.size());
  (void)file.close();
}

}  // namespace

void writeCrashLog(int torviProduct, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  try {
    crashLog(torviProduct, true, fmt, args);
  } catch (...) {
    // Out of memory: the message is dropped.
  }
  va_end(args);
}

void writeCrashLogNoTime(int torviProduct, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  try {
    crashLog(torviProduct, false, fmt, args);
  } catch (...) {
  }
  va_end(args);
}

void writeLog2Desktop(const char16_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  try {
    const std::string folder = zr::platform::UserFolders::desktop();
    if (!folder.empty()) {
      const AString path = FileSystem::fromNative(folder + "/TorviLog.txt").c_str();
      AFile file;
      const unsigned mode = AFilePath(path).exists() ? AFile::fileAppend : AFile::fileCreate;
      if (file.Open(path, mode | AFile::fileWrite)) {
        AString message;
        if (fmt) message.FormatV(fmt, args);
        const std::string text = std::string(message.toUtf8()) + stampNow() + "\n\n";
        file.Write(text.data(), static_cast<unsigned>(text.size()));
        file.Close();
      }
    }
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
  va_end(args);
}

int detailedLog() {
  static std::atomic<int> decided{-1};
  int value = decided.load(std::memory_order_acquire);
  if (value < 0) {
    int found = 0;
    try {
      AFilePath data;
      data.GetRuntimeDataFolder();
      const AString& text = data;
      found = FileSystem::exists(native(text) + "/Logs/detailedLog.ini") ? 1 : 0;
    } catch (...) {
    }
    // The first answer of any thread stays.
    decided.compare_exchange_strong(value, found, std::memory_order_acq_rel);
    value = decided.load(std::memory_order_acquire);
  }
  return value == 1 ? 1 : 0;
}
