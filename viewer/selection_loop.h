// The viewer's main screen: the catalogue eight entries at a time under a
// highlight bar, moved, scrolled, switched between designs and opened.
#pragma once

#include <cstdint>

#include "menu_interface.h"

namespace viewer {

inline constexpr std::uint8_t bar_attribute_1 = 31;  // white on blue
inline constexpr std::uint8_t bar_attribute_2 = 75;  // light cyan on red

// Returns when the reader presses ESC.
void selection_loop(MenuInterface interface_flag);

// Writes `attribute` into the attribute bytes of `count` cells of the colour
// text buffer, from row `row` (counted from 0) and column `column` (counted
// from 1), rightwards for direction 0 and downwards otherwise. Characters,
// the cursor and the console's current attribute are left alone.
void attribute_run(std::uint8_t row, std::uint8_t column, std::uint8_t attribute,
                   std::uint8_t count, std::uint8_t direction);

}  // namespace viewer
