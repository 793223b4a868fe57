// LanguageTable: the languages the lookups know, with their codes and folders, and the reading
// of a resource library's language. Internal to the library.
//
//   const zr::detail::LanguageRow& row = zr::detail::languageRow(1031);   // "de", "ger", ...
#pragma once

#include <string>

#include "zrutil/platform/base/ZRExport.h"

namespace zr::detail {

struct LanguageRow {
  unsigned short id;  ///< 0 for the row of every other language
  const char16_t* code;
  const char16_t* clCode;
  const char16_t* folder;
  const char16_t* baseFolder;
  int doubleByte;
};

/// The row of `id`, or the English row that stands for every language not in the table.
ZR_API const LanguageRow& languageRow(unsigned short id);
/// The language that the resource library `name` (a bare file name searched for by the dynamic
/// linker, or a path) declares: 0 when it declares none, `missing` when it cannot be loaded.
ZR_API unsigned short resourceLanguage(const std::string& name, unsigned short missing);
/// The English name of a language by its primary language (low 8 bits); "English" when unknown.
ZR_API const char16_t* primaryLanguageName(unsigned short id);

}  // namespace zr::detail
