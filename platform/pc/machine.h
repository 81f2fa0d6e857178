// The emulated PC: the state of its colour text adapter, VGA palette and BIOS
// data that the programs reach through the text buffer and the interrupts.
// Everything here is deterministic and touches no host device.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

inline constexpr int screen_columns = 80;
inline constexpr int screen_rows = 25;
inline constexpr std::size_t row_bytes = 160;
inline constexpr std::size_t text_buffer_size = 4000;  // B800:0000, page 0
inline constexpr std::size_t dac_registers = 256;
inline constexpr std::size_t keyboard_capacity = 4096;

// One DAC register: red, green, blue, 6 bits each (0 to 63).
struct DacRegister {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  friend bool operator==(const DacRegister&, const DacRegister&) = default;
};

// The BIOS keyboard buffer: 16-bit key values, scan code high, character low.
// Far larger than the BIOS's 15 keys, so that pasted text is kept whole.
struct KeyboardBuffer {
  std::uint16_t keys[keyboard_capacity];
  std::size_t head;   // index of the oldest key
  std::size_t count;  // keys waiting
};

struct Machine {
  // Character then attribute, row after row from the top left.
  std::uint8_t text_buffer[text_buffer_size];
  // BIOS cursor of page 0, counted from 0; always on the screen.
  std::uint8_t cursor_row;
  std::uint8_t cursor_column;
  // Start scan line high, end scan line low; start-line bit 5 hides the cursor.
  std::uint16_t cursor_shape;
  // Attribute colour -> attribute controller palette register -> DAC register.
  std::uint8_t attribute_palette[16];
  // The attribute controller's blink bit (mode control, bit 3): set, an
  // attribute's bit 7 blinks its cell; clear, it makes the background bright.
  bool blink_enabled;
  DacRegister dac[dac_registers];
  KeyboardBuffer keyboard;
};

// The one machine the programs run on.
Machine& machine();

// The adapter's power-on state: blank light grey screen, cursor home in the
// colour card's underline shape 0607h, the VGA's mode-3 palette. The keyboard
// buffer is the keyboard's to empty (see power_on.h for the whole PC).
void reset_display();

// Cell access, rows and columns counted from 0.
inline std::size_t cell_offset(int row, int column) {
  return static_cast<std::size_t>(row) * row_bytes + static_cast<std::size_t>(column) * 2;
}
void put_cell(int row, int column, std::uint8_t character, std::uint8_t attribute);

// Which way a run of cells goes: along the rows in buffer order (on from the
// end of one row into the next), or down a column.
enum class RunDirection : std::uint8_t { across, down };

// Sets the attribute of `count` cells, from the cell at `row`, `column` on,
// and leaves their characters. Cells outside the text buffer are skipped, so
// a run never writes past it.
void paint_attribute_run(int row, int column, std::size_t count, std::uint8_t attribute,
                         RunDirection direction);

// Moves rows 1 to 24 up one row and fills the bottom row with spaces in the
// given attribute.
void scroll_up(std::uint8_t attribute);

// Fills the whole screen with spaces in the given attribute.
void fill_screen(std::uint8_t attribute);

// The background colour (0 to 15) of an attribute, and whether its cell
// blinks, with the blink bit set or clear.
constexpr std::uint8_t background_colour(std::uint8_t attribute, bool blink_enabled) {
  return static_cast<std::uint8_t>(blink_enabled ? (attribute >> 4) & 0x07 : attribute >> 4);
}
constexpr bool attribute_blinks(std::uint8_t attribute, bool blink_enabled) {
  return blink_enabled && (attribute & 0x80) != 0;
}

// Told of each row that scrolls off the top (its cells, before it goes) and
// of each fill of the whole screen, which starts a new page: a host that
// keeps what was shown for a reader, as a screen reader's page does. Either
// function may be null.
struct ScreenWatch {
  void (*row_scrolled_off)(const std::uint8_t* row_cells);
  void (*screen_filled)();
};
void watch_screen(ScreenWatch watch);

// The colour that colour number 0 to 15 shows, through the attribute palette
// and the DAC.
DacRegister shown_colour(std::uint8_t colour);

bool cursor_visible();
// Whether a cursor of the shape (start line high, end line low) shows.
bool cursor_shape_visible(std::uint16_t shape);

// A DAC component (6 bits) as the 8-bit intensity a host shows: 63 is full.
constexpr std::uint8_t dac_component_to_8bit(std::uint8_t component) {
  return static_cast<std::uint8_t>((component & 0x3F) * 255 / 63);
}

}  // namespace pc
