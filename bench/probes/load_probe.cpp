// The smallest host: links libzrutil, makes one string and exits. With any argument it prints
// how many shared objects the process holds (the program itself and the vDSO included).
#include <link.h>

#include <cstdio>

#include "zrutil/core/AString.h"

int main(int argc, char**) {
  AString s(u"one string");
  if (argc > 1) {
    int objects = 0;
    dl_iterate_phdr(
        [](dl_phdr_info*, size_t, void* n) {
          ++*static_cast<int*>(n);
          return 0;
        },
        &objects);
    std::printf("%d\n", objects);
  }
  return s.GetLength() == 10 ? 0 : 1;
}
