#include <gtest/gtest.h>

#include <bit>
#include <bitset>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "screen/font.h"

namespace vemu {
namespace {

const Glyph& glyph(int code) {
  return glyphFor(static_cast<std::uint8_t>(code));
}

bool pixel(const Glyph& g, int x, int y) {
  return g[static_cast<std::size_t>(y)] & (0x80u >> x);
}

int pixelCount(const Glyph& g) {
  int n = 0;
  for (std::uint8_t row : g) n += std::popcount(row);
  return n;
}

int differingPixels(const Glyph& a, const Glyph& b) {
  int n = 0;
  for (std::size_t y = 0; y < 8; ++y) n += std::popcount(static_cast<unsigned>(a[y] ^ b[y]));
  return n;
}

// Bit y set when the pixel in column x, row y is set: a column read like a glyph row.
unsigned column(const Glyph& g, int x) {
  unsigned bits = 0;
  for (int y = 0; y < 8; ++y) bits |= pixel(g, x, y) ? 0x80u >> y : 0u;
  return bits;
}

TEST(FontTest, BlockCharactersAreExact) {
  EXPECT_EQ(glyph(219), (Glyph{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(glyph(220), (Glyph{0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(glyph(221), (Glyph{0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}));
  EXPECT_EQ(glyph(222), (Glyph{0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}));
  EXPECT_EQ(glyph(223), (Glyph{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}));
}

TEST(FontTest, ShadesGetDenserAndRepeatRegularly) {
  int previous = 0;
  for (int code = 176; code <= 178; ++code) {
    SCOPED_TRACE(code);
    const Glyph& g = glyph(code);
    const int count = pixelCount(g);
    EXPECT_GT(count, previous);
    EXPECT_LT(count, 64);
    previous = count;
    // A pattern that repeats every two rows and every four columns, so that neighbouring cells
    // continue it seamlessly, and that sets the same number of pixels in every row.
    for (int y = 0; y < 8; ++y) {
      const std::uint8_t row = g[static_cast<std::size_t>(y)];
      EXPECT_EQ(row, g[static_cast<std::size_t>((y + 2) % 8)]);
      EXPECT_EQ(row >> 4, row & 0x0F);
      EXPECT_EQ(std::popcount(row), count / 8);
    }
  }
  EXPECT_EQ(glyph(177), (Glyph{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}));
}

// Box drawing: vertical lines are two pixels wide like the letters' stems, a single one in
// columns 3-4 and a double one in columns 1-2 and 5-6; horizontal lines are one pixel tall like
// the letters' bars, a single one in row 3 and a double one in rows 2 and 4. So every piece meets
// its neighbours across the cell edges.
enum Line { none, single, doubled };

// The pixels a line leaves on a cell edge, as the bits of a glyph row (the topmost or leftmost
// pixel the most significant bit).
constexpr unsigned verticalLineOnEdge[] = {0x00, 0x18, 0x66};
constexpr unsigned horizontalLineOnEdge[] = {0x00, 0x10, 0x28};

bool isBoxPiece(int code) {
  return code >= 179 && code <= 218;
}

struct BoxPiece {
  int code;
  Line up, down, left, right;
};

// clang-format off
constexpr BoxPiece boxPieces[] = {
    // code up     down     left     right
    {179, single,  single,  none,    none},      // │
    {180, single,  single,  single,  none},      // ┤
    {181, single,  single,  doubled, none},      // ╡
    {182, doubled, doubled, single,  none},      // ╢
    {183, none,    doubled, single,  none},      // ╖
    {184, none,    single,  doubled, none},      // ╕
    {185, doubled, doubled, doubled, none},      // ╣
    {186, doubled, doubled, none,    none},      // ║
    {187, none,    doubled, doubled, none},      // ╗
    {188, doubled, none,    doubled, none},      // ╝
    {189, doubled, none,    single,  none},      // ╜
    {190, single,  none,    doubled, none},      // ╛
    {191, none,    single,  single,  none},      // ┐
    {192, single,  none,    none,    single},    // └
    {193, single,  none,    single,  single},    // ┴
    {194, none,    single,  single,  single},    // ┬
    {195, single,  single,  none,    single},    // ├
    {196, none,    none,    single,  single},    // ─
    {197, single,  single,  single,  single},    // ┼
    {198, single,  single,  none,    doubled},   // ╞
    {199, doubled, doubled, none,    single},    // ╟
    {200, doubled, none,    none,    doubled},   // ╚
    {201, none,    doubled, none,    doubled},   // ╔
    {202, doubled, none,    doubled, doubled},   // ╩
    {203, none,    doubled, doubled, doubled},   // ╦
    {204, doubled, doubled, none,    doubled},   // ╠
    {205, none,    none,    doubled, doubled},   // ═
    {206, doubled, doubled, doubled, doubled},   // ╬
    {207, single,  none,    doubled, doubled},   // ╧
    {208, doubled, none,    single,  single},    // ╨
    {209, none,    single,  doubled, doubled},   // ╤
    {210, none,    doubled, single,  single},    // ╥
    {211, doubled, none,    none,    single},    // ╙
    {212, single,  none,    none,    doubled},   // ╘
    {213, none,    single,  none,    doubled},   // ╒
    {214, none,    doubled, none,    single},    // ╓
    {215, doubled, doubled, single,  single},    // ╫
    {216, single,  single,  doubled, doubled},   // ╪
    {217, single,  none,    single,  none},      // ┘
    {218, none,    single,  none,    single},    // ┌
};
// clang-format on

TEST(FontTest, BoxPiecesReachExactlyTheirEdgesAtTheLineOffsets) {
  ASSERT_EQ(std::size(boxPieces), 40u);
  int code = 179;
  for (const BoxPiece& piece : boxPieces) {
    SCOPED_TRACE(piece.code);
    ASSERT_EQ(piece.code, code++);
    const Glyph& g = glyph(piece.code);
    EXPECT_EQ(unsigned{g[0]}, verticalLineOnEdge[piece.up]);
    EXPECT_EQ(unsigned{g[7]}, verticalLineOnEdge[piece.down]);
    EXPECT_EQ(column(g, 0), horizontalLineOnEdge[piece.left]);
    EXPECT_EQ(column(g, 7), horizontalLineOnEdge[piece.right]);
    // The horizontal lines keep to rows 2-4, so a vertical one runs straight, at its full width,
    // from the edge to them.
    EXPECT_EQ(g[1], g[0]);
    for (int y = 5; y < 7; ++y) EXPECT_EQ(g[static_cast<std::size_t>(y)], g[7]) << "row " << y;
  }
}

TEST(FontTest, OnlyTheBlankCodesAreBlank) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    if (code == 0 || code == 32 || code == 255) {
      EXPECT_EQ(glyph(code), Glyph{});
    } else {
      EXPECT_GT(pixelCount(glyph(code)), 0);
    }
  }
}

TEST(FontTest, PrintableAsciiCharactersAreAllDifferent) {
  std::set<Glyph> seen;
  for (int code = 33; code <= 126; ++code) {
    EXPECT_TRUE(seen.insert(glyph(code)).second) << "code " << code << " repeats a glyph";
  }
}

TEST(FontTest, NoTwoCodesShareAGlyphButTheBlankOnes) {
  std::map<Glyph, int> firstCodeOf;
  for (int code = 0; code < 256; ++code) {
    if (code == 0 || code == 32 || code == 255) continue;
    const auto [it, inserted] = firstCodeOf.emplace(glyph(code), code);
    EXPECT_TRUE(inserted) << "code " << code << " repeats the glyph of code " << it->second;
  }
}

// One pixel is too little to tell two characters apart. Box pieces are left out among themselves:
// a single line meeting a double vertical one is a one-pixel stub beside it, and always continues
// the line of its neighbour in the next cell.
TEST(FontTest, NoTwoGlyphsDifferInASinglePixel) {
  for (int a = 1; a < 255; ++a) {
    for (int b = a + 1; b < 255; ++b) {
      if (a == 32 || b == 32 || (isBoxPiece(a) && isBoxPiece(b))) continue;
      EXPECT_GE(differingPixels(glyph(a), glyph(b)), 2) << "codes " << a << " and " << b;
    }
  }
}

// A capital with a mark has to read as a capital beside the small letter with the same mark,
// although both fit their mark into the same eight rows: they differ by at least a whole row's
// worth of pixels.
TEST(FontTest, CapitalsWithMarksStandApartFromTheirSmallLetters) {
  struct CasePair {
    int capital, small;
  };
  constexpr CasePair pairs[] = {{128, 135}, {142, 132}, {143, 134}, {144, 130},
                                {146, 145}, {153, 148}, {154, 129}, {165, 164}};
  for (const CasePair& pair : pairs) {
    SCOPED_TRACE(pair.capital);
    EXPECT_GE(differingPixels(glyph(pair.capital), glyph(pair.small)), 8);
  }
}

// These small letters carry their mark in rows 0-1 above the base letter's whole body, so that
// the e keeps its eye and the others their shape.
TEST(FontTest, MarkedSmallLettersKeepTheBodyOfTheirBaseLetter) {
  struct Marked {
    int code;
    char base;
  };
  constexpr Marked letters[] = {{129, 'u'}, {130, 'e'}, {132, 'a'}, {136, 'e'}, {137, 'e'},
                                {138, 'e'}, {139, 'i'}, {148, 'o'}, {152, 'y'}};
  for (const Marked& letter : letters) {
    SCOPED_TRACE(letter.code);
    const Glyph& marked = glyph(letter.code);
    const Glyph& base = glyph(letter.base);
    EXPECT_NE(marked[0] | marked[1], 0) << "no mark";
    for (std::size_t y = 2; y < 8; ++y) EXPECT_EQ(marked[y], base[y]) << "row " << y;
  }
}

// Every row of the fractions is drawn in runs of at least two pixels, as wide as the digits'
// strokes.
TEST(FontTest, FractionsDrawTwoPixelStrokes) {
  for (int code : {171, 172}) {
    SCOPED_TRACE(code);
    for (std::uint8_t row : glyph(code)) {
      // A run of one pixel has no set neighbour on either side.
      const unsigned lone = row & ~(row << 1) & ~(row >> 1) & 0xFFu;
      EXPECT_EQ(lone, 0u) << "row " << std::bitset<8>(row);
    }
  }
}

TEST(FontTest, LettersAndDigitsKeepASpacingColumnAndOnlyDescendersReachTheBottomRow) {
  const std::string descenders = "gjpqy";
  for (int code = '0'; code <= 'z'; ++code) {
    const bool letter = (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
    if (!letter && !(code >= '0' && code <= '9')) continue;
    SCOPED_TRACE(std::string(1, static_cast<char>(code)));
    const Glyph& g = glyph(code);
    EXPECT_EQ(column(g, 7), 0u);
    EXPECT_EQ(g[7] != 0, descenders.find(static_cast<char>(code)) != std::string::npos);
  }
}

}  // namespace
}  // namespace vemu
