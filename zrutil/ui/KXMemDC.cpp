// The off-screen buffer: an RGB image with its own painter, copied to the target at the end.
#include "zrutil/ui/KXMemDC.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include "zrutil/platform/win/CMemoryException.h"

KXMemDC::KXMemDC(QPainter& target, const RECT* rect) : m_target(&target), m_rect{} {
  QPaintDevice* device = target.device();
  if (rect) {
    m_rect = *rect;
  } else if (device) {
    m_rect = RECT{0, 0, device->width(), device->height()};
  }
  m_image = std::make_unique<QImage>();
  // On a printer the image stays null and no painter is made, so painter() returns the target and
  // the destructor copies nothing.
  if (device && device->devType() == QInternal::Printer) return;
  // An empty or inverted rectangle clamps to 0 and also leaves no buffer, with the same fallback
  // to the target.
  const int w = std::max(0, m_rect.right - m_rect.left);
  const int h = std::max(0, m_rect.bottom - m_rect.top);
  if (w > 0 && h > 0) {
    *m_image = QImage(w, h, QImage::Format_RGB32);
    if (m_image->isNull()) AfxThrowMemoryException();
    m_painter = std::make_unique<QPainter>(m_image.get());
    // With rect left 10, top 20, drawing at (10, 20) lands on image pixel (0, 0).
    m_painter->translate(-m_rect.left, -m_rect.top);
  }
}

KXMemDC::~KXMemDC() {
  if (!m_painter) return;
  m_painter->end();
  m_target->drawImage(QPoint(m_rect.left, m_rect.top), *m_image);
}

QPainter& KXMemDC::painter() {
  return m_painter ? *m_painter : *m_target;
}

QImage& KXMemDC::image() {
  return *m_image;
}
