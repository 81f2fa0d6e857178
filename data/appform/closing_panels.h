// The closing panels of the form generator, built from panels.txt and the
// panel settings file. Each is a 16-bit byte count, low byte first, and then
// that many bytes of cells (character, attribute), whole rows of 80 cells.
#pragma once

#include <cstdint>

namespace appform_data {

extern const std::uint8_t thank_you_panel[2 + 1600];
extern const std::uint8_t upload_panel[2 + 2080];
extern const std::uint8_t write_error_panel[2 + 1600];
extern const std::uint8_t no_applications_panel[2 + 1120];

}  // namespace appform_data
