#include "host/tty/output/renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/scripted/scripted_host.h"
#include "host/tty/input/terminal_charset.h"
#include "osc_palette.h"
#include "pc/cp437.h"
#include "pc/machine.h"
#include "renderer_test_support.h"

namespace host::tty {
namespace {

// A terminal of 80x25 (or up to 120x40) that understands what a renderer may
// send, and fails the test on anything else. It holds for each cell the glyph
// and the two colours as SGR left them, as text, so a test can compare it
// with the image; and its sixteen colours as OSC 4 sets them. Where it
// repeats (REP), only a glyph just written is repeated, and never into the
// last column.
struct ModelTerminal {
  struct Cell {
    char32_t glyph = U' ';
    std::string fg = "default";
    std::string bg = "default";
  };
  int rows = 25;
  int columns = 80;
  Cell cells[40][120];
  // Whether a cell may show the edge of a glyph drawn beside it, as fonts
  // that draw past a glyph's cell leave it; painting the cell clears it.
  bool edge[40][120] = {};
  int row = 0;
  int column = 0;
  std::string fg = "default";
  std::string bg = "default";
  bool cursor_shown = true;
  bool erase_fills_colour = true;
  bool cp437 = false;  // reads code page 437, drawing the controls CTerm does not act on
  // Sixteen colours as CTerm takes them: bright by the bold and blink
  // attributes, which SGR sets apart from the colours.
  bool bbs_colours = false;
  bool bold = false;
  bool blink = false;
  int fg_base = 7;
  int bg_base = 0;
  int synchronized_depth = 0;
  std::string palette[16];  // as "rgb r,g,b" once set
  bool repeats = false;
  bool after_glyph = false;  // the last thing written was a glyph, which REP repeats
  char32_t last_glyph = U' ';

  // A colour as it shows: one of the sixteen as the palette sets it.
  std::string shown(const std::string& colour) const {
    if (colour.rfind("16 ", 0) != 0)
      return colour;
    const std::string& set = palette[std::stoi(colour.substr(3))];
    return set.empty() ? colour : set;
  }

  void osc(const std::string& text) {
    const bool palette_control =
        osc_palette::for_each_pair(text, [&](int index, const std::string& spec) {
          osc_palette::Component c[3];
          ASSERT_TRUE(index >= 0 && index < 16 && osc_palette::read_rgb(spec, c)) << spec;
          palette[index] = "rgb " + std::to_string(c[0].value * 255 / c[0].most) + "," +
                           std::to_string(c[1].value * 255 / c[1].most) + "," +
                           std::to_string(c[2].value * 255 / c[2].most);
        });
    ASSERT_TRUE(palette_control) << "OSC " << text;
  }

  static std::string colour_text(const std::vector<int>& p, std::size_t& i, bool& ok) {
    const int kind = p[i];
    if (i + 1 < p.size() && p[i + 1] == 2 && i + 4 < p.size()) {
      std::string text = "rgb " + std::to_string(p[i + 2]) + "," + std::to_string(p[i + 3]) + "," +
                         std::to_string(p[i + 4]);
      i += 4;
      return text;
    }
    if (i + 2 < p.size() && p[i + 1] == 5) {
      i += 2;
      return "256 " + std::to_string(p[i]);
    }
    ok = false;
    return std::to_string(kind);
  }

  void bbs_sgr(const std::vector<int>& p) {
    for (const int v : p) {
      if (v == 0) {
        bold = blink = false;
        fg_base = 7;
        bg_base = 0;
      } else if (v == 1 || v == 22) {
        bold = v == 1;
      } else if (v == 5 || v == 25) {
        blink = v == 5;
      } else if (v >= 30 && v <= 37) {
        fg_base = v - 30;
      } else if (v >= 40 && v <= 47) {
        bg_base = v - 40;
      } else {
        FAIL() << "SGR parameter " << v << " to a BBS terminal";
      }
    }
    fg = "16 " + std::to_string(fg_base + (bold ? 8 : 0));
    bg = "16 " + std::to_string(bg_base + (blink ? 8 : 0));
  }

  void sgr(const std::vector<int>& p) {
    if (bbs_colours) {
      bbs_sgr(p);
      return;
    }
    for (std::size_t i = 0; i < p.size(); ++i) {
      const int v = p[i];
      bool ok = true;
      if (v == 0) {
        fg = bg = "default";
      } else if (v == 38) {
        fg = colour_text(p, i, ok);
      } else if (v == 48) {
        bg = colour_text(p, i, ok);
      } else if (v >= 30 && v <= 37) {
        fg = "16 " + std::to_string(v - 30);
      } else if (v >= 90 && v <= 97) {
        fg = "16 " + std::to_string(v - 90 + 8);
      } else if (v >= 40 && v <= 47) {
        bg = "16 " + std::to_string(v - 40);
      } else if (v >= 100 && v <= 107) {
        bg = "16 " + std::to_string(v - 100 + 8);
      } else {
        ok = false;
      }
      ASSERT_TRUE(ok) << "SGR parameter " << v;
    }
  }

