// The driver as the whole program: the kind selection screen and its bar, the
// forms it draws, the closing panels, the user's screen given back, exit 0
// (1 after a failed save).
#include "appform/application_driver.h"

#include <cstring>

#include "appform_test_support.h"
#include "panel_compiler.h"
#include "pc/key_table.h"
#include "selection_screen_image.h"

namespace appform_test {
namespace {

using host::scripted::Frame;
using host::scripted::run;

// The bar's attribute on each option row, columns 25 to 56, and none beside.
int bar_row(const Frame& screen) {
  int found = 0;
  for (int row = 16; row <= 18; ++row) {
    bool bar = true;
    for (int column = 25; column <= 56; ++column) {
      const std::uint8_t attribute = attribute_at(screen, row, column);
      if (attribute != 0x1F)
        bar = false;
      if (attribute != 0x1F && attribute != 0x03)
        return -1;
    }
    if (bar) {
      if (found != 0)
        return -1;
      found = row;
    }
  }
  return found;
}

// The selection screen is the image everywhere but the bar's attributes.
bool shows_selection_screen(const Frame& screen) {
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const std::size_t at = static_cast<std::size_t>((row - 1) * 160 + (column - 1) * 2);
      if (screen.cells[at] != appform_data::selection_screen_image[at])
        return false;
      const bool option = row >= 16 && row <= 18 && column >= 25 && column <= 56;
      if (!option && screen.cells[at + 1] != appform_data::selection_screen_image[at + 1]) {
        return false;
      }
    }
  }
  return true;
}

class Driver : public InTemporaryDirectory {};

TEST_F(Driver, EscAtOnceShowsTheNoApplicationsPanelThenGivesTheScreenBack) {
  KeyScript script;
  const std::size_t first = script.key(escape);
  const std::size_t panel = script.key(key_of('x'));
  const auto outcome = run(program);
  EXPECT_EQ(outcome.exit_code, 0);
  const Frame& selection = KeyScript::screen_before(first);
  EXPECT_TRUE(shows_selection_screen(selection));
  EXPECT_EQ(bar_row(selection), 16);
  EXPECT_EQ(selection.cursor_shape & 0x2000, 0x2000);  // hidden while it runs
  const Frame& shown = KeyScript::screen_before(panel);
  EXPECT_EQ(text_at(shown, 16, 12, 56), "Why run the damn generator if you don't make any apps?!?");
  EXPECT_EQ(char_at(shown, 13, 9), 201);
  EXPECT_EQ(char_at(shown, 19, 71), 188);
  // Rows 1 to 12 and 20 to 25 are still the selection screen.
  for (int row : {1, 12, 20, 25}) {
    const std::size_t at = static_cast<std::size_t>((row - 1) * 160);
    EXPECT_EQ(std::memcmp(shown.cells.data() + at, appform_data::selection_screen_image + at, 160),
              0)
        << "row " << row;
  }
  const Frame& end = host::scripted::last_frame();
  EXPECT_TRUE(shows_user_screen(end));
  EXPECT_EQ(end.cursor_row, user_cursor_row);
  EXPECT_EQ(end.cursor_column, 1);
  EXPECT_EQ(end.cursor_shape, user_cursor_shape);
  EXPECT_TRUE(files().empty());
}

TEST_F(Driver, AltQLeavesAndQAloneDoesNothing) {
  KeyScript script;
  const std::size_t q = script.key(pc::typed_key('q'));
  const std::size_t alt_q_key = script.key(alt_q);
  const std::size_t panel = script.key(enter);
  EXPECT_EQ(run(program).exit_code, 0);
  EXPECT_EQ(KeyScript::screen_before(q).cells, KeyScript::screen_before(alt_q_key).cells);
  EXPECT_EQ(char_at(KeyScript::screen_before(panel), 13, 9), 201);
  EXPECT_TRUE(shows_user_screen(host::scripted::last_frame()));
}

