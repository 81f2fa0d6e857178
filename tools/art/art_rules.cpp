/*
 * Checks ANSI menu pictures against fixed layout rules and returns the violations as readable
 * messages; an empty list means that none was found. A picture is looked at in two independent
 * ways: check_stream walks the raw escape-sequence pieces byte by byte, while check_menu_screen
 * and check_selection_screen look at a finished grid of characters and attributes. menu_rules
 * picks the design's colour parameters, glyphs and cursor column, which the stream and menu checks
 * take as an argument. Each check makes its own Report, hands it to the expect_ helpers, which add
 * messages without stopping the check, and gives the list away with take(). Rows and columns count
 * from 1 throughout.
 */
#include "art_rules.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <span>
#include <string_view>

namespace art {
namespace {

// The first list holds the parameters allowed in a colour sequence, the second the glyphs allowed
// outside the fixed texts, and the last number is the column where drawing must leave the cursor
// on row 22. check_stream applies the glyph list only to bytes of 128 and above; expect_glyph_set
// applies it to the finished screen.
const MenuRules interface_1{1,
                            "menu interface 1",
                            {0, 1, 30, 37, 40, 47},
                            {176, 177, 178, 219, 220, 223, 179, 191, 192, 196, 217, 218, 250},
                            62};
// Has the half blocks 221 and 222 and the square 254 but no line-drawing glyphs, so this design's
// frame must be built from shaded and solid cells. Its list also allows green, parameters 32 and
// 42, which interface 1 refuses.
const MenuRules interface_2{2,
                            "menu interface 2",
                            {0, 1, 30, 32, 33, 37, 40, 42, 43, 47},
                            {176, 177, 178, 219, 220, 223, 221, 222, 254},
                            70};
// The menu of another pack: interface 1's list, its repertoire and its glyphs.
const MenuRules pack_menu{pack_menu_design,
                          "the pack menu",
                          {0, 1, 30, 37, 40, 47},
                          {176, 177, 178, 219, 220, 223, 179, 191, 192, 196, 217, 218, 250},
                          62};

// Attribute bytes: the low four bits are the foreground and bits 4 to 6 the background, so a value
// below 10h is on black. Comparing a whole byte with one of these also demands that bit 7 is
// clear.
constexpr std::uint8_t bright_white = 0x0F;
constexpr std::uint8_t brown = 0x06;
constexpr std::uint8_t light_blue = 0x09;
constexpr std::uint8_t option_attribute = 0x03;
constexpr std::uint8_t middle_dot = 250;

// Collects messages that each begin with the name of the picture under test. take() moves the list
// out, so it is the last call made on a report.
class Report {
 public:
  explicit Report(std::string who) : who_(std::move(who)) {}
  void add(const std::string& what) { errors_.push_back(who_ + ": " + what); }
  void at(int row, int column, const std::string& what) {
    errors_.push_back(who_ + ", row " + std::to_string(row) + ", column " + std::to_string(column) +
                      ": " + what);
  }
  // `piece` counts from 1 but `byte` is a zero-based offset, printed one higher. Row 0 means the
  // position is not known or does not matter, and the message then leaves out row and column.
  void in_piece(std::size_t piece, std::size_t byte, int row, int column, const std::string& what) {
    std::string where =
        who_ + ", piece " + std::to_string(piece) + ", byte " + std::to_string(byte + 1);
    if (row > 0)
      where += " (row " + std::to_string(row) + ", column " + std::to_string(column) + ")";
    errors_.push_back(where + ": " + what);
  }
  std::vector<std::string> take() { return std::move(errors_); }

