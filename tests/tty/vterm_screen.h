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

 private:
  VTerm* vt_;
  bool cursor_visible_ = true;
};

}  // namespace host::tty