// "ñ" as a terminal whose Alt sets the top bit sends Alt+Q: typed in a form
// field, but Alt+Q on the kind selection.
TEST_F(Driver, ACharacterThatMayBeAltQIsTypedInAFieldAndLeavesTheKindSelection) {
  const std::uint16_t n_tilde = pc::typed_character_value(U'ñ');
  KeyScript script;
  script.key(enter);
  script.key(n_tilde);
  const std::size_t typed = script.key(escape);
  script.key(n_tilde);
  const std::size_t panel = script.key(enter);
  EXPECT_EQ(run(program).exit_code, 0);
  EXPECT_EQ(text_at(KeyScript::screen_before(typed), 3, 18, 1), "\xA4");
  EXPECT_EQ(char_at(KeyScript::screen_before(panel), 13, 9), 201);
  EXPECT_TRUE(shows_user_screen(host::scripted::last_frame()));
}

TEST_F(Driver, TheBarMovesAndWrapsByArrowsAndDigits) {
  struct Step {
    std::uint16_t key;
    int row_after;
  };
  const Step steps[] = {
      {up, 18},          {up, 17},          {up, 16},          {down, 17},     {down, 18},
      {down, 16},        {key_of('8'), 18}, {key_of('2'), 16}, {keypad_8, 18}, {keypad_2, 16},
      {key_of('q'), 16}, {left, 16},        {key_of('5'), 16}, {right, 16},    {f1, 16},
  };
  KeyScript script;
  std::vector<std::size_t> keys;
  for (const Step& step : steps)
    keys.push_back(script.key(step.key));
  const std::size_t last = script.key(escape);
  script.key(enter);
  run(program);
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Frame& after = KeyScript::screen_before(i + 1 < keys.size() ? keys[i + 1] : last);
    EXPECT_EQ(bar_row(after), steps[i].row_after) << "step " << i;
    EXPECT_TRUE(shows_selection_screen(after)) << "step " << i;
  }
}

struct KindCase {
  const char* kind;
  std::vector<std::uint16_t> keys;
  const char* title;
};

class DriverChoosing : public InTemporaryDirectory,
                       public ::testing::WithParamInterface<KindCase> {};

TEST_P(DriverChoosing, EnterDrawsTheFormOfTheKindUnderTheBar) {
  const KindCase& c = GetParam();
  KeyScript script;
  for (std::uint16_t key : c.keys)
    script.key(key);
  const std::size_t form = script.key(escape);
  const std::size_t back = script.key(escape);
  script.key(enter);
  run(program);
  const Frame& shown = KeyScript::screen_before(form);
  EXPECT_NE(text_at(shown, 1, 1, 80).find(c.title), std::string::npos);
  // After the form is shredded the bar is back on the writer row.
  EXPECT_EQ(bar_row(KeyScript::screen_before(back)), 16);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, DriverChoosing,
    ::testing::Values(
        KindCase{"writer", {enter}, " Morvane Writer Application "},
        KindCase{"courier", {down, enter}, " Morvane Courier Application "},
        KindCase{"courier_by_ctrl_m", {key_of('2'), ctrl('m')}, " Morvane Courier Application "},
        KindCase{"dist_site", {up, enter}, " Morvane Dist Site Application "}),
    [](const auto& test) { return std::string(test.param.kind); });

// What the form of each kind shows before anything is typed.
struct FormLayout {
  const char* kind;
  int before_title;
  const char* title;
  int before_why;
  const char* why;
  std::vector<std::pair<int, int>> question_labels;  // row, column
  std::vector<const char*> questions;
  int colon_column, colon_rows;
};

class DriverForms : public InTemporaryDirectory,
                    public ::testing::WithParamInterface<FormLayout> {};

std::string ruled(int before, const std::string& text) {
  std::string line(static_cast<std::size_t>(before), '\xC4');
  line += text;
  line.resize(80, '\xC4');
  return line;
}

