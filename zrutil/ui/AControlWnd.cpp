// The painted controls' widget: Qt's paint and mouse events become the control's handlers.
#include "zrutil/ui/AControlWnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

// The widget reaches the control's protected handlers through this friend.
class ControlWidgetAccess {
 public:
  // Each forwarder only calls the matching protected virtual, so an override in a derived control
  // receives the event.
  static void paint(AControlWnd& c, QPainter& p) { c.OnPaint(p); }
  static void down(AControlWnd& c, UINT f, POINT pt) { c.OnLButtonDown(f, pt); }
  static void up(AControlWnd& c, UINT f, POINT pt) { c.OnLButtonUp(f, pt); }
  static void dbl(AControlWnd& c, UINT f, POINT pt) { c.OnLButtonDblClk(f, pt); }
  static void move(AControlWnd& c, UINT f, POINT pt) { c.OnMouseMove(f, pt); }
  static void leave(AControlWnd& c) { c.OnMouseLeave(); }
};

namespace {

// Qt gives the position in the widget's own coordinates as floating point; rounding it to whole
// pixels gives the client point the handlers take.
POINT clientPoint(const QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  return POINT{p.x(), p.y()};
}

// buttons() is the state after the event, so a press carries MK_LBUTTON and the matching release
// does not.
UINT keyFlags(const QMouseEvent* e) {
  return (e->buttons() & Qt::LeftButton) ? MK_LBUTTON : 0;
}

class ControlWidget final : public QWidget {
 public:
  // Mouse tracking is on so moves arrive with no button down as well.
  explicit ControlWidget(AControlWnd* owner) : m_owner(owner) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);  // the paint covers everything: no erase, no flicker
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    ControlWidgetAccess::paint(*m_owner, painter);
  }
  void mousePressEvent(QMouseEvent* e) override {
    // Only the left button reaches the handlers; right and middle presses are dropped.
    if (e->button() == Qt::LeftButton)
      ControlWidgetAccess::down(*m_owner, keyFlags(e), clientPoint(e));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton)
      ControlWidgetAccess::up(*m_owner, keyFlags(e), clientPoint(e));
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton)
      ControlWidgetAccess::dbl(*m_owner, keyFlags(e), clientPoint(e));
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    ControlWidgetAccess::move(*m_owner, keyFlags(e), clientPoint(e));
  }
  void leaveEvent(QEvent*) override { ControlWidgetAccess::leave(*m_owner); }

 private:
  AControlWnd* m_owner;
};

}  // namespace

AControlWnd::AControlWnd() {
  // The widget is made here with this object as its owner, so events flow to the handlers from
  // construction on.
  Attach(new ControlWidget(this), true);
}

AControlWnd::~AControlWnd() {
  DestroyWindow();  // before the derived parts are gone, no event reaches them
}

BOOL AControlWnd::Create(const RECT& rect, CWnd* parent, UINT id) {
  QWidget* widget = GetWidget();
  if (!widget) return FALSE;
  widget->setParent(parent ? parent->GetWidget() : nullptr);
  // The RECT's corners become position and size: RECT{10, 10, 210, 40} places a 200 by 30 widget
  // at (10, 10).
  widget->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  SetDlgCtrlID(static_cast<int>(id));
  widget->show();
  return TRUE;
}

CWnd* AControlWnd::GetParent() const {
  QWidget* widget = GetWidget();
  // The parent is found through the widget tree and mapped back to a CWnd with FromWidget.
  return widget ? CWnd::FromWidget(widget->parentWidget()) : nullptr;
}

void AControlWnd::OnPaint(QPainter&) {}
void AControlWnd::OnLButtonDown(UINT, POINT) {}
void AControlWnd::OnLButtonUp(UINT, POINT) {}
void AControlWnd::OnLButtonDblClk(UINT, POINT) {}
void AControlWnd::OnMouseMove(UINT, POINT) {}
void AControlWnd::OnMouseLeave() {}
