// A host with windows: makes its QApplication, installs the window layer, and checks that the
// library's message boxes now go to Qt and that a dialog's control is found by its handle.
#include <zrutil/ui/zrutil-ui.h>
#include <zrutil/zrutil.h>

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  zr::ui::install();
  const bool qtBoxes = dynamic_cast<QtMessageBoxPresenter*>(
                           zr::platform::MessageBoxPresenter::current().get()) != nullptr;
  CDialog dialog;
  CWnd* edit = dialog.addEdit(1001, 0, 0);
  edit->SetWindowText(u"25.4mm");
  CString text;
  CWnd::FromHandle(dialog.GetDlgItem(1001)->GetSafeHwnd())->GetWindowText(text);
  const bool ok = qtBoxes && text == u"25.4mm";
  zr::ui::uninstall();
  std::printf("%s\n", ok ? "ok" : "FAILED");
  return ok ? 0 : 1;
}