TEST_P(DriverForms, DrawsEveryLineLabelAndColonColumn) {
  const FormLayout& layout = GetParam();
  KeyScript script;
  choose(script, layout.kind);
  const std::size_t form = script.key(escape);
  script.keys({escape, enter});
  run(program);
  const Frame& shown = KeyScript::screen_before(form);
  const struct {
    int row;
    std::string text;
  } frame_lines[] = {
      {1, ruled(layout.before_title, layout.title)},
      {2, std::string(80, '\xC4')},
      {20, ruled(layout.before_why, layout.why)},
      {25, ruled(16, "Press F10 to save application, <ESC> to shred it")},
  };
  for (const auto& line : frame_lines) {
    EXPECT_EQ(text_at(shown, line.row, 1, 80), line.text) << "row " << line.row;
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(attribute_at(shown, line.row, column), 0x08) << line.row << "," << column;
    }
  }
  const struct {
    int row, column;
    const char* text;
  } generic[] = {{3, 10, "Handle:"},         {4, 7, "Real Name:"},
                 {5, 3, "Date of Birth:"},   {6, 5, "Voice Phone:"},
                 {7, 5, "Modem Speed:"},     {8, 12, "City:"},
                 {9, 2, "State/Province:"},  {10, 9, "Country:"},
                 {3, 47, "Affiliations:"},   {4, 59, ":"},
                 {5, 45, "Boards or Nets:"}, {6, 45, "    you can be:"},
                 {7, 45, "      found on:"}};
  for (const auto& label : generic) {
    const int length = static_cast<int>(std::strlen(label.text));
    EXPECT_EQ(text_at(shown, label.row, label.column, length), label.text);
    // The label attribute up to its colon, which has the colon column's.
    for (int i = 0; i + 1 < length; ++i) {
      EXPECT_EQ(attribute_at(shown, label.row, label.column + i), 0x07) << label.text;
    }
    EXPECT_EQ(attribute_at(shown, label.row, label.column + length - 1), 0x08) << label.text;
  }
  for (int row = 3; row <= 10; ++row)
    EXPECT_EQ(attribute_at(shown, row, 16), 0x08) << row;
  for (int row = 3; row <= 7; ++row)
    EXPECT_EQ(attribute_at(shown, row, 59), 0x08) << row;
  EXPECT_EQ(attribute_at(shown, 8, 59), 0x07);
  EXPECT_EQ(attribute_at(shown, 11, 16), 0x07);
  for (std::size_t i = 0; i < layout.questions.size(); ++i) {
    const auto [row, column] = layout.question_labels[i];
    const std::string text = layout.questions[i];
    EXPECT_EQ(text_at(shown, row, column, static_cast<int>(text.size())), text);
    EXPECT_EQ(column + static_cast<int>(text.size()) - 1, layout.colon_column);
    EXPECT_EQ(char_at(shown, row, column - 1), ' ');
  }
  for (int row = 12; row < 12 + layout.colon_rows; ++row) {
    EXPECT_EQ(char_at(shown, row, layout.colon_column), ':') << row;
    EXPECT_EQ(attribute_at(shown, row, layout.colon_column), 0x08) << row;
    EXPECT_EQ(attribute_at(shown, row, layout.colon_column - 1), 0x07) << row;
  }
  if (12 + layout.colon_rows < 20) {
    EXPECT_EQ(attribute_at(shown, 12 + layout.colon_rows, layout.colon_column), 0x07);
  }
  // Nothing else: rows 11 and 21 to 24 blank apart from the highlight of field 1.
  EXPECT_EQ(text_at(shown, 11, 1, 80), std::string(80, ' '));
  for (int row = 21; row <= 24; ++row)
    EXPECT_EQ(text_at(shown, row, 1, 80), std::string(80, ' '));
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, DriverForms,
    ::testing::Values(
        FormLayout{"writer",
                   26,
                   " Morvane Writer Application ",
                   11,
                   " Now tell us why you wish to become a writer for Morvane ",
                   {{12, 5}, {13, 1}, {14, 18}},
                   {"What do you consider your strongest area of lit:",
                    "How many pieces of lit would you produce in a month:",
                    "How would you rate yourself (1-10):"},
                   52,
                   3},
        FormLayout{"courier",
                   25,
                   " Morvane Courier Application ",
                   10,
                   " Now tell us why you wish to become a courier for Morvane ",
                   {{12, 29}, {13, 12}},
                   {"Can you call out LD:", "How many boards would you courier to:"},
                   48,
                   2},
        FormLayout{"dist_site",
                   24,
                   " Morvane Dist Site Application ",
                   9,
                   " Now tell us why you wish to become a dist site for Morvane ",
                   {{12, 23}, {13, 20}, {14, 19}, {15, 14}, {16, 17}, {17, 19}, {18, 31}, {19, 13}},
                   {"BBS Name:", "BBS Phone #:", "BBS Software:", "New User Password:",
                    "Megz Available:", "Nets Carried:", ":", "BBS Specializes In:"},
                   31,
                   8}),
    [](const auto& test) { return std::string(test.param.kind); });

