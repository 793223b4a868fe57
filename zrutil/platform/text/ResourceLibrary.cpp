// Reading a resource library's table through the dynamic linker.
#include "zrutil/platform/text/ResourceLibrary.h"

#include <dlfcn.h>

#include "zrutil/platform/text/ResourceModule.h"

namespace zr::platform {

ResourceLibrary::Result ResourceLibrary::read(const std::string& name, Contents& out) {
  out = Contents();
  if (name.empty()) return kNotLoaded;
  // RTLD_LAZY binds no function before it is called (none is); RTLD_LOCAL keeps the library's
  // symbols out of the process's global scope, so its names never stand in for anyone else's.
  void* handle = ::dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!handle) return kNotLoaded;
  Result result = kNoTable;
  const auto* info =
      static_cast<const ZRResourceModuleInfo*>(::dlsym(handle, ZR_RESOURCE_MODULE_SYMBOL));
  if (info && info->formatVersion == ZR_RESOURCE_MODULE_VERSION && info->strings &&
      info->count <= kMaxStrings) {
    Contents read;
    read.language = info->language;
    bool valid = true;
    for (size_t i = 0; i < info->count && valid; ++i) {
      const ZRResourceString& s = info->strings[i];
      if (!s.text) {
        valid = false;
        break;
      }
      size_t length = 0;
      while (length < kMaxTextLength && s.text[length] != 0) ++length;
      read.table.emplace(s.id, std::u16string(s.text, length));  // the first of an id wins
    }
    if (valid) {
      out = std::move(read);
      result = kRead;
    }
  }
  ::dlclose(handle);
  return result;
}

}  // namespace zr::platform