  void erase(int r, int c) {
    cells[r][c] = Cell{U' ', "any", erase_fills_colour ? bg : "default"};
    edge[r][c] = false;
  }

  void paint(int r, int c, char32_t glyph) {
    cells[r][c] = Cell{glyph, fg, bg};
    edge[r][c] = false;
    if (glyph == U' ')
      return;
    if (c > 0)
      edge[r][c - 1] = true;
    if (c + 1 < columns)
      edge[r][c + 1] = true;
  }

  // Blank cells that show a glyph's edge with no glyph beside them.
  int stray_edges() const {
    auto blank = [&](int r, int c) { return c < 0 || c >= columns || cells[r][c].glyph == U' '; };
    int count = 0;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c)
        count += edge[r][c] && blank(r, c) && blank(r, c - 1) && blank(r, c + 1) ? 1 : 0;
    return count;
  }

  void feed(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      const bool was_after_glyph = after_glyph;
      after_glyph = false;
      if (b == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == ']') {
        const std::size_t end = bytes.find("\x1b\\", i);
        ASSERT_NE(end, std::string::npos) << "cut-off OSC";
        osc(bytes.substr(i + 2, end - i - 2));
        i = end + 2;
      } else if (b == 0x1B) {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[') << "only CSI and OSC sequences are sent";
        std::size_t j = i + 2;
        std::string params;
        while (j < bytes.size() && (bytes[j] < 0x40 || bytes[j] > 0x7E))
          params += bytes[j++];
        ASSERT_LT(j, bytes.size()) << "cut-off sequence";
        if (bytes[j] == 'b')
          repeat(params, was_after_glyph);
        else
          csi(params, bytes[j]);
        i = j + 1;
      } else if (b == '\r') {
        column = 0;
        ++i;
      } else if (b == '\n') {
        ASSERT_LT(row, rows - 1) << "a line feed would scroll";
        ++row;
        ++i;
      } else if (b == '\b') {
        ASSERT_GT(column, 0);
        --column;
        ++i;
      } else if (cp437) {
        constexpr std::string_view acted_on("\0\a\t\f", 4);
        ASSERT_EQ(acted_on.find(static_cast<char>(b)), std::string_view::npos)
            << "control byte " << int(b);
        cells[row][column] = Cell{pc::cp437_to_unicode(b), fg, bg};
        if (column < columns - 1)
          ++column;
        after_glyph = true;
        last_glyph = pc::cp437_to_unicode(b);
        ++i;
      } else {
        ASSERT_GE(b, 0x20) << "control byte " << int(b);
        char32_t u;
        int length;
        if (b < 0x80) {
          u = b, length = 1;
        } else if (b < 0xE0) {
          u = b & 0x1F, length = 2;
        } else {
          u = b & 0x0F, length = 3;
        }
        ASSERT_LE(i + length, bytes.size());
        for (int k = 1; k < length; ++k)
          u = u << 6 | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        paint(row, column, u);
        if (column < columns - 1)
          ++column;  // autowrap is off: the last column stays
        after_glyph = true;
        last_glyph = u;
        i += static_cast<std::size_t>(length);
      }
    }
  }

  void repeat(const std::string& params, bool was_after_glyph) {
    ASSERT_TRUE(repeats) << "REP to a terminal without it";
    ASSERT_TRUE(was_after_glyph) << "REP after something other than a glyph";
    ASSERT_EQ(params.find_first_not_of("0123456789"), std::string::npos) << "REP " << params;
    const int n = params.empty() ? 1 : std::stoi(params);
    ASSERT_GE(n, 1);
    ASSERT_LE(column + n, columns - 1) << "REP into the last column";
    for (int k = 0; k < n; ++k)
      paint(row, column++, last_glyph);
  }

