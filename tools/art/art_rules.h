// What every menu stream and the selection screen image must be, checked on
// the streams' bytes and on the screens they draw. Each message names the
// picture, the rule and the place (piece, row, column) that breaks it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "art_source.h"

namespace art {

inline constexpr std::size_t max_piece_bytes = 75;
inline constexpr int max_forward = 28;

// What sets one menu design apart from the other.
struct MenuRules {
  int design;        // 1 for menu interface 1, 2 for menu interface 2, 3 for another pack's menu
  const char* name;  // as messages name it
  std::vector<int> colour_parameters;  // the SGR parameters it may use
  std::vector<std::uint8_t> glyphs;    // its glyphs above 127
  int cursor_column;                   // where drawing ends on row 22
};

// design is 1, 2 or pack_menu_design.
inline constexpr int pack_menu_design = 3;
const MenuRules& menu_rules(int design);

// The byte rules of a menu stream: repertoire, first bytes, row positions,
// forward counts, glyphs, cuts between pieces, the reset at the end.
std::vector<std::string> check_stream(const MenuRules& rules,
                                      const std::vector<std::string>& pieces);

// The layout rules of a menu screen: headers, credits, boxes or frame, the
// list window's blank cells, blank rows, glyphs, and the cursor when known.
std::vector<std::string> check_menu_screen(const MenuRules& rules, const Screen& screen);

// The layout rules of the selection screen image.
std::vector<std::string> check_selection_screen(const Screen& screen);

// An attribute as messages show it: "0Fh".
std::string hex(int value);

// A cell that shows something: not a space on black.
bool drawn(const Screen& screen, int row, int column);

}  // namespace art