// The closing panels, cell by cell: the frame, and each text row as the
// settings file of this build fills it.
class ClosingPanels : public InTemporaryDirectory {
 protected:
  static appform_data_tool::Settings settings() {
    return appform_data_tool::parse_settings(read_file(APPFORM_SETTINGS_FILE),
                                             APPFORM_SETTINGS_FILE);
  }
  static std::string value(const std::string& key) { return settings().at(key).value; }
  static std::string archive_line(int member) {
    const std::string n = std::to_string(member);
    return value("staff_" + n + "_initials") + "-MORV.ZIP (For " + value("staff_" + n + "_handle") +
           ")";
  }

  // `rows` panel rows from `first_row`, with text rows {text row, column, text}.
  struct TextRow {
    int text_row, column;
    std::string text;
  };
  static void expect_panel(const Frame& screen, int first_row, int rows,
                           const std::vector<TextRow>& texts) {
    const int last_row = first_row + rows - 1;
    for (int row = first_row; row <= last_row; ++row) {
      std::string expected(80, ' ');
      std::string attributes(80, '\x0F');
      const bool edge = row == first_row || row == last_row;
      for (int column = 9; column <= 71; ++column) {
        attributes[column - 1] = edge || column == 9 || column == 71 ? '\x09' : '\x03';
      }
      if (edge) {
        for (int column = 10; column <= 70; ++column) {
          expected[column - 1] = column <= 12 || column >= 68 ? '\xCD' : '\xC4';
        }
        expected[8] = row == first_row ? '\xC9' : '\xC8';
        expected[70] = row == first_row ? '\xBB' : '\xBC';
      } else {
        const bool outer = row == first_row + 1 || row == last_row - 1;
        expected[8] = expected[70] = outer ? '\xBA' : '\xB3';
        for (const TextRow& text : texts) {
          if (first_row + text.text_row == row) {
            expected.replace(static_cast<std::size_t>(text.column - 1), text.text.size(),
                             text.text);
          }
        }
      }
      EXPECT_EQ(text_at(screen, row, 1, 80), expected) << "row " << row;
      for (int column = 1; column <= 80; ++column) {
        ASSERT_EQ(attribute_at(screen, row, column),
                  static_cast<std::uint8_t>(attributes[column - 1]))
            << row << "," << column;
      }
    }
  }
};

