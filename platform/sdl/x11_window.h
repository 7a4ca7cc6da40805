#pragma once

struct SDL_Window;

namespace vemu {

// The X connection and window under an SDL window, as SDL made them.
struct X11Window {
  void* display = nullptr;   // Xlib's Display, SDL's connection
  unsigned long window = 0;  // the X window's id; 0 where there is none
};

// None (a null display and window 0) where the window is not an X window, or where the
// program is built without Xlib.
X11Window x11WindowOf(SDL_Window* window);

}  // namespace vemu
