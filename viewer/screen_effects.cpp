#include "screen_effects.h"

#include <cstdint>
#include <string_view>

#include "crt/crt.h"
#include "palette_fader.h"

namespace viewer {
namespace {

constexpr std::uint16_t hidden_cursor = 0x2607;  // start-line bit 5 set: no cursor
constexpr std::uint16_t normal_cursor = 0x0506;
constexpr std::uint16_t no_key = 0xFFFF;
constexpr std::uint16_t slow_step_ms = 10;

constexpr std::string_view prompt_text = "[[ Press Any Key ]]";
// The white letter walks from the "P" of "Press" to the "y" of "Key".
constexpr unsigned first_highlight = 4;
constexpr unsigned last_highlight = prompt_text.size() - 3;

void set_cursor_shape(std::uint16_t shape) {
  pc::Registers regs{};
  regs.ax = 0x0100;
  regs.cx = shape;
  crt::call_interrupt(0x10, regs);
}

// Interrupt 14h, the FOSSIL driver's keyboard functions.
std::uint16_t fossil_keyboard(std::uint8_t function) {
  pc::Registers regs{};
  regs.set_ah(function);
  crt::call_interrupt(0x14, regs);
  return regs.ax;
}

void draw_prompt_frame(unsigned highlight) {
  crt::console_goto(30, 24);
  crt::console_color(9);
  crt::console_write(prompt_text.substr(0, highlight - 1));
  crt::console_color(15);
  crt::console_write(prompt_text.substr(highlight - 1, 1));
  crt::console_color(9);
  crt::console_write(prompt_text.substr(highlight));
}

}  // namespace

void cursor_off() {
  set_cursor_shape(hidden_cursor);
}

void cursor_on() {
  set_cursor_shape(normal_cursor);
}

void flush_keyboard() {
  while (fossil_keyboard(0x0D) != no_key)
    fossil_keyboard(0x0E);
}

void show_intro() {
  fade_out(slow_step_ms);
  crt::console_clear();
  crt::console_color(9);
  for (int flash = 0; flash < 3; ++flash) {
    fade_out(0);
    crt::console_goto(31, 12);
    crt::console_write("What is Morvane?");
    fade_in(0);
    flush_keyboard();
  }
  fade_out(slow_step_ms);
  // Keys typed while the title fades out were typed blind: the menu is not
  // seen yet, so they must not act on it.
  flush_keyboard();
}

void press_any_key() {
  crt::console_sound(2000);
  crt::console_delay(50);
  crt::console_no_sound();
  unsigned highlight = first_highlight;
  do {
    crt::console_delay(40);
    if (highlight > last_highlight)
      highlight = first_highlight;
    draw_prompt_frame(highlight);
    ++highlight;
  } while (!crt::console_key_pressed());
  flush_keyboard();
}

void show_credits() {
  fade_out(slow_step_ms);
  crt::console_clear();
  crt::console_color(9);
  crt::console_goto(20, 12);
  crt::console_write("Viewer programmed by : Tarn Vesk [Morvane]");
  crt::console_color(7);
  crt::console_goto(17, 13);
  crt::console_write("ANSI by : Quillon [KRiX], Hollow-Fenix [Morvane]");
  fade_in(slow_step_ms);
  crt::console_goto(1, 22);
}

}  // namespace viewer
