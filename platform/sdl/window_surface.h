#pragma once

#include <span>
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

  // Shows `canvas` at `place` with the `overlays` over it, black around. Where the window
  // still shows the last show's place, only `drawn` (the canvas pixels drawn again) and the
  // overlays' areas, where they changed, are drawn and sent. False without a surface.
  bool show(const LookCanvas& canvas, Rect place, Rect drawn,
            std::span<MessageLayer* const> overlays);
  // The window lost what it showed: the next show draws all of it.
  void forget() { known_ = false; }

 private:
  void showWhole(SDL_Surface* surface, const LookCanvas& canvas, Rect place,
                 std::span<MessageLayer* const> overlays);
  // Where the overlays were and where they go now: what is under them again, and the overlays
  // over that; every area is added to `sent`.
  void redrawOverlays(SDL_Surface* surface, const LookCanvas& canvas, Rect place,
                      std::span<MessageLayer* const> overlays, std::vector<SDL_Rect>& sent);
  // Back to what is under the message: black, and the canvas where it covers `area`.
  static void restore(SDL_Surface* surface, const LookCanvas& canvas, Rect place, Rect area);

  SDL_Window* window_;
  SDL_Surface* shown_ = nullptr;  // the surface last drawn on; SDL makes another on resizes
  Rect place_;
  std::vector<Rect> overlays_;  // where each overlay was drawn, empty for none
  bool known_ = false;
};

}  // namespace vemu
