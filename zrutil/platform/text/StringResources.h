// String resources: the library's own compiled-in texts and a table a host can install.
//
// Every text the library shows or names by number lives here (unit names, messages, column
// titles). A host may install its own module, e.g. a translation, which is searched first:
//
//   zr::platform::StringResources::installHostModule({{2131, u"Millimeter"}});
//   std::u16string text;
//   zr::platform::StringResources::load(2131, text);   // "Millimeter"
#pragma once
/// \file
/// \ingroup layer_platform

#include <initializer_list>
#include <map>
#include <string>
#include <utility>

#include "zrutil/platform/base/ZRExport.h"

namespace zr::platform {

/// The library's texts by id: static, safe from several threads.
/// \ingroup layer_platform
class ZR_API StringResources {
 public:
  /// Texts by id, the form of a host's module.
  using Table = std::map<unsigned, std::u16string>;

  /// Loads text `id` from the current resource module: the host's when installed and it has the
  /// id, else the library's own table. Returns false (leaving `out` alone) when neither has it.
  [[nodiscard]] static bool load(unsigned id, std::u16string& out);
  /// Loads text `id` from the library's own table only.
  [[nodiscard]] static bool loadOwn(unsigned id, std::u16string& out);
  /// Installs (replacing any earlier one) the host's module; an empty table removes it.
  /// Thread-safe against concurrent loads.
  static void installHostModule(Table table);
  /// Installs the host's module from a list of id and text pairs, as installHostModule(Table).
  static void installHostModule(
      std::initializer_list<std::pair<const unsigned, std::u16string>> t) {
    installHostModule(Table(t));
  }
  /// Removes the host's module: only the library's own table is searched.
  static void removeHostModule() { installHostModule(Table()); }
};

}  // namespace zr::platform
