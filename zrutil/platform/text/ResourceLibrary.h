// ResourceLibrary: reads the string table and the language of a resource library (a
// translation's shared object that declares them with ZR_RESOURCE_MODULE, ResourceModule.h).
//
//   zr::platform::ResourceLibrary::Contents res;
//   if (ResourceLibrary::read("libAppLoc.so", res) == ResourceLibrary::kRead)
//     StringResources::installHostModule(std::move(res.table));
#pragma once
/// \file
/// \ingroup layer_platform

#include <string>

#include "zrutil/platform/base/ZRExport.h"
#include "zrutil/platform/text/StringResources.h"

namespace zr::platform {

/// Reads a resource library's declared table: static, no state, safe from any thread.
/// \ingroup layer_platform
class ZR_API ResourceLibrary {
 public:
  /// What read found.
  enum Result {
    kNotLoaded,  ///< no such library on the search path, or not a loadable shared object
    kNoTable,    ///< loaded, but it declares no (valid) table: its language is 0
    kRead,       ///< language and table read
  };
  /// What a resource library declares.
  struct Contents {
    unsigned short language = 0;   ///< Windows language identifier of the texts; 0 when none
    StringResources::Table table;  ///< the texts by id; where an id repeats, the first counts
  };

  /// Loads `name` with dlopen(RTLD_LAZY | RTLD_LOCAL): a bare file name ("libAppLoc.so") goes
  /// through the dynamic linker's ordinary search (LD_LIBRARY_PATH, the run paths, the linker's
  /// cache, the system folders), a name with a '/' is that file. Reads the exported
  /// ZRResources, copies its language and texts into `out` and unloads the library again. A
  /// table of another format version, with a null array, more than kMaxStrings texts, or a null
  /// text counts as no table; a text longer than kMaxTextLength units is cut there.
  /// Loading runs the library's initialisers: a resource library should have none.
  static Result read(const std::string& name, Contents& out);

  /// The most texts a table may declare; a longer table counts as none.
  static constexpr size_t kMaxStrings = 1 << 20;
  /// The most UTF-16 units read of one text; a longer text is cut there.
  static constexpr size_t kMaxTextLength = 1 << 16;
};

}  // namespace zr::platform
