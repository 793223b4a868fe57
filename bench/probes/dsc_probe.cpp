// Scans one PostScript file with QuickDSC and prints its page count: the whole process of a
// host that only scans.
#include <cstdio>

#include "zrutil/docscan/QuickDSC.h"
#include "zrutil/platform/os/FileSystem.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  DSCInfo* info = QuickDSC(AFilePath(zr::platform::FileSystem::fromNative(argv[1]).c_str()));
  if (!info) return 1;
  int pages = 0;
  for (const DSCPage* p = info->pages; p; p = p->next) ++pages;
  std::printf("%d pages\n", pages);
  QuickDSCFree(info);
  return 0;
}
