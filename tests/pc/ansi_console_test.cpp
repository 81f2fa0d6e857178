#include "pc/ansi_console.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "host/scripted/scripted_host.h"
#include "pc/byte_view.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/power_on.h"

namespace {

void write(const std::string& bytes) {
  pc::ansi_console_write(pc::bytes_of(bytes));
}

std::uint8_t character_at(int row, int column) {
  return pc::machine().text_buffer[pc::cell_offset(row, column)];
}

std::uint8_t attribute_at(int row, int column) {
  return pc::machine().text_buffer[pc::cell_offset(row, column) + 1];
}

std::string row_text(int row, int column, int length) {
  std::string text;
  for (int i = 0; i < length; ++i)
    text += static_cast<char>(character_at(row, column + i));
  return text;
}

struct Cell {
  int row;
  int column;
  char character;
  std::uint8_t attribute;
};

struct Case {
  const char* what;
  std::string stream;
  int cursor_row;
  int cursor_column;
  std::uint8_t attribute;  // the driver's attribute afterwards
  std::vector<Cell> cells;
};

const std::string esc = "\x1b";

std::string repeat(const std::string& s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += s;
  return out;
}

class AnsiConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    host::scripted::reset();
    pc::power_on();
  }

  void check(const Case& c) {
    SCOPED_TRACE(c.what);
    pc::power_on();
    write(c.stream);
    EXPECT_EQ(pc::machine().cursor_row, c.cursor_row);
    EXPECT_EQ(pc::machine().cursor_column, c.cursor_column);
    EXPECT_EQ(pc::ansi_console_attribute(), c.attribute);
    for (const Cell& cell : c.cells) {
      SCOPED_TRACE("cell " + std::to_string(cell.row) + "," + std::to_string(cell.column));
      EXPECT_EQ(character_at(cell.row, cell.column), static_cast<std::uint8_t>(cell.character));
      EXPECT_EQ(attribute_at(cell.row, cell.column), cell.attribute);
    }
  }
};

TEST_F(AnsiConsole, PlainBytesWrapAndScroll) {
  const std::string line80(80, 'x');
  const std::vector<Case> cases = {
      {"glyphs at the cursor", "AB", 0, 2, 0x07, {{0, 0, 'A', 0x07}, {0, 1, 'B', 0x07}}},
      {"column 79 wraps at once", line80, 1, 0, 0x07, {{0, 79, 'x', 0x07}, {1, 0, ' ', 0x07}}},
      {"80 characters and CR LF leave a blank row",
       line80 + "\r\nY",
       2,
       1,
       0x07,
       {{1, 0, ' ', 0x07}, {2, 0, 'Y', 0x07}}},
      {"the 81st character starts the next row", line80 + "z", 1, 1, 0x07, {{1, 0, 'z', 0x07}}},
      {"CR goes to column 0", "ab\rc", 0, 1, 0x07, {{0, 0, 'c', 0x07}, {0, 1, 'b', 0x07}}},
      {"LF keeps the column", "ab\ncd", 1, 4, 0x07, {{1, 2, 'c', 0x07}, {0, 2, ' ', 0x07}}},
      {"BS moves back without erasing", "ab\b", 0, 1, 0x07, {{0, 1, 'b', 0x07}}},
      {"BS stops at column 0", "\b\bq", 0, 1, 0x07, {{0, 0, 'q', 0x07}}},
      {"control codes and DEL are glyphs",
       std::string("\x01\x7f\x1f\x00", 4),
       0,
       4,
       0x07,
       {{0, 0, '\x01', 0x07}, {0, 1, '\x7f', 0x07}, {0, 2, '\x1f', 0x07}, {0, 3, '\0', 0x07}}},
      {"LF on the bottom row scrolls in the driver's attribute",
       "A" + esc + "[44m" + esc + "[25;1HB\n",
       24,
       1,
       0x17,
       {{23, 0, 'B', 0x17}, {24, 0, ' ', 0x17}, {24, 79, ' ', 0x17}, {0, 0, ' ', 0x07}}},
      {"the bottom-right cell scrolls",
       esc + "[25;80HZ",
       24,
       0,
       0x07,
       {{23, 79, 'Z', 0x07}, {24, 79, ' ', 0x07}}},
  };
  for (const Case& c : cases)
    check(c);
}

