/*
 * Checks a drawn RGB image against a stored PNG, pixel by pixel, and reports through strings in
 * which empty means success. The comparison loads the golden through the reader and saves a
 * mismatching image through the writer, which turns a thrown output error into text. With the
 * update variable set to 1, nothing is compared and the result is that of writing the golden.
 */
#include "support/rgb_golden.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/output_error/output_error.h"
#include "platform/png/png_writer.h"

namespace vemu::test {

bool readRgbPng(const std::string& path, RgbImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_RGB;
  image.size = Size{static_cast<int>(png.width), static_cast<int>(png.height)};
  // The size follows from the format set above, so the order matters. Where a PNG has
  // transparency, libpng composites onto this buffer, as no background is passed below, so the
  // zeros make it black.
  image.rgb.assign(PNG_IMAGE_SIZE(png), 0);
  // The row stride of 0 packs the rows without padding, as the comparison expects. On failure the
  // image has already been overwritten.
  if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
    png_image_free(&png);
    return false;
  }
  return true;
}

namespace {

std::string writeImage(const std::string& path, const RgbImage& image) {
  try {
    const auto stride = static_cast<std::size_t>(image.size.width) * 3;
    writeRgbPng(path, image.size.width, image.size.height,
                [&](int y) { return image.rgb.data() + static_cast<std::size_t>(y) * stride; });
    return {};
  } catch (const OutputError& e) {
    return e.what();
  }
}

}  // namespace

std::string compareWithRgbGolden(const std::string& name, const RgbImage& image) {
  const std::string directory = std::string(VEMU_TEST_DATA_DIR) + "/golden";
  const std::string path = directory + "/" + name + ".png";
  const std::string actualPath = directory + "/" + name + "-ACTUAL.png";
  const char* update = std::getenv("VEMU_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") return writeImage(path, image);
  RgbImage golden;
  if (!readRgbPng(path, golden)) return "cannot read " + path;
  std::ostringstream report;
  report << name << ": ";
  if (golden.size != image.size) {
    report << "drawn " << image.size.width << " x " << image.size.height << ", golden "
           << golden.size.width << " x " << golden.size.height;
  } else {
    std::ostringstream where;
    int differing = 0;
    for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
      // Equal sizes keep this index within the golden's bytes too.
      if (std::equal(image.rgb.begin() + i, image.rgb.begin() + i + 3, golden.rgb.begin() + i)) {
        continue;
      }
      // Counts each differing pixel but lists just the first ten.
      if (differing++ < 10) {
        // At width 320, byte 1923 is pixel 641, shown as (1,2).
        const auto pixel = static_cast<int>(i / 3);
        where << "\n  (" << pixel % image.size.width << "," << pixel / image.size.width
              << "): " << int(image.rgb[i]) << " " << int(image.rgb[i + 1]) << " "
              << int(image.rgb[i + 2]) << ", golden " << int(golden.rgb[i]) << " "
              << int(golden.rgb[i + 1]) << " " << int(golden.rgb[i + 2]);
      }
    }
    if (differing == 0) {
      // A match clears away the image left by an earlier mismatch.
      std::remove(actualPath.c_str());
      return {};
    }
    report << differing << " pixels differ" << where.str();
  }
  const std::string written = writeImage(actualPath, image);
  report << (written.empty() ? "\n  as drawn: " + actualPath
                             : "\n  as drawn could not be written: " + written);
  return report.str();
}

}  // namespace vemu::test
