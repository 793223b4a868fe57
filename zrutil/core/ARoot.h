// ARoot: the root of every persistent object, and the host's class factory.
//
// Each persistent class has a registered name (getClassName/stgetClassName), makes fresh
// instances of itself (createInstance/stcreateInstance), copies itself deeply and reads and
// writes itself in torviSerialize. Archives turn stored class names back into objects through
// the one factory the host installs:
//
//   class AMySettings : public ARoot { ZR_DECLARE_PERSISTENT(AMySettings) ... };
//   ZR_IMPLEMENT_PERSISTENT(AMySettings)            // in the .cpp
//   GLInitArchive(&myFactory);                      // once, at host start-up
//   ARoot* obj = createObject(u"AMySettings");
#pragma once
/// \file
/// \ingroup layer_core

#include <unordered_set>

#include "zrutil/core/AString.h"
#include "zrutil/platform/base/ZRExport.h"
#include "zrutil/platform/win/CObject.h"

class AArchive;

/// The base class of every persistent object: a registered class name, creation of fresh
/// instances, deep copies and archive reading and writing, all virtual. Persistent classes add
/// their name and creation functions with ZR_DECLARE_PERSISTENT / ZR_IMPLEMENT_PERSISTENT.
/// \ingroup layer_core
class ZR_API ARoot : public CObject {
 public:
  ARoot() = default;
  /// Copies nothing: the root has no state of its own (deepCopy is the persistent copy).
  ARoot(const ARoot&) = default;
  /// Assigns nothing: the root has no state of its own.
  ARoot& operator=(const ARoot&) = default;
  ~ARoot() override;

  /// The class's registered name ("ARoot" here).
  virtual const AString& getClassName() const;
  /// String-resource id of the class's display name; ids up to 20 mean "none". 0 here.
  virtual unsigned int getDisplayNameID() const;
  /// Id of the class's icon; 0 here.
  virtual unsigned int getDisplayIconID() const;
  /// A new default-constructed object of the same class, owned by the caller.
  virtual ARoot* createInstance() const;
  /// The object format version of the class: 60 here and for every collection.
  virtual int getVersion() const;
  /// Copies the whole state of `src` into this object. Returns 0 when `src` is this object.
  virtual int deepCopy(const ARoot& src);
  /// Writes or reads the object's state; non-zero for success. The root has no state.
  virtual int torviSerialize(AArchive& ar);
  /// A new object of an older, simpler class that stands in for this one in an older file
  /// format (owned by the caller), or null when there is none.
  virtual ARoot* convertToOutline();
  /// Non-zero when the object must be converted before being written into an archive of
  /// format version `targetVersion`.
  virtual int shouldConvertToOutline(int targetVersion) const;
  /// Lets go of the objects this container holds, without deleting them. An archive calls it
  /// on the containers a failed read made before deleting everything that read created, so
  /// that each object is deleted once. Nothing here; owning containers override it.
  virtual void releaseElements();

  /// createInstance() followed by deepCopy(*this); null when either fails. Owned by the caller.
  ARoot* duplicate() const;
  /// The display name: the text after the last '/' of the display-name resource. Returns 0,
  /// leaving `out` alone, when the class has none (id <= 20) or the text is missing.
  int getClassDisplayName(AString& out) const;
  /// The whole display-name resource ("structure/name"); 0 as above.
  int getClassDisplayStructure(AString& out) const;

  /// The registered name of the class itself, without an object: "ARoot" here; each persistent
  /// class redeclares it through ZR_DECLARE_CLASS_NAME.
  static const AString& stgetClassName();
  /// A new ARoot owned by the caller; each persistent class redeclares it through
  /// ZR_DECLARE_PERSISTENT to make its own objects.
  static ARoot* stcreateInstance();
  /// The display-name resource id of the class, without an object: 0 (none) here.
  static unsigned int stgetDisplayNameID() { return 0; }
  /// The icon id of the class, without an object: 0 (none) here.
  static unsigned int stgetDisplayIconID() { return 0; }

 private:
  static const AString m_ClassName;
};

/// Declares, inside a class body, the registered name of a persistent class.
#define ZR_DECLARE_CLASS_NAME(cls)              \
 public:                                        \
  const AString& getClassName() const override; \
  static const AString& stgetClassName();       \
                                                \
 private:                                       \
  static const AString m_ClassName;             \
                                                \
 public:

/// Declares the registered name and the creation functions of a persistent class.
#define ZR_DECLARE_PERSISTENT(cls)        \
  ZR_DECLARE_CLASS_NAME(cls)              \
  ARoot* createInstance() const override; \
  static ARoot* stcreateInstance();

/// Defines, in one source file, what ZR_DECLARE_CLASS_NAME declared; the name is the class's.
#define ZR_IMPLEMENT_CLASS_NAME(cls)         \
  const AString cls::m_ClassName(#cls);      \
  const AString& cls::getClassName() const { \
    return m_ClassName;                      \
  }                                          \
  const AString& cls::stgetClassName() {     \
    return m_ClassName;                      \
  }

/// Defines what ZR_DECLARE_PERSISTENT declared.
#define ZR_IMPLEMENT_PERSISTENT(cls)   \
  ZR_IMPLEMENT_CLASS_NAME(cls)         \
  ARoot* cls::createInstance() const { \
    return new cls;                    \
  }                                    \
  ARoot* cls::stcreateInstance() {     \
    return new cls;                    \
  }

/// The host's class factory: a new object of the named class (owned by the caller), or null
/// when the factory knows no class of that name.
typedef ARoot* (*ZRClassFactory)(const char16_t* className);

/// Installs the process-wide class factory; null removes it. Install it before any archive is
/// read: the factory pointer is not synchronised.
ZR_EXTERN_C ZR_API void GLInitArchive(ZRClassFactory factory);

/// The factory's object for `name`, or null when no factory is installed or it knows no such
/// class.
ZR_API ARoot* createObject(const AString& name);

namespace zr::detail {
/// While a log is installed on a thread, every persistent object destroyed on that thread adds
/// its address to it. Archives install one while they delete the objects of a failed read, so
/// that an object deleted by its owner is not deleted again. Returns the previous log.
ZR_API std::unordered_set<const ARoot*>* exchangeDestroyedLog(
    std::unordered_set<const ARoot*>* log) noexcept;
}  // namespace zr::detail