 private:
  std::string who_;
  std::vector<std::string> errors_;
};

// Printable ASCII is quoted; the space, 127 and the higher codes are given by number, so a stray
// space reads "glyph 32" and messages hold no raw code page bytes.
std::string glyph_name(std::uint8_t glyph) {
  if (glyph > ' ' && glyph < 127)
    return std::string("'") + static_cast<char>(glyph) + "'";
  return "glyph " + std::to_string(glyph);
}

// Escape sequences as a reader of the message would type them.
std::string shown(std::string_view bytes) {
  std::string text;
  for (char byte : bytes) {
    if (byte == '\033') {
      text += "\\e";
    } else {
      text += byte;
    }
  }
  return text;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}
bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A decimal number as the streams write one: digits, no leading zero.
bool number(std::string_view text, int& value) {
  if (text.empty() || text.size() > 3 || (text.size() > 1 && text[0] == '0'))
    return false;
  value = 0;
  for (char digit : text) {
    if (digit < '0' || digit > '9')
      return false;
    value = value * 10 + (digit - '0');
  }
  return true;
}

// "\e[" row ";1H"
bool row_position(std::string_view piece, std::size_t start, int& row, std::size_t& length) {
  if (!starts_with(piece.substr(start), "\033["))
    return false;
  const std::size_t end = piece.find('H', start + 2);
  if (end == std::string_view::npos)
    return false;
  const std::string_view parameters = piece.substr(start + 2, end - start - 2);
  if (!ends_with(parameters, ";1"))
    return false;
  length = end - start + 1;
  return number(parameters.substr(0, parameters.size() - 2), row);
}

// The limit of 128 keeps accented letters and line glyphs of the code page out, whatever the
// locale says about them.
bool is_letter_or_digit(std::uint8_t glyph) {
  return glyph < 128 && std::isalnum(glyph);
}

bool in(std::uint8_t glyph, std::initializer_list<int> set) {
  return std::find(set.begin(), set.end(), glyph) != set.end();
}

// Joins the shading glyphs of both menu designs. A glyph that passes here can still be refused by
// expect_glyph_set when the design's own list lacks it, as with 221 in interface 1.
bool shade(std::uint8_t glyph) {
  return in(glyph, {176, 177, 178, 219, 220, 223, 221, 222, 254});
}

void expect_blank_rows(Report& report, const Screen& screen, std::initializer_list<int> rows) {
  for (int row : rows) {
    for (int column = 1; column <= columns; ++column) {
      if (!screen.blank(row, column)) {
        // One message for the first offending cell is enough; the break goes on to the next row,
        // so a filled row does not give 80 messages.
        report.at(row, column,
                  "row " + std::to_string(row) + " must stay blank, but holds " +
                      glyph_name(screen.glyph(row, column)) + " in " +
                      hex(screen.attribute(row, column)));
        break;
      }
    }
  }
}

// Every cell of the area is a space in light grey on black; one message a row.
void expect_blank_area(Report& report, const Screen& screen, int top, int bottom, int left,
                       int right, const std::string& what) {
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      if (!screen.blank(row, column)) {
        report.at(row, column,
                  what + " (columns " + std::to_string(left) + " to " + std::to_string(right) +
                      ") must be blank, light grey on black, but holds " +
                      glyph_name(screen.glyph(row, column)) + " in " +
                      hex(screen.attribute(row, column)));
        break;
      }
    }
  }
}

// A row passes with a single drawn cell, and a space on a coloured background counts as one. No
// particular cell is at fault on an empty row, so the message points to column 1.
void expect_drawn_rows(Report& report, const Screen& screen, int top, int bottom,
                       const std::string& what) {
  for (int row = top; row <= bottom; ++row) {
    bool any = false;
    for (int column = 1; column <= columns; ++column)
      any = any || drawn(screen, row, column);
    if (!any)
      report.at(row, 1, what + " must show something on this row");
  }
}

// Which colour a character of a fixed text needs: an attribute, or -1 for
// any colour on black.
using ColourRule = int (*)(std::uint8_t glyph);

// One fixed text and its place, both counted from 1. The view does not own its characters, so they
// must outlive it; the tables here use string literals. `colour` must be set, because expect_text
// calls it for each matching character.
struct Text {
  int row;
  int column;
  std::string_view text;
  ColourRule colour;
};

// A space shows no foreground, so its colour is left open and only its background must be black.
// The gap in "File Name" may therefore be 07h or 0Fh.
int headers_colour(std::uint8_t glyph) {
  return glyph == ' ' ? -1 : bright_white;
}
int any_on_black(std::uint8_t) {
  return -1;
}
// Colons and square brackets are brown and the other visible characters bright white: in "Viewer:"
// the letters need 0Fh and the colon 06h. The apostrophes count as ordinary characters.
int credit_2_colour(std::uint8_t glyph) {
  if (glyph == ' ')
    return -1;
  return in(glyph, {':', '[', ']'}) ? brown : bright_white;
}
// Unlike the header rules, this one binds spaces too, so an option text is 03h from its first cell
// to its last.
int option_colour(std::uint8_t) {
  return option_attribute;
}

