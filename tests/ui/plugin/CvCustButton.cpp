// A stand-in for the button plug-in, built by the tests: setSkinInfo appends the bytes of each
// record it receives to the file named by $ZRUTIL_TEST_SKININFO_FILE. Built without the export
// (ZR_TEST_NO_EXPORT) it stands for a plug-in that lacks it.
#include <cstdio>
#include <cstdlib>

namespace {
constexpr unsigned long kSkinInfoSize = 552;
}

#ifndef ZR_TEST_NO_EXPORT
extern "C" __attribute__((visibility("default"))) void setSkinInfo(const void* info) {
  const char* path = std::getenv("ZRUTIL_TEST_SKININFO_FILE");
  if (!path || !info) return;
  if (FILE* f = std::fopen(path, "ab")) {
    std::fwrite(info, 1, kSkinInfoSize, f);
    std::fclose(f);
  }
}
#else
extern "C" __attribute__((visibility("default"))) void somethingElse(const void*) {}
#endif
