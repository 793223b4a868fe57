// zrutil: the command-line face of the library for the people who build and support its hosts.
//
// For now it answers --version and --help; commands join it as the library grows.
#include <cstdio>
#include <cstring>

#include "zrutil/platform/Library.h"

namespace {

void printUsage(FILE* out) {
  std::fprintf(out,
               "usage: zrutil [--version] [--help] <command> [options]\n"
               "\n"
               "options:\n"
               "  --version   print the library's version\n"
               "  --help      print this help\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    printUsage(stderr);
    return 2;
  }
  const char* arg = argv[1];
  if (std::strcmp(arg, "--version") == 0 || std::strcmp(arg, "version") == 0) {
    std::printf("zrutil %s\n", ZRGetLibraryVersion());
    return 0;
  }
  if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "help") == 0 ||
      std::strcmp(arg, "-h") == 0) {
    printUsage(stdout);
    return 0;
  }
  std::fprintf(stderr, "zrutil: unknown command '%s' (see zrutil --help)\n", arg);
  return 2;
}
