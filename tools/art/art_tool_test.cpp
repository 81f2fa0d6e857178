#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "art_rules.h"
#include "art_source.h"
#include "menu_art.h"
#include "menu_stream.h"
#include "render.h"
#include "selection_screen_image.h"

namespace {

using Errors = std::vector<std::string>;

art::Screen load(const std::string& relative) {
  std::ifstream file(std::string(ART_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  art::SourceResult source = art::read_source(text.str(), relative);
  EXPECT_TRUE(source.ok()) << (source.errors.empty() ? "" : source.errors.front());
  return source.screen;
}

art::Screen menu_picture(int design) {
  return load("menus/interface_" + std::to_string(design) + ".art");
}

// Whether some message holds `part`.
bool mentions(const Errors& errors, const std::string& part) {
  return std::any_of(errors.begin(), errors.end(),
                     [&](const std::string& error) { return error.find(part) != error.npos; });
}

std::string joined(const Errors& errors) {
  std::string text;
  for (const std::string& error : errors)
    text += "\n  " + error;
  return text;
}

TEST(ShippedArt, MeetsEveryRule) {
  for (int design = 1; design <= 2; ++design) {
    const art::MenuRules& rules = art::menu_rules(design);
    const art::Screen picture = menu_picture(design);
    EXPECT_EQ(art::check_menu_screen(rules, picture), Errors{});
    const art::StreamResult stream = art::compile_menu(picture, rules);
    EXPECT_EQ(stream.errors, Errors{});
    EXPECT_EQ(art::check_stream(rules, stream.pieces), Errors{});
    EXPECT_EQ(art::check_rendering(rules, picture, stream.pieces), Errors{});
  }
  EXPECT_EQ(art::check_selection_screen(load("selection_screen/selection_screen.art")), Errors{});
}

// The libraries the programs link carry exactly what the pictures compile to.
TEST(ShippedArt, LibrariesHoldTheCompiledPictures) {
  const menu_art::Design* designs[] = {&menu_art::design_1, &menu_art::design_2};
  for (int design = 1; design <= 2; ++design) {
    const art::StreamResult stream =
        art::compile_menu(menu_picture(design), art::menu_rules(design));
    const menu_art::Design& built = *designs[design - 1];
    ASSERT_EQ(built.pieces.size(), stream.pieces.size()) << "design " << design;
    for (std::size_t i = 0; i < built.pieces.size(); ++i) {
      EXPECT_EQ(built.pieces[i], stream.pieces[i]) << "design " << design << ", piece " << i + 1;
    }
  }
  const art::Screen selection = load("selection_screen/selection_screen.art");
  EXPECT_EQ(std::memcmp(appform_data::selection_screen_image, selection.cells, art::screen_bytes),
            0);
}

// A small stream that meets every rule: rows 2 to 22 placed, "Hi" and a
// block on row 22 across one cut inside the row.
std::vector<std::string> valid_stream() {
  std::string a = "\033[40m\033[2J";
  for (int row = 2; row <= 9; ++row)
    a += "\033[" + std::to_string(row) + ";1H";
  std::string b;
  for (int row = 10; row <= 16; ++row)
    b += "\033[" + std::to_string(row) + ";1H";
  std::string c;
  for (int row = 17; row <= 22; ++row)
    c += "\033[" + std::to_string(row) + ";1H";
  c += "\033[0;1mHi\033[s";
  return {a, b, c, "\033[u\033[5C\333\033[0m"};
}

using Mutation = std::function<void(std::vector<std::string>&)>;

Mutation replace(std::size_t piece, std::string from, std::string to) {
  return [=](std::vector<std::string>& pieces) {
    std::string& text = pieces[piece];
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  };
}

struct StreamCase {
  const char* what;
  int design;
  Mutation mutation;
  const char* message;  // nullptr: no message at all
};

TEST(StreamRules, BrokenStreamsAreRejectedWithThePlace) {
  const StreamCase cases[] = {
      {"valid, design 1", 1, [](auto&) {}, nullptr},
      {"valid, design 2", 2, [](auto&) {}, nullptr},
      {"row missing", 1, replace(0, "\033[5;1H", ""),
       "piece 1, byte 28 (row 4, column 1): row position for row 6 where row 5 comes next"},
      {"rows swapped", 1, replace(0, "\033[3;1H\033[4;1H", "\033[4;1H\033[3;1H"),
       "row position for row 4 where row 3 comes next"},
      {"last row missing", 2, replace(2, "\033[22;1H", ""), "no row position for row 22"},
      {"row position with a column", 1, replace(1, "\033[12;1H", "\033[12;5H"),
       "\\e[12;5H: a row position is \\e[<row>;1H"},
      {"piece too long", 1, replace(3, "\333", std::string(70, 'x')),
       "piece 4, byte 1: 81 bytes; a piece holds 1 to 75"},
      {"empty piece", 1, [](auto& pieces) { pieces.insert(pieces.begin() + 1, ""); },
       "piece 2, byte 1: 0 bytes"},
      {"red in design 1", 1, replace(2, "\033[0;1m", "\033[31m"),
       "\\e[31m: colour parameter \"31\" is outside the design's repertoire"},
      {"green in design 1", 1, replace(2, "\033[0;1m", "\033[0;32m"), "parameter \"32\""},
      {"green in design 2", 2, replace(2, "\033[0;1m", "\033[0;32;43m"), nullptr},
      {"blink in design 2", 2, replace(2, "\033[0;1m", "\033[5m"), "parameter \"5\""},
      {"leading zero", 2, replace(2, "\033[0;1m", "\033[01m"), "parameter \"01\""},
      {"no parameter", 2, replace(2, "\033[0;1m", "\033[m"), "parameter \"\""},
      {"half block in design 1", 1, replace(3, "\333", "\335"),
       "piece 4, byte 8 (row 22, column 8): glyph 221 is not in the design's glyph set"},
      {"half block in design 2", 2, replace(3, "\333", "\335"), nullptr},
      {"middle dot in design 2", 2, replace(3, "\333", "\372"), "glyph 250 is not in"},
      {"carriage return", 1, replace(2, "Hi", "H\ri"), "control character 13 is not allowed"},
      {"line feed", 2, replace(3, "\333", "\n"), "control character 10 is not allowed"},
      {"forward 29", 1, replace(3, "\033[5C", "\033[29C"),
       "\\e[29C: cursor forward takes 1 to 28 columns"},
      {"forward 0", 1, replace(3, "\033[5C", "\033[0C"), "cursor forward takes 1 to 28"},
      {"forward past column 80", 1, replace(3, "\033[5C", "\033[28C\033[28C\033[28C"),
       "(row 22, column 59): \\e[28C: cursor forward past column 80"},
      {"cut inside a row without markers", 1,
       [](auto& pieces) {
         replace(2, "\033[s", "")(pieces);
         replace(3, "\033[u", "")(pieces);
       },
       "a piece cut inside a row must end with \\e[s"},
      {"cut inside a row without restore", 1, replace(3, "\033[u", ""),
       "piece 4, byte 1: a piece that goes on inside a row must start with \\e[u"},
      {"save before a row position", 1, replace(0, "\033[9;1H", "\033[9;1H\033[s"),
       "a piece before a row position must not end with \\e[s"},
      {"save inside a piece", 1, replace(2, "Hi", "H\033[si"),
       "\\e[s stands only at the end of a piece cut inside a row"},
      {"restore inside a piece", 1, replace(2, "Hi", "H\033[ui"),
       "\\e[u stands only at the start of a piece"},
      {"first bytes swapped", 1, replace(0, "\033[40m\033[2J", "\033[2J\033[40m"),
       "the stream must start with \\e[40m\\e[2J"},
      {"no reset at the end", 2, replace(3, "\033[0m", ""), "the stream must end with \\e[0m"},
      {"erase line", 1, replace(3, "\333", "\033[K"), "\\e[K is outside the repertoire"},
      {"second clear", 2, replace(1, "\033[12;1H", "\033[12;1H\033[2J"),
       "\\e[2J is outside the repertoire"},
      {"escape without bracket", 1, replace(2, "Hi", "H\033i"),
       "an escape character must be followed by '['"},
      {"piece ends inside a sequence", 1, replace(3, "\033[0m", "\033[0"),
       "the piece ends inside an escape sequence"},
  };
  for (const StreamCase& test : cases) {
    std::vector<std::string> pieces = valid_stream();
    test.mutation(pieces);
    const Errors errors = art::check_stream(art::menu_rules(test.design), pieces);
    if (test.message == nullptr) {
      EXPECT_EQ(errors, Errors{}) << test.what;
    } else {
      EXPECT_TRUE(mentions(errors, test.message))
          << test.what << ": expected \"" << test.message << "\" among:" << joined(errors);
    }
  }
}

void text(art::Screen& screen, int row, int column, std::string_view glyphs,
          std::uint8_t attribute) {
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    screen.set(row, column + static_cast<int>(i), static_cast<std::uint8_t>(glyphs[i]), attribute);
  }
}

void clear(art::Screen& screen, int row, int left, int right) {
  for (int column = left; column <= right; ++column)
    screen.set(row, column, ' ', 0x07);
}

struct ScreenCase {
  const char* what;
  std::function<void(art::Screen&)> mutation;
  const char* message;
};

void expect_rejected(const std::string& who, const art::Screen& original,
                     const std::vector<ScreenCase>& cases,
                     const std::function<Errors(const art::Screen&)>& check) {
  ASSERT_EQ(check(original), Errors{}) << who;
  for (const ScreenCase& test : cases) {
    art::Screen screen = original;
    test.mutation(screen);
    const Errors errors = check(screen);
    EXPECT_TRUE(mentions(errors, test.message)) << who << ", " << test.what << ": expected \""
                                                << test.message << "\" among:" << joined(errors);
  }
}

TEST(ScreenRules, BrokenMenuInterface1IsRejectedWithThePlace) {
  const std::vector<ScreenCase> cases = {
      {"header moved",
       [](auto& s) {
         clear(s, 10, 14, 21);
         text(s, 10, 15, "Filename", 0x0F);
       },
       "menu interface 1, row 10, column 14: \"Filename\" must stand from column 14"},
      {"header in grey", [](auto& s) { s.set(10, 35, 'T', 0x07); },
       "row 10, column 35: \"Title\": 'T' is in 07h, not in 0Fh"},
      {"stray letter on the header row", [](auto& s) { s.set(10, 30, 'x', 0x07); },
       "row 10, column 30: 'x' stands outside the design's fixed texts"},
      {"list window cell drawn", [](auto& s) { s.set(15, 30, 176, 0x08); },
       "row 15, column 30: the list window inside the box of columns 26 to 49"},
      {"list window cell coloured", [](auto& s) { s.set(12, 13, ' ', 0x70); },
       "row 12, column 13: the list window inside the box of columns 12 to 23"},
      {"blank row drawn", [](auto& s) { s.set(8, 40, 223, 0x08); },
       "row 8, column 40: row 8 must stay blank"},
      {"row 23 drawn", [](auto& s) { s.set(23, 1, '.', 0x08); }, "row 23 must stay blank"},
      {"box corner broken", [](auto& s) { s.set(11, 12, 196, 0x07); },
       "row 11, column 12: the box of columns 12 to 23 needs glyph 218 here"},
      {"box side invisible", [](auto& s) { s.set(14, 69, 179, 0x00); },
       "row 14, column 69: the box of columns 52 to 69 is invisible"},
      {"ornament gone",
       [](auto& s) {
         for (int row = 11; row <= 20; ++row)
           clear(s, row, 24, 25);
       },
       "the ornament between the first boxes (columns 24 to 25) holds no shaded glyph"},
      {"credit changed", [](auto& s) { s.set(21, 30, 'x', 0x07); },
       "row 21, column 30: \"Viewer coded by TarnVesk [Morvane]\" must stand from column 23"},
      {"credit in one colour",
       [](auto& s) {
         for (int column = 20; column <= 58; ++column) {
           if (s.glyph(22, column) != ' ')
             s.set(22, column, s.glyph(22, column), 0x0F);
         }
       },
       "row 22, column 20: the credit line must change colour inside its text"},
      {"credit in yellow", [](auto& s) { s.set(21, 23, 'V', 0x0E); },
       "row 21, column 23: the credit line is in white, light grey and dark grey"},
      {"middle dot gone", [](auto& s) { s.set(21, 18, ' ', 0x07); },
       "row 21, column 18: the credit line's left dot needs glyph 250"},
      {"ornament between the dots", [](auto& s) { s.set(22, 60, 176, 0x08); },
       "row 22, column 60: only the credit text stands between the dots"},
      {"logo moved off column 14",
       [](auto& s) {
         for (int row = 3; row <= 7; ++row)
           clear(s, row, 14, 14);
       },
       "row 3, column 14: the logo must start at column 14"},
      {"logo left of column 14", [](auto& s) { s.set(5, 13, 219, 0x07); },
       "row 5, column 13: left of the logo"},
      {"glyph of design 2", [](auto& s) { s.set(4, 70, 221, 0x07); },
       "row 4, column 70: glyph 221 is not in the design's glyph set"},
      {"cursor after the last dot",
       [](auto& s) {
         s.cursor_row = 22;
         s.cursor_column = 61;
       },
       "drawing must leave the cursor on row 22, column 62, not on row 22, column 61"},
  };
  expect_rejected("menu interface 1", menu_picture(1), cases, [](const art::Screen& screen) {
    return art::check_menu_screen(art::menu_rules(1), screen);
  });
}

TEST(ScreenRules, BrokenMenuInterface2IsRejectedWithThePlace) {
  const std::vector<ScreenCase> cases = {
      {"field cell drawn on an ornament row", [](auto& s) { s.set(16, 30, 254, 0x06); },
       "menu interface 2, row 16, column 30: the list window's field (columns 28 to 49)"},
      {"ornament reaching into a field", [](auto& s) { s.set(15, 57, 221, 0x06); },
       "row 15, column 57: the list window's field (columns 57 to 72)"},
      {"column inside drawn", [](auto& s) { s.set(13, 7, 176, 0x08); },
       "row 13, column 7: the column inside (columns 7 to 22)"},
      {"header moved",
       [](auto& s) {
         clear(s, 11, 61, 66);
         text(s, 11, 62, "Writer", 0x0F);
       },
       "row 11, column 61: \"Writer\" must stand from column 61"},
      {"colon in white", [](auto& s) { s.set(22, 16, ':', 0x0F); },
       "row 22, column 16: \"Viewer: Tarn Vesk [Morvane'94]  ANSi Menu: Quillon [KRiX'94]\": "
       "':' is in 0Fh, not in 06h"},
      {"name in brown", [](auto& s) { s.set(22, 10, 'V', 0x06); },
       "row 22, column 10: \"Viewer: Tarn Vesk"},
      {"frame edge broken", [](auto& s) { s.set(10, 40, ' ', 0x07); },
       "row 10, column 40: the frame's edge must run across columns 4 to 77"},
      {"frame side missing", [](auto& s) { s.set(14, 77, ' ', 0x07); },
       "row 14, column 77: the frame's side (columns 4 to 6 and 75 to 77) is missing"},
      {"frame side too thin on the left", [](auto& s) { s.set(13, 6, ' ', 0x07); },
       "row 13, column 6: the frame's side"},
      {"frame side too thin on the right", [](auto& s) { s.set(19, 75, ' ', 0x07); },
       "row 19, column 75: the frame's side"},
      {"divider missing", [](auto& s) { clear(s, 13, 23, 25); },
       "row 13, column 23: the shaded divider of columns 23 to 25 is missing"},
      {"divider not shaded",
       [](auto& s) {
         for (int column = 52; column <= 54; ++column)
           s.set(19, column, '|', 0x06);
       },
       "row 19, column 52: the shaded divider of columns 52 to 54 is missing"},
      {"something after the credit line", [](auto& s) { s.set(22, 72, 254, 0x02); },
       "row 22, column 72: right of the credit line"},
      {"blank row drawn", [](auto& s) { s.set(9, 2, 220, 0x02); }, "row 9 must stay blank"},
      {"logo row empty", [](auto& s) { clear(s, 5, 1, 80); },
       "row 5, column 1: the logo must show something on this row"},
      {"letter in the frame", [](auto& s) { s.set(10, 40, 'o', 0x02); },
       "row 10, column 40: 'o' stands outside the design's fixed texts"},
      {"box line of design 1", [](auto& s) { s.set(2, 1, 196, 0x02); },
       "row 2, column 1: glyph 196 is not in the design's glyph set"},
  };
  expect_rejected("menu interface 2", menu_picture(2), cases, [](const art::Screen& screen) {
    return art::check_menu_screen(art::menu_rules(2), screen);
  });
}

TEST(ScreenRules, BrokenSelectionScreenIsRejectedWithThePlace) {
  const art::Screen original = load("selection_screen/selection_screen.art");
  int left = 0;  // the box's left side, wherever the artist put it
  for (int column = 1; column < 25 && left == 0; ++column) {
    if (original.glyph(17, column) == 186 || original.glyph(17, column) == 179)
      left = column;
  }
  ASSERT_NE(left, 0);
  const std::vector<ScreenCase> cases = {
      {"option moved",
       [](auto& s) {
         clear(s, 17, 25, 56);
         text(s, 17, 25, " Apply for position of: Courier", 0x03);
       },
       "selection screen, row 17, column 25: \"Apply for position of: Courier\" must stand"},
      {"option row short of column 56", [](auto& s) { s.set(16, 56, ' ', 0x07); },
       "row 16, column 56: the option row's cells up to column 56 are spaces in 03h"},
      {"option text in another colour", [](auto& s) { s.set(16, 25, 'A', 0x0B); },
       "row 16, column 25: \"Apply for position of: Writer\": 'A' is in 0Bh, not in 03h"},
      {"box in blue", [](auto& s) { s.set(15, 30, s.glyph(15, 30), 0x01); },
       "row 15, column 30: the box is in 09h, not 01h"},
      {"box side gone", [left](auto& s) { s.set(17, left, ' ', 0x07); },
       "the box needs a box-drawing glyph here"},
      {"box gone", [](auto& s) { clear(s, 15, 1, 80); },
       "row 15, column 25: rows 15 to 19 hold a box around columns 25 to 56"},
      {"slogan without quotes",
       [](auto& s) {
         for (int column = 1; column <= 80; ++column) {
           if (s.glyph(8, column) == '"')
             s.set(8, column, ' ', 0x07);
         }
       },
       "row 8 holds the slogan between double quotes"},
      {"credit line gone", [](auto& s) { clear(s, 10, 1, 80); },
       "row 10, column 1: row 10 holds the logo's credit line"},
      {"logo row empty", [](auto& s) { clear(s, 4, 1, 80); },
       "row 4, column 1: the logo must show something on this row"},
  };
  expect_rejected("selection screen", original, cases, art::check_selection_screen);
}

TEST(Compiler, ColoursOutsideTheRepertoireAreRejectedWithTheCell) {
  art::Screen red = menu_picture(1);
  red.set(5, 70, 219, 0x04);
  EXPECT_TRUE(mentions(art::compile_menu(red, art::menu_rules(1)).errors,
                       "menu interface 1, row 5, column 70: colour 04h is outside"));
  art::Screen blinking = menu_picture(2);
  blinking.set(3, 78, 219, 0x8A);
  EXPECT_TRUE(mentions(art::compile_menu(blinking, art::menu_rules(2)).errors,
                       "menu interface 2, row 3, column 78: colour 8Ah is outside"));
}

TEST(Compiler, StreamThatDrawsSomethingElseIsCaught) {
  const art::Screen picture = menu_picture(1);
  const art::StreamResult stream = art::compile_menu(picture, art::menu_rules(1));
  art::Screen edited = picture;
  edited.set(4, 75, 176, 0x08);
  EXPECT_TRUE(mentions(art::check_rendering(art::menu_rules(1), edited, stream.pieces),
                       "menu interface 1, row 4, column 75: the stream draws glyph 32 in 07h "
                       "where the picture has glyph 176 in 08h"));
}

// Whatever a picture holds on rows 2 to 22, its stream keeps every byte rule
// and draws it cell for cell, also after a piece that left a loud colour.
TEST(Compiler, AnyPictureCompilesToAStreamThatDrawsIt) {
  std::mt19937 random(1994);
  for (int design = 1; design <= 2; ++design) {
    const art::MenuRules& rules = art::menu_rules(design);
    const std::vector<std::uint8_t> attributes =
        design == 1 ? std::vector<std::uint8_t>{0x07, 0x0F, 0x08, 0x00, 0x70, 0x7F, 0x78}
                    : std::vector<std::uint8_t>{0x07, 0x0F, 0x02, 0x0A, 0x06, 0x0E,
                                                0x26, 0x6E, 0x2A, 0x78, 0x62, 0x00};
    std::vector<std::uint8_t> glyphs = rules.glyphs;
    for (std::uint8_t ascii : {'A', 'z', '0', '-', '[', ' '})
      glyphs.push_back(ascii);
    for (int round = 0; round < 30; ++round) {
      art::Screen picture = art::blank_screen();
      const int density = 1 + round % 10;  // from sparse rows to full ones
      for (int row = 2; row <= 22; ++row) {
        for (int column = 1; column <= 80; ++column) {
          if (static_cast<int>(random() % 10) >= density)
            continue;
          picture.set(row, column, glyphs[random() % glyphs.size()],
                      attributes[random() % attributes.size()]);
        }
      }
      const art::StreamResult stream = art::compile_menu(picture, rules);
      ASSERT_EQ(stream.errors, Errors{});
      ASSERT_EQ(art::check_stream(rules, stream.pieces), Errors{}) << "design " << design;
      const art::Screen drawn = art::render(stream.pieces);
      ASSERT_EQ(std::memcmp(drawn.cells, picture.cells, art::screen_bytes), 0)
          << "design " << design << ", round " << round;
      const art::Screen after = art::render(stream.pieces, "\033[1;5;33;44m");
      for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
          if (!art::drawn(picture, row, column))
            continue;
          ASSERT_EQ(after.attribute(row, column), picture.attribute(row, column))
              << "design " << design << ", row " << row << ", column " << column;
        }
      }
    }
  }
}

