/*
 * Draws one message over the picture, through a renderer or onto a window's surface. The text is
 * drawn into an image at the scale that fits the picture, and draw wraps that image in a texture
 * or surface kept until the text or scale changes. set and forget mark the layer changed, and draw
 * clears the mark.
 */
#include "platform/sdl/message_layer.h"

#include <SDL.h>

namespace vemu {

MessageLayer::MessageLayer(Corner corner) : corner_(corner) {}
MessageLayer::~MessageLayer() = default;

void MessageLayer::Destroy::operator()(SDL_Texture* texture) const {
  SDL_DestroyTexture(texture);
}
void MessageLayer::Destroy::operator()(SDL_Surface* surface) const {
  SDL_FreeSurface(surface);
}

void MessageLayer::set(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  // Makes image draw the new text even when the picture's size is the same.
  imageScale_ = 0;
  texture_.reset();
  surface_.reset();
  changed_ = true;
}

void MessageLayer::forget() {
  // Only the texture belongs to the renderer; surface_ lies over image_'s own pixels and stays
  // usable.
  texture_.reset();
  changed_ = true;
}

const MessageImage& MessageLayer::image(Size picture) {
  if (text_.empty() || (imageScale_ != 0 && picture == fittedTo_)) return image_;
  fittedTo_ = picture;
  const int scale = fittingScale(text_, picture);
  // A new size that calls for the same scale keeps the image and what was made from it.
  if (scale == imageScale_) return image_;
  image_ = drawMessage(text_, scale);
  imageScale_ = scale;
  texture_.reset();
  surface_.reset();
  return image_;
}

Rect MessageLayer::place(Rect picture) {
  if (text_.empty()) return {};
  const Size size = image(Size{picture.width, picture.height}).size;
  return messagePlace(picture, size, imageScale_, corner_);
}

void MessageLayer::draw(SDL_Renderer* renderer, Rect picture) {
  // Cleared before the early return, so that drawing without a message also settles the change
  // that emptied it.
  changed_ = false;
  // Comes before the texture test, since place may draw the image again and drop the old texture.
  const Rect at = place(picture);
  if (at.empty()) return;
  if (!texture_) {
    texture_.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                     at.width, at.height));
    if (!texture_) return;
    SDL_UpdateTexture(texture_.get(), nullptr, image_.argb.data(),
                      at.width * static_cast<int>(sizeof(std::uint32_t)));
    SDL_SetTextureBlendMode(texture_.get(), SDL_BLENDMODE_BLEND);
  }
  const SDL_Rect destination{at.x, at.y, at.width, at.height};
  SDL_RenderCopy(renderer, texture_.get(), nullptr, &destination);
}

void MessageLayer::draw(SDL_Surface* surface, Rect picture) {
  changed_ = false;
  const Rect at = place(picture);
  if (at.empty()) return;
  if (!surface_) {
    // SDL does not copy these pixels, so image_.argb must stay in place as long as surface_ lives.
    surface_.reset(SDL_CreateRGBSurfaceWithFormatFrom(
        image_.argb.data(), at.width, at.height, 32,
        at.width * static_cast<int>(sizeof(std::uint32_t)), SDL_PIXELFORMAT_ARGB8888));
    if (!surface_) return;
    SDL_SetSurfaceBlendMode(surface_.get(), SDL_BLENDMODE_BLEND);
  }
  // Not const, because SDL writes the clipped rectangle back into it.
  SDL_Rect destination{at.x, at.y, at.width, at.height};
  SDL_BlitSurface(surface_.get(), nullptr, surface, &destination);
}

}  // namespace vemu
