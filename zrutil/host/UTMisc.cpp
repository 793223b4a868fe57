// The host utilities: delays, identifiers, dates, file walks, option lists, the display scale,
// running programs, the web browser and the processor questions.
#include "zrutil/host/UTMisc.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <mutex>
#include <vector>

#include "zrutil/platform/os/FileSystem.h"
#include "zrutil/platform/os/ProcessTable.h"
#include "zrutil/platform/os/Random.h"
#include "zrutil/platform/seams/EventPump.h"
#include "zrutil/platform/seams/ForegroundWindow.h"
#include "zrutil/platform/win/Registry.h"
#include "zrutil/runtime/KXProcess.h"
#include "zrutil/runtime/KX_LOG.h"

using zr::platform::FileSystem;

namespace {

// The measuring program's time and the most of its output that is read.
constexpr unsigned kScaleTimeoutMs = 10000;
constexpr size_t kScaleOutputLimit = 4096;  // bytes of the scale file read

// The registry's limits on the browser's name and command, in bytes (UTF-16 text).
constexpr unsigned kBrowserNameBytes = 128;
constexpr unsigned kBrowserCommandBytes = 260;

std::string native(const AString& text) {
  return FileSystem::toNative(text.view());
}

AString fromNative(const std::string& text) {
  return AString(FileSystem::fromNative(text));
}

// The program started with `argument` as its only argument, left to run on its own; false
// (and logged) when it could not be started.
bool startDetached(const AString& program, const AString& argument) {
  KXProcess process{AFilePath(program)};
  process.AddParameter(argument);
  if (process.Start(KXProcess::ePriorityNormal)) return true;
  KX_LOG::KXLogHelper(__FILE__, __LINE__, 'E')
      .Log("cannot start %s", program.toStdString().c_str());
  return false;
}

// The registry's default value of `subKey` under `root` as text, when it exists, is text and
// fits in `maxBytes`.
bool readDefaultText(HKEY root, const char16_t* subKey, unsigned maxBytes, AString& text) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  std::vector<unsigned char> bytes(maxBytes);
  unsigned size = maxBytes;
  unsigned type = REG_NONE;
  const LSTATUS status = RegQueryValueEx(key, nullptr, nullptr, &type, bytes.data(), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return false;
  std::u16string value;
  for (size_t i = 0; i + 1 < size; i += 2) {  // up to the terminator, when one was stored
    const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (unit == u'\0') break;
    value += unit;
  }
  text = AString(value);
  return !text.IsEmpty();
}

// The program of the browser the registry names, from its open command "\"...NAME.exe\" ...":
// the text up to ".exe", without one leading quote and with ".exe" dropped. False when the
// registry names none or its command holds no ".exe".
bool registeredBrowser(AString& program) {
  AString name;
  if (!readDefaultText(HKEY_CURRENT_USER, u"Software\\Clients\\StartMenuInternet",
                       kBrowserNameBytes, name))
    return false;
  AString commandKey(u"Software\\Clients\\StartMenuInternet\\");
  commandKey += name;
  commandKey += u"\\shell\\open\\command";
  AString command;
  HKEY machine = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, commandKey, 0, KEY_READ, &machine) == ERROR_SUCCESS) {
    RegCloseKey(machine);
    if (!readDefaultText(HKEY_LOCAL_MACHINE, commandKey, kBrowserCommandBytes, command))
      return false;
  } else if (!readDefaultText(HKEY_CURRENT_USER, commandKey, kBrowserCommandBytes, command)) {
    return false;
  }
  const int exe = command.Find(u".exe");
  if (exe < 0) return false;
  program = command.Left(exe);
  if (!program.IsEmpty() && program[0] == u'"') program = program.Mid(1);
  return !program.IsEmpty();
}

// A URL the opener could take for an option, or that carries control characters.
bool isRefusedUrl(std::u16string_view url) {
  if (url.empty() || url.front() == u'-') return true;
  for (char16_t c : url) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) return true;
  }
  return false;
}

