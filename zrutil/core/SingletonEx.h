// SingletonEx<T>: a process-wide instance of T, made on first use under a mutex and kept until
// the library unloads. Neither copyable nor movable.
//
//   class ASkinManager : public SingletonEx<ASkinManager> { ... };
//   ASkinManager& skins = ASkinManager::GetInstance();
#pragma once
/// \file
/// \ingroup layer_core

#include <memory>
#include <mutex>

#include "zrutil/core/UnCopyable.h"
#include "zrutil/core/UnMoveable.h"

/// Base of a class T with one process-wide instance, made with `new T` on first use under a
/// mutex (so the first GetInstance calls of several threads are safe) and kept until the library
/// unloads. Neither copyable nor movable; T's own members are not synchronised by it.
/// \ingroup layer_core
template <class T>
class SingletonEx : public UnCopyable, public UnMoveable {
 public:
  /// The instance, created with `new T` on the first call.
  static T& GetInstance() {
    std::lock_guard<std::mutex> guard(mMutex);
    if (!mInstance) mInstance.reset(new T);
    return *mInstance;
  }

 protected:
  SingletonEx() = default;
  ~SingletonEx() override = default;

 private:
  static inline std::unique_ptr<T> mInstance;
  static inline std::mutex mMutex;
};
