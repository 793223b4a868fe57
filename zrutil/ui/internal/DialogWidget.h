// The QDialog under a CDialog: turns Qt's accept and reject (the Enter and Escape keys, the
// window's close button) into the dialog's OnOK and OnCancel.
#pragma once

#include <QDialog>

class CDialog;

namespace zr::detail {

class DialogWidget : public QDialog {
 public:
  DialogWidget(CDialog* owner, QWidget* parent) : QDialog(parent), m_owner(owner) {}
  void accept() override;
  void reject() override;

 private:
  CDialog* m_owner;
};

}  // namespace zr::detail
