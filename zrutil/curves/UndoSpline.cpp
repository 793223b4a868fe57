// UndoSpline: saving and restoring one step of a curve's points.
#include "zrutil/curves/UndoSpline.h"

UndoSpline::~UndoSpline() {
  Clear();
}

void UndoSpline::Clear() {
  m_points.clear();
  m_spline = nullptr;
}

void UndoSpline::Save(KXSpline* spline) {
  Clear();
  if (spline == nullptr) return;
  m_spline = spline;
  spline->GetPoints(m_points);
}

bool UndoSpline::Restore() {
  if (!CanUndo()) return false;
  m_spline->SetPoints(m_points);
  Clear();
  return true;
}
