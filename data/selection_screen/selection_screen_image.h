// The form generator's kind selection screen: 2,000 cells, row after row,
// character then attribute, as the text buffer holds them. Built from the
// picture in this directory.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace appform_data {

extern const std::uint8_t selection_screen_image[pc::text_buffer_size];

}  // namespace appform_data