// Compares the text cell by cell and stops at the first wrong glyph or colour, since one shifted
// text would otherwise give a message for nearly each of its characters. The glyph is checked
// first, because the colour rule depends on the wanted character.
void expect_text(Report& report, const Screen& screen, const Text& text) {
  const std::string quoted = "\"" + std::string(text.text) + "\"";
  for (std::size_t i = 0; i < text.text.size(); ++i) {
    const int column = text.column + static_cast<int>(i);
    const auto wanted = static_cast<std::uint8_t>(text.text[i]);
    if (screen.glyph(text.row, column) != wanted) {
      report.at(text.row, column,
                quoted + " must stand from column " + std::to_string(text.column) + ", but " +
                    glyph_name(screen.glyph(text.row, column)) + " is where " +
                    (wanted == ' ' ? std::string("a space") : glyph_name(wanted)) + " belongs");
      return;
    }
    const int colour = text.colour(wanted);
    const std::uint8_t attribute = screen.attribute(text.row, column);
    // A fixed colour must match the whole attribute byte. With -1 only background bits 4 to 6 are
    // tested, so 0Eh passes and 1Eh fails.
    if ((colour >= 0 && attribute != colour) || (colour < 0 && (attribute & 0x70) != 0)) {
      report.at(text.row, column,
                quoted + ": " + glyph_name(wanted) + " is in " + hex(attribute) + ", not in " +
                    (colour >= 0 ? hex(colour) : std::string("a colour on black")));
      return;
    }
  }
}

// Letters and digits on a text row belong to its texts and nowhere else.
void expect_only_texts(Report& report, const Screen& screen, int row,
                       std::initializer_list<Text> texts) {
  for (const Text& text : texts)
    expect_text(report, screen, text);
  for (int column = 1; column <= columns; ++column) {
    const bool inside = std::any_of(texts.begin(), texts.end(), [&](const Text& text) {
      return column >= text.column && column < text.column + static_cast<int>(text.text.size());
    });
    // Only letters and digits are refused here; frame lines and other ornaments may share the row.
    // The end column is exclusive: a text of 29 characters at column 25 covers 25 to 53.
    if (!inside && is_letter_or_digit(screen.glyph(row, column))) {
      report.at(row, column,
                glyph_name(screen.glyph(row, column)) + " stands outside the row's fixed text");
    }
  }
}

void expect_glyph(Report& report, const Screen& screen, int row, int column, std::uint8_t glyph,
                  const std::string& what) {
  // A glyph in the wrong place is reported as such, and only the right glyph is tested for
  // visibility. It is invisible when its foreground equals its background: 77h fails, while 70h,
  // black on light grey, passes.
  if (screen.glyph(row, column) != glyph) {
    report.at(row, column,
              what + " needs " + glyph_name(glyph) + " here, not " +
                  glyph_name(screen.glyph(row, column)));
  } else if (!drawn(screen, row, column) ||
             (screen.attribute(row, column) & 0x0F) == ((screen.attribute(row, column) >> 4) & 7)) {
    report.at(row, column, what + " is invisible in " + hex(screen.attribute(row, column)));
  }
}

// Outside its fixed texts a design shows only spaces and its own glyphs.
void expect_glyph_set(Report& report, const Screen& screen, const MenuRules& rules,
                      std::span<const Text> texts) {
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const bool text = std::any_of(texts.begin(), texts.end(), [&](const Text& t) {
        return row == t.row && column >= t.column &&
               column < t.column + static_cast<int>(t.text.size());
      });
      const std::uint8_t glyph = screen.glyph(row, column);
      if (text || glyph == ' ' ||
          std::find(rules.glyphs.begin(), rules.glyphs.end(), glyph) != rules.glyphs.end()) {
        continue;
      }
      if (glyph > ' ' && glyph < 127) {
        report.at(row, column, glyph_name(glyph) + " stands outside the design's fixed texts");
      } else {
        report.at(row, column, glyph_name(glyph) + " is not in the design's glyph set");
      }
    }
  }
}

void expect_cursor(Report& report, const Screen& screen, const MenuRules& rules) {
  // Rows start at 1, so row 0 stands for a screen without a cursor position, and there is nothing
  // to compare.
  if (screen.cursor_row == 0)
    return;
  if (screen.cursor_row != 22 || screen.cursor_column != rules.cursor_column) {
    report.add("drawing must leave the cursor on row 22, column " +
               std::to_string(rules.cursor_column) + ", not on row " +
               std::to_string(screen.cursor_row) + ", column " +
               std::to_string(screen.cursor_column));
  }
}

// At least one shaded cell somewhere in the block of cells.
void expect_shading(Report& report, const Screen& screen, int top, int bottom, int left, int right,
                    const std::string& what) {
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      if (shade(screen.glyph(row, column)) && drawn(screen, row, column))
        return;
    }
  }
  report.at(top, left,
            what + " (columns " + std::to_string(left) + " to " + std::to_string(right) +
                ") holds no shaded glyph");
}

