// ABaseReferItem: base of reference-counted items shared between documents of a host.
//
// The base carries no count: incrRefCount does nothing and decrRefCount returns 0; derived
// item classes of the host keep the actual count. equals is identity here.
//
//   class AMyInk : public ABaseReferItem { int decrRefCount() override { return --m_refs; } };
#pragma once
/// \file
/// \ingroup layer_core

#include "zrutil/core/ARoot.h"

/// Base of the reference-counted items that documents of a host share (inks, say). The base
/// keeps no count and compares identity; derived item classes keep the count and decide when an
/// item goes away.
/// \ingroup layer_core
class ZR_API ABaseReferItem : public ARoot {
  ZR_DECLARE_CLASS_NAME(ABaseReferItem)
 public:
  ABaseReferItem() = default;
  ~ABaseReferItem() override;

  /// Adds one reference; does nothing in the base.
  virtual void incrRefCount();
  /// The count after decrementing; 0 in the base.
  virtual int decrRefCount();
  /// Non-zero when `other` is the same item; the base compares identity.
  virtual int equals(const ABaseReferItem& other);
};