// The one number the measuring program wrote: blanks, then a decimal number with '.'
// (whatever the locale); what follows it is ignored. False when there is none or it is not a
// positive finite scale.
bool parseScale(const std::string& text, double& scale) {
  size_t start = 0;
  while (start < text.size() &&
         (text[start] == ' ' || (text[start] >= '\t' && text[start] <= '\r')))
    ++start;
  if (start < text.size() && text[start] == '+') ++start;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
  if (error != std::errc() || !std::isfinite(value) || value <= 0) return false;
  scale = value;
  return true;
}

double measureScale() {
  AFilePath program;
  program.GetExecutableDir();
  AString path = program;
  path += u"/getMonitorScale";
  if (!AFilePath(path).exists()) return 1.0;
  // The program writes the number into the file it is given.
  AFilePath data;
  data.GetRuntimeDataFolder();
  AString output = data;
  output += u"/monitorscalefactor.txt";
  KXProcess process{AFilePath(path)};
  process.AddParameter(output);
  if (!process.Start(KXProcess::ePriorityNormal)) {
    KX_LOG::KXLogHelper(__FILE__, __LINE__, 'E').Log("cannot start %s", path.toStdString().c_str());
    return 1.0;
  }
  int code = 0;
  if (!process.Wait(kScaleTimeoutMs, &code)) {
    KX_LOG::KXLogHelper(__FILE__, __LINE__, 'E')
        .Log("%s did not end within %u ms", path.toStdString().c_str(), kScaleTimeoutMs);
  }
  std::ifstream in(FileSystem::toNative(std::u16string_view(
                       output.GetString(), static_cast<size_t>(output.GetLength()))),
                   std::ios::binary);
  std::string text(kScaleOutputLimit, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  double scale = 1.0;
  parseScale(text, scale);
  return scale;
}

}  // namespace

void ZRDelay(unsigned short ms) {
  if (ms == 0) return;
  zr::platform::EventPump::current()->pumpFor(ms);
}

int ZRGenerateID(AString& out) {
  unsigned char bytes[16];
  if (!zr::platform::Random::fill(bytes, sizeof bytes)) return 0;
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4: random
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string text;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += u'-';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  out = AString(text);
  return 1;
}

AString FormatDate(const tm* t) {
  if (t == nullptr) return AString();
  const int hour = t->tm_hour;
  const int hour12 = hour == 0 || hour == 12 ? 12 : hour > 12 ? hour - 12 : hour;
  const int year = ((t->tm_year + 1900) % 100 + 100) % 100;
  AString text;
  text.Format(u"%02d/%02d/%02d %02d:%02d %s", t->tm_mon + 1, t->tm_mday, year, hour12, t->tm_min,
              hour < 12 ? u"AM" : u"PM");
  return text;
}

int GetListFiles(const AFilePath& path, AStringArray& files) {
  const std::string top = FileSystem::fullPath(native(path.GetFullPath()));
  if (!FileSystem::isDirectory(top)) {
    files.Add(path.GetFullPath());
    return 1;
  }
  // Depth first with a stack of listed folders, so that each folder's files come where the
  // folder was met and the depth of the tree costs no call stack.
  struct Folder {
    std::string path;
    std::vector<FileSystem::DirEntry> entries;
    size_t next = 0;
  };
  std::vector<Folder> stack(1);
  stack[0].path = top;
  (void)FileSystem::listDirectory(top, stack[0].entries, true);  // unreadable: nothing found
  while (!stack.empty()) {
    Folder& folder = stack.back();
    if (folder.next >= folder.entries.size()) {
      stack.pop_back();
      continue;
    }
    const FileSystem::DirEntry& entry = folder.entries[folder.next++];
    std::string child = folder.path == "/" ? "/" + entry.name : folder.path + "/" + entry.name;
    if (entry.type == FileSystem::EntryType::Directory) {
      Folder sub;
      sub.path = std::move(child);
      if (FileSystem::listDirectory(sub.path, sub.entries, false) == 0)
        stack.push_back(std::move(sub));
    } else {
      files.Add(fromNative(child));
    }
  }
  return 1;
}