  void csi(const std::string& params, char final) {
    std::vector<int> p;
    bool is_private = !params.empty() && params[0] == '?';
    {
      std::string number;
      for (char ch : params.substr(is_private ? 1 : 0) + ";") {
        if (ch == ';') {
          p.push_back(number.empty() ? 0 : std::stoi(number));
          number.clear();
        } else {
          number += ch;
        }
      }
    }
    auto arg = [&](std::size_t k, int fallback) {
      return k < p.size() && p[k] != 0 ? p[k] : fallback;
    };
    if (is_private) {
      ASSERT_TRUE(final == 'h' || final == 'l');
      if (p[0] == 25)
        cursor_shown = final == 'h';
      else if (p[0] == 2026)
        synchronized_depth += final == 'h' ? 1 : -1;
      else
        FAIL() << "private mode " << p[0];
      return;
    }
    switch (final) {
      case 'm':
        sgr(p);
        return;
      case 'H':
        row = arg(0, 1) - 1;
        column = arg(1, 1) - 1;
        ASSERT_TRUE(row >= 0 && row < rows && column >= 0 && column < columns);
        return;
      case 'G':
        column = arg(0, 1) - 1;
        ASSERT_LT(column, columns);
        return;
      case 'C':
        column += arg(0, 1);
        ASSERT_LT(column, columns);
        return;
      case 'D':
        column -= arg(0, 1);
        ASSERT_GE(column, 0);
        return;
      case 'X':
        for (int c = column; c < column + arg(0, 1) && c < columns; ++c)
          erase(row, c);
        return;
      case 'J':
        ASSERT_EQ(arg(0, 0), 2);
        for (int r = 0; r < rows; ++r)
          for (int c = 0; c < columns; ++c)
            erase(r, c);
        return;
      default:
        FAIL() << "unexpected CSI final " << final;
    }
  }
};

std::string rgb_text(const std::uint8_t* c) {
  return "rgb " + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

std::string cell_text(const ModelTerminal::Cell& cell) {
  char glyph[16];
  std::snprintf(glyph, sizeof glyph, "U+%04X", static_cast<unsigned>(cell.glyph));
  return glyph + (" fg " + cell.fg + " bg " + cell.bg);
}

// The first way in which the model does not look as the image says, for a
// terminal of 24-bit colour, the image's first `rows` rows standing at
// (top, left): a cell, the cursor or an unfinished synchronized update; empty
// when it looks right. One comparison of the whole frame, so that a test of
// many frames stays quick and still names the cell that went wrong.
std::string difference(const ModelTerminal& t, const ScreenImage& image, int top = 0, int left = 0,
                       int rows = 25) {
  std::string colours[16];
  for (int i = 0; i < 16; ++i)
    colours[i] = rgb_text(image.rgb[i]);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 80; ++c) {
      const std::uint8_t code = image.cells[pc::cell_offset(r, c)];
      const std::uint8_t attribute = image.cells[pc::cell_offset(r, c) + 1];
      const std::string& fg = colours[attribute & 15];
      const std::string& bg = colours[(attribute >> 4) & 7];
      const bool hidden = (attribute & 0x80) && image.blink_hidden;
      const bool blank = code == 0 || code == 0x20 || code == 0xFF || hidden || fg == bg;
      const auto& cell = t.cells[top + r][left + c];
      // A glyph in one of the terminal's colours that is its background's
      // now shows nothing, until the palette changes.
      const std::string cell_fg = t.shown(cell.fg);
      const std::string cell_bg = t.shown(cell.bg);
      const bool hidden_by_palette = cell_fg != cell.fg && cell_fg == cell_bg;
      const bool same =
          cell_bg == bg && (blank ? cell.glyph == U' ' || hidden_by_palette
                                  : cell.glyph == pc::cp437_to_unicode(code) && cell_fg == fg);
      if (!same) {
        const ModelTerminal::Cell wanted{blank ? U' ' : pc::cp437_to_unicode(code),
                                         blank ? "any" : fg, bg};
        return "cell " + std::to_string(r) + "," + std::to_string(c) + " shows " + cell_text(cell) +
               ", the image " + cell_text(wanted);
      }
    }
  }
  if (t.cursor_shown != image.cursor_visible)
    return t.cursor_shown ? "the cursor is shown" : "the cursor is hidden";
  if (image.cursor_visible &&
      (t.row != top + image.cursor_row || t.column != left + image.cursor_column))
    return "the cursor is at " + std::to_string(t.row) + "," + std::to_string(t.column);
  if (t.synchronized_depth != 0)
    return "synchronized update depth " + std::to_string(t.synchronized_depth);
  return "";
}

void expect_shows(const ModelTerminal& t, const ScreenImage& image) {
  EXPECT_EQ(difference(t, image), "");
}

struct Fixture : ::testing::Test {
  std::unique_ptr<Renderer> renderer = std::make_unique<Renderer>();
  void SetUp() override { renderer_reset(*renderer, {ColourDepth::direct, true, false, true}); }
  std::string render(const ScreenImage& image) {
    const std::size_t n = render_frame(*renderer, image);
    return std::string(renderer->out + renderer->start, n);
  }
  // A terminal of `traits` that shows a blank screen, the cursor hidden,
  // and that screen.
  ScreenImage blank_on(const TerminalTraits& traits) {
    renderer_reset(*renderer, traits);
    ScreenImage image = blank_image();
    image.cursor_visible = false;
    render(image);
    return image;
  }
};

using RendererTest = Fixture;

TEST_F(RendererTest, FirstFrameOfABlankScreenIsOneEraseAndTheCursor) {
  EXPECT_EQ(render(blank_image()), "\x1b[48;2;0;0;0m\x1b[2J\x1b[1H\x1b[?25h");
}

TEST_F(RendererTest, NothingChangedSendsNothing) {
  ScreenImage image = blank_image();
  put(image, 3, 3, 'A', 0x1E);
  render(image);
  EXPECT_EQ(render(image), "");
}

