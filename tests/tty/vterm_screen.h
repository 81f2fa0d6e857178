// Debian's libvterm as a second reading of what the renderer sends, written
// by others than the renderer and its model terminal: a misreading the two
// share cannot hide from it.
#pragma once

#include <string>
#include <string_view>

#include "host/tty/renderer.h"

struct VTerm;

namespace host::tty {

class VtermScreen {
 public:
  // An 80x25 terminal set as the terminal host sets its own: autowrap off.
  VtermScreen();
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void feed(std::string_view bytes);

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
  VTerm* vt_;
  bool cursor_visible_ = true;
};

}  // namespace host::tty
