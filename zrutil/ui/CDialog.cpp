// The dialog over QDialog: controls by identifier, modal and modeless runs, data exchange.
#include "zrutil/ui/CDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "zrutil/ui/CDataExchange.h"
#include "zrutil/ui/CProgressCtrl.h"
#include "zrutil/ui/internal/DialogWidget.h"

namespace zr::detail {

// Qt calls accept for the Enter key and the default button, so routing it to the owner's virtual
// OnOK lets an override decide whether the dialog ends, as the progress dialog's empty OnOK does.
void DialogWidget::accept() {
  m_owner->OnOK();
}

// Escape and the close button reach reject, which goes to the owner's OnCancel; an override that
// does not call EndDialog keeps the dialog open.
void DialogWidget::reject() {
  m_owner->OnCancel();
}

}  // namespace zr::detail

namespace {

// A null text gives an empty QString instead of reading from a null pointer.
QString toQString(const char16_t* text) {
  return text ? QString::fromUtf16(text) : QString();
}

}  // namespace

CDialog::CDialog(CWnd* parent) {
  auto* dialog = new zr::detail::DialogWidget(this, parent ? parent->GetWidget() : nullptr);
  m_layout = new QGridLayout(dialog);
  Attach(dialog, true);
}

CDialog::~CDialog() {
  // The controls' windows go first, then the dialog's widget (which deletes the controls').
  m_controls.clear();
  DestroyWindow();
}

QDialog* CDialog::GetDialog() const {
  return static_cast<QDialog*>(GetWidget());
}

INT_PTR CDialog::DoModal() {
  // Checked before OnInitDialog so that the data exchange never runs against a destroyed window.
  if (!GetDialog()) return -1;
  OnInitDialog();
  // Checked again because an override of OnInitDialog may have destroyed the window; exec blocks
  // until done(result) is called through EndDialog.
  return GetDialog() ? GetDialog()->exec() : -1;
}

BOOL CDialog::Create() {
  if (!GetDialog()) return FALSE;
  OnInitDialog();
  return TRUE;
}

void CDialog::EndDialog(int result) {
  // Without a window nothing happens.
  if (QDialog* dialog = GetDialog()) dialog->done(result);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  // With saveAndValidate TRUE the controls are read into the variables; with FALSE the variables
  // are written to the controls.
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (CUserException* e) {
    // The exception object is deleted here, so a failed field only makes UpdateData answer FALSE.
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // When a field fails validation the dialog stays open and does not end with IDOK.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() {
  EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*) {}

template <class Control>
Control* CDialog::place(std::unique_ptr<Control> control, QWidget* widget, int id, int row,
                        int column, int columnSpan) {
  // Without a dialog window the new widget has no parent, so it is deleted here; the unique_ptr
  // deletes the unattached control on return.
  if (!GetWidget()) {
    delete widget;
    return nullptr;
  }
  // A span below 1 (for example 0) is laid out as 1 column; the layout reparents the widget to the
  // dialog, which will delete it.
  m_layout->addWidget(widget, row, column, 1, std::max(columnSpan, 1));
  // Attached without ownership: the dialog's widget deletes the control's widget, and the control
  // lets go when Qt's destroyed signal arrives.
  control->Attach(widget);
  control->SetDlgCtrlID(id);
  Control* result = control.get();
  m_controls.push_back(std::move(control));
  return result;
}

CWnd* CDialog::addStatic(int id, const char16_t* text, int row, int column, int columnSpan) {
  auto* label = new QLabel;
  // Shown as it is, whatever it holds ("<Address>", markup from a file), as a static control
  // shows its text; later texts (SetWindowText) keep the format.
  label->setTextFormat(Qt::PlainText);
  label->setText(toQString(text));
  label->setWordWrap(true);
  return place(std::make_unique<CWnd>(), label, id, row, column, columnSpan);
}

CWnd* CDialog::addEdit(int id, int row, int column, int columnSpan) {
  return place(std::make_unique<CWnd>(), new QLineEdit, id, row, column, columnSpan);
}

CWnd* CDialog::addPushButton(int id, const char16_t* text, int row, int column, int columnSpan) {
  auto* button = new QPushButton(toQString(text));
  // The button is the connection's context, so the lambda is disconnected once the button is
  // deleted.
  if (id == IDOK) {
    button->setDefault(true);
    QObject::connect(button, &QPushButton::clicked, button, [this] { OnOK(); });
  } else if (id == IDCANCEL) {
    QObject::connect(button, &QPushButton::clicked, button, [this] { OnCancel(); });
  } else {
    // Other buttons never become the default when focused, so Enter keeps going to the OK button.
    button->setAutoDefault(false);
  }
  return place(std::make_unique<CWnd>(), button, id, row, column, columnSpan);
}

CWnd* CDialog::addRadioButton(int id, const char16_t* text, int row, int column, int columnSpan) {
  return place(std::make_unique<CWnd>(), new QRadioButton(toQString(text)), id, row, column,
               columnSpan);
}

CProgressCtrl* CDialog::addProgressBar(int id, int row, int column, int columnSpan) {
  auto* bar = new QProgressBar;
  bar->setRange(0, 100);
  bar->setValue(0);
  // A CProgressCtrl rather than a plain CWnd, so the result of GetDlgItem for this identifier can
  // be cast to CProgressCtrl.
  return place(std::make_unique<CProgressCtrl>(), bar, id, row, column, columnSpan);
}

CWnd* CDialog::addLink(int id, const char16_t* text, const char16_t* url, int row, int column,
                       int columnSpan) {
  // Both parts are escaped so that quotes or angle brackets in them cannot break the anchor
  // markup; for example the text a<b is shown as it is.
  auto* label =
      new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                     .arg(toQString(url).toHtmlEscaped(), toQString(text).toHtmlEscaped()));
  label->setTextFormat(Qt::RichText);
  label->setOpenExternalLinks(true);
  return place(std::make_unique<CWnd>(), label, id, row, column, columnSpan);
}
