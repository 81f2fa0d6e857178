// A small program for the terminal host's end-to-end test: it draws a known
// screen, fades it in and out on request, echoes the key values it reads and
// ends on F10 with exit code 3; o crashes it by overflowing the stack.
// "restore" as its argument gives the user's screen back at the end instead
// of keeping the last one.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "host/tty/session/tty_host.h"
#include "pc/byte_view.h"
#include "pc/interrupts.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace {

void write_text(int row, int column, const char* text, std::uint8_t attribute) {
  for (; *text != 0 && column < pc::screen_columns; ++text, ++column)
    pc::put_cell(row, column, static_cast<std::uint8_t>(*text), attribute);
}

void set_cursor(int row, int column) {
  pc::Registers regs{};
  regs.ax = 0x0200;
  regs.dx = static_cast<std::uint16_t>(row << 8 | column);
  pc::call_interrupt(0x10, regs);
}

void dac_block(std::uint16_t function, std::uint8_t* table) {
  pc::Registers regs{};
  regs.ax = function;
  regs.bx = 0;
  regs.cx = 64;
  regs.address = table;
  pc::call_interrupt(0x10, regs);
}

// The first 64 registers, which text mode shows.
std::uint8_t saved_dac[64 * 3];
std::uint8_t step_dac[64 * 3];

void fade(bool in) {
  for (int step = 0; step <= 16; ++step) {
    const int level = in ? step : 16 - step;
    for (int i = 0; i < 64 * 3; ++i)
      step_dac[i] = static_cast<std::uint8_t>(saved_dac[i] * level / 16);
    dac_block(0x1012, step_dac);
    host::delay(10);
  }
}

void draw_screen() {
  pc::fill_screen(0x07);
  write_text(0, 0, "TTY PROBE", 0x1F);
  write_text(1, 0, "Box:", 0x07);
  const std::uint8_t box[] = {0xC9, 0xCD, 0xCB, 0xBB, 0xB0, 0xB1, 0xB2, 0xDB, 0x01, 0x03, 0x7F};
  for (int i = 0; i < static_cast<int>(sizeof box); ++i)
    pc::put_cell(1, 5 + i, box[i], 0x0E);
  for (int colour = 0; colour < 16; ++colour) {
    pc::put_cell(2, colour * 2, 0xDB, static_cast<std::uint8_t>(colour));
    pc::put_cell(2, colour * 2 + 1, 0xDB, static_cast<std::uint8_t>(colour));
  }
  write_text(3, 0, "BLINK", 0x8C);
  const char* out = "STDOUT file";
  if (host::stdout_kind() == host::StdoutKind::console)
    out = "STDOUT console";
  else if (host::stdout_kind() == host::StdoutKind::device)
    out = "STDOUT device";
  write_text(4, 0, out, 0x07);
  write_text(24, 0, "Bottom right corner:", 0x07);
  pc::put_cell(24, 79, '#', 0x4F);
}

void show_key(std::uint16_t key, int count) {
  char text[40];
  std::snprintf(text, sizeof text, "LAST %04X COUNT %d   ", key, count);
  write_text(6, 0, text, 0x0A);
  // A history of the last keys, newest at the right.
  static char history[80];
  const std::size_t length = std::strlen(history);
  char item[8];
  std::snprintf(item, sizeof item, " %04X", key);
  if (length + 5 >= 75)
    std::memmove(history, history + 5, length - 5 + 1);
  std::strncat(history, item, sizeof history - std::strlen(history) - 1);
  write_text(7, 0, "KEYS", 0x07);
  write_text(7, 4, history, 0x07);
}

// A crash by stack overflow: each frame is kept by the volatile array, so
// the compiler cannot turn the calls into a loop.
int overflow(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth < 0)  // never: the stack runs out long before
    return 0;
  return overflow(depth + 1) + frame[0];
}

void probe() {
  dac_block(0x1017, saved_dac);
  std::memset(step_dac, 0, sizeof step_dac);
  dac_block(0x1012, step_dac);
  draw_screen();
  fade(true);
  if (host::stdout_kind() != host::StdoutKind::console) {
    const char line[] = "probe output\r\n";
    host::write_stdout(pc::bytes_of({line, sizeof line - 1}));
  }
  write_text(5, 0, "READY", 0x0F);
  set_cursor(5, 6);
  int count = 0;
  for (;;) {
    pc::Registers regs{};
    regs.ax = 0x0000;
    pc::call_interrupt(0x16, regs);
    const std::uint16_t key = regs.ax;
    show_key(key, ++count);
    if (key == 0x4400) {  // F10
      write_text(5, 0, "BYE  ", 0x0F);
      set_cursor(8, 0);
      host::terminate(3);
    }
    if (key == 0x2166) {  // f: fade out, and in again on the next key
      fade(false);
      pc::wait_key();
      fade(true);
    }
    if (key == 0x186F)  // o: overflow the stack
      show_key(static_cast<std::uint16_t>(overflow(0)), count);
    if (key == 0x3062) {  // b: the bell
      host::sound(440);
      host::delay(50);
      host::no_sound();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool restore = argc > 1 && std::strcmp(argv[1], "restore") == 0;
  return host::tty::run(probe,
                        restore ? host::tty::EndScreen::restore : host::tty::EndScreen::keep);
}
