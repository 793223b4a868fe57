// CDataExchange: the framework's dialog data exchange: which way the values go (saving reads the
// controls into the variables, loading writes the variables into the controls), the dialog, and
// a failure that keeps the dialog open on the failing field.
//
//   void CSizeDialog::DoDataExchange(CDataExchange* pDX) {
//     DDX_Length_Double(pDX, 1001, m_width, 3, -1);   // fails on text that is not a length
//   }
#pragma once
/// \file
/// \ingroup layer_ui

#include "zrutil/platform/win/CException.h"
#include "zrutil/platform/win/WinTypes.h"
#include "zrutil/ui/ZRUiExport.h"

class CWnd;

/// The framework's exception for a failure the user was already told about (or needs not be):
/// thrown on the heap by CDataExchange::Fail and caught, and deleted, by CDialog::UpdateData.
/// \ingroup layer_ui
class ZR_UI_API CUserException : public CException {
  DECLARE_DYNAMIC(CUserException)
 public:
  std::u16string GetErrorText() const override;
};

/// One run of a dialog's DoDataExchange, made by CDialog::UpdateData; the DDX_ functions take
/// it. It remembers the last prepared control, so that Fail can return the user to it.
/// \ingroup layer_ui
class ZR_UI_API CDataExchange {
 public:
  /// An exchange with the controls of `dlgWnd`: saving when `saveAndValidate` is non-zero.
  CDataExchange(CWnd* dlgWnd, BOOL saveAndValidate);

  /// Non-zero while saving (controls into variables).
  BOOL m_bSaveAndValidate;
  /// The dialog whose controls are exchanged.
  CWnd* m_pDlgWnd;

  /// The handle of control `id` of the dialog, remembered as the field a failure goes back to;
  /// null when the dialog has no such control.
  HWND PrepareCtrl(int id);
  /// The same for an edit control: a failure selects its text.
  HWND PrepareEditCtrl(int id);
  /// Gives the focus back to the last prepared control (selecting an edit control's text) and
  /// throws a new CUserException, which UpdateData catches: the dialog stays open.
  [[noreturn]] void Fail();

  /// The last prepared control's identifier (0 before any) and whether it is an edit control.
  int m_idLastControl = 0;
  /// Non-zero when the last prepared control came from PrepareEditCtrl.
  BOOL m_bEditLastControl = FALSE;
};