TEST_F(AnsiConsole, CursorCommandsClampAndIgnore) {
  const std::string at_10_10 = esc + "[10;10H";
  const std::vector<Case> cases = {
      {"H is row;column from 1", esc + "[3;7H", 2, 6, 0x07, {}},
      {"f is the same as H", esc + "[3;7f", 2, 6, 0x07, {}},
      {"missing and 0 mean 1", at_10_10 + esc + "[H", 0, 0, 0x07, {}},
      {"0;0 homes", at_10_10 + esc + "[0;0H", 0, 0, 0x07, {}},
      {"a row alone keeps column 1", at_10_10 + esc + "[5H", 4, 0, 0x07, {}},
      {"row beyond 25 does nothing", at_10_10 + esc + "[26;1H", 9, 9, 0x07, {}},
      {"row 25 is allowed", esc + "[25;2H", 24, 1, 0x07, {}},
      {"column beyond 80 is 80", esc + "[3;200H", 2, 79, 0x07, {}},
      {"values are kept mod 256", at_10_10 + esc + "[258;259H", 1, 2, 0x07, {}},
      {"256 acts as 0", at_10_10 + esc + "[256;256H", 0, 0, 0x07, {}},
      {"A stops at row 0", at_10_10 + esc + "[50A", 0, 9, 0x07, {}},
      {"A without a count is one", at_10_10 + esc + "[A", 8, 9, 0x07, {}},
      {"A with 256 is one", at_10_10 + esc + "[256A", 8, 9, 0x07, {}},
      {"B stops at row 24", at_10_10 + esc + "[99B", 24, 9, 0x07, {}},
      {"C stops at column 79 without wrapping", at_10_10 + esc + "[200C", 9, 79, 0x07, {}},
      {"C by 3", at_10_10 + esc + "[3C", 9, 12, 0x07, {}},
      {"D stops at column 0", at_10_10 + esc + "[255D", 9, 0, 0x07, {}},
      {"D by 0 is one", at_10_10 + esc + "[0D", 9, 8, 0x07, {}},
      {"= and ? are skipped", esc + "[=3;?7H", 2, 6, 0x07, {}},
      {"u before any s homes", at_10_10 + esc + "[u", 0, 0, 0x07, {}},
      {"s then u comes back",
       esc + "[3;4H" + esc + "[s" + esc + "[20;70Hx" + esc + "[u",
       2,
       3,
       0x07,
       {{19, 69, 'x', 0x07}}},
      {"p is ignored", esc + "[65;66pX", 0, 1, 0x07, {{0, 0, 'X', 0x07}}},
  };
  for (const Case& c : cases)
    check(c);
}

TEST_F(AnsiConsole, ClearingCommands) {
  const std::vector<Case> cases = {
      {"2J clears in the attribute and homes",
       "abc" + esc + "[5;5H" + esc + "[31m" + esc + "[2J",
       0,
       0,
       0x04,
       {{0, 0, ' ', 0x04}, {4, 4, ' ', 0x04}, {24, 79, ' ', 0x04}}},
      {"any J parameter clears the whole screen",
       "abc" + esc + "[3;3H" + esc + "[0J",
       0,
       0,
       0x07,
       {{0, 0, ' ', 0x07}}},
      {"K clears to the end of the row only",
       "abcdef" + esc + "[1;3H" + esc + "[41m" + esc + "[1K",
       0,
       2,
       0x47,
       {{0, 1, 'b', 0x07}, {0, 2, ' ', 0x47}, {0, 79, ' ', 0x47}, {1, 0, ' ', 0x07}}},
      {"a video mode set clears in light grey and homes",
       esc + "[44mab" + esc + "[=3h",
       0,
       0,
       0x17,
       {{0, 0, ' ', 0x07}, {0, 1, ' ', 0x07}}},
      {"a mode command without a number sets mode 0",
       "ab" + esc + "[l",
       0,
       0,
       0x07,
       {{0, 0, ' ', 0x07}}},
      {"other mode numbers are ignored", "ab" + esc + "[20h", 0, 2, 0x07, {{0, 0, 'a', 0x07}}},
      {"mode 6 is the last of the low modes", "ab" + esc + "[6h", 0, 0, 0x07, {{0, 0, ' ', 0x07}}},
      {"mode 12 sits in the gap", "ab" + esc + "[12l", 0, 2, 0x07, {{0, 0, 'a', 0x07}}},
      {"mode 19 is the last of the high modes",
       "ab" + esc + "[19l",
       0,
       0,
       0x07,
       {{0, 0, ' ', 0x07}}},
  };
  for (const Case& c : cases)
    check(c);
}

