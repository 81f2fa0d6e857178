#include "sauce/sauce.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sauce_fixture.h"

namespace {

using sauce_fixture::comment_block;
using sauce_fixture::Fields;
using sauce_fixture::record_of;

sauce::SauceRecord read(const std::string& file) {
  return sauce::read_sauce({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()});
}

const std::string art = "\x1b[1;31mART\x1b[0m\r\n";

TEST(Sauce, WhereThePieceEndsAndWhatTheCommentsAre) {
  const std::string two_comments = comment_block({"first", "second"});
  const struct {
    const char* what;
    std::string file;
    bool present;
    std::size_t content_length;
    std::uint8_t comment_lines;
    std::size_t comments_offset;
  } cases[] = {
      {"no record", art, false, art.size(), 0, 0},
      {"no record, EOF byte ends it", art + "\x1a" + "after", false, art.size(), 0, 0},
      {"empty file", "", false, 0, 0, 0},
      {"record after EOF byte", art + "\x1a" + record_of({}), true, art.size(), 0, 0},
      {"record without EOF byte", art + record_of({}), true, art.size(), 0, 0},
      {"record alone", record_of({}), true, 0, 0, 0},
      {"comments before the record", art + "\x1a" + two_comments + record_of({.comments = 2}), true,
       art.size(), 2, art.size() + 1 + 5},
      {"comment count past the file", art + record_of({.comments = 200}), true, art.size(), 0, 0},
      {"comment count short of its block", art + "\x1a" + two_comments + record_of({.comments = 1}),
       true, art.size() + 1 + two_comments.size(), 0, 0},
      {"record inside the piece is not its record", art + "\x1a" + record_of({}) + art, false,
       art.size(), 0, 0},
      {"127 bytes cannot hold a record", record_of({}).substr(0, 127), false, 127, 0, 0},
  };
  for (const auto& c : cases) {
    const sauce::SauceRecord record = read(c.file);
    EXPECT_EQ(record.present, c.present) << c.what;
    EXPECT_EQ(record.content_length, c.content_length) << c.what;
    EXPECT_EQ(record.comment_lines, c.comment_lines) << c.what;
    if (c.comment_lines > 0) {
      EXPECT_EQ(record.comments_offset, c.comments_offset) << c.what;
    }
  }
  const std::string file = art + "\x1a" + two_comments + record_of({.comments = 2});
  const sauce::SauceRecord record = read(file);
  EXPECT_EQ(file.substr(record.comments_offset + sauce::comment_line_size, 6), "second");
}

TEST(Sauce, FieldsAsTheRecordHasThem) {
  const sauce::SauceRecord record =
      read(art + "\x1a" + record_of({.file_size = 1234, .tinfo2 = 40, .flags = 0x13}));
  EXPECT_STREQ(record.title, "Harbour Lights");
  EXPECT_STREQ(record.author, "nell");
  EXPECT_STREQ(record.group, "Morvane");
  EXPECT_STREQ(record.date, "19960412");
  EXPECT_STREQ(record.font, "IBM VGA");
  EXPECT_EQ(record.file_size, 1234u);
  EXPECT_EQ(record.data_type, sauce::data_type_character);
  EXPECT_EQ(record.file_type, 1);
  EXPECT_EQ(record.width, 80);
  EXPECT_EQ(record.lines, 40);
  EXPECT_EQ(record.flags, 0x13);
  EXPECT_TRUE(record.ice_colours);

  // Fields of full length, NUL padding, and a blank date.
  const sauce::SauceRecord full = read(record_of(
      {.title = std::string(35, 'T'), .author = std::string_view("ab\0\0", 4), .date = ""}));
  EXPECT_EQ(std::string(full.title), std::string(35, 'T'));
  EXPECT_STREQ(full.author, "ab");
  EXPECT_STREQ(full.date, "");
}

TEST(Sauce, WidthAndIceColoursOnlyWhereTheyHold) {
  const struct {
    const char* what;
    Fields fields;
    std::uint16_t width;
    bool ice_colours;
  } cases[] = {
      {"character data, 132 wide", {.tinfo1 = 132, .flags = 1}, 132, true},
      {"width 0 is unknown", {.tinfo1 = 0}, 0, false},
      {"width 65535 is a lie", {.tinfo1 = 65535}, 0, false},
      {"binary text: twice the file type",
       {.data_type = 5, .file_type = 80, .flags = 1},
       160,
       true},
      {"binary text of file type 0", {.data_type = 5, .file_type = 0}, 0, false},
      {"a bitmap has no width nor iCE colours",
       {.data_type = 2, .tinfo1 = 640, .flags = 1},
       0,
       false},
      {"no iCE flag", {.flags = 0x12}, 80, false},
  };
  for (const auto& c : cases) {
    const sauce::SauceRecord record = read(art + record_of(c.fields));
    EXPECT_EQ(record.width, c.width) << c.what;
    EXPECT_EQ(record.ice_colours, c.ice_colours) << c.what;
  }
}

}  // namespace
