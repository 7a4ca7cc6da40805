#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/look/look.h"

namespace vemu {

// A picture kept drawn in a look at one size, for a presenter: each draw renders again only
// the output pixels that show what changed since the last, and says where they are.
class LookCanvas {
 public:
  explicit LookCanvas(ChannelOrder order = ChannelOrder::argb);

  // Draws `picture` in `look` (sharp where crt does not fit) at `size`; returns the output
  // pixels drawn again, all of them when the look or the size changed or after forget().
  Rect draw(const Picture& picture, Look look, Size size);
  // The next draw draws everything.
  void forget() { known_ = false; }

  const std::uint32_t* pixels() const { return pixels_.data(); }
  Size size() const { return renderer_.size(); }
  Look look() const { return renderer_.look(); }

 private:
  LookRenderer renderer_;
  std::unique_ptr<Picture> drawn_ = std::make_unique<Picture>();
  std::vector<std::uint32_t> pixels_;
  bool known_ = false;
};

}  // namespace vemu
