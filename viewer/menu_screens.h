// The full-screen ANSI pictures behind the catalogue list, one per menu
// interface, written to standard output for the console's ANSI driver.
#pragma once

#include <cstdint>

namespace viewer {

// Any non-zero flag draws menu interface 1, zero draws menu interface 2. The
// picture clears the whole screen first.
void draw_menu_screen(std::uint8_t interface_flag);

}  // namespace viewer
