// The two menu screens as the viewer writes them to standard output: each a
// byte stream of code page 437 glyphs and ANSI escapes, held as consecutive
// pieces of at most 75 bytes. Built from the pictures in this directory.
#pragma once

#include <span>
#include <string_view>

namespace menu_art {

struct Design {
  std::span<const std::string_view> pieces;
};

// Menu interface 1 and menu interface 2.
extern const Design design_1;
extern const Design design_2;

}  // namespace menu_art
