// The glyph atlas: every code legible, and the glyphs that pictures are
// built from meeting their neighbours without seams.
#include "host/screen/glyph_atlas.h"

#include <gtest/gtest.h>

#include <string>

#include "drawn_glyphs.h"
#include "pc/cp437.h"
#include "psf_font.h"

namespace {

using Glyph = glyphs::Glyph;

Glyph atlas_glyph(std::uint8_t code) {
  Glyph g{};
  for (int y = 0; y < host::cell_height; ++y)
    g[y] = host::glyph_rows[code][y];
  return g;
}

Glyph glyph_of(char32_t c) {
  for (int code = 0; code < 256; ++code) {
    if (pc::cp437_to_unicode(static_cast<std::uint8_t>(code)) == c)
      return atlas_glyph(static_cast<std::uint8_t>(code));
  }
  ADD_FAILURE() << "no code for U+" << std::hex << static_cast<unsigned>(c);
  return {};
}

int pixel_count(const Glyph& g) {
  int n = 0;
  for (std::uint8_t line : g)
    n += __builtin_popcount(line);
  return n;
}

TEST(GlyphAtlas, EveryCodeButTheBlankOnesShowsPixelsAndNoTwoLookAlike) {
  for (int code = 0; code < 256; ++code) {
    const bool blank = code == 0x00 || code == 0x20 || code == 0xFF;
    EXPECT_EQ(pixel_count(atlas_glyph(static_cast<std::uint8_t>(code))) == 0, blank)
        << "code " << code;
    for (int other = 0; other < code && !blank; ++other)
      EXPECT_NE(atlas_glyph(static_cast<std::uint8_t>(code)),
                atlas_glyph(static_cast<std::uint8_t>(other)))
          << "codes " << other << " and " << code;
  }
}

TEST(GlyphAtlas, BlocksFillTheirPartOfTheCellExactly) {
  struct Case {
    char32_t c;
    std::uint8_t top, bottom;  // every line of the top half, of the bottom half
  };
  const Case cases[] = {{U'█', 0xFF, 0xFF},
                        {U'▀', 0xFF, 0x00},
                        {U'▄', 0x00, 0xFF},
                        {U'▌', 0xF0, 0xF0},
                        {U'▐', 0x0F, 0x0F}};
  for (const Case& k : cases) {
    const Glyph g = glyph_of(k.c);
    for (int y = 0; y < host::cell_height; ++y)
      EXPECT_EQ(g[y], y < 8 ? k.top : k.bottom)
          << "U+" << std::hex << unsigned(k.c) << " line " << y;
  }
}

// A pattern tiles when the cell below and the cell beside go on with it.
TEST(GlyphAtlas, ShadesTileAcrossCellsInTheirOwnDensity) {
  const struct {
    char32_t c;
    int pixels;
  } shades[] = {{U'░', 32}, {U'▒', 64}, {U'▓', 96}};
  for (const auto& s : shades) {
    const Glyph g = glyph_of(s.c);
    EXPECT_EQ(pixel_count(g), s.pixels);
    for (int y = 0; y < host::cell_height; ++y) {
      EXPECT_EQ(g[y], g[(y + 2) % host::cell_height]) << "line " << y;
      EXPECT_EQ(g[y] >> 4, g[y] & 0x0F) << "line " << y;
    }
  }
}

// Each edge of a box-drawing glyph is empty or shows exactly the single or
// the double line's cross-section, so that any two neighbours join.
TEST(GlyphAtlas, BoxLinesMeetTheCellEdgesWhereEveryNeighbourDoes) {
  auto column = [](const Glyph& g, int x) {
    std::uint32_t bits = 0;
    for (int y = 0; y < host::cell_height; ++y)
      bits = bits << 1 | ((g[y] >> (7 - x)) & 1u);
    return bits;
  };
  const std::uint32_t single_h = column(glyph_of(U'─'), 0), double_h = column(glyph_of(U'═'), 0);
  const std::uint8_t single_v = glyph_of(U'│')[0], double_v = glyph_of(U'║')[0];
  ASSERT_NE(single_h, 0u);
  ASSERT_NE(double_h, 0u);
  ASSERT_NE(single_v, 0u);
  ASSERT_NE(double_v, 0u);
  for (char32_t c = 0x2500; c <= 0x256C; ++c) {
    if (pc::unicode_to_cp437(c) < 0)
      continue;
    const Glyph g = glyph_of(c);
    for (std::uint32_t edge : {column(g, 0), column(g, 7)})
      EXPECT_TRUE(edge == 0 || edge == single_h || edge == double_h)
          << "U+" << std::hex << unsigned(c);
    for (std::uint8_t edge : {g[0], g[15]})
      EXPECT_TRUE(edge == 0 || edge == single_v || edge == double_v)
          << "U+" << std::hex << unsigned(c);
  }
  EXPECT_EQ(column(glyph_of(U'╬'), 0), double_h);
  EXPECT_EQ(glyph_of(U'╬')[0], double_v);
}

TEST(GlyphSources, BrokenInputIsRefusedWithWhatIsWrong) {
  glyphs::PsfFont font;
  EXPECT_EQ(glyphs::read_psf({0x36, 0x04, 0x02}, font), "not a PSF font");
  EXPECT_EQ(glyphs::read_psf({0x36, 0x04, 0x02, 0x08}, font), "glyphs are not 16 lines high");
  std::vector<std::uint8_t> no_table(4 + 256 * 16, 0);
  no_table[0] = 0x36;
  no_table[1] = 0x04;
  no_table[3] = 16;
  EXPECT_EQ(glyphs::read_psf(no_table, font), "the font has no Unicode table");
  no_table[2] = 0x02;
  EXPECT_EQ(glyphs::read_psf(no_table, font), "the Unicode table ends early");

  std::map<char32_t, Glyph> drawn;
  EXPECT_EQ(glyphs::read_drawn_glyphs("X+263A\n", drawn), "line 1: expected U+ and a code point");
  EXPECT_EQ(glyphs::read_drawn_glyphs("U+263A smile\n........\n", drawn),
            "line 3: expected 8 pixels of '#' and '.'");
}

}  // namespace
