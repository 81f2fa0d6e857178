#include "pack_viewer.h"

#include "crt/crt.h"
#include "pack_catalogue.h"
#include "pack_list.h"
#include "pack_menu.h"
#include "palette_fader.h"
#include "screen_effects.h"

namespace viewer::packs {

void run_pack_viewer() {
  run_in_own_menu(
      [] {
        fill_pack_catalogue();
        draw_pack_menu();
      },
      pack_list_loop);
}

void run_in_own_menu(void (*prepare)(), void (*loop)()) {
  clear_pack_catalogue();
  clear_palette_fader();
  crt::console_start();
  palette_init();
  cursor_off();
  fade_out(0);
  prepare();
  fade_in(10);
  loop();
  show_credits();
  cursor_on();
  crt::end_program(0);
}

}  // namespace viewer::packs
