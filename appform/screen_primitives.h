// Drawing straight into the colour text buffer and reading the BIOS keyboard:
// every screen of the form generator is made of these few operations. Rows
// and columns count from 1. Only the attribute runs check a position or a
// count: they stop at the end of the text buffer.
#pragma once

#include <cstdint>
#include <span>

namespace appform {

inline constexpr std::uint8_t blank_attribute = 0x07;
inline constexpr std::uint8_t label_attribute = 0x07;
inline constexpr std::uint8_t frame_attribute = 0x08;
inline constexpr std::uint8_t field_attribute = 0x0F;
inline constexpr std::uint8_t highlight_attribute = 0x1F;
inline constexpr std::uint8_t option_attribute = 0x03;
inline constexpr std::uint8_t bar_attribute = 0x1F;
inline constexpr std::uint8_t message_attribute = 0x8F;

// The user's screen, cursor row and cursor shape into the save area.
void save_console();
void hide_cursor();
// The save area back; the cursor on the saved row, second column, saved shape.
void restore_console();

// Every cell a space in the blank attribute; position row 1, column 1.
void clear_screen();
void set_position(std::uint8_t row, std::uint8_t column);
std::uint8_t current_row();
std::uint8_t current_column();
// Byte offset of the current position in the cell buffer.
std::uint16_t cell_offset();

// Runs from the current position in buffer order; none moves the position.
void write_text(std::span<const std::uint8_t> text, std::uint8_t attribute);
void copy_cells(std::span<const std::uint8_t> cells);
void paint_attributes(std::uint16_t count, std::uint8_t attribute);
// The frame attribute down one column; the current position is kept.
void paint_column(std::uint8_t row, std::uint8_t column, std::uint16_t count);

// Waits for a key and takes it.
std::uint16_t read_key();

// The primitives' state as at load time.
void reset_screen_primitives();

}  // namespace appform
