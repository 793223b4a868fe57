// LazyLibrary: opening a library by soname and looking up its symbols, with dlerror's text kept
// for the caller's diagnostics.
#include "zrutil/platform/os/internal/LazyLibrary.h"

#include <dlfcn.h>

#include <mutex>

#include "zrutil/platform/base/Diagnostics.h"

namespace zr::detail {

namespace {

std::mutex g_folderMutex;
std::string g_folder;  // set only by tests

// dlerror's text, or `fallback` when it has none.
std::string lastError(const char* fallback) {
  const char* text = ::dlerror();
  return text ? text : fallback;
}

}  // namespace

void* LazySymbols::find(const char* name) {
  ::dlerror();  // clear an earlier error, so that the one read below is this lookup's
  void* symbol = ::dlsym(handle_, name);
  if (!symbol && error_.empty()) error_ = lastError(name);
  return symbol;
}

void* openLazyLibrary(const char* soname, std::string& error) {
  std::string name = soname;
  {
    std::lock_guard<std::mutex> lock(g_folderMutex);
    if (!g_folder.empty()) name = g_folder + "/" + soname;
  }
  void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) error = lastError(soname);
  return handle;
}

void reportUnloadable(const char* what, const std::string& error, const char* consequence) {
  zr::platform::DiagnosticSink::report(std::string(what) + " cannot be loaded (" + error + "); " +
                                       consequence);
}

void setLazyLibraryFolderForTesting(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_folderMutex);
  g_folder = folder;
}

}  // namespace zr::detail
