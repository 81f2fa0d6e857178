/*
 * Plays a terminal for the tests: it takes the bytes sent to it, keeps the screen they draw and
 * compares that with an image of PC text memory. feed() splits the stream, giving OSC strings to
 * the palette kept here and the rest to libvterm, with the state of an unfinished string carried
 * over to the next call. mismatch() and look() read the cells back from libvterm and turn their
 * colours into the terminal colours of the given depth through that palette. Both rely on the same
 * rule for blank cells as the image side, so a foreground that cannot be seen is not compared.
 */
#include "vterm_screen.h"

#include <vterm.h>

#include <cstdint>
#include <cstdio>

#include "osc_palette.h"
#include "pc/cp437.h"
#include "pc/machine.h"

namespace host::tty {
namespace {

// `user` is the cursor_visible_ of the screen the callbacks were set for. Returning 1 tells
// libvterm the property was handled.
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

// Text memory holds a character byte and then its attribute: bits 0-3 are the foreground, 4-6 the
// background and 7 blink. 0x1E is thus colour 14 on colour 1.
CellWanted wanted_cell(const ScreenImage& image, const std::uint32_t colours[16], int row,
                       int column) {
  const std::uint8_t code = image.cells[pc::cell_offset(row, column)];
  const std::uint8_t attribute = image.cells[pc::cell_offset(row, column) + 1];
  const std::uint32_t fg = colours[attribute & 0x0F];
  const std::uint32_t bg = colours[(attribute >> 4) & 0x07];
  // The colours are compared as the terminal gets them, so two different PC colours that become
  // one terminal colour also make a blank.
  const bool blank = code == 0 || code == 0x20 || code == 0xFF || fg == bg ||
                     ((attribute & 0x80) != 0 && image.blink_hidden);
  return {blank ? U' ' : pc::cp437_to_unicode(code), blank, fg, bg};
}

// The top byte marks a 24-bit colour and keeps black, 0x01000000, apart from palette index 0.
std::uint32_t direct_colour(unsigned red, unsigned green, unsigned blue) {
  return 0x01000000u | red << 16 | green << 8 | blue;
}

// Each word takes the same four bytes, so two looks are equal only if they agree word for word.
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
  // libvterm keeps the address of cursor_visible_, so the object must stay where it is; the
  // deleted copy operations see to that.
  vterm_screen_set_callbacks(screen, &callbacks, &cursor_visible_);
  vterm_screen_reset(screen, 1);
  reset_palette();
  // This has to follow the reset, which turns autowrap on again.
  feed("\x1b[?7l");
}

VtermScreen::~VtermScreen() {
  vterm_free(vt_);
}

// The order is the terminal's, red at 1 and blue at 4, not the PC's. The values carry the same
// mark as direct_colour() gives, so the two can be compared directly.
void VtermScreen::reset_palette() {
  constexpr std::uint32_t xterm[16] = {0x000000, 0xcd0000, 0x00cd00, 0xcdcd00, 0x0000ee, 0xcd00cd,
                                       0x00cdcd, 0xe5e5e5, 0x7f7f7f, 0xff0000, 0x00ff00, 0xffff00,
                                       0x5c5cff, 0xff00ff, 0x00ffff, 0xffffff};
  for (int i = 0; i < 16; ++i)
    palette_[i] = 0x01000000u | xterm[i];
  palette_set_ = false;
}

// Gets the string without its introducer and terminator.
void VtermScreen::operating_system_command(const std::string& text) {
  if (text == "104") {
    reset_palette();
    return;
  }
  if (colour_sets == ColourSets::none)
    return;
  int pairs = 0;
  osc_palette::for_each_pair(text, [&](int index, const std::string& spec) {
    osc_palette::Component c[3];
    // `most` is the greatest value a component's digits can hold, so 0xFF means two digits and
    // 0xFFFF four.
    const auto taken_digits = [&] {
      for (const osc_palette::Component& k : c) {
        if (colour_sets == ColourSets::as_mlterm && k.most != 0xFF && k.most != 0xFFFF)
          return false;
      }
      return true;
    };
    // A pair counts before it is checked, so as_st ignores the second even when the first could
    // not be read.
    if (++pairs > 1 && colour_sets == ColourSets::as_st)
      return;
    if (index < 0 || index >= 16 || !osc_palette::read_rgb(spec, c) || !taken_digits())
      return;
    // Scales any digit count to eight bits, rounding down: a single A is 10 * 255 / 15 = 0xAA, and
    // cdcd of ffff is 0xCD.
    palette_[index] = direct_colour(static_cast<unsigned>(c[0].value * 255 / c[0].most),
                                    static_cast<unsigned>(c[1].value * 255 / c[1].most),
                                    static_cast<unsigned>(c[2].value * 255 / c[2].most));
    palette_set_ = true;
  });
}

// `index` must be 0 to 15; it is not checked. Multiplying by 0x101 repeats the byte, so 0xCD is
// answered as cdcd.
std::string VtermScreen::colour_answer(int index) const {
  char text[24];
  const std::uint32_t c = palette_[index];
  std::snprintf(text, sizeof text, "rgb:%04x/%04x/%04x", (c >> 16 & 0xFF) * 0x101,
                (c >> 8 & 0xFF) * 0x101, (c & 0xFF) * 0x101);
  return text;
}

// OSC strings are taken out and read here; the rest goes to libvterm.
void VtermScreen::feed(std::string_view bytes) {
  std::size_t run = 0;  // the start of the bytes not yet given to libvterm
  auto pass = [&](std::size_t end) {
    if (end > run)
      vterm_input_write(vt_, bytes.data() + run, end - run);
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    switch (osc_) {
      case Osc::none:
        if (c == '\x1b') {
          // What came before the ESC goes out now, but the ESC is held back until the next byte
          // tells whether an OSC begins.
          pass(i);
          run = i;
          osc_ = Osc::escape;
        }
        break;
      case Osc::escape:
        if (c == ']') {
          osc_ = Osc::text;
          osc_text_.clear();
          // Moves past the introducer, so libvterm never gets the ESC and the bracket.
          run = i + 1;
        } else {
          osc_ = Osc::none;
          // Normally `run` still points at the ESC, one byte back, and it goes out with what
          // follows. If it ended the previous feed, `run` and `i` are both 0 and it has to be
          // written by hand.
          if (run == i)  // the ESC came in an earlier feed
            vterm_input_write(vt_, "\x1b", 1);
        }
        break;
      case Osc::text:
        if (c == '\a' || c == '\x1b') {
          // BEL ends the string by itself; an ESC needs one more byte before the command is
          // carried out.
          if (c == '\a')
            operating_system_command(osc_text_);
          osc_ = c == '\a' ? Osc::none : Osc::text_escape;
        } else {
          osc_text_ += c;
        }
        // Keeps `run` behind the string, so that none of its text is passed on.
        run = i + 1;
        break;
      case Osc::text_escape:
        operating_system_command(osc_text_);
        osc_ = Osc::none;
        run = i + 1;
        if (c != '\\')  // the string was cut off; the ESC starts something new
          vterm_input_write(vt_, "\x1b", 1), run = i;
        break;
    }
  }
  // In any other state the tail is a held ESC or part of a string, which osc_ and osc_text_ keep
  // for the next feed.
  if (osc_ == Osc::none)
    pass(bytes.size());
}

void VtermScreen::cursor(int& row, int& column) const {
  VTermPos position;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
  row = position.row;
  column = position.col;
}

// A cell's glyph as it shows: none where it is in one of the sixteen
// colours and that is now its background's, until the palette changes.
char32_t VtermScreen::shown_glyph(const VTermScreenCell& cell, ColourDepth depth) const {
  // Only a palette colour can hide a glyph here. One sent in a 24-bit foreground equal to its
  // background still counts as shown, and mismatch() reports it where the image wants a blank.
  const bool hidden = depth == ColourDepth::direct && VTERM_COLOR_IS_INDEXED(&cell.fg) &&
                      colour_in(cell.fg, depth) == colour_in(cell.bg, depth);
  return cell.chars[0] == 0 || hidden ? U' ' : cell.chars[0];
}

// A colour as libvterm holds it, in the terminal colours of `depth`; in
// 24-bit colour, one of the sixteen is the colour the palette gives it.
std::uint32_t VtermScreen::colour_in(const VTermColor& colour, ColourDepth depth) const {
  // Tested first because a default colour also carries an index or RGB value, which would
  // otherwise be taken for one that was sent.
  if ((colour.type & VTERM_COLOR_DEFAULT_MASK) != 0)
    return no_colour;
  if (depth == ColourDepth::direct) {
    if (VTERM_COLOR_IS_INDEXED(&colour))
      return colour.indexed.idx < 16 ? palette_[colour.indexed.idx] : no_colour;
    return direct_colour(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
  }
  // A 24-bit colour has no index to compare, so at this depth it matches no wanted colour.
  return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : no_colour;
}

std::string VtermScreen::mismatch(const ScreenImage& image, ColourDepth depth) const {
  std::uint32_t colours[16];
  // Converted once for the whole image, and indexed by the PC colour numbers found in the
  // attributes.
  for (int i = 0; i < 16; ++i)
    colours[i] = terminal_colour(depth, image.rgb[i]);
  const VTermScreen* screen = vterm_obtain_screen(vt_);
  for (int row = 0; row < pc::screen_rows; ++row) {
    for (int column = 0; column < pc::screen_columns; ++column) {
      // The names bind by position, so they must follow the order of the members of CellWanted.
      const auto [glyph, blank, fg, bg] = wanted_cell(image, colours, row, column);
      VTermScreenCell cell;
      vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
      const char32_t shown = shown_glyph(cell, depth);
      if (shown != glyph) {
        char text[64];
        std::snprintf(text, sizeof text, "U+%04X where U+%04X is wanted",
                      static_cast<unsigned>(shown), static_cast<unsigned>(glyph));
        return where(row, column) + text;
      }
      // The background is compared for every cell, but the foreground only where a glyph shows it.
      if (!blank && colour_in(cell.fg, depth) != fg)
        return where(row, column) + "foreground";
      if (colour_in(cell.bg, depth) != bg)
        return where(row, column) + "background";
    }
  }
  if (cursor_visible_ != image.cursor_visible)
    return image.cursor_visible ? "cursor hidden" : "cursor shown";
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
  // A hidden cursor may stand anywhere.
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
      const char32_t glyph = shown_glyph(cell, depth);
      add_word(look, glyph);
      // A space shows no foreground, so its colour must not make two equal screens differ.
      add_word(look, glyph == U' ' ? no_colour : colour_in(cell.fg, depth));
      add_word(look, colour_in(cell.bg, depth));
    }
  }
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
  // A column is below 256, so each position has its own number: row 24, column 79 is 24 * 256 + 79
  // = 6223.
  add_word(look,
           cursor_visible_ ? static_cast<std::uint32_t>(cursor.row * 256 + cursor.col) : no_colour);
  return look;
}

// Must add the same words in the same order as look(), three a cell by rows and then the cursor,
// or equal screens would compare as different.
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
