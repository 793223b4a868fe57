// Bringing a process's main window forward: this process's with Qt, another's through the X11
// window manager.
#include "zrutil/ui/QtForegroundHandler.h"

#include <QtGui/qguiapplication_platform.h>
#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#if ZRUTIL_UI_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include "zrutil/platform/os/SystemInfo.h"
#include "zrutil/ui/internal/GuiThread.h"

namespace {

// Accepts a visible top-level window without a parent, excluding popups and tooltips.
bool isMainWindow(const QWidget* w) {
  return w != nullptr && w->isWindow() && w->isVisible() && w->parentWidget() == nullptr &&
         !(w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip);
}

#if ZRUTIL_UI_HAVE_XCB && QT_CONFIG(xcb)
// Replies of xcb are malloc'ed.
struct FreeReply {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// Because only_if_exists is 1, a name the server does not know yields XCB_ATOM_NONE instead of
// creating an atom.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
  return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The 32-bit values of a window's property, at most `max` of them.
std::vector<uint32_t> property32(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name,
                                 xcb_atom_t type, uint32_t max) {
  // The requested length counts 32-bit units; a reply in any other format gives an empty list.
  Reply<xcb_get_property_reply_t> r(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, max), nullptr));
  std::vector<uint32_t> values;
  if (!r || r->format != 32) return values;
  const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
  // The value length is in bytes, hence the division by 4.
  values.assign(data, data + xcb_get_property_value_length(r.get()) / 4);
  return values;
}

// Asks the window manager to activate the main window of process `pid`; false when the desktop
// is not X11 or no managed window without an owner belongs to the process.
bool activateThroughWindowManager(unsigned long pid) {
  // Without an X11 native interface, as on Wayland, there is no connection and the request is
  // declined.
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return false;
  // Only the first screen's root window is searched.
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen) return false;
  const xcb_atom_t clientList = atom(c, "_NET_CLIENT_LIST");
  const xcb_atom_t wmPid = atom(c, "_NET_WM_PID");
  const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
  if (clientList == XCB_ATOM_NONE || wmPid == XCB_ATOM_NONE || active == XCB_ATOM_NONE) {
    return false;
  }
  // Caps the client list read at 65536 windows.
  constexpr uint32_t kMaxWindows = 1u << 16;
  for (uint32_t window : property32(c, screen->root, clientList, XCB_ATOM_WINDOW, kMaxWindows)) {
    const std::vector<uint32_t> owner = property32(c, window, wmPid, XCB_ATOM_CARDINAL, 1);
    if (owner.size() != 1 || owner[0] != pid) continue;
    // Windows that name an owner through WM_TRANSIENT_FOR are skipped.
    if (!property32(c, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1).empty()) continue;
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = active;
    event.data.data32[0] = 2;  // the request of a pager: a user's choice
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root window with the substructure masks, so the window manager receives it
    // rather than the target window.
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    // The request is flushed at once, because xcb buffers requests.
    xcb_flush(c);
    // True only means the request went out; the window manager decides whether the window is
    // activated.
    return true;
  }
  return false;
}
#else
bool activateThroughWindowManager(unsigned long) {
  return false;
}
#endif

}  // namespace

bool QtForegroundHandler::bringToForeground(unsigned long pid) {
  // A QGuiApplication without widgets also returns false here.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
  if (pid != static_cast<unsigned long>(zr::platform::SystemInfo::processId())) {
    // Another process's window is requested on the GUI thread, where qGuiApp's X11 connection is
    // used.
    return zr::detail::runOnGuiThread([pid] { return activateThroughWindowManager(pid); });
  }
  return zr::detail::runOnGuiThread([]() -> bool {
    // The active window is preferred; otherwise the first qualifying window in topLevelWidgets
    // order is taken.
    QWidget* target = QApplication::activeWindow();
    if (!isMainWindow(target)) {
      target = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (isMainWindow(w)) {
          target = w;
          break;
        }
      }
    }
    if (target == nullptr) return false;
    target->raise();
    target->activateWindow();
    return true;
  });
}
