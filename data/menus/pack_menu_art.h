// The menu screen of another pack than the built-in one, written as the two
// menu designs are; built from pack_menu.art in this directory.
#pragma once

#include "menu_art.h"

namespace menu_art {

extern const Design pack_design;

}  // namespace menu_art
