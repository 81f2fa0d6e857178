// The menu screen of another pack: the viewer's own picture, with the pack's
// name on its first row and the pack's description below it.
#pragma once

#include <string_view>

namespace viewer::packs {

// The name shown on the menu's first row: the pack as the command line named
// it, its last component.
void set_pack_name(std::string_view path);

// Clears the screen and draws the picture, the name and the description.
void draw_pack_menu();

// The description's lines as the menu shows them: escape sequences and
// control codes dropped, each line cut to `width` cells, at most `rows` of
// them; `line` is called with each.
void description_lines(std::string_view bytes, std::size_t width, std::size_t rows,
                       void (*line)(std::size_t row, std::string_view text));

}  // namespace viewer::packs
