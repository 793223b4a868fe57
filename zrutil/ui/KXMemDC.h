// KXMemDC: an off-screen buffer for flicker-free painting. Drawing goes to an image the size of
// a rectangle of the target; the destructor copies the image onto the target in one go.
//
//   QPainter dc(widget);
//   { KXMemDC mem(dc);  mem.painter().fillRect(...); }   // shown when `mem` goes
#pragma once
/// \file
/// \ingroup layer_ui

#include <memory>

#include "zrutil/platform/win/RECT.h"
#include "zrutil/ui/ZRUiExport.h"

class QImage;
class QPainter;

/// Belongs to the GUI thread; the target painter must outlive it. On a printer the drawing goes
/// straight to the target (there is nothing to flicker).
/// \ingroup layer_ui
class ZR_UI_API KXMemDC {
 public:
  /// A buffer for `rect` of the target (its whole device when null). The buffer's painter uses
  /// the target's coordinates: `rect`'s corner is where it is.
  explicit KXMemDC(QPainter& target, const RECT* rect = nullptr);
  /// Copies the buffer onto the target (a plain copy) and releases it.
  ~KXMemDC();
  KXMemDC(const KXMemDC&) = delete;
  KXMemDC& operator=(const KXMemDC&) = delete;

  /// The painter that draws into the buffer (the target itself on a printer).
  QPainter& painter();
  /// The buffer (null image on a printer); its pixel (0, 0) is `rect`'s corner.
  QImage& image();
  /// The rectangle this buffer covers, in the target's coordinates.
  const RECT& rect() const { return m_rect; }

 private:
  QPainter* m_target;
  RECT m_rect;
  std::unique_ptr<QImage> m_image;
  std::unique_ptr<QPainter> m_painter;
};
