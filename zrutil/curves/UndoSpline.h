// UndoSpline: the curve editor's one-level undo: a saved copy of a curve's points and the curve
// they came from.
//
//   UndoSpline undo;
//   undo.Save(&curve);            // before an edit
//   if (undo.CanUndo()) undo.Restore();
#pragma once
/// \file
/// \ingroup layer_curves

#include <vector>

#include "zrutil/curves/KXSpline.h"
#include "zrutil/curves/KXSplinePoint.h"
#include "zrutil/platform/base/ZRExport.h"

/// Does not own the curve: the caller keeps it alive while a step is saved, or calls Clear.
/// Not thread-safe.
/// \ingroup layer_curves
class ZR_API UndoSpline {
 public:
  /// No step saved.
  UndoSpline() = default;
  /// Copies the saved points and the pointer to the same curve.
  UndoSpline(const UndoSpline&) = default;
  /// Copies the saved points and the pointer to the same curve.
  UndoSpline& operator=(const UndoSpline&) = default;
  virtual ~UndoSpline();

  /// Forgets the saved points and the curve.
  void Clear();
  /// Clears, then remembers `spline` and a copy of its points (a null curve saves nothing).
  void Save(KXSpline* spline);
  /// True when a curve is remembered and the saved points are not empty.
  bool CanUndo() const { return m_spline != nullptr && !m_points.empty(); }
  /// Gives the remembered curve its saved points back (SetPoints) and clears; false, with
  /// nothing done, when there is no step.
  bool Restore();

  /// The remembered curve, not owned; null when no step is saved.
  KXSpline* GetSpline() const { return m_spline; }
  /// The saved copy of the points, sorted by x; empty when no step is saved.
  const std::vector<KXSplinePoint>& GetSavedPoints() const { return m_points; }

 private:
  std::vector<KXSplinePoint> m_points;
  KXSpline* m_spline = nullptr;
};
