// The PC's screen shown in the terminal: each time the program waits, the
// image as it stands is drawn, only what changed, in the view that the
// terminal's size gives, or a notice while the terminal is too small for it.
#pragma once

#include <cstdint>

namespace host::tty {

// Ready to draw on a terminal of the kind the environment tells.
void start_presenter();

// The terminal answered that it brackets frames, so large ones never tear.
void use_synchronized_output();

// Measures the terminal again after a resize the signals reported.
void follow_resize();

// Measures the terminal and draws the next frame whole.
void measure_terminal();

// Whether the too-small notice stands in for the screen.
bool screen_hidden();

// Shows the image as it stands; the final frame shows blinking text visible,
// as it stays after the run.
void present(bool final_frame = false);

// Milliseconds from `now` to the next frame that time alone brings, or -1.
int presenter_timeout_ms(std::uint64_t now);

// The terminal row (from 1) that shows the PC's cursor.
int terminal_row_of_pc_cursor();

}  // namespace host::tty
