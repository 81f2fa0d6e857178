// A row drawn colour by colour rather than left to right.
#pragma once

#include "host/tty/output/frame_encoder.h"
#include "pc/machine.h"

namespace host::tty {

// Draws the cells of `row` marked in `changed` as they are to look, the
// first pass in the colours of the cell in column `first_colours` (-1: in
// those SGR holds, where they suit a cell to draw).
void encode_row_by_colour(Encoder& encoder, int row, const bool changed[pc::screen_columns],
                          int first_colours);

}  // namespace host::tty