TEST_F(RendererTest, OneChangedCellIsAMoveAColourAndTheGlyph) {
  ScreenImage image = blank_image();
  image.cursor_visible = false;
  render(image);
  put(image, 5, 10, 0x01, 0x0F);
  EXPECT_EQ(render(image), "\x1b[6;11H\x1b[38;2;255;255;255m\xe2\x98\xba");
  put(image, 5, 11, 'x', 0x0F);  // the same colours, just after: the glyph alone
  EXPECT_EQ(render(image), "x");
}

TEST_F(RendererTest, ShortGapsAreRewrittenAndLongOnesSkipped) {
  ScreenImage image = blank_image();
  image.cursor_visible = false;
  for (int c = 0; c < 40; ++c)
    put(image, 2, c, 'a', 0x07);
  render(image);
  put(image, 2, 0, 'b', 0x07);
  put(image, 2, 2, 'b', 0x07);   // one unchanged cell between: written again
  put(image, 2, 30, 'b', 0x07);  // a long gap: a cursor move
  EXPECT_EQ(render(image), "\rbab\x1b[27Cb");
}

TEST_F(RendererTest, BlankRunsAreErasedInTheirColour) {
  ScreenImage image = blank_image();
  image.cursor_visible = false;
  render(image);
  for (int c = 20; c < 80; ++c)
    put(image, 4, c, ' ', 0x10);
  EXPECT_EQ(render(image), "\x1b[5;21H\x1b[48;2;0;0;170m\x1b[60X");
}

// A full block hides its background only where the font's block fills the
// cell; elsewhere, and in a copy of the screen, the background shows.
TEST_F(RendererTest, FullBlocksAreDrawnOnTheirOwnBackground) {
  ScreenImage image = blank_image();
  image.cursor_visible = false;
  const std::uint8_t attributes[] = {0x4F, 0x1F, 0x0F, 0x4F, 0x2E, 0x4F};
  for (int c = 0; c < 60; ++c) {
    put(image, 6, c, c % 3 == 0 ? 'x' : 0xDB, attributes[c / 2 % 6]);
    put(image, 7, c, 0xDB, attributes[c % 6]);
  }
  ModelTerminal terminal;
  terminal.feed(render(image));
  expect_shows(terminal, image);
  EXPECT_EQ(terminal.cells[7][1].bg, "rgb 0,0,170");
  // Blocks drawn over a highlight bar of another colour.
  for (int c = 10; c < 30; ++c)
    put(image, 7, c, c % 4 == 0 ? 0xDB : ' ', 0x40);
  terminal.feed(render(image));
  expect_shows(terminal, image);
}

TEST_F(RendererTest, PaletteChangeRedrawsOnlyTheCellsOfThatColour) {
  ScreenImage image = blank_image();
  image.cursor_visible = false;
  put(image, 0, 0, 'R', 0x04);
  put(image, 0, 1, 'G', 0x02);
  render(image);
  image.rgb[4][0] = 200;  // colour 4 is now a lighter red
  EXPECT_EQ(render(image), "\r\x1b[38;2;200;0;0mR");
}

TEST_F(RendererTest, FadeStepDrawsEveryVisibleCellInItsNewColour) {
  ScreenImage image = blank_image();
  for (int c = 0; c < 80; c += 2)
    put(image, 10, c, 0xB1, static_cast<std::uint8_t>(0x10 | (c / 2 % 15 + 1)));
  ModelTerminal terminal;
  terminal.feed(render(image));
  for (int step = 7; step >= 0; --step) {
    for (int i = 0; i < 16; ++i)
      for (int k = 0; k < 3; ++k)
        image.rgb[i][k] = static_cast<std::uint8_t>(vga[i][k] * step / 8);
    const std::string frame = render(image);
    if (step > 0) {  // the last step leaves nothing to see: an erased screen, erased
      EXPECT_EQ(frame.find("\x1b[2J"), std::string::npos);
    }
    terminal.feed(frame);
    expect_shows(terminal, image);
  }
}

// Some fonts draw a glyph past its cell (xterm's shades do), and a space
// written over the glyph leaves that edge on the cell beside. The viewer's
// credits come after a fade to black and an erase of the menu: whatever the
// terminal, that screen shows nothing of the menu's shades.
TEST_F(RendererTest, AnErasedScreenShowsNoEdgeOfTheGlyphsThatStoodThere) {
  ScreenImage menu = blank_image();
  menu.cursor_visible = false;
  for (int row = 10; row < 18; ++row)
    for (int column : {22, 23, 50, 51})
      put(menu, row, column, column % 2 == 0 ? 0xB2 : 0xB1, row < 14 ? 0x08 : 0x07);
  for (const ColourDepth depth : {ColourDepth::ansi16, ColourDepth::direct}) {
    for (int kind = 0; kind < 4; ++kind) {
      SCOPED_TRACE("depth " + std::to_string(static_cast<int>(depth)) + ", kind " +
                   std::to_string(kind));
      const bool erase_fills_colour = (kind & 1) != 0;
      renderer_reset(*renderer, {depth, erase_fills_colour, false, (kind & 2) != 0});
      ModelTerminal terminal;
      terminal.erase_fills_colour = erase_fills_colour;
      ScreenImage image = menu;
      for (int step = 8; step >= 0; --step) {
        for (int i = 0; i < 16; ++i)
          for (int k = 0; k < 3; ++k)
            image.rgb[i][k] = static_cast<std::uint8_t>(vga[i][k] * step / 8);
        terminal.feed(render(image));
      }
      ScreenImage cleared = blank_image();
      std::memcpy(cleared.rgb, image.rgb, sizeof cleared.rgb);
      cleared.cursor_visible = false;
      terminal.feed(render(cleared));
      EXPECT_EQ(terminal.stray_edges(), 0);
    }
  }
}

