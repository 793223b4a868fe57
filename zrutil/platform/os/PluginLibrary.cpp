// Plug-in libraries through the dynamic linker.
#include "zrutil/platform/os/PluginLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace zr::platform {

PluginLibrary::PluginLibrary(const std::string& name) {
  // RTLD_LOCAL keeps the plug-in's symbols out of the process's global scope; RTLD_NOW finds a
  // plug-in with unresolved symbols now rather than at its first call.
  if (!name.empty()) m_handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
}

PluginLibrary::~PluginLibrary() {
  if (m_handle) ::dlclose(m_handle);
}

PluginLibrary::PluginLibrary(PluginLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)) {}

PluginLibrary& PluginLibrary::operator=(PluginLibrary&& other) noexcept {
  if (this != &other) {
    if (m_handle) ::dlclose(m_handle);
    m_handle = std::exchange(other.m_handle, nullptr);
  }
  return *this;
}

void* PluginLibrary::symbol(const char* name) const {
  if (!m_handle || !name) return nullptr;
  return ::dlsym(m_handle, name);
}

}  // namespace zr::platform
