// AppendFile with several writers of one file: a record that fails half-way takes back only its
// own bytes, and only while they still end the file, so another writer's record is never cut.
#include "zrutil/platform/os/AppendFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "support/ScratchDir.h"

using zr::platform::AppendFile;

namespace {

// The other writer, which the SIGXFSZ handler lets append right after the failing writer's
// partial bytes (the moment between its short write and its failing one).
AppendFile* g_other = nullptr;
const char* g_otherRecord = nullptr;

void appendOtherRecord(int) {
  struct rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_FSIZE, &limit);
  (void)g_other->append(g_otherRecord, std::strlen(g_otherRecord));
}

// Writer A opens the file, writer B may append a record before A's append and another one
// right after the first part of A's record; A's append hits the file size limit 5 bytes in
// ("mine-") and fails with EFBIG. B's records stay whole wherever they are; A's part is taken
// back only when nothing followed it.
TEST(AppendFileTest, AFailedRecordTakesBackOnlyItsOwnBytes) {
  const struct {
    const char* what;
    const char* before;  // what B appends between A's open and A's append
    const char* after;   // what B appends after A's partial bytes
    const char* file;
  } rows[] = {
      {"alone", "", "", "old\n"},
      {"B before", "before\n", "", "old\nbefore\n"},
      {"B after", "", "after\n", "old\nmine-after\n"},
      {"B before and after", "before\n", "after\n", "old\nbefore\nmine-after\n"},
  };
  for (const auto& row : rows) {
    ScratchDir scratch;
    const std::string path = scratch.at("crash.log");
    std::ofstream(path, std::ios::binary) << "old\n";
    const int status = inChild([&] {
      AppendFile a, b;
      if (a.open(path, false) != 0 || b.open(path, false) != 0) return 100;
      if (*row.before && b.append(row.before, std::strlen(row.before)) != 0) return 101;
      struct stat st;
      if (stat(path.c_str(), &st) != 0) return 102;
      g_other = &b;
      g_otherRecord = row.after;
      struct sigaction action = {};
      action.sa_handler = *row.after ? appendOtherRecord : SIG_IGN;
      sigaction(SIGXFSZ, &action, nullptr);
      struct rlimit limit;
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = static_cast<rlim_t>(st.st_size) + 5;
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 103;
      const std::string mine = "mine-record\n";
      return a.append(mine.data(), mine.size());
    });
    EXPECT_EQ(status, EFBIG) << row.what;
    EXPECT_EQ(readAll(path), row.file) << row.what;
  }
}

}  // namespace
