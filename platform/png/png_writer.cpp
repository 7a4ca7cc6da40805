/*
 * Encodes a picture as PNG through libpng, row by row, as 4-bit palette or 8-bit RGB. The public
 * functions choose the format and either open a path or take the caller's stream; both ways meet
 * in writePngStream. There encode reports failure by returning false, because libpng's errors
 * arrive by longjmp, and only then is it turned into an exception.
 */
#include "platform/png/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/output_error/output_error.h"
#include "screen/palette.h"

namespace vemu {

namespace {

// Why libpng gave up: its own message, or errno's for a failed write.
struct PngFailure {
  char message[256] = "";
};

// libpng requires that an error handler never return. The message is copied first, cut to 255
// characters if longer, and the jump then lands at the setjmp in encode.
extern "C" void keepPngError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  png_longjmp(png, 1);
}

// Without a handler of its own, libpng would print warnings to stderr.
extern "C" void ignorePngWarning(png_structp, png_const_charp) {}

// Only trivially destructible objects live in here: libpng leaves it by longjmp on an error.
bool encode(std::FILE* file, int width, int height, bool rgb, const RowSource& row,
            PngFailure& failure) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, keepPngError, ignorePngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Passed once on the way in and again, with a nonzero result, after an error in any libpng call
  // below. A null `info` is tested first, so the jump buffer of a null `png` is never touched.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               rgb ? 8 : 4, rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (rgb) {
    // Rows of a look repeat their neighbours above: the Up filter alone finds that, cheaply.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_write_info(png, info);
    // libpng copies each row before it returns, so `row` may hand out the same buffer every time.
    for (int y = 0; y < height; ++y) png_write_row(png, row(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
  }
  png_color palette[16];
  for (std::size_t i = 0; i < 16; ++i) {
    palette[i] = {standardPalette[i].r, standardPalette[i].g, standardPalette[i].b};
  }
  png_set_PLTE(png, info, palette, 16);
  // Indexed pictures compress best unfiltered, and it saves the filter search on every row.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  // Rows come with one colour number a byte; this has libpng pack two into each byte, so 3 and 10
  // become 0x3A.
  png_set_packing(png);
  for (int y = 0; y < height; ++y) png_write_row(png, row(y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

void writePngStream(std::FILE* file, const std::string& name, int width, int height, bool rgb,
                    const RowSource& row) {
  PngFailure failure;
  // Cleared so that an error left by some earlier call is not reported as this write's.
  errno = 0;
  const bool encoded = encode(file, width, height, rgb, row, failure);
  const int writeErrno = errno;
  // The system's reason comes first, as it says more than libpng's general message for a failed
  // write; with errno still 0, libpng's own is used.
  if (!encoded) failToWrite(name, writeErrno ? std::strerror(writeErrno) : failure.message);
  // Bytes still in the stream's buffer may fail to reach the file only now.
  if (std::fflush(file) != 0) failToWrite(name);
}

void writePngFile(const std::string& path, int width, int height, bool rgb, const RowSource& row,
                  const std::string& shownAs) {
  const std::string& shown = shownAs.empty() ? path : shownAs;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) failToWrite(shown);
  try {
    writePngStream(file, shown, width, height, rgb, row);
  } catch (...) {
    // The stream is opened here, so it is closed here on failure too, before the error goes on.
    std::fclose(file);
    throw;
  }
  // Closing can still report a failed write, so its result counts as well.
  if (std::fclose(file) != 0) failToWrite(shown);
}

}  // namespace

void writeIndexedPng(const std::string& path, int width, int height, const RowSource& row,
                     const std::string& shownAs) {
  writePngFile(path, width, height, false, row, shownAs);
}

void writeIndexedPng(std::FILE* file, const std::string& name, int width, int height,
                     const RowSource& row) {
  writePngStream(file, name, width, height, false, row);
}

void writeRgbPng(const std::string& path, int width, int height, const RowSource& row,
                 const std::string& shownAs) {
  writePngFile(path, width, height, true, row, shownAs);
}

void writeRgbPng(std::FILE* file, const std::string& name, int width, int height,
                 const RowSource& row) {
  writePngStream(file, name, width, height, true, row);
}

}  // namespace vemu