// Adds to expect_text's looser rule of any colour on black: visible characters must be 0Fh, 07h or
// 08h, and at least two of these must occur. Spaces are skipped, so a change of colour that falls
// only on a space does not count.
void expect_credit_colours(Report& report, const Screen& screen, const Text& text) {
  std::vector<std::uint8_t> seen;
  for (std::size_t i = 0; i < text.text.size(); ++i) {
    const int column = text.column + static_cast<int>(i);
    if (text.text[i] == ' ')
      continue;
    const std::uint8_t attribute = screen.attribute(text.row, column);
    if (!in(attribute, {0x0F, 0x07, 0x08})) {
      report.at(text.row, column,
                "the credit line is in white, light grey and dark grey on "
                "black, not in " +
                    hex(attribute));
      return;
    }
    if (std::find(seen.begin(), seen.end(), attribute) == seen.end())
      seen.push_back(attribute);
  }
  if (seen.size() < 2) {
    report.at(text.row, text.column, "the credit line must change colour inside its text");
  }
}

// Order matters: check_interface_1 takes the entries from index 3 on as credit lines, so a new
// header must go before them and that index must move with it.
const Text interface_1_texts[] = {
    {10, 14, "Filename", headers_colour},
    {10, 35, "Title", headers_colour},
    {10, 56, "LIT Artist", headers_colour},
    {21, 23, "Viewer coded by TarnVesk [Morvane]", any_on_black},
    {22, 20, "ANSI courtesy of Hollow-Fenix [Morvane]", any_on_black},
};

// The credit line is 60 characters long and covers columns 10 to 69, which is why
// check_interface_2 wants row 22 blank from column 70. A change of its length must move that limit
// too.
const Text interface_2_texts[] = {
    {11, 10, "File Name", headers_colour},
    {11, 36, "Title", headers_colour},
    {11, 61, "Writer", headers_colour},
    {22, 10, "Viewer: Tarn Vesk [Morvane'94]  ANSi Menu: Quillon [KRiX'94]", credit_2_colour},
};

// A line of text between interface 1's middle dots, with nothing else there;
// `what` names the line ("the credit") in messages.
void expect_between_dots(Report& report, const Screen& screen, const Text& line,
                         const std::string& what) {
  expect_glyph(report, screen, line.row, 18, middle_dot, what + " line's left dot");
  expect_glyph(report, screen, line.row, 61, middle_dot, what + " line's right dot");
  for (int column = 19; column <= 60; ++column) {
    const bool text =
        column >= line.column && column < line.column + static_cast<int>(line.text.size());
    if (!text && drawn(screen, line.row, column)) {
      report.at(line.row, column, "only " + what + " text stands between the dots");
      break;
    }
  }
}

// Interface 1's three boxes round the list window, and their ornaments.
void expect_list_boxes(Report& report, const Screen& screen) {
  struct Box {
    int left, right;
  };
  for (const Box box : {Box{12, 23}, Box{26, 49}, Box{52, 69}}) {
    const std::string what =
        "the box of columns " + std::to_string(box.left) + " to " + std::to_string(box.right);
    expect_glyph(report, screen, 11, box.left, 218, what);
    expect_glyph(report, screen, 11, box.right, 191, what);
    expect_glyph(report, screen, 20, box.left, 192, what);
    expect_glyph(report, screen, 20, box.right, 217, what);
    for (int column = box.left + 1; column < box.right; ++column) {
      expect_glyph(report, screen, 11, column, 196, what);
      expect_glyph(report, screen, 20, column, 196, what);
    }
    for (int row = 12; row <= 19; ++row) {
      expect_glyph(report, screen, row, box.left, 179, what);
      expect_glyph(report, screen, row, box.right, 179, what);
    }
    // The inside leaves out the border columns, so the windows are 10, 22 and 16 cells wide:
    // columns 13 to 22, 27 to 48 and 53 to 68.
    expect_blank_area(report, screen, 12, 19, box.left + 1, box.right - 1,
                      "the list window inside " + what);
  }
  expect_shading(report, screen, 11, 20, 8, 11, "the ornament left of the boxes");
  expect_shading(report, screen, 11, 20, 24, 25, "the ornament between the first boxes");
  expect_shading(report, screen, 11, 20, 50, 51, "the ornament between the last boxes");
  expect_shading(report, screen, 11, 20, 70, 73, "the ornament right of the boxes");
  expect_blank_area(report, screen, 11, 20, 1, 7, "left of the ornaments");
  expect_blank_area(report, screen, 11, 20, 74, 80, "right of the ornaments");
}

