#include "viewer_driver.h"

#include <cstdint>

#include "catalogue.h"
#include "crt/crt.h"
#include "menu_interface.h"
#include "menu_screens.h"
#include "palette_fader.h"
#include "pc/keyboard.h"
#include "screen_effects.h"
#include "selection_loop.h"

namespace viewer {
namespace {

// Set on the prompt: the design chosen, and the last character read there.
MenuInterface interface_flag;
std::uint8_t prompt_key;

constexpr std::uint8_t key_escape = pc::character_of(pc::key::escape);

void write_in(std::uint8_t colour, std::string_view text) {
  crt::console_color(colour);
  crt::console_write(text);
}

void draw_interface_prompt() {
  crt::console_clear();
  crt::console_write_line("");
  write_in(7, "Choose menu interface ");
  write_in(15, ": ");
  crt::console_write_line("");
  write_in(9, " 1] ");
  write_in(15, "Hollow-Fenix [Morvane]");
  crt::console_write_line("");
  write_in(9, " 2] ");
  write_in(15, "Quillon [KRiX]");
  crt::console_write_line("");
  crt::console_write_line("");
  write_in(7, " Selection > ");
  crt::console_write_line("");
  crt::console_write_line("");
  crt::console_write_line("[S] will switch menu interfaces in viewer.");
  crt::console_goto(14, 6);
}

void reset_state() {
  interface_flag = MenuInterface::two;
  prompt_key = 0;
  clear_catalogue();
  clear_palette_fader();
}

}  // namespace

void run_viewer() {
  reset_state();
  crt::console_start();
  palette_init();

  draw_interface_prompt();
  // An extended key's 0 is dropped like any other code and its scan code is
  // judged as a character: Alt+N and Alt+M choose as 1 and 2.
  do {
    prompt_key = crt::console_read_key();
  } while (prompt_key != '1' && prompt_key != '2' && prompt_key != key_escape);
  if (prompt_key == key_escape) {
    show_credits();
    crt::end_program(0);
  }
  crt::console_color(7);
  crt::console_write(prompt_key == '1' ? "1" : "2");
  interface_flag = prompt_key == '1' ? MenuInterface::one : MenuInterface::two;

  cursor_off();
  show_intro();
  fill_catalogue();
  draw_menu_screen(interface_flag);
  fade_in(10);
  selection_loop(interface_flag);
  show_credits();
  cursor_on();
  crt::end_program(0);
}

}  // namespace viewer