TEST_F(RendererTest, BlinkingCellsLoseTheirForegroundInTheHiddenPhase) {
  ScreenImage image = blank_image();
  put(image, 1, 1, 'B', 0x8F);
  EXPECT_TRUE(image_has_blink(image));
  render(image);
  image.blink_hidden = true;
  EXPECT_EQ(render(image), "\n\x1b[C \x1b[1H");
  image.blink_hidden = false;
  EXPECT_EQ(render(image), "\n\x1b[CB\x1b[1H");
  put(image, 1, 1, 'B', 0x08);  // dark grey on black, not blinking
  EXPECT_FALSE(image_has_blink(image));
  put(image, 1, 1, ' ', 0x8F);  // blinking blank: nothing to blink
  EXPECT_FALSE(image_has_blink(image));
}

TEST_F(RendererTest, HiddenCursorIsHiddenOnceAndLeftAlone) {
  ScreenImage image = blank_image();
  render(image);
  image.cursor_visible = false;
  EXPECT_EQ(render(image), "\x1b[?25l");
  EXPECT_EQ(render(image), "");
  image.cursor_visible = true;
  image.cursor_row = 24;
  image.cursor_column = 79;
  EXPECT_EQ(render(image), "\x1b[25;80H\x1b[?25h");
}

TEST_F(RendererTest, LargeFramesAreSynchronizedWhenTheTerminalCan) {
  renderer_reset(*renderer, {ColourDepth::direct, true, true, true});
  ScreenImage image = blank_image();
  for (int c = 0; c < 80; ++c)
    put(image, 0, c, static_cast<std::uint8_t>('A' + c % 26),
        static_cast<std::uint8_t>(c % 15 + 1));
  const std::string frame = render(image);
  EXPECT_EQ(frame.rfind("\x1b[?2026h", 0), 0u);
  EXPECT_EQ(frame.substr(frame.size() - 8), "\x1b[?2026l");
  put(image, 3, 3, 'q', 0x07);
  EXPECT_EQ(render(image).find("2026"), std::string::npos);  // a small one is not
}

TEST(TerminalColour, NearestOfTheSmallerPalettes) {
  struct Case {
    std::uint8_t rgb[3];
    std::uint32_t ansi16;
    std::uint32_t indexed256;
  } cases[] = {
      {{0, 0, 0}, 0, 16},         {{0, 0, 170}, 4, 19},      {{170, 0, 0}, 1, 124},
      {{170, 85, 0}, 3, 130},     {{170, 170, 170}, 7, 248}, {{85, 85, 255}, 12, 63},
      {{255, 255, 255}, 15, 231}, {{255, 255, 85}, 11, 227}, {{20, 20, 20}, 0, 233},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(terminal_colour(ColourDepth::ansi16, c.rgb), c.ansi16)
        << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]);
    EXPECT_EQ(terminal_colour(ColourDepth::indexed256, c.rgb), c.indexed256)
        << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]);
  }
}

TEST_F(RendererTest, SmallerPalettesUseTheirOwnSequences) {
  ScreenImage image = blank_image();
  image.cursor_visible = false;
  put(image, 0, 0, 'x', 0x1C);  // light red on blue
  renderer_reset(*renderer, {ColourDepth::ansi16, true, false, true});
  EXPECT_EQ(render(image), "\x1b[40m\x1b[2J\x1b[1H\x1b[91;44mx\x1b[?25l");
  renderer_reset(*renderer, {ColourDepth::indexed256, true, false, true});
  EXPECT_EQ(render(image), "\x1b[48;5;16m\x1b[2J\x1b[1H\x1b[38;5;203;48;5;19mx\x1b[?25l");
}

TEST_F(RendererTest, CodePage437TerminalsGetEveryGlyphAsItsByte) {
  renderer_reset(*renderer,
                 {ColourDepth::ansi16, true, false, true, glyph_encoding(Charset::cp437)});
  ScreenImage image = blank_image();
  for (int code = 0; code < 256; ++code)
    put(image, code / 64, code % 64, static_cast<std::uint8_t>(code), 0x1E);
  ModelTerminal terminal;
  terminal.cp437 = true;
  terminal.feed(render(image));
  // The codes the terminal acts on are drawn with other glyphs; every other
  // one as itself.
  const std::u32string acted_on = U"\a\b\t\n\f\r\x1b";
  for (int code = 1; code < 256; ++code) {
    const char32_t shown = terminal.cells[code / 64][code % 64].glyph;
    if (acted_on.find(static_cast<char32_t>(code)) != std::u32string::npos) {
      EXPECT_NE(shown, U' ') << code;
    } else if (!pc::cp437_blank(static_cast<std::uint8_t>(code))) {
      EXPECT_EQ(shown, pc::cp437_to_unicode(static_cast<std::uint8_t>(code))) << code;
    }
  }
}

