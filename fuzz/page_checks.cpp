/*
 * Checks whole display pages quickly by loading eight one-byte pixels into a 64-bit word. The
 * colour and blank checks OR all words together and test once at the end, while the page
 * comparison looks at single pixels only in words that differ. Text is checked by building each
 * expected glyph row as a word and comparing it with the page.
 */
#include "fuzz/page_checks.h"

#include <cstdint>
#include <cstring>

#include "screen/font.h"

namespace vemu::fuzz {

namespace {

// Pages are scanned eight pixels at a time, a text cell's row in one word.
constexpr std::size_t wordSize = sizeof(std::uint64_t);
// The scans advance a full word at a time, so a remainder would make the last load run past the
// page.
static_assert(Display::Page().size() % wordSize == 0);
constexpr int cell = 8;

std::uint64_t wordAt(const Display::Page& page, std::size_t i) {
  std::uint64_t w;
  std::memcpy(&w, page.data() + i, wordSize);
  return w;
}

// The eight pixels of a glyph row, as 0 or 1 bytes in memory order, leftmost pixel first.
struct GlyphRows {
  std::uint64_t ones[256];
  GlyphRows() {
    for (unsigned bits = 0; bits < 256; ++bits) {
      std::uint8_t pixels[cell];
      // Bit 7 is the leftmost pixel: 0x81 gives 1, 0, 0, 0, 0, 0, 0, 1.
      for (int c = 0; c < cell; ++c) pixels[c] = (bits & (0x80u >> c)) ? 1 : 0;
      std::memcpy(&ones[bits], pixels, wordSize);
    }
  }
};

bool showsCell(const Display::Page& page, int row, int column, TextCell text) {
  static const GlyphRows rows;
  const Glyph& glyph = glyphFor(text.code);
  for (int r = 0; r < cell; ++r) {
    // Multiplying paints all eight pixels at once. Each byte is 0 or 1 and the colour fits a byte,
    // so nothing carries into a neighbour: 0x81 in colour 5 gives 5, six zeros, 5.
    const std::uint64_t expected = rows.ones[glyph[static_cast<std::size_t>(r)]] * text.color;
    const auto at = static_cast<std::size_t>((row * cell + r) * Display::width + column * cell);
    if (wordAt(page, at) != expected) return false;
  }
  return true;
}

}  // namespace

bool changedOnlyTo(const Display::Page& before, const Display::Page& after, int color) {
  for (std::size_t i = 0; i < after.size(); i += wordSize) {
    if (wordAt(before, i) == wordAt(after, i)) continue;
    for (std::size_t j = i; j < i + wordSize; ++j) {
      if (after[j] == before[j]) continue;
      // The range test comes first so that it also applies with color -1.
      if (after[j] > 15 || (color >= 0 && after[j] != color)) return false;
    }
  }
  return true;
}

bool holdsOnlyColors(const Display::Page& page) {
  std::uint64_t high = 0;
  for (std::size_t i = 0; i < page.size(); i += wordSize) high |= wordAt(page, i);
  return (high & 0xF0F0F0F0F0F0F0F0u) == 0;
}

bool isBlank(const Display::Page& page) {
  std::uint64_t any = 0;
  for (std::size_t i = 0; i < page.size(); i += wordSize) any |= wordAt(page, i);
  return any == 0;
}

bool showsText(const Display::Page& page, const TextPage& cells) {
  for (int row = 0; row < ScreenState::rows; ++row) {
    for (int column = 0; column < ScreenState::columns; ++column) {
      const TextCell text = cells[static_cast<std::size_t>(row * ScreenState::columns + column)];
      if (!showsCell(page, row, column, text)) return false;
    }
  }
  return true;
}

}  // namespace vemu::fuzz