void RecursiveDeleteFiles(const char16_t* folder) {
  if (folder == nullptr || *folder == u'\0') return;
  // Best effort, as the call has no result: what cannot be removed stays.
  (void)FileSystem::removeFilesInTree(native(AFilePath(folder).GetFullPath()));
}

void addOrReplaceCutOption(AStringArray& options, const AString& option) {
  auto key = [](const AString& text) {
    const int eq = text.Find(u'=');
    return eq < 0 ? text : text.Left(eq);
  };
  const AString wanted = key(option);
  for (int i = 0; i < options.GetSize(); ++i) {
    if (key(options.GetAt(i)) == wanted) {
      options.SetAt(i, option);
      return;
    }
  }
  options.Add(option);
}

std::string replaceStdStr(const std::string& s, const std::string& from, const std::string& to) {
  if (from.empty()) return s;
  std::string result;
  size_t start = 0;
  for (size_t at; (at = s.find(from, start)) != std::string::npos; start = at + from.size()) {
    result.append(s, start, at - start);
    result += to;
  }
  result.append(s, start, std::string::npos);
  return result;
}

double GetRealUIScale() {
  // Measured once, under a lock, so that concurrent first callers wait for one measurement
  // rather than each starting the program.
  static std::mutex mutex;
  static double scale = -1.0;
  std::lock_guard<std::mutex> lock(mutex);
  if (scale == -1.0) scale = measureScale();
  return scale;
}

double GetUIScale() {
  return 1.0;
}

int isAppRunning(const AFilePath& exe) {
  for (const auto& process : zr::platform::ProcessTable::list()) {
    if (AFilePath(fromNative(process.executable)) == exe) return 1;
  }
  return 0;
}

int isAnyAppRunning(const AFilePath& folder, const AStringArray& ignore, AString& name) {
  for (const auto& process : zr::platform::ProcessTable::list()) {
    const size_t slash = process.executable.rfind('/');
    if (slash == std::string::npos) continue;
    const std::string dir = slash == 0 ? "/" : process.executable.substr(0, slash);
    const AString file = fromNative(process.executable.substr(slash + 1));
    if (AFilePath(fromNative(dir)) == folder && findIgnoreCase(ignore, file) < 0) {
      name = file;
      return 1;
    }
  }
  return 0;
}

void BringProcessToForeground(unsigned long pid) {
  zr::platform::ForegroundWindow::bringToForeground(pid);
}

void launchDefaultWebBrowser(const char16_t* url) {
  const std::u16string_view text = url ? std::u16string_view(url) : std::u16string_view();
  if (isRefusedUrl(text)) {
    // The URL itself stays out of the log: its control characters could forge log lines.
    KX_LOG::KXLogHelper(__FILE__, __LINE__, 'E')
        .Log("refused to open a URL of %zu characters: empty, an option or control characters",
             text.size());
    return;
  }
  AString program;
  if (registeredBrowser(program)) {
    startDetached(program, AString(text));
    return;
  }
  const std::string opener = FileSystem::findProgram("xdg-open");
  if (opener.empty()) {
    KX_LOG::KXLogHelper(__FILE__, __LINE__, 'E').Log("no xdg-open on the PATH to open a URL");
    return;
  }
  startDetached(fromNative(opener), AString(text));
}

bool isSSESupported() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse") && __builtin_cpu_supports("sse2") &&
         __builtin_cpu_supports("sse3") && __builtin_cpu_supports("ssse3") &&
         __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("sse4.2");
#else
  return false;
#endif
}

int isWindows95() {
  return 0;
}

int isWindowsNT() {
  return 0;
}

int isWindows2000() {
  return 0;
}

int isWindowsXP() {
  return 0;
}

int isWindowsVistaOrLonghorn() {
  return 0;
}

int isOSTooNew() {
  return 0;
}
