// Debian's libvterm as a second reading of what the renderer sends, written
// by others than the renderer and its model terminal: a misreading the two
// share cannot hide from it.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "host/tty/output/renderer.h"

namespace host::tty {

class VtermScreen {
 public:
  // An 80x25 terminal set as the terminal host sets its own: autowrap off.
  // Its sixteen colours are as xterm's until OSC 4 sets them and OSC 104 puts
  // them back, as libvterm keeps none of its own; in 24-bit colour a cell in
  // one of them shows as the colour it is set to.
  VtermScreen();
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void feed(std::string_view bytes);

  // Where the cursor is, from 0.
  void cursor(int& row, int& column) const;

  // Whether OSC 4 set any of the sixteen colours since the start or OSC 104.
  bool palette_set() const { return palette_set_; }

  // The colours set it takes: several in one OSC 4, in any digits, as xterm
  // does; several, in two or four digits a component alone, as mlterm does;
  // only the first of several, as st does; or none.
  enum class ColourSets : std::uint8_t { as_xterm, as_mlterm, as_st, none };
  ColourSets colour_sets = ColourSets::as_xterm;

  // Colour `index` as xterm answers for it: "rgb:RRRR/GGGG/BBBB".
  std::string colour_answer(int index) const;

  // The first way the screen differs from `image` drawn in `depth`: a cell's
  // glyph, its foreground where one shows, its background, or the cursor;
  // empty when it shows the image.
  std::string mismatch(const ScreenImage& image, ColourDepth depth) const;

  // What the screen shows in colours of `depth`, as bytes that are equal
  // exactly when two screens look the same: each cell's glyph, foreground
  // where one shows and background, and the cursor where it shows.
  std::string look(ColourDepth depth) const;
  // The look of `image` drawn in `depth`.
  static std::string look_of(const ScreenImage& image, ColourDepth depth);

 private:
  void operating_system_command(const std::string& text);
  void reset_palette();
  std::uint32_t colour_in(const VTermColor& colour, ColourDepth depth) const;
  char32_t shown_glyph(const VTermScreenCell& cell, ColourDepth depth) const;

  VTerm* vt_;
  bool cursor_visible_ = true;
  std::uint32_t palette_[16];  // as 24-bit terminal colours
  bool palette_set_ = false;
  // Where an OSC stands between feeds: after an ESC, inside the string, or
  // after an ESC inside it; and its text so far.
  enum class Osc : std::uint8_t { none, escape, text, text_escape } osc_ = Osc::none;
  std::string osc_text_;
};

}  // namespace host::tty