TEST_F(RendererTest, BbsTerminalsGetBrightColoursByTheirAttributes) {
  ScreenImage image = blank_image();
  image.cursor_visible = false;
  const std::uint8_t attributes[] = {0x0F, 0x07, 0x1E, 0x13, 0x08, 0x4B, 0x4C, 0x07, 0x1F};
  for (int c = 0; c < 9; ++c)
    put(image, 0, c, static_cast<std::uint8_t>('a' + c), attributes[c]);
  // Blue made bright, as no step of a fade makes it.
  const std::uint8_t bright_blue[3] = {85, 85, 255};
  std::memcpy(image.rgb[1], bright_blue, 3);
  for (const bool bright_backgrounds : {false, true}) {
    SCOPED_TRACE(bright_backgrounds ? "bright backgrounds" : "eight backgrounds");
    renderer_reset(*renderer, {ColourDepth::ansi_bbs, true, false, true,
                               glyph_encoding(Charset::cp437), bright_backgrounds});
    ModelTerminal terminal;
    terminal.cp437 = terminal.bbs_colours = true;
    terminal.feed(render(image));
    const std::string bright_blue_bg = bright_backgrounds ? "16 12" : "16 4";
    const std::string want[9][2] = {
        {"16 15", "16 0"},        {"16 7", "16 0"}, {"16 11", bright_blue_bg},
        {"16 6", bright_blue_bg}, {"16 8", "16 0"}, {"16 14", "16 1"},
        {"16 9", "16 1"},         {"16 7", "16 0"}, {"16 15", bright_blue_bg}};
    for (int c = 0; c < 9; ++c) {
      EXPECT_EQ(terminal.cells[0][c].fg, want[c][0]) << c;
      EXPECT_EQ(terminal.cells[0][c].bg, want[c][1]) << c;
    }
  }
}

// With the adapter's blink bit clear (iCE colours), bit 7 is a bright
// background and nothing blinks, on a BBS terminal as on any other.
TEST_F(RendererTest, BlinkBitClearMakesBit7ABrightBackground) {
  ScreenImage image = blank_image();
  image.cursor_visible = false;
  image.blink_disabled = true;
  image.blink_hidden = true;
  put(image, 0, 0, 'i', 0x9E);  // yellow on light blue
  EXPECT_FALSE(image_has_blink(image));
  for (const ColourDepth depth : {ColourDepth::ansi16, ColourDepth::ansi_bbs}) {
    renderer_reset(*renderer, {depth, true, false, true, glyph_encoding(Charset::cp437), true});
    ModelTerminal terminal;
    terminal.cp437 = true;
    terminal.bbs_colours = depth == ColourDepth::ansi_bbs;
    terminal.feed(render(image));
    EXPECT_EQ(terminal.cells[0][0].fg, "16 11");
    EXPECT_EQ(terminal.cells[0][0].bg, "16 12");
  }
}

TEST_F(RendererTest, WithoutAnExactFitOrColouredErasesEveryCellIsDrawn) {
  for (bool fills : {true, false}) {
    renderer_reset(*renderer, {ColourDepth::direct, fills, false, false});
    ScreenImage image = blank_image();
    put(image, 12, 40, 'M', 0x4E);
    ModelTerminal terminal;
    terminal.erase_fills_colour = fills;
    // What the terminal showed before: anything but this picture.
    for (auto& row : terminal.cells)
      for (auto& cell : row)
        cell = {U'?', "junk", "junk"};
    const std::string frame = render(image);
    EXPECT_LT(frame.find("\x1b[0m\x1b[2J"), 8u);
    if (!fills) {
      EXPECT_EQ(frame.find('X'), std::string::npos) << "erases leave the default colour";
    }
    terminal.feed(frame);
    expect_shows(terminal, image);
  }
}

// Whatever the renderer chooses to send, the terminal must end up showing
// the image.
TEST_F(RendererTest, RandomFramesAlwaysLeaveTheTerminalShowingTheImage) {
  ModelTerminal terminal;
  play_random_frames(
      *renderer,
      [&](const TerminalTraits& traits) {
        terminal = ModelTerminal{};
        terminal.erase_fills_colour = traits.erase_fills_colour;
        terminal.repeats = traits.repeat;
      },
      [&](const ScreenImage& image, std::string_view frame_bytes, int frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        terminal.feed(std::string(frame_bytes));
        expect_shows(terminal, image);
        return !::testing::Test::HasFailure();
      });
}

