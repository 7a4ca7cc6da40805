#pragma once

#include <array>
#include <optional>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace vemu {

// Watches the window's X connection, where the window has one. Xlib's own answer to an X
// error is a report of many lines and exit() with the intro still running; here the error is
// kept instead, and so is another client's destruction of the window, so that the program can
// stop in order and say why in one line. A connection that is lost ends the program at once
// with Xlib's status, 1, and a line of ours.
class X11Watch {
 public:
  // Catches X errors from now until the watch is destroyed; the connection's last errors come
  // when SDL closes it, so the watch outlives SDL's video subsystem.
  X11Watch();
  ~X11Watch();
  X11Watch(const X11Watch&) = delete;
  X11Watch& operator=(const X11Watch&) = delete;

  // The window to watch for: nothing happens where it is not an X window.
  void watch(SDL_Window* window);
  // Looks at one event from SDL's queue for the window's destruction.
  void note(const SDL_Event& event);
  // Why the window cannot be used any longer, once that is so.
  std::optional<std::string> lost() const;
  // Whether another client has destroyed the window: nothing of it is left to close then.
  bool windowGone() const;
  // Whether the key press SDL reports next is of a key that was down already when the window
  // appeared or last gained the keyboard, and has not been released since: the X server
  // repeats such a key to the window, and SDL reports its first repeat as a press. Asked once
  // a press.
  bool pressOfHeldKey();

 private:
  void noteKeysDown();

  void* display_ = nullptr;
  std::array<char, 32> held_{};  // one bit a key code, as XQueryKeymap gives them
  bool heldPressed_ = false;
  unsigned long window_ = 0;  // the X window's id; 0 where there is none
  bool destroyed_ = false;
};

}  // namespace vemu
