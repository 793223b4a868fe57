// The libraries that only a few calls need (libgsf, SQLite, libudev, minizip) are not loaded with
// the library but by the first call that needs one; without the library those calls fail with
// their status and say why. This binary links none of them itself.
#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/ScratchDir.h"
#include "zrutil/host/AUnzip.h"
#include "zrutil/platform/os/UdevDevices.h"
#include "zrutil/platform/os/internal/LazyLibrary.h"
#include "zrutil/platform/seams/ScriptedMessageBoxPresenter.h"
#include "zrutil/platform/win/IStorage.h"
#include "zrutil/platform/win/Registry.h"

namespace {

// Whether a shared object whose path contains `name` is loaded in this process.
bool isLoaded(const char* name) {
  return dl_iterate_phdr(
             [](dl_phdr_info* info, size_t, void* want) {
               return info->dlpi_name && std::strstr(info->dlpi_name, static_cast<char*>(want)) ? 1
                                                                                                : 0;
             },
             const_cast<char*>(name)) != 0;
}

const char* const kOpenedLater[] = {"/libgsf-1.so", "/libglib-2.0.so", "/libsqlite3.so",
                                    "/libudev.so",  "/libminizip.so",  "/libz.so"};

// Taken before main, after libzrutil and its dependencies were loaded and initialised.
const std::vector<std::string> g_loadedAtStart = [] {
  std::vector<std::string> loaded;
  for (const char* name : kOpenedLater) {
    if (isLoaded(name)) loaded.push_back(name);
  }
  return loaded;
}();

std::u16string u16(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

// A zip archive whose one entry is the folder "d/", stored by hand (minizip's writer is not
// linked here): local header, central directory entry, end of the directory.
std::string oneFolderArchive() {
  std::string zip;
  auto put = [&zip](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) zip += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(0x04034b50, 4);                     // local file header
  put(10, 2);                             // version needed
  for (int i = 0; i < 4; ++i) put(0, 2);  // flags, method, time, date
  for (int i = 0; i < 3; ++i) put(0, 4);  // CRC, sizes
  put(2, 2);                              // name length
  put(0, 2);                              // extra length
  zip += "d/";
  put(0x02014b50, 4);                     // central directory entry
  put(20, 2);                             // made by
  put(10, 2);                             // version needed
  for (int i = 0; i < 4; ++i) put(0, 2);  // flags, method, time, date
  for (int i = 0; i < 3; ++i) put(0, 4);  // CRC, sizes
  put(2, 2);                              // name length
  for (int i = 0; i < 4; ++i) put(0, 2);  // extra, comment, disk, internal attributes
  put(0x10, 4);                           // external attributes: a DOS folder
  put(0, 4);                              // offset of the local header
  zip += "d/";
  put(0x06054b50, 4);  // end of central directory
  put(0, 2);           // this disk
  put(0, 2);           // the directory's disk
  put(1, 2);           // entries on this disk
  put(1, 2);           // entries
  put(48, 4);          // directory size
  put(32, 4);          // directory offset
  put(0, 2);           // comment length
  return zip;
}

// One call that needs a library, in a scratch folder: its status with the library and without.
struct Use {
  const char* what;
  const char* library;  // part of the library's path
  std::function<long(const std::string& scratch)> call;
  long loadedStatus;
  long missingStatus;
  const char* missingReport;  // what standard error says without the library
};

const Use kUses[] = {
    {"a compound document", "/libgsf-1.so",
     [](const std::string& scratch) -> long {
       IStorage* doc = nullptr;
       const HRESULT hr =
           StgCreateDocfile(u16(scratch + "/doc.ole").c_str(),
                            STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &doc);
       if (doc) doc->Release();
       return hr;
     },
     S_OK, STG_E_UNKNOWN, ""},
    {"a registry key", "/libsqlite3.so",
     [](const std::string& scratch) -> long {
       ScopedEnv user("ZRUTIL_USER_REGISTRY", (scratch + "/registry.sqlite").c_str());
       HKEY key = nullptr;
       const LSTATUS status = RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Lazy", 0, nullptr, 0,
                                             KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
       if (key) RegCloseKey(key);
       return status;
     },
     ERROR_SUCCESS, ERROR_CANTOPEN,
     "zrutil registry: the SQLite library cannot be loaded \\(.*libsqlite3\\.so\\.[0-9]+: "},
    {"the device list", "/libudev.so",
     [](const std::string&) -> long {
       std::vector<zr::platform::UdevDevice> found;
       return zr::platform::UdevDevices::find({"usbmisc", "", "", "/dev/usb/lp"}, found);
     },
     0, ELIBACC, "zrutil devices: libudev cannot be loaded \\(.*libudev\\.so\\.[0-9]+: "},
    {"an unzip", "/libminizip.so",
     [](const std::string& scratch) -> long {
       const std::string zipPath = scratch + "/folder.zip";
       std::ofstream(zipPath, std::ios::binary) << oneFolderArchive();
       auto boxes = std::make_shared<zr::platform::ScriptedMessageBoxPresenter>();
       auto previous = zr::platform::MessageBoxPresenter::install(boxes);
       AFilePath zip(AString::fromUtf8(zipPath)), folder(AString::fromUtf8(scratch));
       const int done = unZipFileUtil(zip, folder);
       zr::platform::MessageBoxPresenter::install(previous);
       return done;
     },
     1, 0, "zrutil unzip: minizip cannot be loaded \\(.*libminizip\\.so\\.[0-9]+: "},
};

TEST(LazyLibraryTest, EachLibraryIsLoadedByTheFirstCallThatNeedsIt) {
  EXPECT_EQ(g_loadedAtStart, std::vector<std::string>());
  for (const Use& use : kUses) {
    SCOPED_TRACE(use.what);
    ScratchDir scratch;
    EXPECT_EQ(use.call(scratch.path()), use.loadedStatus);
    EXPECT_TRUE(isLoaded(use.library));
  }
}

// Each case runs in a new process of this program (a death test re-executed, not forked), where
// none of the libraries is loaded yet and all are looked for in a folder that lacks them.
TEST(LazyLibraryTest, WithoutTheLibraryItsCallsFailAndSayWhy) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Use& use : kUses) {
    SCOPED_TRACE(use.what);
    EXPECT_EXIT(
        {
          int verdict;
          {
            ScratchDir scratch;
            zr::detail::setLazyLibraryFolderForTesting(scratch.path());
            const long status = use.call(scratch.path());
            verdict = status == use.missingStatus && !isLoaded(use.library) ? 0 : 1;
          }
          _exit(verdict);
        },
        ::testing::ExitedWithCode(0), use.missingReport);
  }
}

}  // namespace
