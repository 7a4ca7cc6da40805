// The GIF and PNG writers on arbitrary pictures, read back with giflib and libpng.
//
// A PNG of any size, its rows cut from the picture, must read back as a 4-bit indexed image
// with the standard palette and exactly those colour numbers. A run of pictures given to the
// GIF recorder at the refreshes of a rate it supports, scaled and stretched as the options
// allow, must play back (every frame drawn over the last) as the same pictures, each shown
// for the hundredths between its rounded start and end, the last one left out when it rounds
// to no time at all.
//
// Input: a byte choosing the writers and the geometry, the refresh rate, then pictures: each
// a few painted rectangles or raw runs of pixels over the one before, and how many refreshes
// it shows for; the end of the run and the PNG's size come last.
#include <gif_lib.h>
#include <png.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/images.h"
#include "platform/capture/frame_recorders.h"
#include "platform/capture/gif_recorder.h"
#include "platform/output_error/output_error.h"
#include "platform/picture/image_geometry.h"
#include "platform/png/png_writer.h"
#include "screen/palette.h"

namespace vemu::fuzz {
namespace {

constexpr int maxPictures = 8;

[[noreturn]] void fail(const char* what) {
  fuzz::fail("image writers", what);
}

// A private directory for the files of this process, removed when it ends.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string name = (std::filesystem::temp_directory_path() / "vemu-fuzz-XXXXXX").string();
    if (!mkdtemp(name.data())) fail("cannot make a scratch directory");
    path_ = name;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const char* name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

const ScratchDirectory& scratch() {
  static const ScratchDirectory directory;
  return directory;
}

// --- Pictures ------------------------------------------------------------------------------

void paint(Input& in, Picture& picture) {
  const int edits = in.byte() % 4;
  for (int i = 0; i < edits; ++i) {
    if (in.byte() % 2) {
      const int x0 = in.u16() % Picture::width, y0 = in.u16() % Picture::height;
      const int x1 = std::min(Picture::width, x0 + 1 + in.u16() % Picture::width);
      const int y1 = std::min(Picture::height, y0 + 1 + in.byte());
      const std::uint8_t color = in.byte() % 16;
      for (int y = y0; y < y1; ++y) {
        std::fill(picture.pixels.begin() + y * Picture::width + x0,
                  picture.pixels.begin() + y * Picture::width + x1, color);
      }
    } else {
      // Two pixels a byte, from anywhere on.
      std::size_t at = in.u16() % picture.pixels.size();
      for (const char c : in.text()) {
        const auto b = static_cast<std::uint8_t>(c);
        for (const std::uint8_t pixel : {std::uint8_t(b & 15u), std::uint8_t(b >> 4)}) {
          if (at < picture.pixels.size()) picture.pixels[at++] = pixel;
        }
      }
    }
  }
}

struct Shown {
  Picture picture;
  std::int64_t refresh = 0;  // the refresh it starts at
};

// --- PNG -----------------------------------------------------------------------------------

struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

// Only trivially destructible objects are made between setjmp and the end: libpng leaves by
// longjmp on an error.
bool readPng(std::FILE* file, Image& image, bool& standardPalette) {
  PngReader r;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  r.info = r.png ? png_create_info_struct(r.png) : nullptr;
  if (!r.info || setjmp(png_jmpbuf(r.png))) return false;
  png_init_io(r.png, file);
  png_read_info(r.png, r.info);
  if (png_get_color_type(r.png, r.info) != PNG_COLOR_TYPE_PALETTE ||
      png_get_bit_depth(r.png, r.info) != 4 ||
      png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE ||
      static_cast<int>(png_get_image_width(r.png, r.info)) != image.width ||
      static_cast<int>(png_get_image_height(r.png, r.info)) != image.height) {
    return false;
  }
  png_colorp palette = nullptr;
  int colors = 0;
  png_get_PLTE(r.png, r.info, &palette, &colors);
  standardPalette = colors == 16;
  for (int i = 0; standardPalette && i < colors; ++i) {
    const Rgb& c = vemu::standardPalette[static_cast<std::size_t>(i)];
    standardPalette = palette[i].red == c.r && palette[i].green == c.g && palette[i].blue == c.b;
  }
  png_set_packing(r.png);
  png_read_update_info(r.png, r.info);
  for (int y = 0; y < image.height; ++y) {
    png_read_row(r.png, image.pixels.data() + static_cast<std::size_t>(y * image.width), nullptr);
  }
  png_read_end(r.png, nullptr);
  return true;
}

void checkPng(Input& in, const Picture& picture) {
  const int width = 1 + in.u16() % (2 * Picture::width);
  const int height = 1 + in.u16() % (2 * Picture::height);
  const Image expected = tiled(picture, width, height, in.byte());
  const std::string path = scratch().file("picture.png");
  writeIndexedPng(path, expected.width, expected.height, [&](int y) {
    return expected.pixels.data() + static_cast<std::size_t>(y * expected.width);
  });
  Image read{expected.width, expected.height, expected.pixels};
  std::fill(read.pixels.begin(), read.pixels.end(), std::uint8_t{0xFF});
  bool standardPalette = false;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
  if (!file || !readPng(file.get(), read, standardPalette)) fail("PNG unreadable");
  if (!standardPalette) fail("PNG palette is not the standard one");
  if (read != expected) fail("PNG reads back other pixels");
}

// --- GIF -----------------------------------------------------------------------------------

struct Frame {
  Image image;
  int delay = 0;  // hundredths
};

bool hasLoopExtension(const SavedImage& first) {
  for (int i = 0; i < first.ExtensionBlockCount; ++i) {
    const ExtensionBlock& b = first.ExtensionBlocks[i];
    if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
        std::equal(b.Bytes, b.Bytes + 11, "NETSCAPE2.0")) {
      return true;
    }
  }
  return false;
}

// Plays the GIF back: every frame drawn over the one before, frames that change nothing
// adding their time to the picture shown.
std::vector<Frame> playGif(const std::string& path, int width, int height) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) fail("GIF unopenable");
  const std::unique_ptr<GifFileType, void (*)(GifFileType*)> closer(
      gif, [](GifFileType* g) { DGifCloseFile(g, nullptr); });
  if (DGifSlurp(gif) != GIF_OK) fail("GIF unreadable");
  if (gif->SWidth != width || gif->SHeight != height) fail("GIF of another size");
  const ColorMapObject* map = gif->SColorMap;
  if (!map || map->ColorCount != 16) fail("GIF without the 16 colours");
  for (std::size_t i = 0; i < 16; ++i) {
    const GifColorType& c = map->Colors[i];
    const Rgb& s = standardPalette[i];
    if (c.Red != s.r || c.Green != s.g || c.Blue != s.b) fail("GIF palette is not the standard");
  }
  if (gif->ImageCount < 1) fail("GIF without a frame");
  if (!hasLoopExtension(gif->SavedImages[0])) fail("GIF does not loop");

  std::vector<Frame> frames;
  Image canvas{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height))};
  Image before;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& d = image.ImageDesc;
    if (d.Left < 0 || d.Top < 0 || d.Width < 1 || d.Height < 1 || d.Left + d.Width > width ||
        d.Top + d.Height > height || d.Interlace || d.ColorMap) {
      fail("GIF frame outside the picture or with its own colours");
    }
    GraphicsControlBlock control{};
    if (DGifSavedExtensionToGCB(gif, i, &control) != GIF_OK) fail("GIF frame without timing");
    if (control.DisposalMode != DISPOSE_DO_NOT ||
        control.TransparentColor != NO_TRANSPARENT_COLOR) {
      fail("GIF frame is not drawn over the last");
    }
    if (!frames.empty()) before = canvas;
    drawOver(canvas, d.Left, d.Top, d.Width, d.Height, image.RasterBits);
    if (!frames.empty() && canvas == before) {
      frames.back().delay += control.DelayTime;
    } else {
      frames.push_back({canvas, control.DelayTime});
    }
  }
  return frames;
}

