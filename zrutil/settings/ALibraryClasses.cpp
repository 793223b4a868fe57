// The library's persistent classes by registered name.
#include "zrutil/settings/ALibraryClasses.h"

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
// One registered class: its name and a function that makes a new default object of it.
struct Entry {
  std::u16string_view name;
  ARoot* (*create)();
};

// To make another library class come back from documents, it must be added here; names are
// compared exactly, so each must match what the class stores as its name.
constexpr Entry kClasses[] = {
    {u"ARoot", &ARoot::stcreateInstance},
    {u"AByteArray", &AByteArray::stcreateInstance},
    {u"ADWordArray", &ADWordArray::stcreateInstance},
    {u"APtrArray", &APtrArray::stcreateInstance},
    {u"AObArray", &AObArray::stcreateInstance},
    {u"AStringArray", &AStringArray::stcreateInstance},
    {u"APtrList", &APtrList::stcreateInstance},
    {u"AObList", &AObList::stcreateInstance},
    {u"APtrStack", &APtrStack::stcreateInstance},
    {u"AStringList", &AStringList::stcreateInstance},
    {u"AMapPtrToPtr", &AMapPtrToPtr::stcreateInstance},
    {u"AMapWordToPtr", &AMapWordToPtr::stcreateInstance},
    {u"AMapStringToPtr", &AMapStringToPtr::stcreateInstance},
};
}  // namespace

ARoot* ZRCreateLibraryObject(const char16_t* className) {
  if (!className) return nullptr;
  // `className` must end with a null character, since the view measures its length from that.
  const std::u16string_view name(className);
  // A linear scan in table order: the first entry with the same name, compared code unit by code
  // unit, is the one used.
  for (const Entry& entry : kClasses) {
    if (entry.name == name) return entry.create();
  }
  // Unknown names give null, so a host factory that hands names on can tell that none of its
  // factories knows the class.
  return nullptr;
}
