// The golden-image comparison itself: a mismatch says where, and leaves the page as drawn
// beside the golden image to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/png/png_writer.h"
#include "support/golden.h"
#include "support/scratch.h"

namespace vemu {
namespace {

namespace fs = std::filesystem;

// The three comparisons share one scratch directory and depend on their order: a match leaves no
// extra file, a mismatch writes one, and the next match removes it.
TEST(GoldenTest, MismatchWritesTheActualPageBesideTheGolden) {
  const test::Scratch scratch;
  const fs::path dir = scratch.path();
  Display::Page page{};
  page[5] = 9;
  writeIndexedPng((dir / "page.png").string(), Display::width, Display::height,
                  [&](int y) { return page.data() + y * Display::width; });
  const fs::path actual = dir / "page-ACTUAL.png";

  EXPECT_EQ(test::compareWithGolden(dir.string(), "page", page), "");
  EXPECT_FALSE(fs::exists(actual));

  Display::Page drawn = page;
  // Index 3 * width + 7 is the pixel at x 7, y 3, so the reported box is a single point.
  drawn[3 * Display::width + 7] = 12;
  const std::string report = test::compareWithGolden(dir.string(), "page", drawn);
  EXPECT_NE(report.find("1 pixels differ within x 7-7, y 3-3"), std::string::npos) << report;
  EXPECT_NE(report.find(actual.string()), std::string::npos) << report;
  // Reading the file back shows that it holds the drawn page with colour 12, not the golden one
  // with colour 0 there.
  Display::Page written{};
  ASSERT_TRUE(test::readIndexedPng(actual.string(), written));
  EXPECT_EQ(written, drawn);

  EXPECT_EQ(test::compareWithGolden(dir.string(), "page", page), "");
  EXPECT_FALSE(fs::exists(actual)) << "a match removes what an earlier mismatch left";
}

}  // namespace
}  // namespace vemu
