#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "screen/errors.h"
#include "screen/screen.h"
#include "support/page_pixels.h"
#include "support/recording_host.h"

namespace vemu::test {

// A screen in the graphics mode on a recording host, with page 0 read back as pixels.
class GraphicsPageTest : public ::testing::Test {
 protected:
  void SetUp() override { screen.setScreenMode(ScreenState::graphicsMode, 0, 0); }
  PixelSet lit(int color = -1) const { return litPixels(screen.display().page(0), color); }
  Pixel pen() const { return {screen.state().penX, screen.state().penY}; }

  RecordingHost host;
  Screen screen{host, &host};
};

// A drawing call that must fail with a fatal error and leave the page untouched.
struct DrawErrorCase {
  const char* name;
  bool graphics;  // whether the graphics mode is selected first
  std::function<void(Screen&)> draw;
  FatalKind kind;
};

inline void PrintTo(const DrawErrorCase& c, std::ostream* out) {
  *out << c.name;
}

inline void expectFatalAndNothingDrawn(const DrawErrorCase& c) {
  RecordingHost host;
  Screen screen{host, &host};
  if (c.graphics) screen.setScreenMode(ScreenState::graphicsMode, 0, 0);
  try {
    c.draw(screen);
    ADD_FAILURE() << "no error";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.kind(), c.kind) << e.what();
  }
  EXPECT_TRUE(litPixels(screen.display().page(0)).empty());
}

}  // namespace vemu::test