void check_interface_1(Report& report, const Screen& screen) {
  for (const Text& text : interface_1_texts)
    expect_text(report, screen, text);
  expect_blank_rows(report, screen, {1, 2, 8, 9, 23, 24, 25});
  expect_drawn_rows(report, screen, 3, 7, "the logo");
  expect_blank_area(report, screen, 3, 7, 1, 13, "left of the logo");
  // The logo's left edge is fixed from both sides: columns 1 to 13 are blank, and at least one of
  // rows 3 to 7 must draw in column 14. The other rows may start further right.
  bool at_14 = false;
  for (int row = 3; row <= 7; ++row)
    at_14 = at_14 || drawn(screen, row, 14);
  if (!at_14)
    report.at(3, 14, "the logo must start at column 14");

  expect_list_boxes(report, screen);

  for (const Text& credit : std::span(interface_1_texts).subspan(3)) {
    expect_credit_colours(report, screen, credit);
    expect_between_dots(report, screen, credit, "the credit");
  }
}

// check_pack_menu passes entry 3, the line of keys, to expect_between_dots, so that entry must
// keep its index.
const Text pack_menu_texts[] = {
    {10, 14, "Filename", headers_colour},
    {10, 35, "Title", headers_colour},
    {10, 56, "Artist", headers_colour},
    {22, 23, "Enter reads  A-Z finds  Esc leaves", any_on_black},
};

// What the viewer writes over the picture: the pack's name, its
// description, the chosen file's place; and the messages below.
void check_pack_menu(Report& report, const Screen& screen) {
  for (const Text& text : pack_menu_texts)
    expect_text(report, screen, text);
  expect_blank_rows(report, screen, {1, 21, 23, 24, 25});
  expect_blank_area(report, screen, 2, 9, 4, 77, "the pack's description");
  expect_list_boxes(report, screen);
  expect_between_dots(report, screen, pack_menu_texts[3], "the keys");
}

void check_interface_2(Report& report, const Screen& screen) {
  for (const Text& text : interface_2_texts)
    expect_text(report, screen, text);
  expect_blank_rows(report, screen, {1, 9, 23, 24, 25});
  expect_drawn_rows(report, screen, 2, 8, "the logo");
  // Rows 10 and 21 are the top and bottom of the frame. Any visible cell will do, a coloured space
  // included, because this design's frame has no fixed glyph for each place.
  for (int row : {10, 21}) {
    for (int column = 4; column <= 77; ++column) {
      if (!drawn(screen, row, column)) {
        report.at(row, column, "the frame's edge must run across columns 4 to 77");
        break;
      }
    }
  }
  expect_blank_area(report, screen, 10, 21, 1, 3, "left of the frame");
  expect_blank_area(report, screen, 10, 21, 78, 80, "right of the frame");
  for (int row = 11; row <= 20; ++row) {
    // The sides are three cells wide, so that the outer column insides start
    // at column 7 and end at column 74.
    for (int column : {4, 5, 6, 75, 76, 77}) {
      if (!drawn(screen, row, column)) {
        report.at(row, column, "the frame's side (columns 4 to 6 and 75 to 77) is missing");
        break;
      }
    }
    // The dividers are three cells wide, 23 to 25 and 52 to 54, and need just one shaded cell on
    // each row. Here a coloured space is not enough: the glyph itself must be a shading one.
    for (int left : {23, 52}) {
      bool divider = false;
      for (int column = left; column <= left + 2; ++column) {
        divider = divider || (drawn(screen, row, column) && shade(screen.glyph(row, column)));
      }
      if (!divider) {
        report.at(row, left,
                  "the shaded divider of columns " + std::to_string(left) + " to " +
                      std::to_string(left + 2) + " is missing");
      }
    }
  }
  // `left` and `right` bound the whole inside of a column, the field pair only the part used for
  // the list. Rows 12 to 14 and 18 to 20 must be blank across the inside, but rows 15 to 17 only
  // in the field, so markers may stand beside it. The fields are 10, 22 and 16 cells wide, like
  // the windows in expect_list_boxes.
  struct Column {
    int left, right, field_left, field_right;
  };
  for (const Column column :
       {Column{7, 22, 10, 19}, Column{26, 51, 28, 49}, Column{55, 74, 57, 72}}) {
    const std::string what = "the column inside";
    expect_blank_area(report, screen, 12, 14, column.left, column.right, what);
    expect_blank_area(report, screen, 18, 20, column.left, column.right, what);
    expect_blank_area(report, screen, 15, 17, column.field_left, column.field_right,
                      "the list window's field");
  }
  expect_blank_area(report, screen, 22, 22, 70, 80, "right of the credit line");
}

}  // namespace

