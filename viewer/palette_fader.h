// Fades of the whole screen to black and back, by stepping every VGA DAC
// register. The palette found at start is the one every fade in returns to.
#pragma once

#include <cstddef>
#include <cstdint>

namespace viewer {

inline constexpr std::size_t palette_bytes = 768;  // 256 registers of red, green, blue

// Empties the tables and sums: the state at load time.
void clear_palette_fader();

// Reads the DAC into the saved palette, copies it into the working palette
// and sums it. Runs once, before anything is drawn.
void palette_init();

// Steps every component down by one per step until the working palette is
// black, `step_ms` after each step.
void fade_out(std::uint16_t step_ms);

// Steps every component up by one per step towards the saved palette until it
// is reached or a key waits; the DAC shows the saved palette on return.
void fade_in(std::uint16_t step_ms);

// The fader's tables, for checks.
const std::uint8_t* saved_palette();
const std::uint8_t* working_palette();
std::uint16_t saved_sum();

}  // namespace viewer
