// The histogram: a picture with one column per value, scrolled one column per spike and
// stretched over the client area when painted.
#include "zrutil/ui/AHistogram.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "zrutil/platform/win/CMemoryException.h"
#include "zrutil/ui/internal/ControlColors.h"

namespace {

// The largest picture made (in bytes): a value count far beyond any histogram is refused as
// the framework refuses a bitmap it cannot make.
constexpr long long kMaxPictureBytes = 256ll << 20;

}  // namespace

AHistogram::AHistogram() = default;
AHistogram::~AHistogram() = default;

int AHistogram::Create(unsigned long, const RECT& rect, CWnd* parent, unsigned int id,
                       CCreateContext*) {
  return AControlWnd::Create(rect, parent, id);
}

void AHistogram::makePicture(unsigned int columns) {
  RECT client;
  GetClientRect(&client);
  const long long w = static_cast<long long>(columns) + 1;
  const long long h = std::max(1, client.bottom);
  if (w * h * 4 > kMaxPictureBytes) AfxThrowMemoryException();
  auto picture =
      std::make_unique<QImage>(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB32);
  if (picture->isNull()) AfxThrowMemoryException();
  picture->fill(zr::detail::buttonFaceColor());
  m_picture = std::move(picture);
}

void AHistogram::InvalidateCtrl() {
  if (!m_picture) {
    RECT client;
    GetClientRect(&client);
    // Fed one value at a time, the strip chart spans the client's width.
    if (m_columns == 0) m_columns = static_cast<unsigned int>(std::max(1, client.right));
    makePicture(m_columns);
  }
  Invalidate(TRUE);
}

void AHistogram::SetRange(unsigned int low, unsigned int high) {
  m_low = low;
  m_high = high;
  InvalidateCtrl();
}

unsigned int AHistogram::SetPos(unsigned int pos) {
  const unsigned int previous = m_pos;
  m_pos = std::max(m_low, std::min(m_high, pos));
  InvalidateCtrl();
  DrawSpike();
  Invalidate(TRUE);
  return previous;
}

void AHistogram::Display(unsigned int* values, unsigned int n) {
  if (!values || n == 0) return;
  std::uint32_t sum = 0;  // 32-bit, wrapping as the counts' owners expect
  unsigned int top = 0;
  for (unsigned int i = 0; i < n; ++i) {
    sum += values[i];
    top = std::max(top, values[i]);
  }
  // The picture first: when it cannot be made, nothing has changed.
  if (!m_picture || m_picture->width() < static_cast<long long>(n) + 1) {
    makePicture(n);
  } else {
    QPainter p(m_picture.get());
    p.fillRect(0, 0, static_cast<int>(n) + 1, m_picture->height(), zr::detail::buttonFaceColor());
  }
  m_columns = n;
  m_low = 0;
  m_high = std::min((sum / 256) * 5, top);
  // The picture n strip-chart steps would leave, drawn at once: value i in column i - 1.
  QPainter p(m_picture.get());
  for (unsigned int i = 1; i < n; ++i) drawColumn(p, static_cast<int>(i) - 1, values[i]);
  m_pos = values[n - 1];
  Invalidate(TRUE);
}

void AHistogram::DrawSpike() {
  if (!m_picture || m_columns < 2 || m_picture->width() <= static_cast<long long>(m_columns)) {
    return;
  }
  const int n = static_cast<int>(m_columns);
  const int h = m_picture->height();
  const QColor face = zr::detail::buttonFaceColor();
  // Scroll: columns 1 to n onto 0 to n - 1.
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(m_picture->scanLine(y));
    std::copy(row + 1, row + n + 1, row);
  }
  QPainter p(m_picture.get());
  p.fillRect(n - 2, 0, 3, h, face);
  drawColumn(p, n - 2, m_pos);
}

void AHistogram::drawColumn(QPainter& p, int column, unsigned int pos) {
  // The spike's height in single precision; at or below the range, or an empty range, nothing.
  const int h = m_picture->height();
  int height = 0;
  if (m_high > m_low && pos > m_low) {
    const float ratio = static_cast<float>(pos - m_low) / static_cast<float>(m_high - m_low);
    height = static_cast<int>(std::min(ratio * static_cast<float>(h), static_cast<float>(h)));
  }
  if (height > 0) p.fillRect(column, h - height, 1, height, Qt::black);
}

void AHistogram::OnPaint(QPainter& dc) {
  RECT client;
  GetClientRect(&client);
  if (!m_picture) {
    dc.fillRect(QRect(0, 0, client.right, client.bottom), zr::detail::buttonFaceColor());
    return;
  }
  const int shown = std::min(static_cast<int>(m_columns), m_picture->width());
  dc.drawImage(QRect(0, 0, client.right, client.bottom), *m_picture,
               QRect(0, 0, std::max(1, shown), m_picture->height()));
}
