/*
 * Draws the canvas and the overlays into the window's own surface and sends the display the areas
 * that changed. show() redraws everything when it can't rely on what the surface holds; otherwise
 * it copies the redrawn canvas area and, if needed, has redrawOverlays() repair the overlays. Both
 * paths put canvas pixels down before overlays, because they share one surface and a later canvas
 * copy would erase an overlay. The surface, place and overlay rectangles remembered from one show
 * decide what the next may skip.
 */
#include "platform/sdl/window_surface.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vemu {

namespace {
// The canvas's 0x..RRGGBB pixels; the usual windows' own format, which copies them unchanged.
constexpr std::uint32_t canvasFormat = SDL_PIXELFORMAT_RGB888;

SDL_Rect toSdl(Rect r) {
  return SDL_Rect{r.x, r.y, r.width, r.height};
}

Rect fromSdl(const SDL_Rect& r) {
  return Rect{r.x, r.y, r.w, r.h};
}

Rect intersection(Rect a, Rect b) {
  const SDL_Rect first = toSdl(a);
  const SDL_Rect second = toSdl(b);
  SDL_Rect both{};
  if (!SDL_IntersectRect(&first, &second, &both)) return {};
  return fromSdl(both);
}

Rect moved(Rect r, int dx, int dy) {
  return Rect{r.x + dx, r.y + dy, r.width, r.height};
}

// The canvas's pixels of `area` (in the window) onto the surface at the same place.
void copyCanvas(SDL_Surface* surface, const LookCanvas& canvas, Rect place, Rect area) {
  // Clipping to `place` keeps the row and column offsets into the canvas from going negative.
  const Rect part = intersection(area, place);
  if (part.empty()) return;
  const auto pitch = static_cast<std::size_t>(canvas.size().width);
  // With the canvas 640 wide and placed at x 80, y 0, a part at x 100, y 10 starts at pixel 10 *
  // 640 + 20 = 6420.
  const std::uint32_t* from = canvas.pixels() + static_cast<std::size_t>(part.y - place.y) * pitch +
                              static_cast<std::size_t>(part.x - place.x);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  // Computed after the lock, since a surface that needs locking has valid `pixels` only while
  // locked. Its pitch counts bytes, unlike the canvas's pitch above, which counts pixels.
  auto* to = static_cast<std::uint8_t*>(surface->pixels) +
             static_cast<std::ptrdiff_t>(part.y) * surface->pitch +
             static_cast<std::ptrdiff_t>(part.x) * surface->format->BytesPerPixel;
  SDL_ConvertPixels(part.width, part.height, canvasFormat, from,
                    static_cast<int>(pitch * sizeof(std::uint32_t)), surface->format->format, to,
                    surface->pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

void fillBlack(SDL_Surface* surface, Rect area) {
  if (area.empty()) return;
  const SDL_Rect r = toSdl(area);
  SDL_FillRect(surface, &r, SDL_MapRGB(surface->format, 0, 0, 0));
}
}  // namespace

bool WindowSurface::show(const LookCanvas& canvas, Rect place, Rect drawn,
                         std::span<MessageLayer* const> overlays) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) {
    known_ = false;
    return false;
  }
  // The count of overlays must match too, as redrawOverlays() indexes overlays_ by the position in
  // `overlays`.
  if (!known_ || surface != shown_ || place != place_ || overlays.size() != overlays_.size()) {
    showWhole(surface, canvas, place, overlays);
    return true;
  }
  std::vector<SDL_Rect> sent;
  // `drawn` is in canvas coordinates: x 10 at a place of x 80 is x 90 in the window.
  const Rect changed = moved(drawn, place.x, place.y);
  copyCanvas(surface, canvas, place, changed);
  if (!changed.empty()) sent.push_back(toSdl(changed));
  // An unchanged overlay still needs drawing again when the canvas copy has just overwritten part
  // of it.
  const bool again = std::ranges::any_of(overlays, [&](MessageLayer* overlay) {
    return overlay->changed() || !intersection(changed, overlay->place(place)).empty();
  });
  // They may overlap: each goes back over what is under all of them.
  if (again) redrawOverlays(surface, canvas, place, overlays, sent);
  if (!sent.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, sent.data(), static_cast<int>(sent.size()));
  }
  return true;
}

void WindowSurface::redrawOverlays(SDL_Surface* surface, const LookCanvas& canvas, Rect place,
                                   std::span<MessageLayer* const> overlays,
                                   std::vector<SDL_Rect>& sent) {
  const Rect window{0, 0, surface->w, surface->h};
  // All areas, old and new, are restored before any overlay is drawn; in a single loop, restoring
  // a later overlay's area could wipe an earlier one that overlaps it.
  for (std::size_t i = 0; i < overlays.size(); ++i) {
    for (const Rect area : {overlays_[i], overlays[i]->place(place)}) {
      const Rect shown = intersection(area, window);
      if (shown.empty()) continue;
      restore(surface, canvas, place, shown);
      sent.push_back(toSdl(shown));
    }
  }
  for (std::size_t i = 0; i < overlays.size(); ++i) {
    overlays[i]->draw(surface, place);
    overlays_[i] = overlays[i]->place(place);
  }
}

void WindowSurface::showWhole(SDL_Surface* surface, const LookCanvas& canvas, Rect place,
                              std::span<MessageLayer* const> overlays) {
  restore(surface, canvas, place, Rect{0, 0, surface->w, surface->h});
  overlays_.clear();
  for (MessageLayer* overlay : overlays) {
    overlay->draw(surface, place);
    overlays_.push_back(overlay->place(place));
  }
  SDL_UpdateWindowSurface(window_);
  shown_ = surface;
  place_ = place;
  known_ = true;
}

void WindowSurface::restore(SDL_Surface* surface, const LookCanvas& canvas, Rect place, Rect area) {
  // Black goes first because copyCanvas() leaves whatever lies outside `place` untouched, such as
  // an overlay's old pixels on the border.
  fillBlack(surface, area);
  copyCanvas(surface, canvas, place, area);
}

}  // namespace vemu
