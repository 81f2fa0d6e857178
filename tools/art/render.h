// Draws a menu stream through the emulated PC's console driver, as the viewer
// does, and compares what it drew with the picture it was made from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "art_rules.h"
#include "art_source.h"

namespace art {

// The screen after a fresh machine has written `before` and then each piece
// as one console write; the cursor is where the driver left it.
Screen render(const std::vector<std::string>& pieces, std::string_view before = {});

// Renders the stream twice, on a fresh console and after bytes that leave the
// driver in a loud colour, as a piece shown before the menu may. The first
// must equal the picture cell for cell and meet the layout rules with the
// cursor where it belongs; the second must show the same drawn cells.
std::vector<std::string> check_rendering(const MenuRules& rules, const Screen& picture,
                                         const std::vector<std::string>& pieces);

}  // namespace art
