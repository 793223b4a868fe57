// A resource library as a translation ships one: a few texts and, unless ZR_TEST_NO_TABLE is
// defined, their language (ZR_TEST_LANGUAGE). The tests build it as libAppLoc.so in several
// languages, each in a folder of its own.
#include "zrutil/platform/text/ResourceModule.h"

#ifndef ZR_TEST_NO_TABLE
static const ZRResourceString kTexts[] = {
    {2131, u"Millimeter"},
    {12700, u"Fehler"},
};
ZR_RESOURCE_MODULE(ZR_TEST_LANGUAGE, kTexts)
#else
// No table: a library without a declared language.
extern "C" __attribute__((visibility("default"))) int zrTestNoTable() {
  return 1;
}
#endif
