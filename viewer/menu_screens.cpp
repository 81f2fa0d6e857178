#include "menu_screens.h"

#include <string_view>

#include "crt/crt.h"
#include "menu_art.h"

namespace viewer {
namespace {

crt::TextChannel menu_channel;

}  // namespace

void draw_menu_screen(MenuInterface interface_flag) {
  const menu_art::Design& design =
      interface_flag != MenuInterface::two ? menu_art::design_1 : menu_art::design_2;
  crt::text_open_stdout(menu_channel);
  for (const std::string_view piece : design.pieces)
    crt::text_write(menu_channel, piece);
  crt::text_close(menu_channel);
}

}  // namespace viewer
