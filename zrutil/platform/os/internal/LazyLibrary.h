// LazyLibrary: a C library that the library needs for a few calls only (SQLite, libudev,
// minizip, libgsf), opened by its soname on first use instead of being linked, so that a process
// that never makes those calls never loads it. Its functions are looked up into a struct of
// pointers, all or nothing.
//
//   #define ZR_FOO_FUNCTIONS(X) X(foo_open) X(foo_close)
//   ZR_LAZY_API(FooApi, ZR_FOO_FUNCTIONS);
//   const FooApi* foo() {
//     static const zr::detail::LazyLibrary<FooApi> library("libfoo.so.1");
//     return library.api();   // null when libfoo or one of its functions is missing
//   }
#pragma once

#include <string>

#include "zrutil/platform/base/ZRExport.h"

// One pointer member per function of the X-macro list `LIST`, typed as the function its header
// declares, and a lookup that fills them all.
#define ZR_LAZY_API_MEMBER(name) decltype(&::name) name = nullptr;
#define ZR_LAZY_API_LOOKUP(name) lookup(name, #name);
#define ZR_LAZY_API(Api, LIST)                                                     \
  struct Api {                                                                     \
    LIST(ZR_LAZY_API_MEMBER)                                                       \
    void lookupAll(::zr::detail::LazySymbols& lookup) { LIST(ZR_LAZY_API_LOOKUP) } \
  }

namespace zr::detail {

/// The symbols of one opened library. Each lookup sets its pointer (null when the symbol is
/// missing); the first miss is kept as the reason the library is unusable.
class LazySymbols {
 public:
  explicit LazySymbols(void* handle) : handle_(handle) {}
  template <class F>
  void operator()(F*& slot, const char* name) {
    slot = reinterpret_cast<F*>(find(name));
  }
  /// Empty while every lookup found its symbol; else dlerror's text of the first miss.
  const std::string& error() const { return error_; }

 private:
  void* find(const char* name);
  void* handle_;
  std::string error_;
};

/// Opens `soname` with dlopen(RTLD_NOW | RTLD_LOCAL); null with `error` set to dlerror's text
/// when it cannot be loaded. The library stays loaded for the rest of the process.
void* openLazyLibrary(const char* soname, std::string& error);

/// For tests: from now on, lazily opened libraries are looked for as `folder`/soname instead of
/// through the dynamic linker's search (an empty folder restores the search). Only libraries
/// not opened yet are affected.
ZR_API void setLazyLibraryFolderForTesting(const std::string& folder);

/// Writes "<what> cannot be loaded (<error>); <consequence>" to the diagnostic sink.
void reportUnloadable(const char* what, const std::string& error, const char* consequence);

/// A library of functions `Api` (declared with ZR_LAZY_API), opened and looked up when the
/// object is made. Make it a function-local static: C++ then opens it once per process, on the
/// first call, safely among threads. With `what` and `consequence`, a library that cannot be
/// loaded is reported once, through reportUnloadable.
template <class Api>
class LazyLibrary {
 public:
  explicit LazyLibrary(const char* soname, const char* what = nullptr,
                       const char* consequence = nullptr) {
    if (void* handle = openLazyLibrary(soname, error_)) {
      LazySymbols lookup(handle);
      api_.lookupAll(lookup);
      error_ = lookup.error();
      loaded_ = error_.empty();
    }
    if (!loaded_ && what) reportUnloadable(what, error_, consequence ? consequence : "");
  }
  LazyLibrary(const LazyLibrary&) = delete;
  LazyLibrary& operator=(const LazyLibrary&) = delete;

  /// The functions; null when the library or one of them could not be found.
  const Api* api() const { return loaded_ ? &api_ : nullptr; }
  /// Why api() is null (dlerror's text); empty when it is not.
  const std::string& error() const { return error_; }

 private:
  Api api_;
  bool loaded_ = false;
  std::string error_;
};

}  // namespace zr::detail
