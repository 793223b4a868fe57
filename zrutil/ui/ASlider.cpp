// The range slider: value arithmetic over the track, painting through an off-screen buffer and
// the pointer drags with the parent's notification.
#include "zrutil/ui/ASlider.h"

#include <QFont>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <limits>

#include "zrutil/ui/KXMemDC.h"
#include "zrutil/ui/internal/ControlColors.h"

namespace {

// A pixel position from a wide intermediate, held to where an int can carry it.
int toPixel(__int128 v) {
  // The bound is half the int range, not all of it, so a clamped position keeps headroom for the
  // offsets added to it later, such as the half-height that pointerRect adds and subtracts.
  constexpr __int128 bound = std::numeric_limits<int>::max() / 2;
  return static_cast<int>(std::clamp<__int128>(v, -bound, bound));
}

// Saturates to the long range: GetlValue's 128-bit result can fall outside long when a pointer
// sits beyond the track end of a very wide range.
long toLong(__int128 v) {
  return static_cast<long>(
      std::clamp<__int128>(v, std::numeric_limits<long>::min(), std::numeric_limits<long>::max()));
}

// Half-open test: the right and bottom edges are outside, which is why pointerRect makes its right
// edge x + half + 1.
bool inside(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

ASlider::ASlider() = default;
ASlider::~ASlider() = default;

int ASlider::trackLeft() const {
  return m_margin;
}

// Read from the current client size on each call, so on a control narrower than two margins
// trackRight is below trackLeft; the clamps in the mouse handlers guard against this with
// std::max.
int ASlider::trackRight() const {
  RECT client;
  GetClientRect(&client);
  return client.right - m_margin;
}

int ASlider::GetPointerPos(int pointer) const {
  if (pointer != 1 && pointer != 2) return -1;
  const int i = pointer - 1;
  if (m_set[i]) return m_pos[i];
  // A pointer never placed rests at a track end (pointer 1 at the right, pointer 2 at the left)
  // and follows resizes, because the end is recomputed on each call.
  return i == 0 ? trackRight() : trackLeft();
}

int& ASlider::position(int index) {
  // The first use fixes a never-placed pointer at its current resting place; after that it no
  // longer follows resizes, and the returned reference writes straight into m_pos.
  if (!m_set[index]) {
    m_pos[index] = GetPointerPos(index + 1);
    m_set[index] = true;
  }
  return m_pos[index];
}

void ASlider::redraw() {
  Invalidate(FALSE);
}

void ASlider::SetlRange(long a, long b) {
  m_lLow = std::min(a, b);
  m_lHigh = std::max(a, b);
  rangeChanged(true);
}

void ASlider::SetfRange(double a, double b) {
  m_fLow = std::min(a, b);
  m_fHigh = std::max(a, b);
  rangeChanged(false);
}

void ASlider::rangeChanged(bool intLabels) {
  RECT client;
  GetClientRect(&client);
  // For example, a client 30 pixels high gives a margin of 16. Stored pixel positions are not
  // rescaled, so pointers placed before the new margin keep their x.
  m_margin = client.bottom / 2 + 1;
  m_intLabels = intLabels;
  redraw();
}

void ASlider::SetlValue(int pointer, long v) {
  // Pointer 2 is accepted only while two pointers are shown. Equal range ends return before the
  // division below.
  if (pointer != 1 && !(pointer == 2 && m_pointers == 2)) return;
  if (m_lHigh == m_lLow) return;
  const __int128 x0 = trackLeft();
  const __int128 w = trackRight() - trackLeft();
  // Worked example: a 200-pixel client with margin 16 gives x0 16 and W 168. Over 0..100, v = 80
  // gives 16 + 13440 / 100 = 16 + 134 = 150, truncated. A value outside the range lands outside
  // the track.
  m_pos[pointer - 1] = toPixel(x0 + (static_cast<__int128>(v) - m_lLow) * w /
                                        (static_cast<__int128>(m_lHigh) - m_lLow));
  m_set[pointer - 1] = true;
  redraw();
}

void ASlider::SetfValue(int pointer, double v) {
  if (pointer != 1 && !(pointer == 2 && m_pointers == 2)) return;
  const double span = m_fHigh - m_fLow;
  if (span == 0) return;
  // Huge or non-finite inputs can give inf or NaN here, which the next line rejects. The clamp to
  // ±1e9 then keeps the conversion to __int128 defined and stays within toPixel's bound.
  const double x = trackLeft() + (v - m_fLow) * (trackRight() - trackLeft()) / span;
  if (!std::isfinite(x)) return;
  m_pos[pointer - 1] = toPixel(static_cast<__int128>(std::clamp(x, -1e9, 1e9)));
  m_set[pointer - 1] = true;
  redraw();
}

int ASlider::GetlValue(int pointer, long& v) {
  return GetlValue(pointer, v, m_lLow, m_lHigh);
}

int ASlider::GetfValue(int pointer, double& v) {
  return GetfValue(pointer, v, m_fLow, m_fHigh);
}

int ASlider::GetlValue(int pointer, long& v, long a, long b) {
  const int w = trackRight() - trackLeft();
  if ((pointer != 1 && pointer != 2) || w == 0) return 0;
  const __int128 low = std::min(a, b), high = std::max(a, b);
  // Continuing the example, a pointer at 150 reads back as 0 + 100 * 134 / 168 = 79. Truncation in
  // both directions means 80 does not round-trip.
  v = toLong(low + (high - low) * (GetPointerPos(pointer) - trackLeft()) / w);
  return 1;
}

int ASlider::GetfValue(int pointer, double& v, double a, double b) {
  const int w = trackRight() - trackLeft();
  if ((pointer != 1 && pointer != 2) || w == 0) return 0;
  const double low = std::min(a, b), high = std::max(a, b);
  // Unlike the long form nothing is truncated: the same pointer reads 79.76….
  v = low + (high - low) * (GetPointerPos(pointer) - trackLeft()) / w;
  return 1;
}

void ASlider::SetHowMany(int n) {
  // Any n other than 1, including 0 or a negative count, gives two pointers.
  m_pointers = n == 1 ? 1 : 2;
  redraw();
}

void ASlider::SetPointer(long n) {
  if (n >= 2) m_ticks = static_cast<int>(std::min<long>(n, std::numeric_limits<int>::max()));
  redraw();
}

void ASlider::SetRelated(int related) {
  m_related = related != 0;
  redraw();
}

void ASlider::SetHasText(int hasText) {
  m_hasText = hasText != 0;
  redraw();
}

QString ASlider::labelText(bool high) const {
  if (m_intLabels) return QString::number(high ? m_lHigh : m_lLow);
  return QString::asprintf("%.1f", high ? m_fHigh : m_fLow);
}

RECT ASlider::pointerRect(int index) const {
  RECT client;
  GetClientRect(&client);
  const int half = client.bottom / 2;
  const int x = GetPointerPos(index + 1);
  return RECT{x - half, client.top + 1 + half, x + half + 1, client.bottom};
}

void ASlider::OnPaint(QPainter& dc) {
  RECT client;
  GetClientRect(&client);
  KXMemDC mem(dc, &client);
  QPainter& p = mem.painter();
  const int x0 = trackLeft(), x1 = trackRight(), w = x1 - x0;
  const int half = client.bottom / 2;
  p.fillRect(QRect(0, 0, client.right, client.bottom), zr::detail::skinBackgroundColor());

  // The groove, sunk: shadow above, highlight below.
  p.setPen(zr::detail::shadow3DColor());
  p.drawLine(x0 + 1, half, x1 - 1, half);
  p.setPen(zr::detail::highlight3DColor());
  p.drawLine(x0 + 1, half + 1, x1 - 1, half + 1);

  // Ticks above the groove; more ticks than pixels draw every pixel (the same picture).
  p.setPen(zr::detail::shadow3DColor());
  // The number of intervals is the tick count minus one, at most one per pixel and at least 1. Two
  // ticks give one step, drawn at x0 and x1; 1000 ticks on a 168-pixel track give 168 steps.
  const int steps = std::max(1, std::min(m_ticks - 1, std::max(w, 1)));
  for (int i = 0; i <= steps; ++i) {
    // The product is taken in long long so that i * w cannot overflow int.
    const int x = x0 + static_cast<int>(static_cast<long long>(i) * w / steps);
    p.drawLine(x, half - 5, x, half - 2);
  }

  // Pointers: apex just below the groove's middle, base along the bottom edge.
  for (int i = m_pointers - 1; i >= 0; --i) {
    const int x = position(i);
    const QPolygon triangle({QPoint(x, client.top + 1 + half), QPoint(x - half, client.bottom - 1),
                             QPoint(x + half, client.bottom - 1)});
    p.setPen(Qt::black);
    p.setBrush(i == 0 ? Qt::black : Qt::white);
    p.drawPolygon(triangle);
    m_hit[i] = pointerRect(i);
  }
  // With one pointer, pointer 2's stale hit area is cleared so that it cannot be pressed.
  if (m_pointers == 1) m_hit[1] = RECT{};
  p.setBrush(Qt::NoBrush);

  if (m_hasText) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(Qt::black);
    const int top = client.bottom - 12;
    p.drawText(QRect(x0 - 40, top, 80, 12), Qt::AlignHCenter | Qt::AlignTop, labelText(false));
    p.drawText(QRect(x1 - 40, top, 80, 12), Qt::AlignHCenter | Qt::AlignTop, labelText(true));
  }
}

void ASlider::OnLButtonDown(UINT, POINT point) {
  SetFocus();
  // The mouse is captured even when the press misses both pointers, so the release still arrives
  // here and is handled as a track click. Pointer 1 is tested first and wins where the areas
  // overlap.
  SetCapture();
  // The hit areas where the pointers are now (what the next paint makes them).
  m_hit[0] = pointerRect(0);
  m_hit[1] = m_pointers == 2 ? pointerRect(1) : RECT{};
  if (inside(m_hit[0], point)) {
    m_drag = 1;
  } else if (inside(m_hit[1], point)) {
    m_drag = 2;
  }
}

void ASlider::OnMouseMove(UINT, POINT point) {
  if (m_drag == 0) return;
  const int x =
      std::clamp(static_cast<int>(point.x), trackLeft(), std::max(trackLeft(), trackRight()));
  int& p1 = position(0);
  // Both references are taken so that never-placed pointers are fixed before the before/after
  // comparison.
  int& p2 = position(1);
  const int before1 = p1, before2 = p2;
  if (m_pointers == 1) {
    p1 = x;
  } else if (m_related) {
    // A move that would meet or cross the other pointer is dropped, not stopped at it. With
    // pointer 2 at 50, dragging pointer 1 to 50 leaves it where it was.
    if (m_drag == 1 && x > p2) p1 = x;
    if (m_drag == 2 && x < p1) p2 = x;
  } else {
    (m_drag == 1 ? p1 : p2) = x;
  }
  // The flag persists over the whole drag, so the release notifies even when its last move changed
  // nothing.
  if (p1 != before1 || p2 != before2) m_changed = true;
  redraw();
}

void ASlider::OnLButtonUp(UINT, POINT point) {
  const int x =
      std::clamp(static_cast<int>(point.x), trackLeft(), std::max(trackLeft(), trackRight()));
  if (m_drag != 0) {
    if (GetCapture() == this) ReleaseCapture();
    int& p1 = position(0);
    int& p2 = position(1);
    const int before1 = p1, before2 = p2;
    if (m_pointers == 1) {
      p1 = x;
    } else if (m_drag == 1 && x > p2) {
      p1 = x;
    } else if (m_drag == 2 && x < p1) {
      p2 = x;
    }
    if (p1 != before1 || p2 != before2) m_changed = true;
    const int dragged = m_drag;
    // The drag is cleared before notify, so the parent's handler, which SendMessage runs before
    // returning, sees no drag in progress.
    m_drag = 0;
    if (m_changed) {
      m_changed = false;
      notify(dragged);
    }
    redraw();
    return;
  }
  // A click on the track: the nearer pointer jumps there (pointer 2 on a tie); a single
  // pointer is the one that moves.
  if (point.x >= trackLeft() && point.x <= trackRight()) {
    int pointer = 1;
    if (m_pointers == 2) {
      const long d1 = std::labs(static_cast<long>(point.x) - position(0));
      const long d2 = std::labs(static_cast<long>(point.x) - position(1));
      pointer = d2 <= d1 ? 2 : 1;
    }
    position(pointer - 1) = point.x;
    notify(pointer);
  }
  // Releases the capture that OnLButtonDown took for a press that started no drag.
  if (GetCapture() == this) ReleaseCapture();
  redraw();
}

void ASlider::notify(int pointer) {
  if (CWnd* parent = GetParent()) {
    // The control identifier travels in wParam and the pointer number in lParam; without a parent
    // nothing is sent.
    parent->SendMessage(WM_ASLIDER_CHANGED, static_cast<WPARAM>(GetDlgCtrlID()), pointer);
  }
}
