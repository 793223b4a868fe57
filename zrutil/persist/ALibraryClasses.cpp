// The library's persistent classes by registered name.
#include "zrutil/persist/ALibraryClasses.h"

#include <string_view>

#include "zrutil/collections/AByteArray.h"
#include "zrutil/collections/ADWordArray.h"
#include "zrutil/collections/AMapPtrToPtr.h"
#include "zrutil/collections/AMapStringToPtr.h"
#include "zrutil/collections/AMapWordToPtr.h"
#include "zrutil/collections/AObArray.h"
#include "zrutil/collections/AObList.h"
#include "zrutil/collections/APtrArray.h"
#include "zrutil/collections/APtrList.h"
#include "zrutil/collections/APtrStack.h"
#include "zrutil/collections/AStringArray.h"
#include "zrutil/collections/AStringList.h"

namespace {
// Pairs a registered class name with a function that makes a new instance of that class. The name
// is compared exactly, case included.
struct Entry {
  std::u16string_view name;
  ARoot* (*create)();
};

// Wraps each class's static stcreateInstance in a plain function of one signature, so every row of
// the table can hold it.
template <class T>
ARoot* make() {
  return T::stcreateInstance();
}

// Searched from the top and the first equal name wins. A name not listed here yields null, not an
// error.
constexpr Entry kClasses[] = {
    {u"ARoot", make<ARoot>},
    {u"AByteArray", make<AByteArray>},
    {u"ADWordArray", make<ADWordArray>},
    {u"APtrArray", make<APtrArray>},
    {u"AObArray", make<AObArray>},
    {u"AStringArray", make<AStringArray>},
    {u"APtrList", make<APtrList>},
    {u"AObList", make<AObList>},
    {u"APtrStack", make<APtrStack>},
    {u"AStringList", make<AStringList>},
    {u"AMapPtrToPtr", make<AMapPtrToPtr>},
    {u"AMapWordToPtr", make<AMapWordToPtr>},
    {u"AMapStringToPtr", make<AMapStringToPtr>},
};
}  // namespace

// A null name returns null without searching. For example, u"AObList" gives a new AObList, while
// u"aoblist" gives null.
ARoot* ZRCreateLibraryObject(const char16_t* className) {
  if (!className) return nullptr;
  const std::u16string_view name(className);
  for (const Entry& entry : kClasses) {
    if (entry.name == name) return entry.create();
  }
  return nullptr;
}
