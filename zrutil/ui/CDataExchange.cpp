// The data-exchange object and its failure.
#include "zrutil/ui/CDataExchange.h"

#include <QLineEdit>

#include "zrutil/ui/CWnd.h"

IMPLEMENT_DYNAMIC(CUserException, CException)

std::u16string CUserException::GetErrorText() const {
  return u"the input was refused";
}

CDataExchange::CDataExchange(CWnd* dlgWnd, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlgWnd) {}

HWND CDataExchange::PrepareCtrl(int id) {
  m_idLastControl = id;
  // Reset here so that a failure after a plain control does not select the text of an edit
  // prepared earlier.
  m_bEditLastControl = FALSE;
  CWnd* control = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
  return control ? control->GetSafeHwnd() : nullptr;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
  HWND handle = PrepareCtrl(id);
  // Set after PrepareCtrl, which clears it.
  m_bEditLastControl = TRUE;
  return handle;
}

void CDataExchange::Fail() {
  // At failure time the control is looked up again by its remembered identifier.
  CWnd* control = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(m_idLastControl) : nullptr;
  if (control) {
    control->SetFocus();
    if (m_bEditLastControl) {
      if (auto* edit = qobject_cast<QLineEdit*>(control->GetWidget())) edit->selectAll();
    }
  }
  throw new CUserException;
}