TEST_F(AnsiConsole, EverySgrParameter) {
  struct Sgr {
    std::string parameters;
    std::uint8_t from;
    std::uint8_t to;
  };
  // 9Eh is blinking yellow on blue: bright, blink and both colours set.
  const std::vector<Sgr> cases = {
      {"0", 0x9E, 0x07},
      {"", 0x9E, 0x07},
      {"1", 0x07, 0x0F},
      {"4", 0x9E, 0x99},
      {"5", 0x07, 0x87},
      {"7", 0x9E, 0xF8},
      {"7", 0x07, 0x70},
      {"8", 0x9E, 0x88},
      {"8", 0x07, 0x00},
      {"30", 0x9E, 0x98},
      {"31", 0x9E, 0x9C},
      {"32", 0x9E, 0x9A},
      {"33", 0x9E, 0x9E},
      {"34", 0x9E, 0x99},
      {"35", 0x9E, 0x9D},
      {"36", 0x9E, 0x9B},
      {"37", 0x9E, 0x9F},
      {"40", 0x9E, 0x8E},
      {"41", 0x9E, 0xCE},
      {"42", 0x9E, 0xAE},
      {"43", 0x9E, 0xEE},
      {"44", 0x9E, 0x9E},
      {"45", 0x9E, 0xDE},
      {"46", 0x9E, 0xBE},
      {"47", 0x9E, 0xFE},
      {"2", 0x9E, 0x9E},
      {"39", 0x9E, 0x9E},
      {"49", 0x9E, 0x9E},
      {"287", 0x07, 0x04},  // 287 mod 256 is 31
      {"1;44;33", 0x07, 0x1E},
      {"44;0", 0x07, 0x07},
      {"31;", 0x07, 0x07},  // the empty last
                            // parameter is a 0
      {";1", 0x07, 0x0F},   // so is the empty first one
  };
  for (const Sgr& c : cases) {
    SCOPED_TRACE("ESC[" + c.parameters + "m from " + std::to_string(c.from));
    pc::power_on();
    // Reach the start attribute through the driver itself.
    const std::string from_9e = esc + "[0;1;5;44;33m";
    write(c.from == 0x9E ? from_9e : esc + "[0m");
    ASSERT_EQ(pc::ansi_console_attribute(), c.from);
    write(esc + "[" + c.parameters + "m*");
    EXPECT_EQ(pc::ansi_console_attribute(), c.to);
    EXPECT_EQ(attribute_at(0, 0), c.to);
  }
}

