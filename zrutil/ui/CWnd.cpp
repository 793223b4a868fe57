// The window object over QWidget and the registry that turns handles back into live windows.
#include "zrutil/ui/CWnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <mutex>
#include <unordered_map>

#include "zrutil/ui/internal/GuiThread.h"

namespace {

// Live windows by handle and by widget. Handles are serial numbers never used twice, so a
// stale handle cannot name a window made later at the same address.
struct Registry {
  // Guards the maps and next, and the handle writes in Attach and forget.
  std::mutex mutex;
  // Each Attach takes the next value, so handles only grow and a value is never handed out twice.
  unsigned long long next = 0x10000;
  std::unordered_map<unsigned long long, CWnd*> byHandle;
  // One window per widget: attaching a second CWnd to the same widget replaces the entry.
  std::unordered_map<const QWidget*, CWnd*> byWidget;
};

Registry& registry() {
  // Allocated and never freed, so windows destroyed during static destruction still find the
  // registry.
  static Registry* r = new Registry;  // outlives every window, even static ones
  return *r;
}

QString toQString(const char16_t* text) {
  return text ? QString::fromUtf16(text) : QString();
}

QString widgetText(const QWidget* w) {
  // Same order of widget kinds as SetWindowText, so text that is set and text that is read come
  // from the same property.
  if (auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->text();
  if (auto* label = qobject_cast<const QLabel*>(w)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
  return w->windowTitle();
}

}  // namespace

CWnd::CWnd() = default;

CWnd::~CWnd() {
  // An unowned widget is only released, not deleted.
  if (m_owned && m_widget) {
    DestroyWindow();
  } else {
    Detach();
  }
}

void CWnd::Attach(QWidget* widget, bool owned) {
  // Detaching first removes the old registry entries and timers, so attaching again always gives a
  // new handle.
  Detach();
  if (!widget) return;
  m_widget = widget;
  m_owned = owned;
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The handle is written under the lock, so GetSafeHwnd can read it from another thread.
    m_handle = r.next++;
    r.byHandle[m_handle] = this;
    r.byWidget[widget] = this;
  }
  // The connection is kept so that forget can disconnect it; otherwise the lambda could run on a
  // CWnd that no longer exists. In the lambda the timers are only cleared, since as children of
  // the widget Qt deletes them itself.
  auto* connection = new QMetaObject::Connection;
  *connection = QObject::connect(widget, &QObject::destroyed, [this] {
    // Qt deleted the widget (with its parent): the window lets go of it.
    m_timers.clear();
    forget();
    m_widget = nullptr;
    m_owned = false;
  });
  m_destroyedConnection = connection;
}

void CWnd::forget() {
  if (auto* connection = static_cast<QMetaObject::Connection*>(m_destroyedConnection)) {
    QObject::disconnect(*connection);
    delete connection;
    m_destroyedConnection = nullptr;
  }
  // A window that was never attached, or was already forgotten, has no registry entries to remove.
  if (m_handle == 0) return;
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.byHandle.erase(m_handle);
  auto it = r.byWidget.find(m_widget);
  // Erased only when it still names this window, so a later CWnd attached to the same widget keeps
  // its entry.
  if (it != r.byWidget.end() && it->second == this) r.byWidget.erase(it);
  m_handle = 0;
}

QWidget* CWnd::Detach() {
  QWidget* widget = m_widget;
  if (!widget) return nullptr;
  // The timers are deleted here because the widget survives a detach; otherwise they would keep
  // firing into this window.
  for (auto& [id, timer] : m_timers) delete timer;
  m_timers.clear();
  forget();
  m_widget = nullptr;
  m_owned = false;
  return widget;
}

BOOL CWnd::DestroyWindow() {
  // Read before Detach, which resets m_owned.
  const bool owned = m_owned;
  QWidget* widget = Detach();
  if (!widget) return FALSE;
  if (owned) delete widget;
  return TRUE;
}

HWND CWnd::GetSafeHwnd() const {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // The handle is 0 when no widget is attached, which gives a null HWND.
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(m_handle));
}

