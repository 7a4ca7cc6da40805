/*
 * Asks the window manager for fullscreen by sending a _NET_WM_STATE message over SDL's own X
 * connection. use() must have stored an X window first; set() and toggle() then differ just in the
 * action they pass to ask(). True means the request was sent, not that the window changed.
 */
#include "platform/sdl/x11_fullscreen.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/sdl/x11_window.h"

#if defined(SDL_VIDEO_DRIVER_X11) && defined(VEMU_WATCH_X11)
#define VEMU_X11 1
#include <X11/Xlib.h>
#endif

namespace vemu {

void X11Fullscreen::use(SDL_Window* window) {
  const X11Window x11 = x11WindowOf(window);
  display_ = x11.display;
  window_ = x11.window;
}

namespace {
// _NET_WM_STATE's actions.
constexpr long removeState = 0;
constexpr long addState = 1;
constexpr long toggleState = 2;
}  // namespace

bool X11Fullscreen::set(bool fullscreen) const {
  return ask(fullscreen ? addState : removeState);
}

bool X11Fullscreen::toggle() const {
  return ask(toggleState);
}

bool X11Fullscreen::ask(long action) const {
#ifdef VEMU_X11
  if (!window_) return false;
  auto* display = static_cast<::Display*>(display_);
  // A client message to the root window, where the window manager listens.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window_;
  event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  // Format 32 has the data read as longs; l[2], the second property, stays 0 from the initialiser.
  event.xclient.format = 32;
  event.xclient.data.l[0] = action;
  event.xclient.data.l[1] =
      static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
  event.xclient.data.l[3] = 1;  // from an application
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  // XSendEvent only queues the message, so without the flush it could sit in Xlib's buffer.
  XFlush(display);
  return true;
#else
  (void)action;
  return false;
#endif
}

}  // namespace vemu
