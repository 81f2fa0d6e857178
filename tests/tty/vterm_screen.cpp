#include "vterm_screen.h"

#include <vterm.h>

#include <cstdint>
#include <cstdio>

#include "pc/cp437.h"
#include "pc/machine.h"

namespace host::tty {
namespace {

int set_property(VTermProp property, VTermValue* value, void* user) {
  if (property == VTERM_PROP_CURSORVISIBLE)
    *static_cast<bool*>(user) = value->boolean != 0;
  return 1;
}

// libvterm keeps a pointer to them: they live as long as the program.
VTermScreenCallbacks screen_callbacks() {
  VTermScreenCallbacks callbacks{};  // no other event is of interest
  callbacks.settermprop = set_property;
  return callbacks;
}
const VTermScreenCallbacks callbacks = screen_callbacks();

// How a cell of an image is to look: blank glyphs, glyphs in their own
// background and blinking ones in their hidden phase show no foreground.
struct CellWanted {
  char32_t glyph;
  bool blank;
  std::uint32_t fg;
  std::uint32_t bg;
};

CellWanted wanted_cell(const ScreenImage& image, const std::uint32_t colours[16], int row,
                       int column) {
  const std::uint8_t code = image.cells[pc::cell_offset(row, column)];
  const std::uint8_t attribute = image.cells[pc::cell_offset(row, column) + 1];
  const std::uint32_t fg = colours[attribute & 0x0F];
  const std::uint32_t bg = colours[(attribute >> 4) & 0x07];
  const bool blank = code == 0 || code == 0x20 || code == 0xFF || fg == bg ||
                     ((attribute & 0x80) != 0 && image.blink_hidden);
  return {blank ? U' ' : pc::cp437_to_unicode(code), blank, fg, bg};
}

// A colour as libvterm holds it, in the terminal colours of `depth`.
std::uint32_t colour_in(const VTermColor& colour, ColourDepth depth) {
  if ((colour.type & VTERM_COLOR_DEFAULT_MASK) != 0)
    return no_colour;
  if (depth == ColourDepth::direct) {
    return VTERM_COLOR_IS_RGB(&colour) ? 0x01000000u | std::uint32_t{colour.rgb.red} << 16 |
                                             std::uint32_t{colour.rgb.green} << 8 | colour.rgb.blue
                                       : no_colour;
  }
  return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : no_colour;
}

// Whether libvterm's colour is the terminal colour `wanted` of `depth`.
bool same_colour(const VTermColor& colour, ColourDepth depth, std::uint32_t wanted) {
  return colour_in(colour, depth) == wanted;
}

void add_word(std::string& look, std::uint32_t word) {
  look.append(reinterpret_cast<const char*>(&word), sizeof word);
}

std::string where(int row, int column) {
  return "cell " + std::to_string(row) + "," + std::to_string(column) + ": ";
}

}  // namespace

VtermScreen::VtermScreen() : vt_(vterm_new(pc::screen_rows, pc::screen_columns)) {
  vterm_set_utf8(vt_, 1);
  VTermScreen* screen = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen, &callbacks, &cursor_visible_);
  vterm_screen_reset(screen, 1);
  feed("\x1b[?7l");
}

VtermScreen::~VtermScreen() {
  vterm_free(vt_);
}

void VtermScreen::feed(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

std::string VtermScreen::mismatch(const ScreenImage& image, ColourDepth depth) const {
  std::uint32_t colours[16];
  for (int i = 0; i < 16; ++i)
    colours[i] = terminal_colour(depth, image.rgb[i]);
  const VTermScreen* screen = vterm_obtain_screen(vt_);
  for (int row = 0; row < pc::screen_rows; ++row) {
    for (int column = 0; column < pc::screen_columns; ++column) {
      const auto [glyph, blank, fg, bg] = wanted_cell(image, colours, row, column);
      VTermScreenCell cell;
      vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
      const char32_t shown = cell.chars[0] == 0 ? U' ' : cell.chars[0];
      if (shown != glyph) {
        char text[64];
        std::snprintf(text, sizeof text, "U+%04X where U+%04X is wanted",
                      static_cast<unsigned>(shown), static_cast<unsigned>(glyph));
        return where(row, column) + text;
      }
      if (!blank && !same_colour(cell.fg, depth, fg))
        return where(row, column) + "foreground";
      if (!same_colour(cell.bg, depth, bg))
        return where(row, column) + "background";
    }
  }
  if (cursor_visible_ != image.cursor_visible)
    return image.cursor_visible ? "cursor hidden" : "cursor shown";
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
  if (image.cursor_visible && (cursor.row != image.cursor_row || cursor.col != image.cursor_column))
    return "cursor at " + std::to_string(cursor.row) + "," + std::to_string(cursor.col);
  return {};
}

std::string VtermScreen::look(ColourDepth depth) const {
  const VTermScreen* screen = vterm_obtain_screen(vt_);
  std::string look;
  for (int row = 0; row < pc::screen_rows; ++row) {
    for (int column = 0; column < pc::screen_columns; ++column) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
      const char32_t glyph = cell.chars[0] == 0 ? U' ' : cell.chars[0];
      add_word(look, glyph);
      add_word(look, glyph == U' ' ? no_colour : colour_in(cell.fg, depth));
      add_word(look, colour_in(cell.bg, depth));
    }
  }
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
  add_word(look,
           cursor_visible_ ? static_cast<std::uint32_t>(cursor.row * 256 + cursor.col) : no_colour);
  return look;
}

std::string VtermScreen::look_of(const ScreenImage& image, ColourDepth depth) {
  std::uint32_t colours[16];
  for (int i = 0; i < 16; ++i)
    colours[i] = terminal_colour(depth, image.rgb[i]);
  std::string look;
  for (int row = 0; row < pc::screen_rows; ++row) {
    for (int column = 0; column < pc::screen_columns; ++column) {
      const CellWanted cell = wanted_cell(image, colours, row, column);
      add_word(look, cell.glyph);
      add_word(look, cell.blank ? no_colour : cell.fg);
      add_word(look, cell.bg);
    }
  }
  add_word(look, image.cursor_visible
                     ? static_cast<std::uint32_t>(image.cursor_row * 256 + image.cursor_column)
                     : no_colour);
  return look;
}

}  // namespace host::tty
