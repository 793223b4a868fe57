// On a real X server without a window manager: a request to bring another process's window
// forward must reach the window manager as _NET_ACTIVE_WINDOW for that process's main window
// (not its owned dialog, not another process's window), and a process without windows gets no
// request. This program stands in for the window manager on an X connection of its own.
#include <poll.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zrutil/platform/seams/ForegroundWindow.h"
#include "zrutil/ui/UiInstall.h"

namespace {

xcb_connection_t* wm;
xcb_window_t root;

xcb_atom_t intern(const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
      wm, xcb_intern_atom(wm, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : 0;
  std::free(r);
  return a;
}

xcb_window_t window(uint32_t pid, xcb_atom_t wmPid) {
  const xcb_window_t w = xcb_generate_id(wm);
  xcb_create_window(wm, XCB_COPY_FROM_PARENT, w, root, 0, 0, 100, 100, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_change_property(wm, XCB_PROP_MODE_REPLACE, w, wmPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
  return w;
}

// The next _NET_ACTIVE_WINDOW request within `ms`, or null.
xcb_client_message_event_t* nextRequest(xcb_atom_t active, int ms) {
  for (int waited = 0; waited < ms; waited += 50) {
    while (xcb_generic_event_t* e = xcb_poll_for_event(wm)) {
      if ((e->response_type & 0x7F) == XCB_CLIENT_MESSAGE &&
          reinterpret_cast<xcb_client_message_event_t*>(e)->type == active) {
        return reinterpret_cast<xcb_client_message_event_t*>(e);
      }
      std::free(e);
    }
    pollfd p{xcb_get_file_descriptor(wm), POLLIN, 0};
    poll(&p, 1, 50);
  }
  return nullptr;
}

int fail(const char* what) {
  std::fprintf(stderr, "FAIL: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  zr::ui::install();
  wm = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(wm)) return fail("no X connection");
  root = xcb_setup_roots_iterator(xcb_get_setup(wm)).data->root;
  // Becoming the window manager: requests to the root window come here.
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
  if (xcb_generic_error_t* e = xcb_request_check(
          wm, xcb_change_window_attributes_checked(wm, root, XCB_CW_EVENT_MASK, &mask))) {
    std::free(e);
    return fail("another window manager runs");
  }
  const xcb_atom_t clientList = intern("_NET_CLIENT_LIST");
  const xcb_atom_t wmPid = intern("_NET_WM_PID");
  const xcb_atom_t active = intern("_NET_ACTIVE_WINDOW");

  // Process 4242 has a dialog owned by its main window; process 5151 has a window of its own.
  const xcb_window_t other = window(5151, wmPid);
  const xcb_window_t mainWindow = window(4242, wmPid);
  const xcb_window_t dialog = window(4242, wmPid);
  xcb_change_property(wm, XCB_PROP_MODE_REPLACE, dialog, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW,
                      32, 1, &mainWindow);
  const xcb_window_t managed[] = {other, dialog, mainWindow};
  xcb_change_property(wm, XCB_PROP_MODE_REPLACE, root, clientList, XCB_ATOM_WINDOW, 32, 3, managed);
  std::free(xcb_get_input_focus_reply(wm, xcb_get_input_focus(wm), nullptr));  // all of it arrived

  if (!zr::platform::ForegroundWindow::bringToForeground(4242)) {
    return fail("no request for process 4242");
  }
  xcb_client_message_event_t* request = nextRequest(active, 5000);
  if (!request) return fail("the window manager got no _NET_ACTIVE_WINDOW request");
  const bool right =
      request->window == mainWindow && request->format == 32 && request->data.data32[0] == 2;
  std::printf("request for window 0x%x (main 0x%x), source %u\n", request->window, mainWindow,
              request->data.data32[0]);
  std::free(request);
  if (!right) return fail("the request is not for the main window as a pager's");

  if (zr::platform::ForegroundWindow::bringToForeground(7777)) {
    return fail("a request for a process without windows");
  }
  if (xcb_client_message_event_t* stray = nextRequest(active, 300)) {
    std::free(stray);
    return fail("a request was sent for a process without windows");
  }
  zr::ui::uninstall();
  xcb_disconnect(wm);
  std::puts("ok");
  return 0;
}
