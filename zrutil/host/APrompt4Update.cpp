// The update prompt: the remind file, the marker file and the dialog's texts.
#include "zrutil/host/APrompt4Update.h"

#include <charconv>
#include <ctime>

#include "zrutil/archive/AFile.h"
#include "zrutil/archive/AFilePath.h"
#include "zrutil/archive/internal/TextLines.h"
#include "zrutil/core/AString.h"
#include "zrutil/geometry/ATime.h"
#include "zrutil/host/internal/RemindFile.h"
#include "zrutil/platform/os/CalendarTime.h"
#include "zrutil/platform/os/FileSystem.h"
#include "zrutil/platform/seams/UpdatePromptPresenter.h"
#include "zrutil/platform/text/CodePage.h"
#include "zrutil/runtime/KXProcess.h"
#include "zrutil/runtime/KX_LOG.h"

namespace zr::detail {

namespace {

// Minutes from local midnight of the stored date before the dialog shows again, by option.
constexpr long long kThresholdMinutes[] = {2 * 24 * 60, 8 * 24 * 60, 31 * 24 * 60};

// Accepts the same blanks as the C locale's isspace: the space and every character from tab
// through carriage return.
bool isBlank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Reads a decimal int at `pos` as "%d" does (blanks, a sign, digits) and moves past it; false
// when no digit follows or the value does not fit an int.
bool readInt(const std::string& text, size_t& pos, int& value) {
  while (pos < text.size() && isBlank(text[pos])) ++pos;
  size_t start = pos;
  // std::from_chars takes a '-' but not a '+', so a leading '+' is stepped over here by hand.
  // "+-5" is refused, because "%d" takes only one sign.
  if (pos < text.size() && text[pos] == '+') {
    start = pos + 1;
    if (start < text.size() && text[start] == '-') return false;
  }
  // Both an input with no digits and a value beyond int give an error here, so `pos` stays where
  // it was whenever false is returned.
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
  if (error != std::errc()) return false;
  // Leaves `pos` just after the last digit, so the next call goes on from there. "15 3 2024" is
  // read as 15, then 3, then 2024.
  pos = static_cast<size_t>(end - text.data());
  return true;
}

AString runtimeFile(const char16_t* name) {
  AString path = AFilePath().GetRuntimeDataFolder();
  path += u"/";
  path += name;
  return path;
}

}  // namespace

// Each line is matched by its key anywhere in the line, so a later line with the same key
// overwrites the earlier result. Results other than kLine are skipped, not treated as the end.
RemindFile readRemindFile(const char16_t* path) {
  RemindFile file;
  TextLines lines(path, kRemindMaxLine);
  std::u16string wide;
  for (TextLines::Result r; (r = lines.next(wide)) != TextLines::kEnd;) {
    if (r != TextLines::kLine) continue;
    const std::string line = zr::platform::CodePage::utf16ToUtf8(wide.data(), wide.size());
    const size_t equals = line.find('=');
    // The text after the first '='; it is empty when the line has no '='.
    std::string value = equals == std::string::npos ? std::string() : line.substr(equals + 1);
    size_t pos = 0;
    if (line.find("RADIO_REMIND_ONE") != std::string::npos) {
      int option = 0;
      // A missing '=' or an unreadable number gives -1, which reminderRunning turns down.
      file.option = equals != std::string::npos && readInt(value, pos, option) ? option : -1;
    } else if (line.find("LAST_TIME_OPEN") != std::string::npos) {
      // Turning '/' into a blank lets readInt, which skips blanks, read "15/3/2024" as three
      // numbers.
      for (char& c : value) {
        if (c == '/') c = ' ';
      }
      int* fields[] = {&file.day, &file.month, &file.year};
      int read = 0;
      // All three fields are reset first, so the fields after the first failure stay -1. "15/3"
      // gives day 15, month 3, year -1, and read is 2.
      for (int* field : fields) *field = -1;
      for (int* field : fields) {
        if (!readInt(value, pos, *field)) {
          *field = -1;
          break;
        }
        ++read;
      }
      // Fewer than three numbers marks the date malformed, and isUpdatePromptedNew logs it.
      file.malformedDate = read < 3;
    }
  }
  return file;
}

bool reminderRunning(const RemindFile& file, long long now) {
  // The option is checked first because it indexes kThresholdMinutes, which has three entries.
  if (file.option < 0 || file.option > 2) return false;
  if (file.day < 1 || file.day > 31 || file.month < 1 || file.month > 12 || file.year < 1 ||
      file.year > 9999) {
    return false;
  }
  const ATime midnight(file.year, file.month, file.day, 0, 0, 0, -1);
  // A GetTime() of -1 is taken to mean the stored date could not be converted, so the dialog is
  // not held back.
  if (midnight.GetTime() == -1) return false;
  // Example for option 1: a stored date 7.5 days ago gives 10800 minutes, which is below 11520, so
  // the reminder is still running. Exactly 8 days gives 11520, which is not below it, so the
  // dialog shows again. A stored date in the future gives negative minutes and keeps the reminder
  // running.
  const long long minutes = (now - midnight.GetTime()) / 60;
  return minutes < kThresholdMinutes[file.option];
}

// Writes the two keys that readRemindFile looks for, with an unpadded local date. Option 1 on day
// 5 of month 3 gives "LAST_TIME_OPEN=5/3/" and then the year. The result is empty when the local
// time cannot be had.
std::string remindFileText(int option, long long now) {
  std::tm fields{};
  if (!zr::platform::CalendarTime::toLocal(now, fields)) return std::string();
  // tm_mon counts from 0 and tm_year from 1900, hence the +1 and the +1900.
  return "RADIO_REMIND_ONE=" + std::to_string(option) +
         "\nLAST_TIME_OPEN=" + std::to_string(fields.tm_mday) + "/" +
         std::to_string(fields.tm_mon + 1) + "/" + std::to_string(fields.tm_year + 1900) + "\n";
}

UpdateTexts buildUpdateTexts(const char* message, const char* link) {
  UpdateTexts texts;
  if (link) texts.link = AString::fromUtf8(link).toU16String();
  // The link text falls back to the link itself when `message` gives no caption.
  texts.linkText = texts.link;
  // A null or empty message leaves the message empty and keeps both link texts taken from `link`.
  if (!message || !*message) return texts;
  const std::u16string all = AString::fromUtf8(message).toU16String();
  static constexpr std::u16string_view kCaption = u"##caption:";
  const size_t caption = all.find(kCaption);
  if (caption == std::u16string::npos) {
    texts.message = all;
    return texts;
  }
  texts.message = all.substr(0, caption);
  const std::u16string rest = all.substr(caption + kCaption.size());
  texts.linkText = rest;
  size_t marker = rest.find(u"##http://");
  if (marker == std::u16string::npos) marker = rest.find(u"##https://");
  if (marker != std::u16string::npos) {
    texts.linkText = rest.substr(0, marker);
    texts.link = rest.substr(marker + 2);
  }
  return texts;
}

}  // namespace zr::detail

