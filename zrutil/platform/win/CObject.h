// CObject and CRuntimeClass: the framework root object with run-time class information.
//
// Classes ported from Windows keep their DECLARE_DYNAMIC / IMPLEMENT_DYNAMIC / RUNTIME_CLASS
// spelling; the virtual slots of CObject come in the framework's order:
//
//   class CMyThing : public CObject { DECLARE_DYNAMIC(CMyThing) };
//   IMPLEMENT_DYNAMIC(CMyThing, CObject)
//   bool yes = thing->IsKindOf(RUNTIME_CLASS(CObject));
#pragma once
/// \file
/// \ingroup layer_platform

#include "zrutil/platform/base/ZRExport.h"

class CArchive;
class CDumpContext;
class CObject;

/// Run-time description of a class: its name, size, schema, creation function and base.
/// DECLARE_DYNAMIC gives each class one static instance and RUNTIME_CLASS names it; nothing
/// changes them after static initialisation, so reading them is safe from any thread.
/// \ingroup layer_platform
struct ZR_API CRuntimeClass {
  const char* m_lpszClassName;  ///< the class name as spelt in the source ("CFile")
  int m_nObjectSize;            ///< sizeof the class, in bytes
  unsigned int m_wSchema;       ///< 0xFFFF when the class is not serialisable
  /// Makes a new object of the class, owned by the caller; null for a class that cannot be
  /// made this way (every IMPLEMENT_DYNAMIC class).
  CObject* (*m_pfnCreateObject)();
  CRuntimeClass* m_pBaseClass;  ///< the direct base's description; null for CObject itself

  /// A new object of the class, or null when the class has no creation function.
  CObject* CreateObject() const;
  /// True when this class is `base` or derives from it.
  bool IsDerivedFrom(const CRuntimeClass* base) const;
};

/// The root of the framework's class tree: run-time class information (GetRuntimeClass,
/// IsKindOf) and the framework's virtual slots, which do nothing here. It has no state; it
/// cannot be made on its own (its constructors are protected), only as a base.
/// \ingroup layer_platform
class ZR_API CObject {
 public:
  /// CObject's own run-time description: named "CObject", no base, not serialisable.
  static CRuntimeClass classCObject;
  /// The class's run-time description (every DECLARE_DYNAMIC class has its own).
  static CRuntimeClass* GetThisClass() { return &classCObject; }

  /// The run-time description of the object's most derived class that uses DECLARE_DYNAMIC
  /// (classCObject for a class without it).
  virtual CRuntimeClass* GetRuntimeClass() const;
  /// Virtual, so that objects are deleted through a base pointer.
  virtual ~CObject();
  /// The framework's own serialisation hook; the library serialises through its own archive
  /// interface instead, so the default does nothing.
  virtual void Serialize(CArchive& ar);
  /// A consistency-check hook for derived classes; the default checks nothing.
  virtual void AssertValid() const;
  /// A diagnostic-dump hook; the default writes nothing. CDumpContext is only declared: the
  /// library has no dump context, the slot keeps the virtual table's shape.
  virtual void Dump(CDumpContext& dc) const;

  /// True when the object's class is `cls` or derives from it (a walk up the base chain of
  /// GetRuntimeClass()); false for a null `cls`.
  bool IsKindOf(const CRuntimeClass* cls) const;

 protected:
  /// For derived classes only.
  CObject() = default;
  /// Copies nothing: the root has no state.
  CObject(const CObject&) = default;
  /// Assigns nothing: the root has no state.
  CObject& operator=(const CObject&) = default;
};

/// The address of the run-time description of `cls` (a class that uses DECLARE_DYNAMIC, or
/// CObject), as IsKindOf takes it.
#define RUNTIME_CLASS(cls) (&cls::class##cls)

/// Declares, inside the body of `cls`, its run-time description (`class` + the class name),
/// GetThisClass() and the override of GetRuntimeClass(). Leaves the access at public. One
/// source file pairs it with IMPLEMENT_DYNAMIC.
#define DECLARE_DYNAMIC(cls)             \
 public:                                 \
  static CRuntimeClass class##cls;       \
  static CRuntimeClass* GetThisClass() { \
    return &class##cls;                  \
  }                                      \
  CRuntimeClass* GetRuntimeClass() const override;

/// Defines, in one source file, what DECLARE_DYNAMIC declared: the description of `cls` with
/// direct base `base`, schema `schema` (0xFFFF: not serialisable) and creation function
/// `create` (may be nullptr), and GetRuntimeClass() returning it.
#define ZR_IMPLEMENT_RUNTIMECLASS(cls, base, schema, create)                            \
  CRuntimeClass cls::class##cls = {#cls, static_cast<int>(sizeof(cls)), schema, create, \
                                   RUNTIME_CLASS(base)};                                \
  CRuntimeClass* cls::GetRuntimeClass() const {                                         \
    return RUNTIME_CLASS(cls);                                                          \
  }

/// Defines the description of `cls`, derived from `base`, without a schema or a creation
/// function: the class answers IsKindOf but cannot be made by CRuntimeClass::CreateObject.
#define IMPLEMENT_DYNAMIC(cls, base) ZR_IMPLEMENT_RUNTIMECLASS(cls, base, 0xFFFF, nullptr)
