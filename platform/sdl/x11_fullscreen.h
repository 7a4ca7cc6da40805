#pragma once

struct SDL_Window;

namespace vemu {

// Fullscreen asked of the X window manager as its protocol (EWMH) has it, without waiting for
// the answer. SDL's own request waits up to a tenth of a second for the window to change, all
// of it where no window manager answers: key presses and stops would queue behind it.
class X11Fullscreen {
 public:
  // The window to ask for: nothing is asked where it is not an X window.
  void use(SDL_Window* window);
  // Ask for fullscreen on, off, or the other way than the window manager has it now; false
  // where the window is not an X window.
  bool set(bool fullscreen) const;
  bool toggle() const;

 private:
  bool ask(long action) const;

  void* display_ = nullptr;   // the window's X connection, SDL's
  unsigned long window_ = 0;  // the X window's id; 0 where there is none
};

}  // namespace vemu
