#include "support/golden.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include "screen/palette.h"

namespace vemu::test {

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

File openFile(const std::string& path, const char* mode) {
  return File(std::fopen(path.c_str(), mode), &std::fclose);
}

}  // namespace

bool writeIndexedPng(const std::string& path, const Display::Page& page) {
  File file = openFile(path, "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, Display::width, Display::height, 4, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    palette[i] = {standardPalette[static_cast<std::size_t>(i)].r,
                  standardPalette[static_cast<std::size_t>(i)].g,
                  standardPalette[static_cast<std::size_t>(i)].b};
  }
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  png_set_packing(png);
  for (int y = 0; y < Display::height; ++y) {
    png_write_row(png, page.data() + y * Display::width);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool readIndexedPng(const std::string& path, Display::Page& page) {
  File file = openFile(path, "rb");
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  const bool fits = png_get_image_width(png, info) == Display::width &&
                    png_get_image_height(png, info) == Display::height &&
                    png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
  if (!fits) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_packing(png);
  png_read_update_info(png, info);
  for (int y = 0; y < Display::height; ++y) {
    png_read_row(png, page.data() + y * Display::width, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

std::string compareWithGolden(const std::string& name, const Display::Page& page) {
  const std::string path = std::string(VEMU_TEST_DATA_DIR) + "/golden/" + name + ".png";
  const char* update = std::getenv("VEMU_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    return writeIndexedPng(path, page) ? std::string() : "cannot write " + path;
  }
  Display::Page golden{};
  if (!readIndexedPng(path, golden)) return "cannot read " + path;

  std::ostringstream report;
  int differing = 0;
  int left = Display::width, top = Display::height, right = -1, bottom = -1;
  for (int y = 0; y < Display::height; ++y) {
    for (int x = 0; x < Display::width; ++x) {
      const auto i = static_cast<std::size_t>(y * Display::width + x);
      if (page[i] == golden[i]) continue;
      if (differing < 10) {
        report << "  (" << x << "," << y << "): colour " << int(page[i]) << ", golden "
               << int(golden[i]) << "\n";
      }
      ++differing;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (differing == 0) return {};
  std::ostringstream summary;
  summary << name << ": " << differing << " pixels differ within x " << left << "-" << right
          << ", y " << top << "-" << bottom << "\n"
          << report.str() << "  (regenerate on purpose with tools/update-golden.sh)";
  return summary.str();
}

}  // namespace vemu::test
