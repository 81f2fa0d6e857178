#include "host/tty/terminal_palette.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pc/machine.h"

namespace host::tty {
namespace {

std::string palette_text(const std::uint8_t rgb[16][3], std::uint16_t colours) {
  char bytes[512];
  return std::string(bytes, put_palette(bytes, rgb, colours));
}

bool parse(const std::string& text, int& index, PaletteColour& colour) {
  return parse_palette_answer(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                              index, colour);
}

TEST(TerminalPalette, EachPcColourIsTheTerminalIndexOfItsName) {
  // PC: black blue green cyan red magenta brown grey, then the bright ones;
  // the terminal: black red green yellow blue magenta cyan white.
  constexpr std::uint8_t expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (std::uint8_t c = 0; c < 16; ++c)
    EXPECT_EQ(terminal_index(c), expected[c]) << int{c};
}

TEST(TerminalPalette, AnswersAreReadWithAnyOfOneToFourDigitsAndNothingElse) {
  struct Case {
    const char* text;
    int index;  // -1: no answer
    std::uint16_t value[3];
    std::uint8_t digits[3];
  };
  const Case cases[] = {
      {"4;1;rgb:cdcd/0000/0000", 1, {0xCDCD, 0, 0}, {4, 4, 4}},
      {"4;15;rgb:ff/ff/ff", 15, {0xFF, 0xFF, 0xFF}, {2, 2, 2}},
      {"4;7;rgb:A/5/0", 7, {0xA, 5, 0}, {1, 1, 1}},
      {"4;4;rgb:0/00/eee", 4, {0, 0, 0xEEE}, {1, 2, 3}},
      {"4;16;rgb:0/0/0", -1, {}, {}},
      {"4;100;rgb:0/0/0", -1, {}, {}},
      {"4;1;rgb:fffff/0/0", -1, {}, {}},
      {"4;1;rgb:0/0", -1, {}, {}},
      {"4;1;rgb:0//0", -1, {}, {}},
      {"4;1;rgb:0/0/0;", -1, {}, {}},
      {"4;1;rgba:0/0/0/0", -1, {}, {}},
      {"4;1;#000000", -1, {}, {}},
      {"10;rgb:0/0/0", -1, {}, {}},
      {"4;;rgb:0/0/0", -1, {}, {}},
      {"4;1;rgb:0/0/g", -1, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int index = -1;
    PaletteColour colour{};
    const bool read = parse(c.text, index, colour);
    EXPECT_EQ(read, c.index >= 0);
    if (!read || c.index < 0)
      continue;
    EXPECT_EQ(index, c.index);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(colour.value[k], c.value[k]);
      EXPECT_EQ(colour.digits[k], c.digits[k]);
    }
  }
}

TEST(TerminalPalette, DacColoursGoExactlyInTheFewestDigits) {
  // Every DAC component reaches the wire as its own fraction of 63, whatever
  // the 8-bit intensity it shows as: read back, it is the component again.
  for (std::uint8_t v = 0; v < 64; ++v) {
    const std::uint8_t eight = pc::dac_component_to_8bit(v);
    std::uint8_t rgb[16][3] = {};
    rgb[2][0] = eight;
    rgb[2][1] = eight;
    rgb[2][2] = pc::dac_component_to_8bit(v == 1 ? 2 : 1);  // 3 digits, whatever v
    const std::string text = palette_text(rgb, 1u << 2);
    ASSERT_EQ(text.substr(0, 4), "\x1b]4;");
    ASSERT_EQ(text.substr(text.size() - 2), "\x1b\\");
    int index = -1;
    PaletteColour colour{};
    ASSERT_TRUE(parse(text.substr(2, text.size() - 4), index, colour)) << text;
    EXPECT_EQ(index, 2);
    EXPECT_EQ(colour.digits[0], 3);
    EXPECT_EQ(colour.value[0] * 63 % 0xFFF, 0);
    EXPECT_EQ(colour.value[0] * 63 / 0xFFF, v);
  }
  // The VGA's own levels need one digit.
  std::uint8_t rgb[16][3] = {};
  rgb[1][2] = pc::dac_component_to_8bit(42);
  rgb[14][0] = rgb[14][1] = pc::dac_component_to_8bit(63);
  rgb[14][2] = pc::dac_component_to_8bit(21);
  EXPECT_EQ(palette_text(rgb, 1u << 1 | 1u << 14), "\x1b]4;4;rgb:0/0/a;11;rgb:f/f/5\x1b\\");
  EXPECT_EQ(palette_text(rgb, 0), "");
}

TEST(TerminalPalette, AllSixteenColoursTakeAtMost299Bytes) {
  std::uint8_t rgb[16][3];
  for (int c = 0; c < 16; ++c)
    for (int k = 0; k < 3; ++k)
      rgb[c][k] = pc::dac_component_to_8bit(static_cast<std::uint8_t>(1 + c + k));
  const std::string text = palette_text(rgb, 0xFFFF);
  EXPECT_EQ(text.size(), 299u);
  for (int c = 0; c < 16; ++c)
    EXPECT_NE(
        text.find(";" + std::to_string(terminal_index(static_cast<std::uint8_t>(c))) + ";rgb:"),
        std::string::npos);
}

TEST(TerminalPalette, TheRestoreResetsTheColoursSetThenGivesEachAsItWas) {
  UserPalette palette{};
  char bytes[palette_restore_capacity];
  auto restore = [&](std::uint16_t colours) {
    return std::string(bytes, put_palette_restore(bytes, palette, colours));
  };
  EXPECT_EQ(restore(0), "");                                      // none set: nothing to put back
  EXPECT_EQ(restore(1u << 3 | 1u << 12), "\x1b]104;3;12\x1b\\");  // none answered: the reset alone

  // xterm's 16 bits, in fewer digits where that is exact; one of mixed
  // counts no single count suits, as it came; only the colours set.
  palette.colours[1] = {{0xCDCD, 0, 0}, {4, 4, 4}};
  palette.colours[4] = {{0, 0, 0xEED}, {1, 2, 3}};
  palette.colours[12] = {{0x5C5D, 0x5C5C, 0xFFFF}, {4, 4, 4}};
  palette.colours[13] = {{0xEED, 0x5, 0x1}, {3, 4, 1}};
  palette.answered = 1u << 1 | 1u << 4 | 1u << 12 | 1u << 13;
  EXPECT_EQ(restore(1u << 1 | 1u << 4 | 1u << 12 | 1u << 13 | 1u << 14),
            "\x1b]104;1;4;12;13;14\x1b\\\x1b]4;1;rgb:cd/00/00;4;rgb:000/000/eed;"
            "12;rgb:5c5d/5c5c/ffff;13;rgb:eed/0005/1\x1b\\");
  EXPECT_EQ(restore(1u << 4), "\x1b]104;4\x1b\\\x1b]4;4;rgb:000/000/eed\x1b\\");

  // The longest the restore can be.
  for (int i = 0; i < 16; ++i)
    palette.colours[i] = {{0x1234, 0x1234, 0x1234}, {4, 4, 4}};
  palette.answered = 0xFFFF;
  EXPECT_LE(restore(0xFFFF).size(), palette_restore_capacity);
}

}  // namespace
}  // namespace host::tty
