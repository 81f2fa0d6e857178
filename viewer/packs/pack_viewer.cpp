#include "pack_viewer.h"

#include "crt/crt.h"
#include "pack_catalogue.h"
#include "pack_list.h"
#include "pack_menu.h"
#include "palette_fader.h"
#include "screen_effects.h"

namespace viewer::packs {

void run_pack_viewer() {
  clear_pack_catalogue();
  clear_palette_fader();
  crt::console_start();
  palette_init();
  cursor_off();
  fade_out(0);
  fill_pack_catalogue();
  draw_pack_menu();
  fade_in(10);
  pack_list_loop();
  show_credits();
  cursor_on();
  crt::end_program(0);
}

}  // namespace viewer::packs
