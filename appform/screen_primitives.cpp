#include "appform/screen_primitives.h"

#include <cstring>

#include "pc/interrupts.h"
#include "pc/machine.h"

namespace appform {
namespace {

constexpr std::uint16_t hidden_cursor_shape = 0x2000;

std::uint8_t position_row;
std::uint8_t position_column;

std::uint8_t save_area[pc::text_buffer_size];
std::uint8_t saved_cursor_row;
std::uint16_t saved_cursor_shape;

std::uint8_t* cells() {
  return pc::machine().text_buffer;
}

void video_service(pc::Registers& regs) {
  pc::call_interrupt(0x10, regs);
}

}  // namespace

void reset_screen_primitives() {
  position_row = 0;
  position_column = 0;
  std::memset(save_area, 0, sizeof save_area);
  saved_cursor_row = 0;
  saved_cursor_shape = 0;
}

void save_console() {
  std::memcpy(save_area, cells(), pc::text_buffer_size);
  pc::Registers regs{};
  regs.set_ah(0x03);
  regs.bx = 0;  // page 0
  video_service(regs);
  saved_cursor_row = regs.dh();
  saved_cursor_shape = regs.cx;
}

void hide_cursor() {
  pc::Registers regs{};
  regs.set_ah(0x01);
  regs.cx = hidden_cursor_shape;
  video_service(regs);
}

void restore_console() {
  std::memcpy(cells(), save_area, pc::text_buffer_size);
  pc::Registers regs{};
  regs.set_ah(0x02);
  regs.bx = 0;
  // The cursor comes back in the second column of its row.
  regs.dx = static_cast<std::uint16_t>((saved_cursor_row << 8) | 1);
  video_service(regs);
  regs = pc::Registers{};
  regs.set_ah(0x01);
  regs.cx = saved_cursor_shape;
  video_service(regs);
}

void clear_screen() {
  pc::fill_screen(blank_attribute);
  position_row = 1;
  position_column = 1;
}

void set_position(std::uint8_t row, std::uint8_t column) {
  position_row = row;
  position_column = column;
}

std::uint8_t current_row() {
  return position_row;
}
std::uint8_t current_column() {
  return position_column;
}

std::uint16_t cell_offset() {
  return static_cast<std::uint16_t>(pc::cell_offset(position_row - 1, position_column - 1));
}

void write_text(std::span<const std::uint8_t> text, std::uint8_t attribute) {
  std::uint8_t* cell = cells() + cell_offset();
  for (std::size_t i = 0; i < text.size(); ++i) {
    cell[2 * i] = text[i];
    cell[2 * i + 1] = attribute;
  }
}

void copy_cells(std::span<const std::uint8_t> source) {
  if (!source.empty())
    std::memcpy(cells() + cell_offset(), source.data(), source.size());
}

void paint_attributes(std::uint16_t count, std::uint8_t attribute) {
  pc::paint_attribute_run(position_row - 1, position_column - 1, count, attribute,
                          pc::RunDirection::across);
}

void paint_column(std::uint8_t row, std::uint8_t column, std::uint16_t count) {
  pc::paint_attribute_run(row - 1, column - 1, count, frame_attribute, pc::RunDirection::down);
}

std::uint16_t read_key() {
  pc::Registers regs{};
  regs.set_ah(0x00);
  pc::call_interrupt(0x16, regs);
  return regs.ax;
}

}  // namespace appform