std::int64_t periodTimeOfRefresh(std::int64_t k, int hz) {
  return k * 1'000'000'000 / hz;
}

void checkGif(Input& in, const std::vector<Shown>& shown, int hz, int scale, bool aspect) {
  const std::int64_t lastStart = periodTimeOfRefresh(shown.back().refresh, hz);
  // The end: within the last refresh, or minutes later (frames longer than the 16-bit delay).
  const std::int64_t end =
      lastStart + static_cast<std::int64_t>(in.word()) * (in.byte() % 8 == 0 ? 1000 : 1);
  const std::string path = scratch().file("run.gif");
  {
    capture::GifRecorder gif(path, ImageGeometry(scale, aspect));
    for (std::size_t i = 0; i < shown.size(); ++i) {
      // Every refresh of the picture: the first one a change, the others repeats.
      const std::int64_t next = i + 1 < shown.size() ? shown[i + 1].refresh : shown[i].refresh + 1;
      for (std::int64_t k = shown[i].refresh; k < next; ++k) {
        gif.picture(shown[i].picture, periodTimeOfRefresh(k, hz), k == shown[i].refresh);
      }
    }
    gif.finish(end, {});
    capture::commitAll({gif.output()});
  }

  std::vector<Frame> expected;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const std::int64_t start = capture::centiseconds(periodTimeOfRefresh(shown[i].refresh, hz));
    const std::int64_t stop =
        i + 1 < shown.size() ? capture::centiseconds(periodTimeOfRefresh(shown[i + 1].refresh, hz))
                             : capture::centiseconds(end);
    if (i > 0 && i + 1 == shown.size() && stop == start) break;  // never shows
    expected.push_back({expanded(shown[i].picture, scale, aspect), static_cast<int>(stop - start)});
  }
  const std::vector<Frame> played =
      playGif(path, expected.front().image.width, expected.front().image.height);
  if (played.size() != expected.size()) fail("GIF plays another number of pictures");
  for (std::size_t i = 0; i < played.size(); ++i) {
    if (played[i].image != expected[i].image) fail("GIF plays another picture");
    if (played[i].delay != expected[i].delay) fail("GIF shows a picture for another time");
  }
}

void run(Input& in) {
  const std::uint8_t choice = in.byte();
  const bool png = choice % 3 != 1;
  const bool gif = choice % 3 != 0;
  static constexpr std::array<int, 4> scales = {1, 1, 2, 3};
  const int scale = scales[(choice >> 2) % scales.size()];
  const bool aspect = (choice >> 4) & 1;
  const int hz = 1 + in.byte() % capture::GifRecorder::maxRefreshHz;

  // Pictures, each different from the one before, and the refresh each starts at.
  std::vector<Shown> shown;
  Picture picture;
  std::int64_t refresh = 0;
  while (!in.empty() && shown.size() < maxPictures) {
    paint(in, picture);
    if (!shown.empty() && shown.back().picture == picture) continue;
    shown.push_back({picture, refresh});
    refresh += 1 + in.byte() % 8;
  }
  if (shown.empty()) shown.push_back({picture, 0});

  try {
    if (gif) checkGif(in, shown, hz, scale, aspect);
    if (png) checkPng(in, shown.back().picture);
  } catch (const OutputError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    fail("a writer failed");
  }
}

}  // namespace
}  // namespace vemu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vemu::fuzz::Input in(data, size);
  vemu::fuzz::run(in);
  return 0;
}