TEST_F(AnsiConsole, EscapeOddities) {
  const std::vector<Case> cases = {
      {"ESC ESC [2J still clears", "abc" + esc + esc + "[2J", 0, 0, 0x07, {{0, 0, ' ', 0x07}}},
      {"ESC without [ is dropped", esc + "XY", 0, 2, 0x07, {{0, 0, 'X', 0x07}, {0, 1, 'Y', 0x07}}},
      {"ESC before a CR lets the CR act", "ab" + esc + "\rc", 0, 1, 0x07, {{0, 0, 'c', 0x07}}},
      {"an unknown final is shown without its parameters",
       esc + "[5X" + esc + "[31Z",
       0,
       2,
       0x07,
       {{0, 0, 'X', 0x07}, {0, 1, 'Z', 0x07}}},
      {"a tab ends a sequence as spaces, the first one its final",
       esc + "[3\tX",
       0,
       7,
       0x07,
       {{0, 0, ' ', 0x07}, {0, 5, ' ', 0x07}, {0, 6, 'X', 0x07}}},
      {"a control code as final is drawn, not acted on",
       "ab" + esc + "[\r",
       0,
       3,
       0x07,
       {{0, 2, '\r', 0x07}}},
      {"parameters past the slots are ignored",
       esc + "[31" + repeat(";1", 2000) + "m",
       0,
       0,
       0x0C,
       {}},
      {"a huge count is a count mod 256",
       esc + "[10;10H" + esc + "[" + repeat("9", 5000) + "C",
       9,
       79,
       0x07,
       {}},
  };
  for (const Case& c : cases)
    check(c);
}

TEST_F(AnsiConsole, EndOfFileEndsOnlyThisWrite) {
  write(
      "ab\x1a"
      "cd");
  EXPECT_EQ(row_text(0, 0, 4), "ab  ");
  EXPECT_EQ(pc::machine().cursor_column, 2);
  write("ef");
  EXPECT_EQ(row_text(0, 0, 4), "abef");

  // A sequence cut by the end-of-file byte goes on in the next write.
  write(esc +
        "[3\x1a"
        "2mZ");
  write("1mQ");
  EXPECT_EQ(character_at(0, 4), 'Q');
  EXPECT_EQ(attribute_at(0, 4), 0x04);
}

TEST_F(AnsiConsole, SequenceSplitAcrossWrites) {
  const std::vector<std::vector<std::string>> splits = {
      {esc, "[31;44mA"},
      {esc + "[", "31;44mA"},
      {esc + "[3", "1;4", "4mA"},
      {esc + "[31;", "44", "m", "A"},
  };
  for (const auto& parts : splits) {
    SCOPED_TRACE(parts[1]);
    pc::power_on();
    for (const std::string& part : parts)
      write(part);
    EXPECT_EQ(character_at(0, 0), 'A');
    EXPECT_EQ(attribute_at(0, 0), 0x14);
    EXPECT_EQ(pc::machine().cursor_column, 1);
  }
}

TEST_F(AnsiConsole, TabsFollowDosColumnCount) {
  // DOS counts every byte from 32 up except DEL since the last CR, escape
  // sequences included, and BS takes one off; the driver's cursor can differ.
  struct Tab {
    const char* what;
    std::string stream;
    int column_of_x;
  };
  const std::vector<Tab> cases = {
      {"a tab at the start is eight spaces", "\tX", 8},
      {"text before the tab", "abc\tX", 8},
      {"a full stop needs eight more", "abcdefgh\tX", 16},
      {"sequence bytes count but ESC does not", esc + "[31m\tX", 4},
      {"control glyphs do not count", "\x01\tX", 9},
      {"DEL does not count", "\x7f\tX", 9},
      {"BS takes one off", "abc\b\tX", 8},
      {"BS at count 0 stays at 0", "\b\tX", 8},
      {"LF does not reset the count", "abc\n\tX", 8},
      {"CR resets the count", "abc\r\tX", 8},
  };
  for (const Tab& c : cases) {
    SCOPED_TRACE(c.what);
    pc::power_on();
    write(c.stream);
    const int row = c.stream.find('\n') != std::string::npos ? 1 : 0;
    EXPECT_EQ(character_at(row, c.column_of_x), 'X');
    EXPECT_EQ(pc::machine().cursor_column, c.column_of_x + 1);
  }

  // The spaces are drawn in the driver's attribute, and the count goes on
  // across writes.
  pc::power_on();
  write(esc + "[44m");
  write("\t");
  EXPECT_EQ(pc::machine().cursor_column, 4);
  EXPECT_EQ(attribute_at(0, 3), 0x17);
  EXPECT_EQ(attribute_at(0, 4), 0x07);
}

