// The shared log: one line into <application directory>/Temp/kxLog.log, the file every process
// of the user writes into. The library never makes the Temp folder (the host's installer or the
// host at start-up does): without it each line is dropped, and KX_LOG::LastError says why.
// ZRUTIL_APPDIR names the application directory (else the parent of the library's folder).
#include <zrutil/zrutil.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

int main() {
  const std::filesystem::path log(KX_LOG::LogFilePath().toUtf8());
  const std::filesystem::path temp = log.parent_path();

  if (!std::filesystem::exists(temp)) {
    // Helper and Log in one statement: the helper takes the log's mutex, Log releases it.
    KX_LOG::KXLogHelper(__FILE__, __LINE__, 'I').Log("server started");
    std::printf("without %s the line is dropped: %s\n", temp.c_str(),
                std::strerror(KX_LOG::LastError()));
    std::filesystem::create_directories(temp);
  }

  KX_LOG::KXLogHelper(__FILE__, __LINE__, 'E').Log("job %d failed on %s", 12, "Cutter 1");
  if (const int err = KX_LOG::LastError(); err != 0) {
    std::printf("the line was not written: %s\n", std::strerror(err));
    return 1;
  }

  // A new file begins with the system information block; each line ends in "\r\n".
  std::ifstream in(log, std::ios::binary);
  std::string line, last;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find("job 12 failed") != std::string::npos) last = line;
  }
  std::printf("%s:\n%s\n", log.c_str(), last.c_str());
  return last.empty() ? 1 : 0;
}