CWnd* CWnd::FromHandle(HWND handle) {
  if (!handle) return nullptr;
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // A handle that was never handed out, or whose window has detached, is not in the map and gives
  // null.
  auto it = r.byHandle.find(reinterpret_cast<uintptr_t>(handle));
  return it == r.byHandle.end() ? nullptr : it->second;
}

CWnd* CWnd::FromWidget(const QWidget* widget) {
  if (!widget) return nullptr;
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.byWidget.find(widget);
  return it == r.byWidget.end() ? nullptr : it->second;
}

int CWnd::SetDlgCtrlID(int id) {
  const int previous = m_id;
  m_id = id;
  return previous;
}

CWnd* CWnd::GetDlgItem(int id) const {
  if (!m_widget) return nullptr;
  // Searches all descendants, not only direct children; widgets without a CWnd are skipped, and
  // the first match in Qt's child order is returned.
  for (QWidget* child : m_widget->findChildren<QWidget*>()) {
    CWnd* wnd = FromWidget(child);
    if (wnd && wnd->m_id == id) return wnd;
  }
  return nullptr;
}

void CWnd::SetWindowText(const char16_t* text) {
  if (!m_widget) return;
  const QString s = toQString(text);
  if (auto* edit = qobject_cast<QLineEdit*>(m_widget)) {
    edit->setText(s);
  } else if (auto* label = qobject_cast<QLabel*>(m_widget)) {
    label->setText(s);
  } else if (auto* button = qobject_cast<QAbstractButton*>(m_widget)) {
    button->setText(s);
  } else {
    m_widget->setWindowTitle(s);
  }
}

int CWnd::GetWindowText(char16_t* buf, int maxCount) const {
  if (!buf || maxCount < 1) return 0;
  const QString s = m_widget ? widgetText(m_widget) : QString();
  // With "25.4mm" and maxCount 5, n is 4, the buffer gets "25.4" and its terminator, and 4 is
  // returned.
  const int n = static_cast<int>(std::min<qsizetype>(s.size(), maxCount - 1));
  std::copy_n(reinterpret_cast<const char16_t*>(s.utf16()), n, buf);
  buf[n] = 0;
  return n;
}

void CWnd::GetWindowText(CString& text) const {
  text = m_widget ? widgetText(m_widget).toStdU16String() : std::u16string();
}

int CWnd::GetWindowTextLength() const {
  return m_widget ? static_cast<int>(widgetText(m_widget).size()) : 0;
}

BOOL CWnd::EnableWindow(BOOL enable) {
  if (!m_widget) return FALSE;
  // The previous state is returned: TRUE means the window was disabled before this call.
  const BOOL wasDisabled = !m_widget->isEnabled();
  m_widget->setEnabled(enable != FALSE);
  return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
  return m_widget && m_widget->isEnabled();
}

BOOL CWnd::ShowWindow(int command) {
  if (!m_widget) return FALSE;
  const BOOL wasVisible = m_widget->isVisible();
  if (command == SW_HIDE) {
    m_widget->hide();
  } else {
    // Set on every show, so an earlier SW_SHOWNOACTIVATE does not stop a later SW_SHOW from
    // activating.
    m_widget->setAttribute(Qt::WA_ShowWithoutActivating, command == SW_SHOWNOACTIVATE);
    m_widget->show();
    if (command == SW_SHOW && m_widget->isWindow()) m_widget->activateWindow();
  }
  return wasVisible;
}

BOOL CWnd::IsWindowVisible() const {
  return m_widget && m_widget->isVisible();
}

void CWnd::GetClientRect(RECT* rect) const {
  if (!rect) return;
  *rect = RECT{0, 0, m_widget ? m_widget->width() : 0, m_widget ? m_widget->height() : 0};
}

void CWnd::ClientToScreen(RECT* rect) const {
  if (!rect || !m_widget) return;
  const QPoint origin = m_widget->mapToGlobal(QPoint(0, 0));
  rect->left += origin.x();
  rect->right += origin.x();
  rect->top += origin.y();
  rect->bottom += origin.y();
}

