// The progress bar control.
#include "zrutil/ui/CProgressCtrl.h"

#include <QProgressBar>

namespace {

// Null when the window has no widget or its widget is not a progress bar.
QProgressBar* barOf(const CWnd* wnd) {
  return qobject_cast<QProgressBar*>(wnd->GetWidget());
}

}  // namespace

void CProgressCtrl::SetRange(short lower, short upper) {
  if (QProgressBar* bar = barOf(this)) bar->setRange(lower, upper);
}

int CProgressCtrl::SetPos(int pos) {
  QProgressBar* bar = barOf(this);
  if (!bar) return 0;
  const int previous = bar->value();
  // Clamped to the current range: with 0 to 100, SetPos(150) moves the bar to 100 and still
  // returns the old position.
  bar->setValue(std::clamp(pos, bar->minimum(), bar->maximum()));
  return previous;
}

int CProgressCtrl::GetPos() const {
  QProgressBar* bar = barOf(this);
  return bar ? bar->value() : 0;
}
