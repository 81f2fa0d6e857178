#include "menu_screens.h"

#include <string_view>

#include "crt/crt.h"

namespace viewer {
namespace {

crt::TextChannel menu_channel;

}  // namespace

void draw_menu_screen(MenuInterface interface_flag) {
  write_menu_stream(interface_flag != MenuInterface::two ? menu_art::design_1 : menu_art::design_2);
}

void write_menu_stream(const menu_art::Design& design) {
  crt::text_open_stdout(menu_channel);
  for (const std::string_view piece : design.pieces)
    crt::text_write(menu_channel, piece);
  crt::text_close(menu_channel);
}

}  // namespace viewer
