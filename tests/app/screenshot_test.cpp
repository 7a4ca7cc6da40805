// Screenshots as vemu saves them with F12: read back with libpng's decoder, their pixels against
// the picture in blocks of 5 x 6, and their names against the files already there.
#include "app/player/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "screen/palette.h"
#include "support/indexed_image.h"
#include "support/scratch.h"

namespace vemu {
namespace {

namespace fs = std::filesystem;
using test::IndexedImage;
using test::readImage;
using test::Scratch;

std::unique_ptr<Picture> uniformPicture(std::uint8_t color) {
  auto picture = std::make_unique<Picture>();
  picture->pixels.fill(color);
  return picture;
}

// Where the picture's pixel (x, y) must be in a screenshot: an exact block of 5 x 6.
void expectBlocksOfFiveBySix(const IndexedImage& image, const Picture& picture) {
  ASSERT_EQ(image.width, 1600u);
  ASSERT_EQ(image.height, 1200u);
  EXPECT_EQ(image.bitDepth, 4);
  EXPECT_EQ(image.colorType, PNG_COLOR_TYPE_PALETTE);
  ASSERT_EQ(image.palette.size(), 16u);
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(image.palette[i].r, standardPalette[i].r) << "colour " << i;
    EXPECT_EQ(image.palette[i].g, standardPalette[i].g) << "colour " << i;
    EXPECT_EQ(image.palette[i].b, standardPalette[i].b) << "colour " << i;
  }
  int wrong = 0;
  for (int y = 0; y < 1200; ++y) {
    for (int x = 0; x < 1600; ++x) {
      const std::uint8_t expected = picture.row(y / 6)[x / 5];
      if (image.at(x, y) == expected) continue;
      if (++wrong <= 5) {
        ADD_FAILURE() << "(" << x << ", " << y << ") shows " << int(image.at(x, y)) << ", picture ("
                      << x / 5 << ", " << y / 6 << ") is " << int(expected);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

struct PictureCase {
  const char* name;
  void (*make)(Picture& picture);
};

const PictureCase pictureCases[] = {
    {"every colour, no two neighbours alike",
     [](Picture& p) {
       for (int y = 0; y < Picture::height; ++y) {
         for (int x = 0; x < Picture::width; ++x) {
           p.pixels[static_cast<std::size_t>(y * Picture::width + x)] =
               static_cast<std::uint8_t>((x + 3 * y) % 16);
         }
       }
     }},
    {"colour 0 showing as colour 9",
     [](Picture& p) {
       auto frame = std::make_unique<Display::Frame>();
       frame->mode = Display::Mode::graphics;
       frame->colorZeroShows = 9;
       for (std::size_t i = 0; i < frame->pixels.size(); i += 7) frame->pixels[i] = 14;
       showFrame(*frame, 0, p);
     }},
    {"the text screen with its cursor",
     [](Picture& p) {
       auto frame = std::make_unique<Display::Frame>();
       frame->mode = Display::Mode::text;
       showFrame(*frame, 0, p);
     }},
};

class ScreenshotPictureTest : public testing::TestWithParam<PictureCase> {};

TEST_P(ScreenshotPictureTest, ShowsEveryPixelAsABlockOfFiveBySixInTheSixteenColours) {
  Scratch dir;
  auto picture = std::make_unique<Picture>();
  GetParam().make(*picture);
  ASSERT_EQ(saveScreenshot(*picture, dir.path()), "vemu-0001.png");
  IndexedImage image;
  ASSERT_TRUE(readImage(dir / "vemu-0001.png", image));
  expectBlocksOfFiveBySix(image, *picture);
}

INSTANTIATE_TEST_SUITE_P(Pictures, ScreenshotPictureTest, testing::ValuesIn(pictureCases));

TEST(ScreenshotTest, TakesTheFirstFreeNumberAndNeverReplacesAFile) {
  Scratch dir;
  for (const char* name : {"vemu-0001.png", "vemu-0003.png"}) std::ofstream(dir / name) << "mine";
  const auto picture = uniformPicture(4);
  EXPECT_EQ(saveScreenshot(*picture, dir.path()), "vemu-0002.png");
  EXPECT_EQ(saveScreenshot(*picture, dir.path()), "vemu-0004.png");
  for (const char* name : {"vemu-0001.png", "vemu-0003.png"}) {
    std::ifstream in(dir / name);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "mine") << name;
  }
  IndexedImage image;
  ASSERT_TRUE(readImage(dir / "vemu-0004.png", image));
  expectBlocksOfFiveBySix(image, *picture);
}

// Threads saving into one directory at once each get names of their own, and every file holds
// exactly one thread's picture: no name is taken twice between looking and creating.
TEST(ScreenshotTest, SavesAtTheSameTimeNeverShareAName) {
  Scratch dir;
  constexpr int threads = 4, each = 3;
  std::vector<std::unique_ptr<Picture>> pictures;
  std::array<std::vector<std::string>, threads> names;
  for (int t = 0; t < threads; ++t)
    pictures.push_back(uniformPicture(static_cast<std::uint8_t>(t + 1)));
  {
    std::vector<std::jthread> savers;
    for (int t = 0; t < threads; ++t) {
      savers.emplace_back([&, t] {
        for (int k = 0; k < each; ++k) names[t].push_back(saveScreenshot(*pictures[t], dir.path()));
      });
    }
  }
  std::set<std::string> all;
  for (int t = 0; t < threads; ++t) {
    for (const std::string& name : names[t]) {
      EXPECT_TRUE(all.insert(name).second) << name << " saved twice";
      IndexedImage image;
      ASSERT_TRUE(readImage(dir / name, image)) << name;
      EXPECT_EQ(image.pixels, std::vector<std::uint8_t>(image.pixels.size(), t + 1)) << name;
    }
  }
  EXPECT_EQ(all.size(), std::size_t{threads * each});
  EXPECT_EQ(dir.entries(), all);
}

TEST(ScreenshotTest, ADirectoryItCannotWriteInGivesTheReasonAndLeavesNoFile) {
  Scratch dir;
  std::ofstream(dir / "a-file") << "not a directory";
  fs::create_directory(dir / "full");
  for (int n = 1; n <= 9999; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "vemu-%04d.png", n);
    std::ofstream(dir / "full" + "/" + name);
  }
  const struct {
    std::string directory;
    std::string reason;
  } cases[] = {
      {dir / "missing", "No such file or directory"},
      {dir / "a-file", "Not a directory"},
      {dir / "full", "vemu-0001.png to vemu-9999.png all exist"},
  };
  const auto picture = uniformPicture(2);
  for (const auto& c : cases) {
    try {
      const std::string name = saveScreenshot(*picture, c.directory);
      ADD_FAILURE() << c.directory << ": saved as " << name;
    } catch (const ScreenshotError& e) {
      EXPECT_EQ(std::string(e.what()),
                "cannot save a screenshot in " + c.directory + ": " + c.reason);
    }
  }
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"a-file", "full"}));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "full"), fs::directory_iterator()), 9999);
}

}  // namespace
}  // namespace vemu