struct SourceCase {
  const char* what;
  std::string text;
  const char* message;
};

std::string grid(const std::string& first_glyphs, const std::string& first_colours) {
  std::string text = "glyphs\n" + first_glyphs + "\n" + std::string(24, '\n') + "colours\n" +
                     first_colours + "\n" + std::string(24, '\n');
  return text;
}

TEST(Source, ReadsGlyphsAndColours) {
  const art::SourceResult result =
      art::read_source("# a picture\r\ncolour W 0F\r\n" + grid("█ ░x", "W Wk"), "p.art");
  // 'k' is not defined above: one message for that cell and nothing else.
  ASSERT_EQ(result.errors, Errors{"p.art:30: column 4: colour letter 'k' is not in the palette"});
  const art::SourceResult good = art::read_source("colour W 0F\n" + grid("█ ░x", "W W"), "p.art");
  ASSERT_EQ(good.errors, Errors{});
  EXPECT_EQ(good.screen.glyph(1, 1), 219);
  EXPECT_EQ(good.screen.attribute(1, 1), 0x0F);
  EXPECT_TRUE(good.screen.blank(1, 2));
  EXPECT_EQ(good.screen.glyph(1, 3), 176);
  EXPECT_EQ(good.screen.attribute(1, 3), 0x0F);
  EXPECT_EQ(good.screen.glyph(1, 4), 'x');
  EXPECT_EQ(good.screen.attribute(1, 4), 0x07);
  EXPECT_TRUE(good.screen.blank(25, 80));
}

