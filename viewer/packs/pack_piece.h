// One piece of another pack on the screen, from the bytes the pack source read.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace viewer::packs {

// Shows `file` (SAUCE and all) and returns once the reader is done with it.
void show_pack_piece(std::span<const std::uint8_t> file, std::string_view name);

}  // namespace viewer::packs