TEST_F(AnsiConsole, WrapOffKeepsOverwritingTheLastColumn) {
  write(esc + "[7l" + std::string(79, '-') + "abc");
  EXPECT_EQ(pc::machine().cursor_row, 0);
  EXPECT_EQ(pc::machine().cursor_column, 79);
  EXPECT_EQ(character_at(0, 79), 'c');
  EXPECT_EQ(character_at(1, 0), ' ');
  write(esc + "[?7hd");
  EXPECT_EQ(character_at(0, 79), 'd');
  EXPECT_EQ(pc::machine().cursor_row, 1);
  EXPECT_EQ(pc::machine().cursor_column, 0);
}

TEST_F(AnsiConsole, CursorReportIsTyped) {
  struct Report {
    std::string position;
    std::vector<std::uint16_t> keys;
  };
  const std::vector<Report> cases = {
      {esc + "[12;34H", {0x011B, 0x1A5B, 0x0231, 0x0332, 0x273B, 0x0433, 0x0534, 0x1352, 0x1C0D}},
      {"", {0x011B, 0x1A5B, 0x0B30, 0x0231, 0x273B, 0x0B30, 0x0231, 0x1352, 0x1C0D}},
      {esc + "[25;80H", {0x011B, 0x1A5B, 0x0332, 0x0635, 0x273B, 0x0938, 0x0B30, 0x1352, 0x1C0D}},
  };
  for (const Report& c : cases) {
    SCOPED_TRACE(c.position);
    pc::power_on();
    write(c.position + esc + "[6n");
    std::vector<std::uint16_t> typed;
    while (pc::key_waiting())
      typed.push_back(pc::take_key());
    EXPECT_EQ(typed, c.keys);
    EXPECT_EQ(character_at(0, 0), ' ');  // nothing drawn
  }
}

TEST_F(AnsiConsole, BellBeepsWithoutDrawing) {
  write("a\ab");
  ASSERT_EQ(host::scripted::tones().size(), 1u);
  const host::scripted::Tone& tone = host::scripted::tones()[0];
  EXPECT_GT(tone.hz, 0);
  EXPECT_GT(tone.off_ms, tone.on_ms);
  EXPECT_EQ(row_text(0, 0, 3), "ab ");
}

TEST_F(AnsiConsole, DrawsAtTheBiosCursorInItsOwnAttribute) {
  pc::machine().cursor_row = 10;
  pc::machine().cursor_column = 20;
  pc::put_cell(10, 21, 'q', 0x4E);  // someone else's colour is not taken
  write("AB");
  EXPECT_EQ(character_at(10, 20), 'A');
  EXPECT_EQ(attribute_at(10, 21), 0x07);
  EXPECT_EQ(pc::machine().cursor_column, 22);

  // A cursor somehow off the screen is held at its edge.
  pc::machine().cursor_row = 200;
  pc::machine().cursor_column = 200;
  write("C");
  EXPECT_EQ(character_at(23, 79), 'C');  // drawn in the corner, which scrolls
  EXPECT_LT(pc::machine().cursor_row, 25);
  EXPECT_LT(pc::machine().cursor_column, 80);
}

TEST_F(AnsiConsole, PowerOnResetsTheDriver) {
  write(esc + "[3;3H" + esc + "[s" + esc + "[7l" + esc + "[1;41m" + esc + "[3");
  pc::power_on();
  EXPECT_EQ(pc::ansi_console_attribute(), 0x07);
  write("1mA" + esc + "[u");  // the cut sequence is gone, and so is the saved place
  EXPECT_EQ(character_at(0, 0), '1');
  EXPECT_EQ(attribute_at(0, 0), 0x07);
  EXPECT_EQ(pc::machine().cursor_row, 0);
  EXPECT_EQ(pc::machine().cursor_column, 0);
  write(std::string(80, 'w'));  // wrap is on again
  EXPECT_EQ(pc::machine().cursor_row, 1);
}