TEST(Source, BrokenSourcesAreRejectedWithTheLine) {
  const SourceCase cases[] = {
      {"no grid", "colour W 0F\n", "p.art:1: no \"glyphs\" grid"},
      {"short", "glyphs\nx\ncolours\n", "the file ends before 25 glyph lines"},
      {"bad palette line", "colour WW 0F\n" + grid("", ""), "p.art:1: expected \"colour"},
      {"bad hex", "colour W 0G\n" + grid("", ""), "p.art:1: expected \"colour"},
      {"letter twice", "colour W 0F\ncolour W 07\n" + grid("", ""),
       "p.art:2: colour letter 'W' is defined twice"},
      {"no colours line",
       std::string(grid("", "")).replace(grid("", "").find("colours"), 7, "colors"),
       "p.art:27: expected \"colours\" after 25 glyph lines"},
      {"glyph outside code page 437", grid("a€", ""),
       "p.art:2: column 2: U+20AC has no code page 437 glyph"},
      {"broken UTF-8", grid("a\xC3", ""), "p.art:2: not UTF-8"},
      {"81 glyphs", grid(std::string(81, 'x'), ""), "p.art:2: more than 80 glyphs"},
      {"81 colours", grid("", std::string(81, ' ')), "p.art:28: more than 80 colour letters"},
      {"text after the grid", grid("", "") + "stray\n", "p.art:53: text after the colour grid"},
  };
  for (const SourceCase& test : cases) {
    const art::SourceResult result = art::read_source(test.text, "p.art");
    EXPECT_TRUE(mentions(result.errors, test.message))
        << test.what << ": expected \"" << test.message << "\" among:" << joined(result.errors);
  }
}

}  // namespace
