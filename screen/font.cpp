// The 8 x 8 font of all 256 code page 437 characters, drawn for this project.
//
// The glyphs are kept as pictures in font_glyphs.inc: one block per code, in code order, eight
// rows of eight cells, '#' for a set pixel and '.' for a clear one. They are turned into bit rows
// while compiling; a block out of order, a missing or extra code, or a row of the wrong length or
// with another character stops the build.
#include "screen/font.h"

#include <string_view>

namespace vemu {

namespace {

struct GlyphArt {
  int code;
  std::string_view rows[8];
};

constexpr GlyphArt glyphArt[] = {
#include "screen/font_glyphs.inc"
};

// Not a constant expression (so a compile error) when reached: names what is wrong with the art.
void badGlyphArt(const char* /*what*/) {}

consteval std::array<Glyph, 256> parseFont() {
  std::array<Glyph, 256> font{};
  int next = 0;
  for (const GlyphArt& art : glyphArt) {
    if (art.code != next) badGlyphArt("glyph blocks must list every code from 0 to 255 in order");
    Glyph& glyph = font[static_cast<std::size_t>(next)];
    for (std::size_t r = 0; r < 8; ++r) {
      const std::string_view row = art.rows[r];
      if (row.size() != 8) badGlyphArt("a glyph row must have exactly eight cells");
      std::uint8_t bits = 0;
      for (std::size_t c = 0; c < row.size(); ++c) {
        if (row[c] == '#') {
          bits = static_cast<std::uint8_t>(bits | (0x80u >> c));
        } else if (row[c] != '.') {
          badGlyphArt("a glyph cell must be '#' (set) or '.' (clear)");
        }
      }
      glyph[r] = bits;
    }
    ++next;
  }
  if (next != 256) badGlyphArt("glyph blocks must list every code from 0 to 255 in order");
  return font;
}

constexpr std::array<Glyph, 256> font = parseFont();

}  // namespace

const Glyph& glyphFor(std::uint8_t code) {
  return font[code];
}

}  // namespace vemu
