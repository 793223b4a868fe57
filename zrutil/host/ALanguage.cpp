// The language lookups and their caches.
#include "zrutil/host/ALanguage.h"

#include <atomic>
#include <iterator>

#include "zrutil/archive/AFilePath.h"
#include "zrutil/host/internal/LanguageTable.h"
#include "zrutil/platform/os/FileSystem.h"
#include "zrutil/platform/text/ResourceLibrary.h"

namespace zr::detail {

namespace {

// The value GetApplicationLanguage gives when libAppLoc.so cannot be loaded; it has no row in
// kRows, so it maps to kOther.
constexpr unsigned short kEnglishUS = 1033;
// Marks the cache as unread; it lies above every other unsigned short, so the test cached <
// kNotRead accepts any stored language except this one.
constexpr unsigned short kNotRead = 0xFFFF;

// Rows are looked up by identifier alone; the last column is 1 for exactly the four identifiers
// that IsDoubleByteLanguage accepts.
constexpr LanguageRow kRows[] = {
    {1028, u"zh-TW", u"chi_tr", u"Chi_Trad", u"Chi_Trad", 1},
    {1030, u"da", u"dan", u"Danish", u"English", 0},
    {1031, u"de", u"ger", u"German", u"German", 0},
    {1034, u"es", u"spa", u"Spanish", u"Spanish", 0},
    {1035, u"fi", u"fin", u"Finnish", u"English", 0},
    {1036, u"fr", u"fra", u"French", u"French", 0},
    {1037, u"he", u"hew", u"Hebrew", u"English", 0},
    {1040, u"it", u"ita", u"Italian", u"Italian", 0},
    {1041, u"ja", u"jap", u"Japanese", u"Japanese", 1},
    {1042, u"ko", u"kor", u"Korean", u"Korean", 1},
    {1043, u"nl", u"dut", u"Dutch", u"English", 0},
    {1049, u"ru", u"rus", u"Russian", u"English", 0},
    {2052, u"zh-CN", u"chi", u"Chi_Simp", u"Chi_Simp", 1},
    {2057, u"en-UK", u"eng_uk", u"English_UK", u"English", 0},
    {2070, u"pt", u"por", u"Portug", u"Portuguese", 0},
};
// Returned for any identifier absent from kRows, including 1033 and 0.
constexpr LanguageRow kOther = {0, u"en", u"eng", u"English", u"English", 0};

struct PrimaryName {
  unsigned short primary;
  const char16_t* name;
};
// Matched against the low 8 bits of an identifier: 2052 and 1028 both give 4 (Chi_Simp), and 2057
// and 1033 both give 9 (English).
constexpr PrimaryName kPrimaryNames[] = {
    {17, u"Japanese"}, {9, u"English"}, {12, u"French"},  {16, u"Italian"}, {7, u"German"},
    {10, u"Spanish"},  {18, u"Korean"}, {4, u"Chi_Simp"}, {25, u"Russian"},
};

// The application language; kNotRead until the first lookup. Atomic so that first calls on
// several threads at once are well-defined (each reads the library and stores the same value).
std::atomic<unsigned short> g_applicationLanguage{kNotRead};

}  // namespace

const LanguageRow& languageRow(unsigned short id) {
  for (const LanguageRow& row : kRows) {
    if (row.id == id) return row;
  }
  return kOther;
}

// Returns the library's declared language when it has a table, 0 when it has none, and `missing`
// when it cannot be loaded.
unsigned short resourceLanguage(const std::string& name, unsigned short missing) {
  zr::platform::ResourceLibrary::Contents contents;
  switch (zr::platform::ResourceLibrary::read(name, contents)) {
    case zr::platform::ResourceLibrary::kNotLoaded:
      return missing;
    case zr::platform::ResourceLibrary::kNoTable:
      return 0;
    case zr::platform::ResourceLibrary::kRead:
      break;
  }
  return contents.language;
}

// A primary value not listed here, such as 6 from Danish 1030, gives "English".
const char16_t* primaryLanguageName(unsigned short id) {
  const unsigned primary = id & 0xFF;
  for (const PrimaryName& p : kPrimaryNames) {
    if (p.primary == primary) return p.name;
  }
  return u"English";
}

}  // namespace zr::detail

unsigned short GetApplicationLanguage() {
  using namespace zr::detail;
  const unsigned short cached = g_applicationLanguage.load(std::memory_order_acquire);
  if (cached < kNotRead) return cached;
  // "AppLoc.DLL" of the Windows installation is the shared object libAppLoc.so here.
  unsigned short language = resourceLanguage("libAppLoc.so", kEnglishUS);
  // A library declaring 0xFFFF (the "not read" mark) is read again at the next call.
  g_applicationLanguage.store(language, std::memory_order_release);
  return language;
}

int IsDoubleByteLanguage() {
  switch (GetApplicationLanguage()) {
    case 1028:
    case 1041:
    case 1042:
    case 2052:
      return 1;
    default:
      return 0;
  }
}

AString getLanguage() {
  // The function-local static is built once, on the first call, from the cached application
  // language; each call returns a copy of it.
  static const AString code(zr::detail::languageRow(GetApplicationLanguage()).code);
  return code;
}

CString getCLLanguage() {
  static const CString code(zr::detail::languageRow(GetApplicationLanguage()).clCode);
  return code;
}

AString getLanguageFolder(AString& baseFolder, int& doubleByte) {
  // A reference into kRows or kOther, which both live for the whole program, so keeping it across
  // calls stays valid; the two outputs are rewritten on every call.
  static const zr::detail::LanguageRow& row = zr::detail::languageRow(GetApplicationLanguage());
  baseFolder = row.baseFolder;
  doubleByte = row.doubleByte;
  return AString(row.folder);
}

AString GetCurrentLanguage() {
  AString path = AFilePath().GetApplDir();
  path += u"/Program(x64)/libZRUtilLoc.so";
  const std::string native = zr::platform::FileSystem::toNative(path.view());
  // A file that cannot be loaded gives 1033 and one without a table gives 0; their low 8 bits, 9
  // and 0, both map to "English".
  return AString(zr::detail::primaryLanguageName(zr::detail::resourceLanguage(native, 1033)));
}
