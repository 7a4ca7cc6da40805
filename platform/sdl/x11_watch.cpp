#include "platform/sdl/x11_watch.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>

#include "platform/sdl/x11_window.h"

#if defined(SDL_VIDEO_DRIVER_X11) && defined(VEMU_WATCH_X11)
#define VEMU_X11 1
#include <X11/Xlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#endif

namespace vemu {

namespace {
constexpr const char* closedByAnotherProgram = "the window was closed by another program";

#ifdef VEMU_X11
// The first X error since the watch began. Xlib calls its handler on the thread that made the
// failing request, and only the presenter's thread speaks to the X server.
struct FirstError {
  bool happened = false;
  unsigned long resource = 0;
  std::string text;
};
FirstError firstError;
XErrorHandler previousHandler = nullptr;

std::string describe(::Display* display, const XErrorEvent& error) {
  char text[256] = "";
  XGetErrorText(display, error.error_code, text, sizeof text);
  return "X error " + std::string(text) + " in request " + std::to_string(error.request_code) +
         "." + std::to_string(error.minor_code);
}

// Keeps the first error and lets the program go on: the presenter stops at its next look.
int keepError(::Display* display, XErrorEvent* error) {
  if (!firstError.happened) {
    firstError = FirstError{true, error->resourceid, describe(display, *error)};
  }
  return 0;
}
XIOErrorHandler previousIoHandler = nullptr;

// The connection to the X server is gone (another program such as xkill ended it, or the
// server stopped): says so in one line, in place of Xlib's report, whose wording depends on
// whether a signal arrived meanwhile, and ends the program with Xlib's status, 1. It ends it
// at once: Xlib's exit() would run the GL driver's teardown from inside Xlib, with the
// display's lock held, in the order opposite to the one the driver takes them in while it
// draws. Nothing is lost: the window is gone, and a screenshot is written whole when saved.
[[noreturn]] int tellConnectionLost(::Display* display) {
  std::fprintf(stderr,
               "%s: the connection to the X server %s was closed by another program or "
               "by the server\n",
               program_invocation_short_name, DisplayString(display));
  std::fflush(stderr);
  std::_Exit(1);
}
#endif
}  // namespace

X11Watch::X11Watch() {
#ifdef VEMU_X11
  firstError = FirstError{};
  previousHandler = XSetErrorHandler(keepError);
  previousIoHandler = XSetIOErrorHandler(tellConnectionLost);
#endif
}

X11Watch::~X11Watch() {
#ifdef VEMU_X11
  XSetErrorHandler(previousHandler);
  XSetIOErrorHandler(previousIoHandler);
#endif
}

void X11Watch::watch(SDL_Window* window) {
#ifdef VEMU_X11
  const X11Window x11 = x11WindowOf(window);
  if (!x11.window) return;
  window_ = x11.window;
  display_ = x11.display;
  noteKeysDown();
  // X's DestroyNotify and its key events reach the program only as window-system events.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#else
  (void)window;
#endif
}

void X11Watch::note(const SDL_Event& event) {
#ifdef VEMU_X11
  if (event.type != SDL_SYSWMEVENT || !window_) return;
  const SDL_SysWMmsg* message = event.syswm.msg;
  if (message->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = message->msg.x11.event;
  if (x.type == DestroyNotify && x.xdestroywindow.window == window_) destroyed_ = true;
  // The keys down as the window gained the keyboard (or the pointer), exactly then.
  if (x.type == KeymapNotify) std::copy_n(x.xkeymap.key_vector, held_.size(), held_.begin());
  if (x.type == KeyPress || x.type == KeyRelease) {
    const unsigned code = x.xkey.keycode;
    char& byte = held_[(code / 8) % held_.size()];
    const char bit = static_cast<char>(1 << (code % 8));
    if (x.type == KeyPress) {
      heldPressed_ = (byte & bit) != 0;
    } else {
      byte = static_cast<char>(byte & ~bit);
    }
  }
#else
  (void)event;
#endif
}

void X11Watch::noteKeysDown() {
#ifdef VEMU_X11
  if (display_) XQueryKeymap(static_cast<::Display*>(display_), held_.data());
#endif
}

bool X11Watch::pressOfHeldKey() {
  const bool held = heldPressed_;
  heldPressed_ = false;
  return held;
}

bool X11Watch::windowGone() const {
  if (destroyed_) return true;
#ifdef VEMU_X11
  // A request on a window that is gone fails for want of it: another client destroyed it.
  return firstError.happened && window_ && firstError.resource == window_;
#else
  return false;
#endif
}

std::optional<std::string> X11Watch::lost() const {
  if (windowGone()) return closedByAnotherProgram;
#ifdef VEMU_X11
  if (firstError.happened) return firstError.text;
#endif
  return std::nullopt;
}

}  // namespace vemu
