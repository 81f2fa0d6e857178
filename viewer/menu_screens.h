// The full-screen ANSI pictures behind the catalogue list, one per menu
// interface, written to standard output for the console's ANSI driver.
#pragma once

#include "menu_art.h"
#include "menu_interface.h"

namespace viewer {

// The design of the menu interface; a flag of any other value than interface
// 2's draws interface 1. The picture clears the whole screen first.
void draw_menu_screen(MenuInterface interface_flag);

// Writes a design's pieces in order to a channel of its own on standard output.
void write_menu_stream(const menu_art::Design& design);

}  // namespace viewer
