// The piece's SAUCE record, shown on a screen of its own when the reader
// asks for it: the piece's name, title, author, group, date, size, what the
// record says of its form, and its comments.
#pragma once

#include <cstddef>
#include <string_view>

#include "sauce/sauce.h"

namespace viewer::reader {

// Draws the panel over the whole screen; `file` is the piece's file, where
// the comments lie, and `content_size` the piece's own bytes in it.
void show_sauce_panel(const sauce::SauceRecord& record, std::span<const std::uint8_t> file,
                      std::size_t content_size, std::string_view name);

}  // namespace viewer::reader
