#pragma once

#include <memory>
#include <string>

#include "platform/overlay/message.h"
#include "platform/picture/picture.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace vemu {

// The window's message over the picture, drawn onto the window after the picture has been
// scaled: never part of the picture, its screenshots or recordings.
class MessageLayer {
 public:
  explicit MessageLayer(Corner corner = Corner::lowerLeft);
  ~MessageLayer();
  MessageLayer(const MessageLayer&) = delete;
  MessageLayer& operator=(const MessageLayer&) = delete;

  // The message to show from now on ('\n' parts its lines); empty for none.
  void set(const std::string& text);
  // Whether the window must be drawn again for it since the last draw.
  bool changed() const { return changed_; }
  // Over the picture at `picture` in the renderer's output.
  void draw(SDL_Renderer* renderer, Rect picture);
  // Over the picture at `picture` on a window's surface.
  void draw(SDL_Surface* surface, Rect picture);
  // Where the message goes over the picture at `picture`; empty for none.
  Rect place(Rect picture);
  // The renderer lost its textures.
  void forget();

 private:
  struct Destroy {
    void operator()(SDL_Texture* texture) const;
    void operator()(SDL_Surface* surface) const;
  };
  // The message's image for a picture of this size, drawn again when the size calls for
  // another scale; empty without a message.
  const MessageImage& image(Size picture);

  Corner corner_;
  std::string text_;
  bool changed_ = false;
  MessageImage image_;
  int imageScale_ = 0;  // 0: image_ is not drawn for text_
  Size fittedTo_;       // the picture's size imageScale_ was chosen for
  std::unique_ptr<SDL_Texture, Destroy> texture_;
  std::unique_ptr<SDL_Surface, Destroy> surface_;  // over image_'s pixels
};

}  // namespace vemu
