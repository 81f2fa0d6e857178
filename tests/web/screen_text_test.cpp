// The screen's text as a screen reader gets it: rows of words, the pictures
// left out, the bar's rows marked.
#include "host/web/screen_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using host::web::read_screen_text;
using host::web::ScreenText;

struct Screen {
  std::uint8_t cells[pc::text_buffer_size];

  Screen() {
    for (std::size_t i = 0; i < sizeof cells; i += 2) {
      cells[i] = ' ';
      cells[i + 1] = 0x07;
    }
  }
  void write(int row, int column, std::string_view codes, std::uint8_t attribute = 0x07) {
    for (std::size_t i = 0; i < codes.size(); ++i) {
      std::uint8_t* cell = cells + row * pc::row_bytes + (column + i) * 2;
      cell[0] = static_cast<std::uint8_t>(codes[i]);
      cell[1] = attribute;
    }
  }
};

std::vector<std::string> rows_of(const ScreenText& text) {
  std::vector<std::string> rows(1);
  for (std::size_t i = 0; i < text.length; ++i) {
    if (text.bytes[i] == '\n')
      rows.emplace_back();
    else
      rows.back() += text.bytes[i];
  }
  return rows;
}

TEST(ScreenText, IsEachRowsWordsWithoutThePictures) {
  Screen screen;
  screen.write(0, 2, "Choose menu interface :");
  screen.write(3, 0, "caf\x82 \x01");                     // an accented letter, a face
  screen.write(5, 0, "\xDA\xC4\xC4 Title \xC4\xC4\xBF");  // a box's top with its title
  screen.write(6, 0, "\xB0\xB1\xB2\xDB\xDC\xDF");         // shades and blocks only
  screen.write(7, 79, "x");
  screen.write(8, 0, std::string_view("a\0b\xFF", 4));  // the codes that draw nothing
  ScreenText text;
  read_screen_text(screen.cells, text);
  const std::vector<std::string> rows = rows_of(text);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "  Choose menu interface :");
  EXPECT_EQ(rows[1], "");
  EXPECT_EQ(rows[3], "caf\xC3\xA9 \xE2\x98\xBA");
  EXPECT_EQ(rows[5], "    Title");
  EXPECT_EQ(rows[6], "");
  EXPECT_EQ(rows[7], std::string(79, ' ') + "x");
  EXPECT_EQ(rows[8], "a b");
  EXPECT_EQ(rows[24], "");
  EXPECT_EQ(text.marked_rows, 0u);
}

TEST(ScreenText, MarksTheRowsWhereTextStandsOnAColour) {
  Screen screen;
  screen.write(2, 0, "Ember Psalm", 0x1F);  // white on blue, the bar
  screen.write(3, 0, "Neon", 0x4B);         // light cyan on red
  screen.write(4, 0, "     ", 0x1F);        // an empty field
  screen.write(5, 0, "\xDB\xB1", 0x1F);     // a picture in colour
  screen.write(6, 0, "Stairwell", 0x87);    // blinking, on black
  ScreenText text;
  read_screen_text(screen.cells, text);
  EXPECT_EQ(text.marked_rows, (1u << 2) | (1u << 3));
}

TEST(ScreenText, AScreenOfTheLongestGlyphsFits) {
  Screen screen;
  for (int row = 0; row < pc::screen_rows; ++row)
    screen.write(row, 0, std::string(pc::screen_columns, '\x01'));
  ScreenText text;
  read_screen_text(screen.cells, text);
  EXPECT_EQ(text.length, host::web::screen_text_capacity - 1);
}

}  // namespace
