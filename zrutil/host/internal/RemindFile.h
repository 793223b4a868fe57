// RemindFile: the update prompt's remind file (reading, the reminder rule, writing) and the
// building of the dialog's texts from the host's message. Internal to the library.
//
//   zr::detail::RemindFile file = zr::detail::readRemindFile(path);
//   bool quiet = zr::detail::reminderRunning(file, zr::platform::CalendarTime::now());
#pragma once

#include <string>

#include "zrutil/platform/base/ZRExport.h"

namespace zr::detail {

/// What the remind file says; -1 marks a value that was missing or unreadable.
struct RemindFile {
  int option = -1;                      ///< RADIO_REMIND_ONE: 0 one day, 1 one week, 2 one month
  int day = -1, month = -1, year = -1;  ///< LAST_TIME_OPEN, local date
  bool malformedDate = false;           ///< a LAST_TIME_OPEN line gave fewer than three numbers
};

/// The longest line read from the remind file; a longer one is skipped whole.
constexpr size_t kRemindMaxLine = 254;

/// Reads the file at `path`: a line containing "RADIO_REMIND_ONE" gives the option (the number
/// after its first '='); else a line containing "LAST_TIME_OPEN" gives day, month and year (after
/// the first '=', '/' read as blanks). A number must fit an int.
ZR_API RemindFile readRemindFile(const char16_t* path);
/// True when the file's option is 0, 1 or 2, its date is complete and valid, and fewer minutes
/// than the option's threshold have passed from local midnight of that date to `now`.
ZR_API bool reminderRunning(const RemindFile& file, long long now);
/// The file's text for `option` closed at `now`:
/// "RADIO_REMIND_ONE=<option>\nLAST_TIME_OPEN=<day>/<month>/<year>\n" (local date).
ZR_API std::string remindFileText(int option, long long now);

/// The dialog's texts built from the host's message and link.
struct UpdateTexts {
  std::u16string message, linkText, link;
};
ZR_API UpdateTexts buildUpdateTexts(const char* message, const char* link);

}  // namespace zr::detail
