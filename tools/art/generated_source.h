// The C++ sources that carry the compiled art into the programs.
#pragma once

#include <string>
#include <vector>

#include "art_source.h"

namespace art {

// menu_art::design_1 and design_2 from their pieces.
std::string menu_source(const std::vector<std::string>& design_1,
                        const std::vector<std::string>& design_2);

// menu_art::pack_design from its pieces.
std::string pack_menu_source(const std::vector<std::string>& pieces);

// appform_data::selection_screen_image from the picture's cells.
std::string selection_source(const Screen& picture);

}  // namespace art