namespace {

AString remindFilePath() {
  return zr::detail::runtimeFile(u"APrompt4UpdateDialog.ini");
}

AString markerFilePath() {
  return zr::detail::runtimeFile(u"Updates_prompted.log");
}

// Writes the remind file anew beside the old one and renames it into place, so that a failed
// write leaves the old file as it was.
void writeRemindFile(int option) {
  using zr::platform::FileSystem;
  const std::string text = zr::detail::remindFileText(option, zr::platform::CalendarTime::now());
  // An empty text means the local time failed; nothing is written and the old file stays.
  if (text.empty()) return;
  const std::string target = FileSystem::toNative(remindFilePath().view());
  std::string temporary;
  // A nonzero result means no temporary file was made, so there is nothing to write or finish.
  if (FileSystem::beginReplacement(target, temporary) != 0) return;
  AFile file;
  bool written =
      file.Open(FileSystem::fromNative(temporary).c_str(), AFile::fileCreate | AFile::fileWrite) &&
      file.Write(text.data(), static_cast<unsigned>(text.size())) == text.size();
  // Close may throw a CException pointer. It is deleted here and the write counted as failed, so
  // finishReplacement is told false.
  try {
    file.Close();
  } catch (CException* e) {
    e->Delete();
    written = false;
  }
  // A reminder that could not be saved only asks again at the next start.
  (void)FileSystem::finishReplacement(target, temporary, written);
}

}  // namespace

int promptForUpdate(const char* message, const char* link, const char* /*extra*/) {
  if (isUpdatePromptedNew()) return 0;
  const zr::detail::UpdateTexts texts = zr::detail::buildUpdateTexts(message, link);
  zr::platform::UpdatePromptPresenter::Prompt prompt;
  prompt.message = texts.message;
  prompt.linkText = texts.linkText;
  prompt.link = texts.link;
  // "One week" unless the file keeps "one month" (2) or, again, "one week" (1).
  const int stored = zr::detail::readRemindFile(remindFilePath().GetString()).option;
  // A stored -1 or 0 both preselect option 1.
  prompt.reminder = stored == 1 || stored == 2 ? stored : 1;
  const zr::platform::UpdatePromptPresenter::Answer answer =
      zr::platform::UpdatePromptPresenter::current()->show(prompt);
  // The file is written after every answer, and any reminder other than 1 or 2 is stored as option
  // 0, the shortest period.
  writeRemindFile(answer.reminder == 1 || answer.reminder == 2 ? answer.reminder : 0);
  return answer.showDownloadPage ? 1 : 0;
}

int isUpdatePromptedNew() {
  const zr::detail::RemindFile file = zr::detail::readRemindFile(remindFilePath().GetString());
  if (file.malformedDate)
    KX_LOG::KXLogHelper(__FILE__, __LINE__, 'E').Log("sscanf error LAST_TIME_OPEN");
  return zr::detail::reminderRunning(file, zr::platform::CalendarTime::now()) ? 1 : 0;
}

int isUpdatePrompted() {
  // Only the file's existence is tested; its contents are never read.
  return AFilePath(markerFilePath()).exists() ? 1 : 0;
}

void markUpdatePrompted() {
  // An existing marker is left untouched.
  if (isUpdatePrompted()) return;
  AFile file;
  if (file.Open(markerFilePath(), AFile::fileCreate | AFile::fileWrite)) {
    file.Write("1", 1);
    file.Abort();
  }
}

void unmarkUpdatePrompted() {
  if (isUpdatePrompted()) AFile::DeleteFileW(AFilePath(markerFilePath()), 1);
}

int launchInstallManager(int& result) {
  AFilePath folder;
  folder.GetExecutableDir();
  AString program = folder;
  program += u"/Pelmont";
  if (!AFilePath(program).exists()) {
    result = kInstallManagerNotFound;
    return 0;
  }
  KXProcess process{AFilePath(program)};
  process.SetWorkingDirectory(folder);
  result = process.Start(KXProcess::ePriorityNormal) ? kInstallManagerStarted
                                                     : kInstallManagerCannotStart;
  // Only kInstallManagerStarted (42) is above 32, so the result is 1 only when the process
  // started.
  return result > 32 ? 1 : 0;
}
