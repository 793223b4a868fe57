// PluginLibrary: an optional shared library that the library calls into (a plug-in), loaded by
// name through the dynamic linker and unloaded when the object goes.
//
//   zr::platform::PluginLibrary plugin("libCvCustButton.so");
//   if (auto* f = reinterpret_cast<void (*)(const void*)>(plugin.symbol("setSkinInfo"))) f(p);
#pragma once
/// \file
/// \ingroup layer_platform

#include <string>

#include "zrutil/platform/base/ZRExport.h"

namespace zr::platform {

/// Not copyable; movable. Not thread-safe: one owner uses it.
/// \ingroup layer_platform
class ZR_API PluginLibrary {
 public:
  PluginLibrary() = default;
  /// Loads `name` with dlopen(RTLD_NOW | RTLD_LOCAL): a bare file name goes through the dynamic
  /// linker's ordinary search (LD_LIBRARY_PATH, the run paths, the cache, the system folders), a
  /// name with a '/' is that file. A library that cannot be loaded leaves the object empty.
  explicit PluginLibrary(const std::string& name);
  /// Unloads the library.
  ~PluginLibrary();
  /// Takes over the library `other` holds; `other` is left empty.
  PluginLibrary(PluginLibrary&& other) noexcept;
  /// Unloads the library this object holds, then takes over `other`'s (left empty).
  PluginLibrary& operator=(PluginLibrary&& other) noexcept;
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  /// True when the library was loaded.
  bool isLoaded() const { return m_handle != nullptr; }
  /// The address of the library's export `name`; null when it has none or nothing is loaded.
  void* symbol(const char* name) const;

 private:
  void* m_handle = nullptr;
};

}  // namespace zr::platform
