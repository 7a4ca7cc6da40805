#include "platform/sdl/message_layer.h"

#include <SDL.h>

#include "platform/overlay/message.h"

namespace vemu {

MessageLayer::MessageLayer() = default;
MessageLayer::~MessageLayer() = default;

void MessageLayer::Destroy::operator()(SDL_Texture* texture) const {
  SDL_DestroyTexture(texture);
}

void MessageLayer::set(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  texture_.reset();
  changed_ = true;
}

void MessageLayer::forget() {
  texture_.reset();
  changed_ = true;
}

void MessageLayer::draw(SDL_Renderer* renderer, Rect picture) {
  changed_ = false;
  if (text_.empty()) return;
  const int scale = messageScale(picture.height);
  if (!texture_ || scale != textureScale_) {
    const MessageImage image = drawMessage(text_, scale);
    texture_.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                     image.size.width, image.size.height));
    if (!texture_) return;
    SDL_UpdateTexture(texture_.get(), nullptr, image.argb.data(),
                      image.size.width * static_cast<int>(sizeof(std::uint32_t)));
    SDL_SetTextureBlendMode(texture_.get(), SDL_BLENDMODE_BLEND);
    textureScale_ = scale;
  }
  Size size;
  SDL_QueryTexture(texture_.get(), nullptr, nullptr, &size.width, &size.height);
  const Rect place = messagePlace(picture, size, scale);
  const SDL_Rect destination{place.x, place.y, place.width, place.height};
  SDL_RenderCopy(renderer, texture_.get(), nullptr, &destination);
}

}  // namespace vemu
