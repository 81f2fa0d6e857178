// The DOS console device with its ANSI driver: bytes written to the console
// are drawn into the text buffer at the BIOS cursor, in the driver's own
// colour, as DOS and its ANSI driver handle them. The same driver can draw on
// a canvas of other cells: a screen as tall and as wide as a piece needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pc {

// What a driver keeps between writes: its attribute, wrap, saved position,
// the escape sequence it is in the middle of, and DOS's column count for tabs.
struct AnsiDriverState {
  static constexpr std::size_t max_parameters = 16;
  enum class Parse : std::uint8_t { ground, after_escape, parameters };

  std::uint8_t attribute = 0x07;
  bool wrap = true;
  int saved_row = 0;
  int saved_column = 0;
  Parse parse = Parse::ground;
  std::uint8_t values[max_parameters] = {};
  std::size_t count = 1;  // parameters begun so far, 1 to max_parameters
  bool dropped = false;   // one beyond the last slot is being read
  unsigned dos_column = 0;
};

// One DOS write to the console. A character 26 ends this write; an escape
// sequence cut by the end of one write goes on in the next.
void ansi_console_write(std::span<const std::uint8_t> bytes);

// The driver's own attribute (07h at power-on).
std::uint8_t ansi_console_attribute();

// Back to the power-on state of the driver.
void ansi_console_reset();

// A screen of its own for a driver of its own: `rows` rows of `columns`
// cells (character then attribute, row after row), drawn as the console
// draws, but it does not scroll: at its last row the cursor stays and
// `overflowed` is set. It is no device of the PC's, so it rings no bell and
// types no cursor report. A clear blanks the rows it has drawn on (at least
// a screen's worth); rows never reached stay blank in light grey.
struct AnsiCanvas {
  std::uint8_t* cells = nullptr;
  int columns = 0;
  int rows = 0;
  int cursor_row = 0;
  int cursor_column = 0;
  int rows_reached = 0;   // rows from the top down to the lowest drawn on
  int rows_to_clear = 0;  // rows a clear must blank: those drawn on since the last one
  std::uint8_t blank_attribute = 0x07;  // of the blanks the last clear left
  bool overflowed = false;
  AnsiDriverState driver;
};

// Blank cells in light grey, the cursor home, the driver at power-on.
void ansi_canvas_reset(AnsiCanvas& canvas);
void ansi_canvas_write(AnsiCanvas& canvas, std::span<const std::uint8_t> bytes);

}  // namespace pc