// A run of one glyph is the glyph and REP for the rest where that is
// shorter, the terminal's last column written as a glyph of its own.
TEST_F(RendererTest, RunsOfOneGlyphAreRepeatedWhereThatIsShorterShortOfTheLastColumn) {
  struct Case {
    int from, count;
    std::uint8_t code;
    std::string row;
  } cases[] = {
      {0, 80, 0xC4, "\xe2\x94\x80\x1b[78b\xe2\x94\x80"},
      {10, 3, 0xDB, "\xe2\x96\x88\x1b[2b"},
      {10, 2, 0xDB, "\xe2\x96\x88\xe2\x96\x88"},
      {10, 6, 'a', "a\x1b[5b"},
      {10, 5, 'a', "aaaaa"},
      {78, 2, 0xDB, "\xe2\x96\x88\xe2\x96\x88"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    ScreenImage image = blank_on({.depth = ColourDepth::direct,
                                  .erase_fills_colour = true,
                                  .synchronized_output = false,
                                  .exact_fit = true,
                                  .repeat = true});
    for (int column = c.from; column < c.from + c.count; ++column)
      put(image, 2, column, c.code, 0x07);
    const std::string move = c.from == 0 ? "\x1b[3H" : "\x1b[3;" + std::to_string(c.from + 1) + "H";
    EXPECT_EQ(render(image), move + "\x1b[38;2;170;170;170m" + c.row);
  }
}

// Drawn colour by colour, a pass crosses the cells a later pass draws by
// writing over them: with spaces, or with REP as copies of its glyph.
TEST_F(RendererTest, CellsALaterPassDrawsAreWrittenOverNotMovedOver) {
  const std::string block = "\xe2\x96\x88", shade = "\xe2\x96\x91";
  std::string blocks, shades;
  for (int k = 0; k < 9; ++k) {
    blocks += block + block + " ";
    shades += "\x1b[2C" + shade;
  }
  for (const bool repeat : {false, true}) {
    SCOPED_TRACE(repeat ? "REP" : "no REP");
    ScreenImage image = blank_on({.depth = ColourDepth::ansi16,
                                  .erase_fills_colour = true,
                                  .synchronized_output = false,
                                  .exact_fit = true,
                                  .repeat = repeat});
    for (int column = 0; column < 30; ++column)
      put(image, 2, column, column % 3 == 2 ? 0xB0 : 0xDB, column % 3 == 2 ? 0x08 : 0x0F);
    const std::string first_pass = repeat ? block + "\x1b[28b" : blocks + block + block;
    EXPECT_EQ(render(image), "\x1b[97m\x1b[3H" + first_pass + "\x1b[90m\x1b[3G" + shade + shades);
  }
}

// With REP random frames take fewer bytes in all. One may take a few more:
// each row is drawn in the shortest of its ways, and the colours that way
// leaves can cost the rows after it more.
TEST_F(RendererTest, RandomFramesWithRepeatTakeFewerBytes) {
  auto without = std::make_unique<Renderer>();
  std::size_t repeated = 0;
  std::size_t plain = 0;
  play_random_frames(
      *renderer,
      [&](const TerminalTraits& traits) {
        TerminalTraits no_repeat = traits;
        no_repeat.repeat = false;
        renderer_reset(*without, no_repeat);
      },
      [&](const ScreenImage& image, std::string_view frame_bytes, int) {
        repeated += frame_bytes.size();
        plain += render_frame(*without, image);
        return true;
      });
  EXPECT_LT(repeated, plain);
}

struct Place {
  int columns, rows;     // the terminal
  int top, left, drawn;  // the image's place, and the rows of it drawn
};

// The first cell outside the image's place that holds a glyph; empty when
// there is none.
std::string drawn_outside(const ModelTerminal& t, const Place& place) {
  for (int r = 0; r < place.rows; ++r) {
    for (int c = 0; c < place.columns; ++c) {
      const bool inside =
          r >= place.top && r < place.top + place.drawn && c >= place.left && c < place.left + 80;
      if (!inside && t.cells[r][c].glyph != U' ')
        return "cell " + std::to_string(r) + "," + std::to_string(c) + " of the terminal shows " +
               cell_text(t.cells[r][c]);
    }
  }
  return "";
}

// The first way in which the model does not show the image in its place with
// nothing outside it; empty when it does.
std::string placed_difference(const ModelTerminal& t, const ScreenImage& image,
                              const Place& place) {
  const std::string inside = difference(t, image, place.top, place.left, place.drawn);
  return inside.empty() ? drawn_outside(t, place) : inside;
}

// The same in bigger terminals and in one of 24 rows: the image stands in its
// place, its first rows drawn, and nothing is drawn outside it.
TEST_F(RendererTest, PlacedFramesShowTheImageInTheirPlaceAndNothingElse) {
  for (const Place place :
       {Place{80, 24, 0, 0, 24}, Place{120, 40, 7, 20, 25}, Place{100, 24, 0, 10, 24}}) {
    ModelTerminal terminal;
    play_random_frames(
        *renderer,
        [&](const TerminalTraits& traits) {
          renderer_place(*renderer, place.top, place.left, place.drawn);
          terminal = ModelTerminal{};
          terminal.columns = place.columns;
          terminal.rows = place.rows;
          terminal.erase_fills_colour = traits.erase_fills_colour;
          terminal.repeats = traits.repeat;
        },
        [&](const ScreenImage& image, std::string_view frame_bytes, int frame) {
          SCOPED_TRACE("frame " + std::to_string(frame) + " in " + std::to_string(place.columns) +
                       "x" + std::to_string(place.rows));
          terminal.feed(std::string(frame_bytes));
          EXPECT_EQ(placed_difference(terminal, image, place), "");
          return !::testing::Test::HasFailure();
        },
        place.drawn);
  }
}

}  // namespace
}  // namespace host::tty

