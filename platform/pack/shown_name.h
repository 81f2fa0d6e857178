// A name from a pack turned into what the screen shows of it, and nothing
// more: the name is never used to reach a file.
#pragma once

#include <string_view>

#include "pack/pack_entry.h"

namespace pack {

// `utf8` as code page 437, "/" as "\", a leading "./" dropped; a byte that is
// not UTF-8, a character the code page lacks and every control code become
// '?'. Cut to name_capacity characters.
ShownName shown_name(std::string_view utf8);

}  // namespace pack
