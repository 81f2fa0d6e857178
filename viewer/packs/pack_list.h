// The list of another pack's pieces under the highlight bar, as the built-in
// pack's, through any number of entries: the arrows move the bar, Page Up and
// Page Down a window at a time, Home and End to the ends, a letter or digit
// to the next name that starts with it; Enter reads the piece, ESC leaves.
#pragma once

#include <cstdint>

namespace viewer::packs {

// The list's state, kept between two calls, so that the list of packs can
// come back to where the reader left a pack.
struct ListPlace {
  std::uint16_t selected;
  std::uint16_t window_first;
};

// Returns when the reader presses ESC.
void pack_list_loop();

// Moves the place by `delta` entries (either way) among `count`, keeping
// the bar inside the window of `rows` rows.
void move_by(ListPlace& place, int delta, std::uint16_t count, std::uint16_t rows);

}  // namespace viewer::packs
