#pragma once

#include <vector>

#include "platform/look/canvas.h"
#include "platform/picture/picture.h"
#include "platform/sdl/message_layer.h"

struct SDL_Rect;
struct SDL_Surface;
struct SDL_Window;

namespace vemu {

// The window's own pixels, drawn on the processor, where a renderer would draw on the
// processor too: such a renderer copies its whole output to the window at every present,
// while the window's surface keeps its pixels and sends the display only the areas asked
// for (under X11 through shared memory).
class WindowSurface {
 public:
  explicit WindowSurface(SDL_Window* window) : window_(window) {}

  // Shows `canvas` at `place` with `message` over it, black around. Where the window still
  // shows the last show's place, only `drawn` (the canvas pixels drawn again) and the
  // message's area, where it changed, are drawn and sent. False without a surface.
  bool show(const LookCanvas& canvas, Rect place, Rect drawn, MessageLayer& message);
  // The window lost what it showed: the next show draws all of it.
  void forget() { known_ = false; }

 private:
  void showWhole(SDL_Surface* surface, const LookCanvas& canvas, Rect place, MessageLayer& message);
  // Where the message was and where it goes now: what is under it again, and the message
  // over that; both areas are added to `sent`.
  void redrawMessage(SDL_Surface* surface, const LookCanvas& canvas, Rect place,
                     MessageLayer& message, std::vector<SDL_Rect>& sent);
  // Back to what is under the message: black, and the canvas where it covers `area`.
  static void restore(SDL_Surface* surface, const LookCanvas& canvas, Rect place, Rect area);

  SDL_Window* window_;
  SDL_Surface* shown_ = nullptr;  // the surface last drawn on; SDL makes another on resizes
  Rect place_;
  Rect message_;  // where the message was drawn, empty for none
  bool known_ = false;
};

}  // namespace vemu
