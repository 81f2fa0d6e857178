// A row drawn colour by colour rather than left to right.
#pragma once

#include "host/tty/frame_encoder.h"
#include "pc/machine.h"

namespace host::tty {

// Draws the cells of `row` marked in `changed` as they are to look.
void encode_row_by_colour(Encoder& e, int row, const bool changed[pc::screen_columns]);

}  // namespace host::tty