// Numbers other than 1 and the pack menu's get interface 2's rules, with no error for an unknown
// design. check_menu_screen falls back in the same way.
const MenuRules& menu_rules(int design) {
  if (design == pack_menu.design)
    return pack_menu;
  return design == 1 ? interface_1 : interface_2;
}

// Shows the low byte as two capital digits, so 9 becomes "09h"; the masks keep both indexes inside
// the digit table.
std::string hex(int value) {
  static constexpr char digits[] = "0123456789ABCDEF";
  return std::string{digits[(value >> 4) & 15], digits[value & 15]} + "h";
}

// A space counts as drawn only when its background is not black: in 0Fh it is not drawn, in 10h it
// is. Bit 7 is ignored.
bool drawn(const Screen& screen, int row, int column) {
  return screen.glyph(row, column) != ' ' || (screen.attribute(row, column) & 0x70) != 0;
}

// Follows the stream with a simple cursor, reports problems and mostly reads on, so one run can
// list many faults. `row` and `column` serve the messages and the check on cursor forward;
// `next_row` enforces one position for each of rows 2 to 22. It does not judge where plain text
// stands, which needs the finished screen.
std::vector<std::string> check_stream(const MenuRules& rules,
                                      const std::vector<std::string>& pieces) {
  Report report(rules.name);
  if (pieces.empty()) {
    report.add("the stream has no pieces");
    return report.take();
  }
  int row = 0;  // unknown until the first row position
  int column = 0;
  int next_row = 2;
  for (std::size_t index = 0; index < pieces.size(); ++index) {
    const std::string_view piece = pieces[index];
    const std::size_t number_of_piece = index + 1;
    if (piece.empty() || piece.size() > max_piece_bytes) {
      report.in_piece(number_of_piece, 0, 0, 0,
                      std::to_string(piece.size()) + " bytes; a piece holds 1 to 75");
    }
    if (index > 0) {
      int unused_row = 0;
      std::size_t unused_length = 0;
      // A cut between pieces must be either at a row position or inside a row. Inside a row the
      // cursor is saved with \e[s and brought back with \e[u; a row position sets its own place
      // and needs neither.
      const bool at_row = row_position(piece, 0, unused_row, unused_length);
      const std::string_view before = pieces[index - 1];
      if (at_row && ends_with(before, "\033[s")) {
        // `index` is the previous piece's number counted from 1, since that piece holds the fault.
        // The offset, size less 3, points to the start of its closing \e[s.
        report.in_piece(index, before.size() - 3, 0, 0,
                        "a piece before a row position must not end with \\e[s");
      }
      if (!at_row && !ends_with(before, "\033[s")) {
        // An empty previous piece has no last byte, so offset 0 is used; size() - 1 would wrap
        // round to a huge number.
        report.in_piece(index, before.empty() ? 0 : before.size() - 1, 0, 0,
                        "a piece cut inside a row must end with \\e[s");
      }
      if (!at_row && !starts_with(piece, "\033[u")) {
        report.in_piece(number_of_piece, 0, 0, 0,
                        "a piece that goes on inside a row must start with \\e[u");
      }
    }
    for (std::size_t at = 0; at < piece.size();) {
      const auto byte = static_cast<std::uint8_t>(piece[at]);
      const auto fail = [&](const std::string& what) {
        report.in_piece(number_of_piece, at, row, column, what);
      };
      if (byte != 27) {
        // Bytes 32 to 126 pass without a look at the glyph list, because the stream alone does not
        // tell whether they belong to a fixed text; expect_glyph_set settles that on the screen.
        if (byte < 32 || byte == 127) {
          fail("control character " + std::to_string(byte) + " is not allowed");
        } else if (byte >= 128 && std::find(rules.glyphs.begin(), rules.glyphs.end(), byte) ==
                                      rules.glyphs.end()) {
          fail(glyph_name(byte) + " is not in the design's glyph set");
        }
        // Even a refused glyph moves the cursor, so that later messages keep the right place;
        // control characters do not. The increment runs only once a row is known. A character
        // written in column 80 takes the cursor to column 1 of the next row.
        if (byte >= 32 && byte != 127 && row > 0 && ++column > columns) {
          ++row;
          column = 1;
        }
        ++at;
        continue;
      }
      if (at + 1 >= piece.size() || piece[at + 1] != '[') {
        fail("an escape character must be followed by '['");
        ++at;
        continue;
      }
      // Looks for the final byte, the first in the range 40h to 7Eh: in "\e[1;37m" the digits and
      // the semicolon lie below it, and the scan stops at m.
      std::size_t end = at + 2;
      while (end < piece.size() && (piece[end] < 0x40 || piece[end] > 0x7E))
        ++end;
      if (end >= piece.size()) {
        fail("the piece ends inside an escape sequence");
        break;
      }
      const std::string_view sequence = piece.substr(at, end - at + 1);
      const std::string_view parameters = piece.substr(at + 2, end - at - 2);
      const char final_byte = piece[end];
      int value = 0;
      if (final_byte == 'm') {
        std::size_t start = 0;
        while (true) {
          // When no semicolon is left, find gives npos and min turns it into the end of the
          // parameters. "0;1;37" yields 0, 1 and 37. An empty parameter, as in "\e[m" or "\e[1;m",
          // is no number and is reported.
          const std::size_t stop = std::min(parameters.find(';', start), parameters.size());
          const std::string_view parameter = parameters.substr(start, stop - start);
          const bool known =
              number(parameter, value) &&
              std::find(rules.colour_parameters.begin(), rules.colour_parameters.end(), value) !=
                  rules.colour_parameters.end();
          if (!known) {
            fail(shown(sequence) + ": colour parameter \"" + std::string(parameter) +
                 "\" is outside the design's repertoire");
          }
          if (stop >= parameters.size())
            break;
          start = stop + 1;
        }
      } else if (final_byte == 'H') {
        std::size_t length = 0;
        if (!row_position(piece, at, value, length) || length != sequence.size()) {
          fail(shown(sequence) + ": a row position is \\e[<row>;1H");
        } else {
          if (value != next_row) {
            fail("row position for row " + std::to_string(value) + " where row " +
                 std::to_string(next_row) + " comes next (one for each of rows 2 to 22, in order)");
          }
          // Counting goes on from the row found, so one gap gives one message: after rows 2, 3 and
          // 5, row 5 is reported and row 6 is accepted again.
          next_row = value + 1;
          row = value;
          column = 1;
        }
      } else if (final_byte == 'C') {
        // The step is checked against the screen edge as well: 28 columns from column 52 reach
        // column 80 and pass, from 53 they fail. A refused move leaves the column as it was.
        if (!number(parameters, value) || value < 1 || value > max_forward) {
          fail(shown(sequence) + ": cursor forward takes 1 to 28 columns");
        } else if (row > 0 && column + value > columns) {
          fail(shown(sequence) + ": cursor forward past column 80");
        } else {
          column += value;
        }
      } else if (sequence == "\033[s") {
        // The last piece may not end with a saved cursor, because no piece follows to restore it.
        if (at + sequence.size() != piece.size() || index + 1 == pieces.size()) {
          fail("\\e[s stands only at the end of a piece cut inside a row");
        }
      } else if (sequence == "\033[u") {
        if (at != 0 || index == 0)
          fail("\\e[u stands only at the start of a piece");
      } else if (sequence == "\033[2J" && index == 0 && at == 5) {
        // Part of the first bytes, checked below.
      } else {
        // \e[2J also ends up here unless it stands in the first piece at offset 5, directly after
        // the five bytes of \e[40m.
        fail(shown(sequence) + " is outside the repertoire");
      }
      at = end + 1;
    }
  }
  // A complete stream ends with the position for row 22, which leaves 23 here. One that stops
  // after row 20 is reported as lacking row 21.
  if (next_row != 23) {
    report.add("no row position for row " + std::to_string(next_row) +
               " (one for each of rows 2 to 22, in order)");
  }
  // Only the first piece is looked at, so both opening sequences must stand in it together; in the
  // same way the closing \e[0m must be whole in the last piece.
  if (!starts_with(pieces.front(), "\033[40m\033[2J")) {
    report.add("the stream must start with \\e[40m\\e[2J");
  }
  if (!ends_with(pieces.back(), "\033[0m"))
    report.add("the stream must end with \\e[0m");
  return report.take();
}