TEST_F(ClosingPanels, AfterASaveThankYouThenUploadThenTheUsersScreen) {
  KeyScript script;
  choose(script, "writer");
  fill(script, read_fields("writer_sample"));
  script.key(f10);
  const std::size_t leave = script.key(escape);
  const std::size_t thanked = script.key(enter);
  const std::size_t uploaded = script.key(enter);
  EXPECT_EQ(run(program).exit_code, 0);
  const Frame& selection = KeyScript::screen_before(leave);
  EXPECT_TRUE(shows_selection_screen(selection));
  EXPECT_EQ(bar_row(selection), 16);
  const Frame& thanks = KeyScript::screen_before(thanked);
  expect_panel(thanks, 13, 10,
               {{1, 12, "Thank you for your interest in Morvane.  Your application"},
                {2, 12, "pack will be  reviewed by the Senior Staff, and they will"},
                {3, 12, "decide whether or not to  let you into the group.  If you"},
                {4, 12,
                 "are a writer, please zip up  your ?"
                 "?-MORV.APP  file along"},
                {5, 12, "with two or three of your latest works into a file of the"},
                {6, 12, "following format:  " + archive_line(1)},
                {7, 31, archive_line(2)},
                {8, 31, archive_line(3)}});
  const Frame& upload = KeyScript::screen_before(uploaded);
  expect_panel(
      upload, 12, 13,
      {{1, 12, "Please upload this .ZIP file to:"},
       {3, 12, value("board_name")},
       {4, 12, value("board_phone")},
       {5, 12, "Morvane World HeadQuarters"},
       {6, 12, "System Password is \"" + value("system_password") + "\""},
       {7, 12, "New User Password is \"" + value("new_user_password") + "\""},
       {9, 12, "You can use the Morvane account (Handle is \"Morvane\","},
       {10, 12,
        "Password is \"" + value("shared_account_password") + "\"), or you can apply for access"},
       {11, 12, "under your own handle."}});
  EXPECT_EQ(text_at(upload, 25, 1, 80), text_at(thanks, 25, 1, 80));  // row 25 untouched
  EXPECT_TRUE(shows_user_screen(host::scripted::last_frame()));
}

TEST_F(ClosingPanels, NoApplicationsWhenEveryFormWasShredded) {
  KeyScript script;
  choose(script, "dist_site");
  fill(script, read_fields("dist_site_one_char"));
  script.key(escape);
  script.key(escape);
  const std::size_t panel = script.key(enter);
  run(program);
  expect_panel(KeyScript::screen_before(panel), 13, 7,
               {{3, 12, "Why run the damn generator if you don't make any apps?!?"}});
  EXPECT_TRUE(files().empty());
}

TEST_F(ClosingPanels, WriteErrorPanelOverTheForm) {
  ASSERT_EQ(mkdir("A-MORV.APP", 0755), 0);
  KeyScript script;
  choose(script, "courier");
  fill(script, read_fields("courier_one_char"));
  const std::size_t saving = script.key(f10);
  const std::size_t panel = script.key(enter);
  EXPECT_EQ(run(program).exit_code, 1);
  const Frame& form = KeyScript::screen_before(saving);
  const Frame& shown = KeyScript::screen_before(panel);
  expect_panel(shown, 13, 10,
               {{1, 15, "I'm sorry to report that an error has occurred when"},
                {2, 15, "attempting to write your application to disk.  This"},
                {3, 15, "is most likely  due to insufficient disk space.  If"},
                {4, 15, "this is the problem, please either:  1) Delete some"},
                {5, 15, "files until you get enough free space (5k should be"},
                {6, 15, "more  than enough), or  2) Run this program  from a"},
                {7, 15, "different  diskette, one with  about 5k  free space"},
                {8, 15, "would do rather nicely."}});
  // Around it the form as it was, the field left by F10 in the field attribute.
  for (int row : {1, 2, 3, 12, 23, 24, 25}) {
    EXPECT_EQ(text_at(shown, row, 1, 80), text_at(form, row, 1, 80)) << row;
  }
  EXPECT_EQ(attribute_at(shown, 3, 18), 0x0F);
  EXPECT_TRUE(shows_user_screen(host::scripted::last_frame()));
}

}  // namespace
}  // namespace appform_test
