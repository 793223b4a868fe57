// CObject and CRuntimeClass: the framework root object with run-time class information.
//
// Classes ported from Windows keep their DECLARE_DYNAMIC / IMPLEMENT_DYNAMIC / RUNTIME_CLASS
// spelling; the virtual slots of CObject come in the framework's order:
//
//   class CMyThing : public CObject { DECLARE_DYNAMIC(CMyThing) };
//   IMPLEMENT_DYNAMIC(CMyThing, CObject)
//   bool yes = thing->IsKindOf(RUNTIME_CLASS(CObject));
#pragma once

#include "zrutil/platform/ZRExport.h"

class CArchive;
class CDumpContext;
class CObject;

/// Run-time description of a class: its name, size, schema, creation function and base.
struct ZR_API CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  unsigned int m_wSchema;  ///< 0xFFFF when the class is not serialisable
  CObject* (*m_pfnCreateObject)();
  CRuntimeClass* m_pBaseClass;

  /// A new object of the class, or null when the class has no creation function.
  CObject* CreateObject() const;
  /// True when this class is `base` or derives from it.
  bool IsDerivedFrom(const CRuntimeClass* base) const;
};

class ZR_API CObject {
 public:
  static CRuntimeClass classCObject;
  /// The class's run-time description (every DECLARE_DYNAMIC class has its own).
  static CRuntimeClass* GetThisClass() { return &classCObject; }

  virtual CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject();
  /// The framework's own serialisation hook; the library serialises through its own archive
  /// interface instead, so the default does nothing.
  virtual void Serialize(CArchive& ar);
  virtual void AssertValid() const;
  virtual void Dump(CDumpContext& dc) const;

  bool IsKindOf(const CRuntimeClass* cls) const;

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(cls) (&cls::class##cls)

#define DECLARE_DYNAMIC(cls)             \
 public:                                 \
  static CRuntimeClass class##cls;       \
  static CRuntimeClass* GetThisClass() { \
    return &class##cls;                  \
  }                                      \
  CRuntimeClass* GetRuntimeClass() const override;

#define ZR_IMPLEMENT_RUNTIMECLASS(cls, base, schema, create)                            \
  CRuntimeClass cls::class##cls = {#cls, static_cast<int>(sizeof(cls)), schema, create, \
                                   RUNTIME_CLASS(base)};                                \
  CRuntimeClass* cls::GetRuntimeClass() const {                                         \
    return RUNTIME_CLASS(cls);                                                          \
  }

#define IMPLEMENT_DYNAMIC(cls, base) ZR_IMPLEMENT_RUNTIMECLASS(cls, base, 0xFFFF, nullptr)