TEST_F(AnsiConsole, ArbitraryBytesKeepTheCursorOnTheScreen) {
  std::mt19937 random(12345);
  // Bias towards the bytes that steer the driver.
  const std::string steering = "\x1b[;=?0123456789HfABCDsuJKmnhlp\r\n\b\t";
  for (int round = 0; round < 200; ++round) {
    std::string chunk;
    const int length = static_cast<int>(random() % 300);
    for (int i = 0; i < length; ++i) {
      chunk +=
          random() % 2 ? steering[random() % steering.size()] : static_cast<char>(random() % 256);
    }
    // Keep the bells out: each one is an eighth of a second of virtual time.
    for (char& c : chunk)
      if (c == '\a')
        c = 'a';
    write(chunk);
    ASSERT_LT(pc::machine().cursor_row, 25);
    ASSERT_LT(pc::machine().cursor_column, 80);
    pc::clear_keys();
  }
}

// A canvas: the same driver on a screen of its own size that does not
// scroll, answers nothing and leaves the PC's console as it was.
TEST_F(AnsiConsole, CanvasOfItsOwnSize) {
  static std::uint8_t cells[132 * 40 * 2];
  const struct {
    const char* what;
    int columns;
    std::string stream;
    int cursor_row;
    int cursor_column;
    int rows_reached;
    bool overflowed;
    std::vector<Cell> cells;
  } cases[] = {
      {"rows past 25 go on", 80, repeat("x\r\n", 30), 30, 0, 30, false, {{29, 0, 'x', 0x07}}},
      {"a row past 25 is a place", 80, esc + "[33;5Hy", 32, 5, 33, false, {{32, 4, 'y', 0x07}}},
      {"full at its last row: nothing scrolls",
       80,
       repeat("z\r\n", 41),
       39,
       0,
       40,
       true,
       {{0, 0, 'z', 0x07}, {39, 0, 'z', 0x07}}},
      {"wraps at its own width",
       132,
       std::string(140, 'w'),
       1,
       8,
       2,
       false,
       {{0, 131, 'w', 0x07}, {1, 7, 'w', 0x07}}},
      {"a clear blanks what was drawn and homes",
       80,
       repeat("c\r\n", 30) + esc + "[44m" + esc + "[2J",
       0,
       0,
       0,
       false,
       {{29, 0, ' ', 0x17}, {0, 0, ' ', 0x17}, {35, 0, ' ', 0x07}}},
      {"a clear in another colour blanks the first screen again",
       80,
       esc + "[44m" + esc + "[2J" + esc + "[40m" + esc + "[2J",
       0,
       0,
       0,
       false,
       {{24, 79, ' ', 0x07}, {0, 0, ' ', 0x07}}},
      {"a bell and a cursor report act on nothing", 80, "\a" + esc + "[6n", 0, 0, 0, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pc::power_on();
    pc::AnsiCanvas canvas;
    canvas.cells = cells;
    canvas.columns = c.columns;
    canvas.rows = 40;
    pc::ansi_canvas_reset(canvas);
    pc::ansi_canvas_write(canvas, pc::bytes_of(esc + "[31m"));
    pc::ansi_canvas_write(canvas, pc::bytes_of(esc + "[0m" + c.stream));
    EXPECT_EQ(canvas.cursor_row, c.cursor_row);
    EXPECT_EQ(canvas.cursor_column, c.cursor_column);
    EXPECT_EQ(canvas.rows_reached, c.rows_reached);
    EXPECT_EQ(canvas.overflowed, c.overflowed);
    for (const Cell& cell : c.cells) {
      SCOPED_TRACE("cell " + std::to_string(cell.row) + "," + std::to_string(cell.column));
      const std::size_t at = (static_cast<std::size_t>(cell.row) * c.columns + cell.column) * 2;
      EXPECT_EQ(cells[at], static_cast<std::uint8_t>(cell.character));
      EXPECT_EQ(cells[at + 1], cell.attribute);
    }
    EXPECT_FALSE(pc::key_waiting());
    EXPECT_TRUE(host::scripted::tones().empty());
    EXPECT_EQ(pc::ansi_console_attribute(), 0x07);
    EXPECT_EQ(character_at(0, 0), ' ');
  }
}

}  // namespace
