// The peer of load_probe: the same work with the standard library alone, so that the difference
// is what linking libzrutil costs a process.
#include <link.h>

#include <cstdio>
#include <string>

int main(int argc, char**) {
  std::u16string s(u"one string");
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
  return s.size() == 10 ? 0 : 1;
}
