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
  /// The instance, created with `new T` on the first call. A class whose instance must be one
  /// for the whole process, whatever module asks, declares an explicit specialisation of this
  /// member and defines it (exported) in its library as `return instance();`: the storage below
  /// is otherwise instantiated again in each module that calls GetInstance.
  static T& GetInstance() { return instance(); }

 protected:
  SingletonEx() = default;
  ~SingletonEx() override = default;

 private:
  static T& instance() {
    std::lock_guard<std::mutex> guard(mMutex);
    if (!mInstance) mInstance.reset(new T);
    return *mInstance;
  }

  static inline std::unique_ptr<T> mInstance;
  static inline std::mutex mMutex;
};
