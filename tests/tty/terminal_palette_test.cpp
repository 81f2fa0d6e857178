/*
 * Checks the byte strings that set, probe and restore a terminal's sixteen colours, and the
 * reading of the terminal's answers. Each writer fills a caller's buffer and returns a length, so
 * the tests compare whole strings and hold the longest output against the declared capacity. The
 * probe test joins both halves: answers go through the parser into the user's palette first and
 * then into the probe's record, from which the form for setting colours is chosen.
 */
#include "host/tty/output/terminal_palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace host::tty {
namespace {

// The returned length bounds the string, so the buffer needs no terminating zero.
std::string palette_text(const std::uint8_t rgb[16][3], std::uint16_t colours, PaletteForm form) {
  char bytes[palette_capacity];
  return std::string(bytes, put_palette(bytes, rgb, colours, form));
}

// Takes the text between the OSC introducer and its terminator, without either of them.
bool parse(const std::string& text, int& index, PaletteColour& colour) {
  return parse_palette_answer(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                              index, colour);
}

TEST(TerminalPalette, EachPcColourIsTheTerminalIndexOfItsName) {
  // PC: black blue green cyan red magenta brown grey, then the bright ones;
  // the terminal: black red green yellow blue magenta cyan white.
  constexpr std::uint8_t expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  // The mapping swaps bits 0 and 2 and keeps bits 1 and 3: cyan is 3 (011) on the PC and 6 (110)
  // in the terminal. The cast to int makes a failure print a number and not a character.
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
  // The digit count is kept beside the value because it gives the scale: ff in two digits is full
  // intensity, while 00ff in four is nearly black.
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
    // EXPECT_EQ does not end the test, so a wrongly accepted or refused text has to be skipped
    // here; its values have nothing to be compared with.
    if (!read || c.index < 0)
      continue;
    EXPECT_EQ(index, c.index);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(colour.value[k], c.value[k]);
      EXPECT_EQ(colour.digits[k], c.digits[k]);
    }
  }
}

TEST(TerminalPalette, ColoursGoAsTheScreensOwnValuesInTheFormTheTerminalTakes) {
  std::uint8_t rgb[16][3] = {};
  rgb[1][2] = 0xAA;
  rgb[14][0] = rgb[14][1] = 0xFF;
  rgb[14][2] = 0x55;
  // The mask counts in PC colours while the output counts in terminal ones: bit 1 comes out as 4
  // and bit 14 as 11.
  const std::uint16_t colours = 1u << 1 | 1u << 14;
  EXPECT_EQ(palette_text(rgb, colours, PaletteForm::several),
            "\x1b]4;4;rgb:00/00/aa;11;rgb:ff/ff/55\x1b\\");
  EXPECT_EQ(palette_text(rgb, colours, PaletteForm::single),
            "\x1b]4;4;rgb:00/00/aa\x1b\\\x1b]4;11;rgb:ff/ff/55\x1b\\");
  EXPECT_EQ(palette_text(rgb, 0, PaletteForm::single), "");
}

TEST(TerminalPalette, AllSixteenColoursTakeUnder300BytesSevenASequence) {
  std::uint8_t rgb[16][3];
  for (int c = 0; c < 16; ++c)
    for (int k = 0; k < 3; ++k)
      rgb[c][k] = static_cast<std::uint8_t>(0x11 * (1 + c % 15));
  const std::string several = palette_text(rgb, 0xFFFF, PaletteForm::several);
  // A pair such as ";4;rgb:00/00/aa" takes 15 bytes, or 16 with a two-digit index: 10 * 15 + 6 *
  // 16 = 246. Three sequences of seven, seven and two pairs add 5 bytes each for introducer and
  // terminator, which makes 261.
  EXPECT_EQ(several.size(), 261u);
  // Two ESCs a sequence, one to open and one to close it, so six mean three sequences.
  EXPECT_EQ(std::count(several.begin(), several.end(), '\x1b'), 6);
  EXPECT_EQ(palette_text(rgb, 0xFFFF, PaletteForm::single).size(), palette_capacity);
  // The separators on both sides keep index 1 from being found inside 11.
  for (int c = 0; c < 16; ++c)
    EXPECT_NE(
        several.find(";" + std::to_string(terminal_index(static_cast<std::uint8_t>(c))) + ";rgb:"),
        std::string::npos);
}

