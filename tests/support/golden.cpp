/*
 * Checks a drawn page against a stored indexed PNG by comparing colour numbers pixel by pixel; the
 * palette in the file plays no part. The short overload supplies the golden directory and hands
 * over to the long one, which either rewrites the golden image or reads it and scans both pages.
 * An unreadable golden image or an OutputError while writing comes back as text.
 */
#include "support/golden.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/output_error/output_error.h"
#include "platform/png/png_writer.h"
#include "support/indexed_image.h"

namespace vemu::test {

bool readIndexedPng(const std::string& path, Display::Page& page) {
  IndexedImage image;
  // The copy below checks no bounds, so the size has to match the page first. Other colour types
  // are refused because their samples are not palette indices.
  const bool fits = readImage(path, image) && image.width == Display::width &&
                    image.height == Display::height && image.colorType == PNG_COLOR_TYPE_PALETTE;
  if (!fits) return false;
  std::copy(image.pixels.begin(), image.pixels.end(), page.begin());
  return true;
}

namespace {

std::string writePage(const std::string& path, const Display::Page& page) {
  try {
    writeIndexedPng(path, Display::width, Display::height,
                    [&](int y) { return page.data() + y * Display::width; });
    return {};
  } catch (const OutputError& e) {
    return e.what();
  }
}

}  // namespace

std::string compareWithGolden(const std::string& name, const Display::Page& page) {
  return compareWithGolden(std::string(VEMU_TEST_DATA_DIR) + "/golden", name, page);
}

std::string compareWithGolden(const std::string& directory, const std::string& name,
                              const Display::Page& page) {
  const std::string path = directory + "/" + name + ".png";
  const std::string actualPath = directory + "/" + name + "-ACTUAL.png";
  const char* update = std::getenv("VEMU_UPDATE_GOLDEN");
  // Returns before the golden image is read, so an update can also create one that does not exist
  // yet.
  if (update && std::string(update) == "1") return writePage(path, page);
  Display::Page golden{};
  if (!readIndexedPng(path, golden)) return "cannot read " + path;

  std::ostringstream report;
  int differing = 0;
  // The box starts inside out, so the first differing pixel sets all four sides: (7,3) alone gives
  // x 7-7, y 3-3.
  int left = Display::width, top = Display::height, right = -1, bottom = -1;
  for (int y = 0; y < Display::height; ++y) {
    for (int x = 0; x < Display::width; ++x) {
      const auto i = static_cast<std::size_t>(y * Display::width + x);
      if (page[i] == golden[i]) continue;
      // The listing stops after ten pixels, while the count and the box still take in the rest.
      if (differing < 10) {
        report << "  (" << x << "," << y << "): colour " << int(page[i]) << ", golden "
               << int(golden[i]) << "\n";
      }
      ++differing;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (differing == 0) {
    std::remove(actualPath.c_str());  // left by an earlier mismatch
    return {};
  }
  std::ostringstream summary;
  summary << name << ": " << differing << " pixels differ within x " << left << "-" << right
          << ", y " << top << "-" << bottom << "\n"
          << report.str();
  const std::string written = writePage(actualPath, page);
  summary << (written.empty() ? "  the page as drawn: " + actualPath
                              : "  the page as drawn could not be written: " + written)
          << "\n  (regenerate on purpose with tools/update-golden.sh)";
  return summary.str();
}

}  // namespace vemu::test
