// The terminal's answers, all of them the run gets: to what the start asks,
// and to each frame's query, which paces the frames (frame_pacing).
//
// The start asks the device attributes, whose answer, with no other query's
// bytes before it, times the link's round trip; whether the terminal
// brackets frames (synchronized output), whether xterm's Alt+key comes with
// an ESC prefix, whether it speaks the kitty keyboard protocol, what its
// sixteen colours are (a terminal that answers for all of them lets them be
// set, and gets its own back at the end), whether it repeats a glyph; then
// the device attributes again, which every terminal answers, so that the
// answers are known to be complete when that last one comes.
#pragma once

#include "host/tty/input/key_decoder.h"
#include "host/tty/session/host_state.h"

namespace host::tty {

// How long after they were asked the start waits for its answers (on a
// slow link the queries' own bytes and the answers' take far longer than a
// round trip: over ssh at 2400 bit/s the first comes after 1.4 s), and the
// end still waits for them, so that none is left for the shell. A terminal
// that answers nothing is drawn for after that; later answers are still
// taken up.
inline constexpr std::uint64_t start_answers_due_us = 3'000'000;

// The device attributes answers the start-up queries get; one more where
// the colours are probed.
inline constexpr int start_up_answers = 2;

// Asks the device attributes twice; between them, with `modes`, the three
// modes, the colours and the repeat. A terminal that answers for all its
// colours is then asked whether it shows them set.
void ask_terminal(TtyHost& host, bool modes);

// Tells every way out of the run the start's answers still awaited.
void publish_start_answers(const TtyHost& host);

// Takes up an answer; what is not one is dropped.
void take_answer(TtyHost& host, DecodedInput input);

}  // namespace host::tty
