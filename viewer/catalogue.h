// The catalogue of the pack's pieces, filled once a run from the tables built
// into the program, and the list window that shows eight entries of it.
#pragma once

#include <cstdint>

#include "crt/crt.h"
#include "menu_interface.h"

namespace viewer {

inline constexpr std::uint16_t catalogue_count = 28;
// One slot more than entries: the empty last slot ends the list window.
inline constexpr std::uint8_t catalogue_slots = 29;

// Slots 1 to 29; slot 0 is never used.
extern crt::ShortString base_names[catalogue_slots + 1];
extern crt::ShortString titles[catalogue_slots + 1];
extern crt::ShortString authors[catalogue_slots + 1];

// Widths of the list window's fields, blanked before each text is written.
inline constexpr std::uint8_t base_name_width = 10;
inline constexpr std::uint8_t title_width = 22;
inline constexpr std::uint8_t author_width = 16;
inline constexpr std::uint8_t list_rows = 8;
// Screen row of the list window's first row, less one.
inline constexpr std::uint8_t list_row_offset = 11;

struct ListColumns {
  std::uint8_t base_name;
  std::uint8_t title;
  std::uint8_t author;
};

// The list columns of the menu interface's design; a flag of any other
// value than interface 2's is taken as interface 1.
ListColumns list_columns(MenuInterface interface_flag);

// Empties every slot: the state at load time.
void clear_catalogue();
void fill_catalogue();
void paint_list_window(std::uint8_t start_index, MenuInterface interface_flag);

}  // namespace viewer
