#pragma once

#include <vector>

#include "platform/picture/picture.h"

namespace vemu {

// How pictures become output images with sharp pixels: every pixel repeated `scale` times
// across and down, and with `aspect` the 200 rows stretched to the 240 of a 4:3 picture, each
// output row showing the picture row under its centre. At scale 1 that shows the middle row of
// every five twice (rows 2, 7, 12 and so on); at scale 5 every row six times.
class ImageGeometry {
 public:
  explicit ImageGeometry(int scale = 1, bool aspect = false);

  int width() const { return width_; }
  int height() const { return static_cast<int>(sourceRows_.size()); }
  // The picture row that output row y shows.
  int sourceRow(int y) const { return sourceRows_[static_cast<std::size_t>(y)]; }
  // The output rectangle that shows the picture rectangle `r`.
  Rect outputRect(Rect r) const;
  // Output row y from output column x on, `count` pixels of colour numbers.
  void expandRow(const Picture& picture, int y, int x, int count, std::uint8_t* out) const;

 private:
  int scale_;
  int width_;
  std::vector<int> sourceRows_;
  std::vector<int> firstOutputRow_;  // per picture row, and one past the last
};

// A screenshot's, in the window and on the page alike: 1600 x 1200, every pixel of the picture
// an exact block of 5 x 6, 4:3 with no smoothing, as `vemu-capture --scale 5 --aspect` records
// frames.
ImageGeometry screenshotGeometry();

// The output rows of one picture through a geometry, top to bottom, for an image writer: each
// picture row is expanded once however many output rows show it. The row handed out stays valid
// until the next call.
class ScaledRows {
 public:
  ScaledRows(const Picture& picture, const ImageGeometry& geometry);
  const std::uint8_t* operator()(int y);

 private:
  const Picture& picture_;
  const ImageGeometry& geometry_;
  std::vector<std::uint8_t> row_;
  int expanded_ = -1;  // the picture row in row_
};

}  // namespace vemu
