// A host program: includes the umbrella header, makes strings and objects, and prints them.
#include <zrutil/zrutil.h>

#include <cstdio>

int main() {
  AString s;
  s.Format(u"%s %d", u"zrutil", 7);
  ARoot root;
  ARoot* copy = root.duplicate();
  const bool ok =
      copy != nullptr && s.Compare(u"zrutil 7") == 0 && copy->getClassName().Compare(u"ARoot") == 0;
  std::printf("%s %s %s\n", ZRGetLibraryVersion(), s.toUtf8(), ok ? "ok" : "FAILED");
  delete copy;
  return ok ? 0 : 1;
}
