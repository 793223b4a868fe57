// ADialog: the library's own dialog base, from which its dialogs (the progress dialog) derive.
//
//   class CProgressDialog : public ADialog { ... };
#pragma once
/// \file
/// \ingroup layer_ui

#include "zrutil/ui/CDialog.h"

/// A CDialog with nothing added, so that the library's dialogs share one base; the same rules
/// (GUI thread, a QApplication) apply.
/// \ingroup layer_ui
class ZR_UI_API ADialog : public CDialog {
 public:
  /// As CDialog(parent): a dialog without controls, owned by `parent` when given.
  explicit ADialog(CWnd* parent = nullptr) : CDialog(parent) {}
};
