#include "reader/piece_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/scripted/scripted_host.h"
#include "pc/byte_view.h"
#include "piece_display.h"
#include "sauce_fixture.h"
#include "viewer_test_support.h"

namespace {

namespace scripted = host::scripted;
using sauce_fixture::comment_block;
using sauce_fixture::Fields;
using sauce_fixture::record_of;
using viewer_test::frame_at;
namespace key = viewer_test::key;

std::string piece;
std::string piece_name;

void read_the_piece() {
  viewer::reader::read_piece_whole(pc::bytes_of(piece), piece_name);
}

// Reads `bytes` as `name` at `pace`, with `keys` one after another from
// `first_ms` on, 100 ms apart, and Esc after them.
std::uint64_t read(const std::string& bytes, std::initializer_list<std::uint16_t> keys,
                   long pace = viewer::reader::line_pace, std::uint64_t first_ms = 5000,
                   const std::string& name = "PIECE.ANS") {
  piece = bytes;
  piece_name = name;
  viewer::reader::set_piece_pace(pace);
  scripted::reset();
  const std::uint64_t last = viewer_test::schedule_keys(first_ms, 100, keys);
  scripted::schedule_key(last + 100, key::escape);
  scripted::run(read_the_piece);
  viewer::reader::set_piece_pace(viewer::reader::line_pace);
  return last + 100;
}

std::string numbered_lines(int count, const char* end = "\r\n") {
  std::string text;
  for (int i = 1; i <= count; ++i)
    text += "line " + std::to_string(i) + end;
  return text;
}

// The frame shown just before the key at `t`, and the one after it.
const scripted::Frame& before(std::uint64_t t) {
  return frame_at(t - 1);
}

TEST(PieceReader, ComesInALineEach50msAndThenScrollsThroughAllRows) {
  const std::uint64_t esc = read(numbered_lines(60, "\n"),
                                 {key::up, pc::key::home, key::down, key::page_down, pc::key::end});
  // 60 lines at 50 ms each; the window follows the last.
  EXPECT_EQ(frame_at(10 * viewer::line_pause_ms - 1).text(9, 0, 8), "line 10 ");
  EXPECT_EQ(frame_at(4000).text(24, 0, 8), "line 60 ");
  EXPECT_EQ(frame_at(4000).text(0, 0, 8), "line 36 ");
  EXPECT_EQ(before(5100).text(24, 0, 8), "line 59 ");  // Up
  EXPECT_EQ(before(5200).text(0, 0, 8), "line 1  ");   // Home
  EXPECT_EQ(before(5300).text(0, 0, 8), "line 2  ");   // Down
  EXPECT_EQ(before(5400).text(0, 0, 8), "line 26 ");   // PgDn: 24 rows on
  EXPECT_EQ(before(esc).text(0, 0, 8), "line 36 ");    // End: the last row at the bottom
}

TEST(PieceReader, PacedByARateOrAtOnceAndAKeyShowsTheRest) {
  const std::string text = numbered_lines(30);  // 10 or 11 bytes a line
  const struct {
    const char* what;
    long pace;
    std::uint64_t key_ms;
    std::uint64_t all_in_ms;  // the last line is on the screen by then, not before
  } cases[] = {
      {"at once", 0, 50000, 0},
      {"2400 bit/s: 240 bytes a second", 2400, 50000, text.size() * 1000 / 240},
      {"9600 bit/s", 9600, 50000, text.size() * 1000 / 960},
      {"a key shows the rest at once", viewer::reader::line_pace, 300, 300},
  };
  for (const auto& c : cases) {
    read(text, {key::space}, c.pace, c.key_ms);
    const auto& frames = scripted::frames();
    std::uint64_t all_in = 0;
    for (const auto& frame : frames) {
      if (frame.text(24, 0, 7) == "line 30") {
        all_in = frame.time_ms;
        break;
      }
    }
    EXPECT_LE(all_in, c.all_in_ms + 20) << c.what;
    EXPECT_GE(all_in + 20, c.all_in_ms) << c.what;
  }
  // Esc while it comes in leaves at once, the rest unshown.
  const std::uint64_t esc = read(text, {}, viewer::reader::line_pace, 300);
  EXPECT_EQ(scripted::last_frame().time_ms, esc);
  EXPECT_EQ(scripted::last_frame().text(5, 0, 7), "line 6 ");
  EXPECT_NE(scripted::last_frame().text(6, 0, 6), "line 7");
}

TEST(PieceReader, LongLinesWrapAtColumn80WithNoLimitOfTheirLength) {
  std::string line;
  for (int i = 0; i < 300; ++i)
    line += static_cast<char>('0' + i % 10);
  read(line + "\r\nafter\r\n", {}, 0, 100);
  const scripted::Frame& shown = scripted::last_frame();
  EXPECT_EQ(shown.text(0, 0, 10), "0123456789");
  EXPECT_EQ(shown.text(3, 0, 20), line.substr(240, 20));
  EXPECT_EQ(shown.character(3, 59), '9');
  EXPECT_EQ(shown.text(4, 0, 5), "after");
}

TEST(PieceReader, IceColoursMakeBit7ABrightBackgroundWhileThePieceIsShown) {
  const std::string art = "\x1b[5;44;33mX\x1b[0m\r\n";
  for (const bool ice : {true, false}) {
    const std::uint64_t esc = read(
        art + "\x1a" + record_of({.flags = static_cast<std::uint8_t>(ice ? 1 : 0)}), {}, 0, 100);
    const scripted::Frame& shown = before(esc);
    EXPECT_EQ(shown.character(0, 0), 'X');
    EXPECT_EQ(shown.attribute(0, 0), 0x96);  // blink, blue, brown
    EXPECT_EQ(shown.blink_enabled, !ice) << "iCE " << ice;
    EXPECT_TRUE(scripted::last_frame().blink_enabled) << "put back, iCE " << ice;
  }
}

TEST(PieceReader, BinaryTextIsTheTextBuffersOwnBytesWideAsSauceSays) {
  // Two rows of 80 cells, a character 26 among them; no record: 80 wide by its name.
  std::string rows(2 * 160, '\0');
  rows[0] = 'B';
  rows[1] = 0x1E;
  rows[160 + 2 * 5] = 0x1A;
  rows[160 + 2 * 5 + 1] = 0x4F;
  read(rows, {}, 0, 100, "ART/WIDE.BIN");
  const scripted::Frame& narrow = scripted::last_frame();
  EXPECT_EQ(narrow.character(0, 0), 'B');
  EXPECT_EQ(narrow.attribute(0, 0), 0x1E);
  EXPECT_EQ(narrow.character(1, 5), 0x1A);
  EXPECT_EQ(narrow.attribute(1, 5), 0x4F);

  // 100 cells a row by its record: the first 80 shown with a mark, panned by Right.
  std::string wide(2 * 200, '\0');
  for (int cell = 0; cell < 200; ++cell) {
    wide[2 * cell] = static_cast<char>('A' + cell % 100 / 10);
    wide[2 * cell + 1] = 0x07;
  }
  const std::uint64_t esc = read(wide + "\x1a" + record_of({.data_type = 5, .file_type = 50}),
                                 {pc::key::right}, 0, 100, "WIDE.XB");
  const scripted::Frame& left = before(100);
  EXPECT_EQ(left.text(0, 78, 1), "H");
  EXPECT_EQ(left.character(24, 79), 0xAF);  // more to the right
  const scripted::Frame& panned = before(esc);
  EXPECT_EQ(panned.text(0, 0, 1), "A");   // column 8
  EXPECT_EQ(panned.text(0, 71, 1), "H");  // column 79
  EXPECT_EQ(panned.text(1, 0, 1), "A");   // the second row starts at cell 100
  EXPECT_EQ(panned.character(24, 0), 0xAE);
}

TEST(PieceReader, SauceRecordOnItsOwnScreenAndOtherwiseNever) {
  const std::string file = "\x1b[1;37mHarbour\r\n\x1a" + comment_block({"drawn in one night"}) +
                           record_of({.file_size = 18, .comments = 1});
  const std::uint64_t esc = read(file, {key::capital_s, key::space}, 0, 100, "HARBOUR.ANS");
  const scripted::Frame& piece_shown = before(100);
  EXPECT_EQ(piece_shown.text(0, 0, 8), "Harbour ");
  EXPECT_EQ(piece_shown.text(2, 0, 10), std::string(10, ' '));  // no SAUCE below the piece
  const scripted::Frame& panel = before(200);
  EXPECT_EQ(panel.text(1, 2, 11), "HARBOUR.ANS");
  EXPECT_EQ(panel.text(3, 14, 14), "Harbour Lights");
  EXPECT_EQ(panel.text(4, 14, 4), "nell");
  EXPECT_EQ(panel.text(5, 14, 7), "Morvane");
  EXPECT_EQ(panel.text(6, 14, 10), "1996-04-12");
  EXPECT_EQ(panel.text(7, 14, 8), "18 bytes");
  EXPECT_EQ(panel.text(12, 14, 18), "drawn in one night");
  EXPECT_EQ(before(esc).text(0, 0, 8), "Harbour ");  // back to the piece
}

TEST(PieceReader, APieceTallerThanTheCanvasIsCutWithANotice) {
  const std::uint64_t esc = read(numbered_lines(9000), {pc::key::home}, 0, 100);
  const scripted::Frame& end = before(100);
  EXPECT_EQ(end.text(23, 0, 9), "line 8191");
  EXPECT_EQ(end.text(24, 0, 16), " The rest of thi");
  EXPECT_EQ(end.attribute(24, 0), 0x4F);
  EXPECT_EQ(before(esc).text(0, 0, 7), "line 1 ");
}

}  // namespace