TEST(TerminalPalette, TheProbeTellsTheFormATerminalShowsColoursSetIn) {
  // Colour 0 is set alone and asked for, then 0 and 8 are set in one sequence and both asked for.
  // That gives three answers, and the new value of colour 0 tells the second setting from the
  // first.
  char bytes[palette_probe_capacity];
  EXPECT_EQ(std::string(bytes, put_palette_probe(bytes)),
            "\x1b]4;0;rgb:01/02/03\x1b\\\x1b]4;0;?\x1b\\"
            "\x1b]4;0;rgb:04/05/06;8;rgb:07/08/09\x1b\\\x1b]4;0;?;8;?\x1b\\");
  struct Case {
    const char* what;
    std::vector<std::string> answers;  // after the sixteen of the query, in order
    bool any;
    PaletteForm form;
  };
  // The first answer decides whether setting works at all; the other two must both show the values
  // set together for the form to be several.
  const Case cases[] = {
      {"as xterm, in four digits",
       {"0101/0202/0303", "0404/0505/0606", "0707/0808/0909"},
       true,
       PaletteForm::several},
      {"as kitty, in two", {"01/02/03", "04/05/06", "07/08/09"}, true, PaletteForm::several},
      {"as st, the first of several alone",
       {"01/02/03", "01/02/03", "7f/7f/7f"},
       true,
       PaletteForm::single},
      {"set alone and not together",
       {"01/02/03", "01/02/03", "07/08/09"},
       true,
       PaletteForm::single},
      {"shown as set by none", {"00/00/00", "00/00/00", "7f/7f/7f"}, false, {}},
      {"no answers to the probe", {}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UserPalette user{};
    ProbeAnswers probe{};
    // The assertion leaves only this lambda when it fails, not the test.
    auto answer = [&](int index, const std::string& value) {
      int read = -1;
      PaletteColour colour{};
      ASSERT_TRUE(parse("4;" + std::to_string(index) + ";rgb:" + value, read, colour));
      take_palette_answer(user, probe, read, colour);
    };
    // The user's sixteen answers must come first: a later answer for colour 0 then counts for the
    // probe and leaves the user's value alone.
    for (int i = 0; i < 16; ++i)
      answer(i, i == 0 ? "0000/0000/0000" : "7f7f/7f7f/7f7f");
    for (std::size_t i = 0; i < c.answers.size(); ++i)
      answer(probe_colours[i].index, c.answers[i]);
    EXPECT_EQ(user.answered, 0xFFFF);
    EXPECT_EQ(user.colours[0].value[0], 0);  // the user's own, not the probe's
    PaletteForm form{};
    ASSERT_EQ(probed_form(probe, form), c.any);
    if (c.any) {
      EXPECT_EQ(form, c.form);
    }
  }
}

TEST(TerminalPalette, TheRestoreResetsTheColoursSetThenGivesEachAsItWas) {
  UserPalette palette{};
  char bytes[palette_restore_capacity];
  auto restore = [&](std::uint16_t colours, PaletteForm form = PaletteForm::several) {
    return std::string(bytes, put_palette_restore(bytes, palette, colours, form));
  };
  EXPECT_EQ(restore(0), "");                                      // none set: nothing to put back
  // Unlike the mask for setting colours, this one counts in terminal indices: bits 3 and 12 come
  // out as 3 and 12.
  EXPECT_EQ(restore(1u << 3 | 1u << 12), "\x1b]104;3;12\x1b\\");  // none answered: the reset alone

  // xterm's 16 bits, in fewer digits where that is exact, two at least; one
  // of mixed counts no single count suits, in four, rounded; only the
  // colours set.
  palette.colours[1] = {{0xCDCD, 0, 0}, {4, 4, 4}};
  // Zero is exact in any number of digits, so the three digits of eed suit all components.
  palette.colours[4] = {{0, 0, 0xEED}, {1, 2, 3}};
  palette.colours[12] = {{0x5C5D, 0x5C5C, 0xFFFF}, {4, 4, 4}};
  // 0xEED of 0xFFF is 61149.996 of 0xFFFF, which rounds to eede; cutting it off would give eedd.
  // The single digit 1 becomes 1111.
  palette.colours[13] = {{0xEED, 0x5, 0x1}, {3, 4, 1}};
  palette.answered = 1u << 1 | 1u << 4 | 1u << 12 | 1u << 13;
  // Colour 14 was set but never answered, so it is in the reset and has no value after it.
  EXPECT_EQ(restore(1u << 1 | 1u << 4 | 1u << 12 | 1u << 13 | 1u << 14),
            "\x1b]104;1;4;12;13;14\x1b\\\x1b]4;1;rgb:cd/00/00;4;rgb:000/000/eed;"
            "12;rgb:5c5d/5c5c/ffff;13;rgb:eede/0005/1111\x1b\\");
  EXPECT_EQ(restore(1u << 1 | 1u << 4, PaletteForm::single),
            "\x1b]104;1;4\x1b\\\x1b]4;1;rgb:cd/00/00\x1b\\\x1b]4;4;rgb:000/000/eed\x1b\\");

  // The longest the restore can be.
  for (int i = 0; i < 16; ++i)
    palette.colours[i] = {{0x1234, 0x1234, 0x1234}, {4, 4, 4}};
  palette.answered = 0xFFFF;
  EXPECT_LE(restore(0xFFFF).size(), palette_restore_capacity);
  // 0x1234 has no exact shorter form, so each component takes four digits, and one sequence a
  // colour adds the most framing.
  EXPECT_EQ(restore(0xFFFF, PaletteForm::single).size(), palette_restore_capacity);
}

}  // namespace
}  // namespace host::tty
