#include "pc/cp437.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

namespace {

TEST(Cp437, GlyphsThatAreEasilyMistaken) {
  const struct {
    std::uint8_t code;
    char32_t glyph;
  } cases[] = {
      {0x01, U'\u263A'}, {0x0D, U'\u266A'}, {0x14, U'\u00B6'}, {0x15, U'\u00A7'}, {0x1B, U'\u2190'},
      {0x41, U'A'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9E, U'\u20A7'}, {0xB0, U'\u2591'},
      {0xC4, U'\u2500'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xED, U'\u03C6'},
      {0xEE, U'\u03B5'}, {0xF9, U'\u2219'}, {0xFA, U'\u00B7'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pc::cp437_to_unicode(c.code), c.glyph) << "code " << int{c.code};
}

TEST(Cp437, EveryGlyphMapsBackToItsCode) {
  std::set<char32_t> seen;
  for (int code = 1; code < 256; ++code) {
    const char32_t glyph = pc::cp437_to_unicode(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(seen.insert(glyph).second) << "code " << code << " repeats a glyph";
    EXPECT_EQ(pc::unicode_to_cp437(glyph), code);
  }
  // Code 0 draws blank; a typed space is still code 32.
  EXPECT_EQ(pc::cp437_to_unicode(0), U' ');
  EXPECT_EQ(pc::unicode_to_cp437(U' '), 32);
}

TEST(Cp437, GlyphsAsUtf8) {
  const struct {
    std::uint8_t code;
    std::string_view utf8;
  } cases[] = {
      {0x00, " "},
      {0x41, "A"},
      {0x80, "\xC3\x87"},
      {0x9F, "\xC6\x92"},
      {0xFF, "\xC2\xA0"},
      {0x01, "\xE2\x98\xBA"},
      {0x7F, "\xE2\x8C\x82"},
      {0xC4, "\xE2\x94\x80"},
  };
  for (const auto& c : cases) {
    const pc::Utf8Glyph glyph = pc::cp437_to_utf8(c.code);
    EXPECT_EQ(glyph.text(), c.utf8) << "code " << int{c.code};
  }
}

TEST(Cp437, CharactersOutsideTheCodePageHaveNoCode) {
  for (char32_t character : {U'\u20AC', U'\u00E3', U'\u4E2D', U'\U0001F600', U'\u2603'})
    EXPECT_EQ(pc::unicode_to_cp437(character), -1)
        << std::hex << static_cast<std::uint32_t>(character);
}

TEST(Cp437, Utf8ReadBackAndRefused) {
  for (int code = 0; code < 256; ++code) {
    const pc::Utf8Glyph glyph = pc::cp437_to_utf8(static_cast<std::uint8_t>(code));
    std::size_t index = 0;
    EXPECT_EQ(pc::next_utf8_character(glyph.text(), index),
              pc::cp437_to_unicode(static_cast<std::uint8_t>(code)))
        << "code " << code;
    EXPECT_EQ(index, glyph.length);
  }
  // A lead byte cut short, a lone continuation, a continuation missing inside,
  // a lead byte no character has.
  for (const std::string_view broken : {"\xC3", "\x80", "\xE2\x94", "\xE2\x41\x80", "\xF8\x88"}) {
    std::size_t index = 0;
    EXPECT_FALSE(pc::next_utf8_character(broken, index)) << broken.size();
    EXPECT_EQ(index, 0u);
  }
}

}  // namespace