void CWnd::Invalidate(BOOL) {
  if (m_widget) m_widget->update();
}

CWnd* CWnd::SetFocus() {
  // Read before the focus moves, so the window that had the focus is returned.
  CWnd* previous = FromWidget(QApplication::focusWidget());
  if (m_widget) m_widget->setFocus(Qt::OtherFocusReason);
  return previous;
}

void CWnd::CenterWindow() {
  if (!m_widget) return;
  QScreen* screen = m_widget->screen() ? m_widget->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // The frame geometry includes the title bar, so the whole window is centred rather than only its
  // contents.
  QRect frame = m_widget->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  m_widget->move(frame.topLeft());
}

BOOL CWnd::SetForegroundWindow() {
  if (!m_widget) return FALSE;
  m_widget->raise();
  m_widget->activateWindow();
  return TRUE;
}

const char* CWnd::timerIdProperty() {
  return "zrutilTimerId";
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, void*) {
  if (!m_widget || id == 0) return 0;
  // An existing identifier reuses its QTimer, so calling SetTimer again only restarts it with the
  // new interval.
  QTimer*& timer = m_timers[id];
  if (!timer) {
    timer = new QTimer(m_widget);
    timer->setTimerType(Qt::PreciseTimer);  // never early, as a window timer
    timer->setProperty(timerIdProperty(), QVariant::fromValue<qulonglong>(id));
    // The widget is the connection's context, so ticks stop reaching OnTimer once the widget is
    // gone.
    QObject::connect(timer, &QTimer::timeout, m_widget, [this, id] { OnTimer(id); });
  }
  // QTimer takes an int, so a larger elapse such as 0xFFFFFFFF is held to 2147483647 milliseconds.
  timer->start(static_cast<int>(std::min<UINT>(elapse, INT32_MAX)));
  return id;
}

BOOL CWnd::KillTimer(UINT_PTR id) {
  auto it = m_timers.find(id);
  if (it == m_timers.end()) return FALSE;
  delete it->second;
  m_timers.erase(it);
  return TRUE;
}

void CWnd::OnTimer(UINT_PTR) {}

LRESULT CWnd::WindowProc(UINT, WPARAM, LPARAM) {
  return 0;
}

bool CWnd::IsLive(const CWnd* window) {
  if (!window) return false;
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // A linear scan over the live windows, under the registry lock.
  for (const auto& [handle, live] : r.byHandle) {
    if (live == window) return true;
  }
  return false;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // The window may go while the message waits for the GUI thread: it is looked up there by the
  // handle it has now, never reused, so a window made meanwhile at the same address gets nothing.
  const HWND handle = GetSafeHwnd();
  auto deliver = [this, handle, message, wParam, lParam]() -> LRESULT {
    // The check runs on the GUI thread at delivery time; if the window detached meanwhile, the
    // lookup fails and the answer is 0.
    return handle && FromHandle(handle) == this ? WindowProc(message, wParam, lParam) : 0;
  };
  // Without an application object there is no GUI thread to deliver to, so 0 is returned.
  if (!QCoreApplication::instance()) return 0;
  return zr::detail::runOnGuiThread(deliver);
}

CWnd* CWnd::SetCapture() {
  // Read before grabbing, so the window that held the mouse capture is returned.
  CWnd* previous = GetCapture();
  if (m_widget) m_widget->grabMouse();
  return previous;
}

CWnd* CWnd::GetCapture() {
  return FromWidget(QWidget::mouseGrabber());
}

BOOL ReleaseCapture() {
  QWidget* grabber = QWidget::mouseGrabber();
  if (!grabber) return FALSE;
  grabber->releaseMouse();
  return TRUE;
}

CWnd* AfxGetMainWnd() {
  // Null when no window is active, or when the active one is not attached to a CWnd.
  return CWnd::FromWidget(QApplication::activeWindow());
}
