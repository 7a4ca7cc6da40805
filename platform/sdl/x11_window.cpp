/*
 * Takes the X11 handles from SDL's own description of the window.
 */
#include "platform/sdl/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace vemu {

X11Window x11WindowOf(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(VEMU_WATCH_X11)
  SDL_SysWMinfo info;
  // SDL checks this version, so it must be set before the query.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  return X11Window{info.info.x11.display, info.info.x11.window};
#else
  (void)window;
  return {};
#endif
}

}  // namespace vemu
