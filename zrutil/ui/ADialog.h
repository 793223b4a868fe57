// ADialog: the library's own dialog base, from which its dialogs (the progress dialog) derive.
//
//   class CProgressDialog : public ADialog { ... };
#pragma once

#include "zrutil/ui/CDialog.h"

class ZR_UI_API ADialog : public CDialog {
 public:
  explicit ADialog(CWnd* parent = nullptr) : CDialog(parent) {}
};