// Runs the design's layout checks first, then the glyph set and cursor checks shared by the menus.
// `texts` must be the same table that the layout check used, or correct fixed texts would be
// reported as stray characters.
std::vector<std::string> check_menu_screen(const MenuRules& rules, const Screen& screen) {
  Report report(rules.name);
  std::span<const Text> texts = interface_2_texts;
  if (rules.design == 1) {
    check_interface_1(report, screen);
    texts = interface_1_texts;
  } else if (rules.design == pack_menu.design) {
    check_pack_menu(report, screen);
    texts = pack_menu_texts;
  } else {
    check_interface_2(report, screen);
  }
  expect_glyph_set(report, screen, rules, texts);
  expect_cursor(report, screen, rules);
  return report.take();
}

// Needs no MenuRules, since this screen has one layout: a logo, a slogan, a credit line and a box
// with three options. The box may vary in width, so its columns are read from the screen before
// its sides are checked.
std::vector<std::string> check_selection_screen(const Screen& screen) {
  Report report("selection screen");
  expect_drawn_rows(report, screen, 2, 7, "the logo");

  int first = 0;
  int last = 0;
  for (int column = 1; column <= columns; ++column) {
    if (drawn(screen, 8, column)) {
      if (first == 0)
        first = column;
      last = column;
    }
  }
  // The first and last drawn cells of row 8 must both be quotes with at least one cell between
  // them, so anything drawn outside the quotes fails too.
  if (first == 0 || last - first < 2 || screen.glyph(8, first) != '"' ||
      screen.glyph(8, last) != '"') {
    report.at(8, first == 0 ? 1 : first, "row 8 holds the slogan between double quotes");
  }
  bool letters = false;
  for (int column = 1; column <= columns; ++column) {
    letters = letters || is_letter_or_digit(screen.glyph(10, column));
  }
  if (!letters)
    report.at(10, 1, "row 10 holds the logo's credit line");

  // The box: its corners on row 15 set its columns.
  const auto box_glyph = [](std::uint8_t glyph) { return glyph >= 179 && glyph <= 218; };
  // The leftmost upper left corner and the rightmost upper right corner are taken, in single,
  // double or mixed line style.
  int left = 0;
  int right = 0;
  for (int column = 1; column <= columns; ++column) {
    if (in(screen.glyph(15, column), {218, 201, 213, 214}) && left == 0)
      left = column;
    if (in(screen.glyph(15, column), {191, 187, 184, 183}))
      right = column;
  }
  // The corners must lie outside columns 25 to 56, which the options fill. Without usable corners
  // the sides are not checked, as there are no columns to check them at.
  if (left == 0 || right <= left || left >= 25 || right <= 56) {
    report.at(15, 25, "rows 15 to 19 hold a box around columns 25 to 56");
  } else {
    // Reports the wrong glyph first and the colour only when the glyph is right. The whole
    // attribute must be 09h, so a coloured background fails as well.
    const auto expect_box = [&](int row, int column, bool wanted) {
      if (!wanted) {
        report.at(
            row, column,
            "the box needs a box-drawing glyph here, not " + glyph_name(screen.glyph(row, column)));
      } else if (screen.attribute(row, column) != light_blue) {
        report.at(row, column, "the box is in 09h, not " + hex(screen.attribute(row, column)));
      }
    };
    for (int column = left; column <= right; ++column) {
      expect_box(15, column, box_glyph(screen.glyph(15, column)));
      expect_box(19, column, box_glyph(screen.glyph(19, column)));
    }
    // The loop above accepts any box-drawing glyph along the bottom edge, so the lower corners
    // need this narrower test. Their style need not match that of the top.
    expect_box(19, left, in(screen.glyph(19, left), {192, 200, 212, 211}));
    expect_box(19, right, in(screen.glyph(19, right), {217, 188, 190, 189}));
    for (int row = 16; row <= 18; ++row) {
      expect_box(row, left, in(screen.glyph(row, left), {179, 186}));
      expect_box(row, right, in(screen.glyph(row, right), {179, 186}));
      for (int column = left + 1; column < right; ++column) {
        // Columns 25 to 56 are left to the option check below, which wants 03h there; this test
        // covers only the padding between them and the sides.
        if ((column < 25 || column > 56) && drawn(screen, row, column)) {
          report.at(row, column, "inside the box only the option texts stand");
          break;
        }
      }
    }
  }
  const std::string_view options[] = {"Apply for position of: Writer",
                                      "Apply for position of: Courier",
                                      "Apply for position of: Dist Site"};
  for (int row = 16; row <= 18; ++row) {
    const std::string_view option = options[row - 16];
    expect_only_texts(report, screen, row, {{row, 25, option, option_colour}});
    // Pads each option to column 56 in its own colour. "Writer" ends at column 53, so 54 to 56 are
    // tested; "Dist Site" makes 32 characters and ends at 56 exactly, so the loop does not run. A
    // longer option would need a wider field.
    for (int column = 25 + static_cast<int>(option.size()); column <= 56; ++column) {
      if (screen.glyph(row, column) != ' ' || screen.attribute(row, column) != option_attribute) {
        report.at(row, column, "the option row's cells up to column 56 are spaces in 03h");
        break;
      }
    }
  }
  return report.take();
}

}  // namespace art