namespace host::tty {
namespace {

// The image taken from the emulated PC: colours through the palette and the
// DAC in 8 bits, the BIOS cursor, and its shape deciding visibility.
ScreenImage taken;

void program_for_image() {
  pc::put_cell(3, 4, 'Q', 0x1E);
  pc::machine().dac[1] = {63, 0, 21};
  pc::machine().cursor_row = 7;
  pc::machine().cursor_column = 9;
  image_from_machine(taken, true);
  pc::machine().cursor_shape = 0x2607;  // start-line bit 5: hidden
  ScreenImage hidden;
  image_from_machine(hidden, false);
  EXPECT_FALSE(hidden.cursor_visible);
  host::terminate(0);
}

TEST(ImageFromMachine, ColoursCellsAndCursorOfThePc) {
  host::scripted::reset();
  host::scripted::run(program_for_image);
  EXPECT_EQ(taken.cells[pc::cell_offset(3, 4)], 'Q');
  EXPECT_EQ(taken.cells[pc::cell_offset(3, 4) + 1], 0x1E);
  EXPECT_EQ(taken.rgb[1][0], 255);
  EXPECT_EQ(taken.rgb[1][1], 0);
  EXPECT_EQ(taken.rgb[1][2], 85);
  EXPECT_EQ(taken.rgb[6][1], 85);  // brown through palette register 14h
  EXPECT_EQ(taken.cursor_row, 7);
  EXPECT_EQ(taken.cursor_column, 9);
  EXPECT_TRUE(taken.cursor_visible);
  EXPECT_TRUE(taken.blink_hidden);
}

TEST_F(RendererTest, InTheTerminalsOwnColoursCellsAreIndicesAndAFadeStepIsTheirNewValues) {
  renderer_reset(*renderer, {.depth = ColourDepth::direct,
                             .erase_fills_colour = true,
                             .synchronized_output = false,
                             .exact_fit = true,
                             .palette = true,
                             .palette_form = PaletteForm::several});
  ScreenImage image = blank_image();
  image.cursor_visible = false;
  put(image, 0, 0, 'A', 0x1E);  // yellow on blue
  put(image, 0, 1, 'B', 0x04);  // red on black
  // The PC's colours by name: blue is the terminal's 4, yellow (14) its 11,
  // red its 1; only the colours the cells use are set.
  EXPECT_EQ(render(image),
            "\x1b]4;0;rgb:00/00/00;4;rgb:00/00/aa;1;rgb:aa/00/00;11;rgb:ff/ff/55\x1b\\"
            "\x1b[40m\x1b[2J\x1b[1H\x1b[93;44mA\x1b[31;40mB\x1b[?25l");
  // A fade step: the new values of the colours in use, nothing drawn.
  for (auto& colour : image.rgb)
    for (auto& component : colour)
      component =
          pc::dac_component_to_8bit(static_cast<std::uint8_t>((component * 63 + 127) / 255 / 2));
  EXPECT_EQ(render(image), "\x1b]4;4;rgb:00/00/55;1;rgb:55/00/00;11;rgb:7d/7d/28\x1b\\");
  // A colour comes into use: it is set with the cell that uses it.
  put(image, 0, 2, 'C', 0x02);
  EXPECT_EQ(render(image), "\x1b]4;2;rgb:00/55/00\x1b\\\x1b[32mC");
  // The terminal's colours were put back (a suspend): all are set again.
  renderer_invalidate(*renderer);
  EXPECT_EQ(render(image).rfind(
                "\x1b]4;0;rgb:00/00/00;4;rgb:00/00/55;2;rgb:00/55/00;1;rgb:55/00/00;11;", 0),
            0u);
  // A terminal that takes one colour a sequence gets each in its own.
  renderer->traits.palette_form = PaletteForm::single;
  renderer_invalidate(*renderer);
  EXPECT_EQ(render(image).rfind("\x1b]4;0;rgb:00/00/00\x1b\\\x1b]4;4;rgb:00/00/55\x1b\\", 0), 0u);
}

}  // namespace
}  // namespace host::tty
