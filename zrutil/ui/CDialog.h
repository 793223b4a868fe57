// CDialog: the framework's dialog over a QDialog. There are no resource templates: a dialog
// makes its controls in code, each with its identifier, in a grid (row, column, span); the
// controls are then found by identifier as on Windows.
//
//   CDialog dlg;
//   dlg.addStatic(0, u"Width", 0, 0);  dlg.addEdit(1001, 0, 1);
//   dlg.addPushButton(IDOK, u"OK", 1, 0);  dlg.addPushButton(IDCANCEL, u"Cancel", 1, 1);
//   if (dlg.DoModal() == IDOK) ...
#pragma once
/// \file
/// \ingroup layer_ui

#include <memory>
#include <vector>

#include "zrutil/ui/CWnd.h"

class CDataExchange;
class CProgressCtrl;
class QDialog;
class QGridLayout;

/// Dialog results and the identifiers of the OK and Cancel buttons.
constexpr int IDOK = 1;
/// The Cancel button's identifier and the result of a cancelled dialog.
constexpr int IDCANCEL = 2;

/// A dialog window that owns its controls (made with the add... members) and runs modally
/// (DoModal) or modelessly (Create). GUI thread only; a QApplication must exist.
/// \ingroup layer_ui
class ZR_UI_API CDialog : public CWnd {
 public:
  /// A dialog without controls, owned by `parent` when given (null: a window of its own). Needs
  /// a QApplication; belongs to the GUI thread.
  explicit CDialog(CWnd* parent = nullptr);
  ~CDialog() override;

  /// Runs OnInitDialog, then the dialog modally; returns the result given to EndDialog (IDOK,
  /// IDCANCEL, ...), or -1 when the dialog has no window.
  virtual INT_PTR DoModal();
  /// Prepares the dialog to run without blocking (OnInitDialog); ShowWindow shows it. FALSE when
  /// the dialog has no window.
  BOOL Create();
  /// Ends the dialog with `result`: DoModal returns it; a modeless dialog is hidden.
  void EndDialog(int result);
  /// Exchanges the data: saving (non-zero) reads the controls into the variables, else writes
  /// them. FALSE when a field failed; the focus is then on that field.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  /// The dialog's QDialog, or null once the window is destroyed.
  QDialog* GetDialog() const;

  // Controls, each placed at (row, column) of the dialog's grid over `columnSpan` columns, with
  // its identifier (0 for a control nobody looks up). Each returns the control's window, owned
  // by the dialog, or null once the window is destroyed.
  /// A label showing `text` (wrapped at word boundaries when it is too long).
  CWnd* addStatic(int id, const char16_t* text, int row, int column, int columnSpan = 1);
  /// An empty one-line edit field.
  CWnd* addEdit(int id, int row, int column, int columnSpan = 1);
  /// A push button; IDOK calls OnOK and is the default button, IDCANCEL calls OnCancel.
  CWnd* addPushButton(int id, const char16_t* text, int row, int column, int columnSpan = 1);
  /// A radio button; the radio buttons of a dialog form one group.
  CWnd* addRadioButton(int id, const char16_t* text, int row, int column, int columnSpan = 1);
  /// A progress bar with the range 0 to 100, at 0.
  CProgressCtrl* addProgressBar(int id, int row, int column, int columnSpan = 1);
  /// A text with a link that opens `url` in the user's browser.
  CWnd* addLink(int id, const char16_t* text, const char16_t* url, int row, int column,
                int columnSpan = 1);

  /// Called before the dialog shows: loads the controls (UpdateData(FALSE)); returns TRUE.
  virtual BOOL OnInitDialog();
  /// The OK button and the Enter key: saves the data and, when that succeeds, ends with IDOK.
  virtual void OnOK();
  /// The Cancel button, the Escape key and the window's close button: ends with IDCANCEL.
  virtual void OnCancel();

 protected:
  /// The exchange of the dialog's variables with its controls; nothing by default.
  virtual void DoDataExchange(CDataExchange* pDX);

 private:
  template <class Control>
  Control* place(std::unique_ptr<Control> control, QWidget* widget, int id, int row, int column,
                 int columnSpan);

  QGridLayout* m_layout = nullptr;
  std::vector<std::unique_ptr<CWnd>> m_controls;
};
