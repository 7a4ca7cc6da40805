#include "platform/picture/image_geometry.h"

#include <algorithm>

namespace vemu {

namespace {
// Picture rows per group when stretching to 4:3, and output rows per group.
constexpr int aspectFrom = 5;
constexpr int aspectTo = 6;
}  // namespace

ImageGeometry::ImageGeometry(int scale, bool aspect)
    : scale_(scale), width_(Picture::width * scale) {
  const int rows = (aspect ? Picture::height * aspectTo / aspectFrom : Picture::height) * scale;
  // The picture row under the centre of each output row, over the whole scaled height: at a
  // scale of five with the stretch every picture row becomes exactly six output rows.
  for (int y = 0; y < rows; ++y) sourceRows_.push_back((2 * y + 1) * Picture::height / (2 * rows));
  firstOutputRow_.assign(Picture::height + 1, height());
  for (int y = height() - 1; y >= 0; --y) {
    firstOutputRow_[static_cast<std::size_t>(sourceRow(y))] = y;
  }
}

Rect ImageGeometry::outputRect(Rect r) const {
  if (r.empty()) return {};
  const int top = firstOutputRow_[static_cast<std::size_t>(r.y)];
  const int bottom = firstOutputRow_[static_cast<std::size_t>(r.y + r.height)];
  return Rect{r.x * scale_, top, r.width * scale_, bottom - top};
}

void ImageGeometry::expandRow(const Picture& picture, int y, int x, int count,
                              std::uint8_t* out) const {
  const std::uint8_t* in = picture.row(sourceRow(y));
  if (scale_ == 1) {
    std::copy_n(in + x, count, out);
    return;
  }
  // Whole runs of `scale` copies, the first and last cut where the range is.
  for (int end = x + count; x < end;) {
    const int run = std::min(scale_ - x % scale_, end - x);
    out = std::fill_n(out, run, in[x / scale_]);
    x += run;
  }
}

ImageGeometry screenshotGeometry() {
  return ImageGeometry(5, true);
}

ScaledRows::ScaledRows(const Picture& picture, const ImageGeometry& geometry)
    : picture_(picture), geometry_(geometry), row_(static_cast<std::size_t>(geometry.width())) {}

const std::uint8_t* ScaledRows::operator()(int y) {
  if (geometry_.sourceRow(y) != expanded_) {
    geometry_.expandRow(picture_, y, 0, geometry_.width(), row_.data());
    expanded_ = geometry_.sourceRow(y);
  }
  return row_.data();
}

}  // namespace vemu
