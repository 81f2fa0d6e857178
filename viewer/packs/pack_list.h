// A list of entries under the highlight bar, as the built-in pack's, through
// any number of them: the arrows move the bar, Page Up and Page Down a window
// at a time, Home and End to the ends, a letter or digit to the next name
// that starts with it; Enter opens the entry, ESC leaves. Another pack's
// pieces are listed so, and the packs of a folder.
#pragma once

#include <cstdint>
#include <string_view>

#include "pack_catalogue.h"

namespace viewer::packs {

struct ListSource {
  const PackEntry* entries;
  std::uint16_t count;
  // Opens the entry; the list and its menu are painted again after.
  void (*open)(const PackEntry& entry);
  void (*draw_menu)();
  // Why the listing stopped early, shown below the list; empty when it did not.
  std::string_view problem;
  // What the status row says when there is no entry.
  std::string_view when_empty;
};

// Returns when the reader presses ESC.
void list_loop(const ListSource& source);

// The list of another pack's pieces, opened with its own piece display.
void pack_list_loop();

// A line over the menu's row 23, then the press-any-key prompt.
void refuse(std::string_view why);

}  // namespace viewer::packs
