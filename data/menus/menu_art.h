// The two menu screens as the viewer writes them to standard output: each a
// byte stream of code page 437 glyphs and ANSI escapes, held as consecutive
// pieces of at most 75 bytes. Built from the pictures in this directory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace menu_art {

struct Piece {
  const char* bytes;
  std::uint8_t length;
};

struct Design {
  const Piece* pieces;
  std::size_t count;
};

// Menu interface 1 and menu interface 2.
extern const Design design_1;
extern const Design design_2;

}  // namespace menu_art
