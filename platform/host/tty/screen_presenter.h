// The PC's screen shown in the terminal: each time the program waits, the
// image as it stands is drawn, only what changed, in the view that the
// terminal's size gives, or a notice while the terminal is too small for it.
#pragma once

#include <cstdint>

#include "host/tty/terminal_kind.h"

namespace host::tty {

// Ready to draw on a terminal of `kind`.
void start_presenter(const TerminalKind& kind);

// The terminal answered that it brackets frames, so large ones never tear.
void use_synchronized_output();

// The terminal answered the start-up query `round_trip_us` after it was
// asked, so frames wait for it to take the ones before; and it answered the
// query that follows a frame.
void pace_by_answers(std::uint64_t round_trip_us);
void frame_answered();

// How long a lone ESC waits on the link as its answers show it.
std::uint32_t escape_wait_for_pacing();

// Measures the terminal again after a resize the signals reported.
void follow_resize();

// Measures the terminal and draws the next frame whole.
void measure_terminal();

// Whether the too-small notice stands in for the screen.
bool screen_hidden();

// Shows the image as it stands; the final frame shows blinking text visible,
// as it stays after the run, and goes at once, with no query after it.
void present(bool final_frame = false);

// Milliseconds from `now` until the answers to the frames' queries that are
// still on their way are overdue, 0 when none is.
int frame_answers_due_ms(std::uint64_t now);

// Milliseconds from `now` to the next frame that time alone brings, or -1.
int presenter_timeout_ms(std::uint64_t now);

// The terminal row (from 1) that shows the PC's cursor.
int terminal_row_of_pc_cursor();

}  // namespace host::tty
