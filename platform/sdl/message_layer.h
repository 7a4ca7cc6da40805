#pragma once

#include <memory>
#include <string>

#include "platform/picture/picture.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace vemu {

// The window's message over the picture, drawn onto the window after the picture has been
// scaled: never part of the picture, its screenshots or recordings.
class MessageLayer {
 public:
  MessageLayer();
  ~MessageLayer();
  MessageLayer(const MessageLayer&) = delete;
  MessageLayer& operator=(const MessageLayer&) = delete;

  // The message to show from now on; empty for none.
  void set(const std::string& text);
  // Whether the window must be drawn again for it since the last draw.
  bool changed() const { return changed_; }
  // Over the picture at `picture` in the renderer's output.
  void draw(SDL_Renderer* renderer, Rect picture);
  // The renderer lost its textures.
  void forget();

 private:
  struct Destroy {
    void operator()(SDL_Texture* texture) const;
  };
  std::string text_;
  bool changed_ = false;
  std::unique_ptr<SDL_Texture, Destroy> texture_;
  int textureScale_ = 0;
};

}  // namespace vemu
