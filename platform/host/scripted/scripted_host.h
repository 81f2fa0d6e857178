// The scripted host, for tests: a virtual clock, keys scheduled at virtual
// times, a log of the frames the program showed, and the end of the program
// turned into a result, so that one test process can run a program again and
// again. Only the program's own delays move the clock: a palette write is
// shown as a frame but takes no virtual time, so that timings in tests are
// exactly the ones the program asks for.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/host.h"
#include "pc/machine.h"

namespace host::scripted {

// What the screen showed from `time_ms` on. A frame is logged each time the
// program shows the screen and it differs from the last frame logged.
struct Frame {
  std::uint64_t time_ms;
  std::array<std::uint8_t, pc::text_buffer_size> cells;
  std::array<pc::DacRegister, pc::dac_registers> dac;
  std::uint8_t cursor_row;
  std::uint8_t cursor_column;
  std::uint16_t cursor_shape;
  bool blink_enabled;  // clear: attribute bit 7 is a bright background

  std::uint8_t character(int row, int column) const { return cells[pc::cell_offset(row, column)]; }
  std::uint8_t attribute(int row, int column) const {
    return cells[pc::cell_offset(row, column) + 1];
  }
  // `length` characters of a row from `column` (all counted from 0).
  std::string text(int row, int column, int length) const;
};

// A tone the program turned on, and when it turned it off.
struct Tone {
  std::uint16_t hz;
  std::uint64_t on_ms;
  std::uint64_t off_ms;
};

struct Outcome {
  int exit_code;
  std::uint64_t end_ms;
};

// A fresh script: clock at 0, no keys, empty logs, standard output the console.
void reset();

// Makes `key` arrive in the BIOS keyboard buffer once the virtual clock has
// reached `at_ms`. Keys keep the order they were scheduled in.
void schedule_key(std::uint64_t at_ms, std::uint16_t key);
// Schedules keys to arrive at the current virtual time.
void type_keys(std::initializer_list<std::uint16_t> keys);

std::uint64_t now_ms();

// Powers the PC on, runs `entry` until it ends the program and answers how it
// ended. Throws std::runtime_error when the program waits for a key that the
// script does not hold, or runs past the virtual time limit, instead of hanging.
Outcome run(void (*entry)());

// The virtual time after which a run is stopped as hung (default ten minutes).
void set_time_limit(std::uint64_t limit_ms);

const std::vector<Frame>& frames();
// The last frame shown (the screen at the end of a run).
const Frame& last_frame();
const std::vector<Tone>& tones();

// Standard output: the console by default. As a file or device, its bytes are
// kept for the test, and a write can be made to fail after `limit` bytes with
// a short count (error 0) or with the DOS error code `error`.
void set_stdout(StdoutKind kind);
void fail_stdout_after(std::size_t limit, int error);
const std::string& stdout_bytes();
// The lines the run reported to the user beside standard output.
const std::vector<std::string>& reports();

}  // namespace host::scripted
