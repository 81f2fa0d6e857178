#include "pack_menu.h"

#include <algorithm>

#include "crt/crt.h"
#include "menu_screens.h"
#include "pack/shown_name.h"
#include "pack_catalogue.h"
#include "pack_menu_art.h"

namespace viewer::packs {
namespace {

constexpr std::uint8_t name_row = 1;
constexpr std::uint8_t description_row = 2;
constexpr std::uint8_t description_column = 4;
constexpr std::size_t description_rows = 8;
constexpr std::size_t description_width = 74;
constexpr std::uint8_t white = 15;
constexpr std::uint8_t light_grey = 7;

pack::ShownName pack_name;

void write_description_line(std::size_t row, std::string_view text) {
  crt::console_goto(description_column, static_cast<std::uint8_t>(description_row + row));
  crt::console_write(text);
}

}  // namespace

void set_pack_name(std::string_view path) {
  while (path.size() > 1 && path.back() == '/')
    path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  pack_name = pack::shown_name(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

void description_lines(std::string_view bytes, std::size_t width, std::size_t rows,
                       void (*line)(std::size_t row, std::string_view text)) {
  char text[256];
  std::size_t length = 0;
  std::size_t row = 0;
  std::size_t at = 0;
  while (at < bytes.size() && row < rows) {
    const auto byte = static_cast<std::uint8_t>(bytes[at++]);
    if (byte == '\n') {
      line(row++, {text, length});
      length = 0;
    } else if (byte == 27 && at < bytes.size() && bytes[at] == '[') {
      // A control sequence: its parameters, then one final byte.
      ++at;
      while (at < bytes.size() && (bytes[at] < 0x40 || bytes[at] > 0x7E))
        ++at;
      ++at;
    } else if (byte >= 0x20 && byte != 0x7F && length < std::min(width, sizeof text)) {
      text[length++] = static_cast<char>(byte);
    }
  }
  if (length > 0 && row < rows)
    line(row, {text, length});
}

void draw_pack_menu() {
  write_menu_stream(menu_art::pack_design);
  crt::console_background(0);
  const std::string_view name = std::string_view(pack_name.text, pack_name.length).substr(0, 78);
  crt::console_goto(static_cast<std::uint8_t>(41 - name.size() / 2), name_row);
  crt::console_color(white);
  crt::console_write(name);
  crt::console_color(light_grey);
  description_lines({pack_description, pack_description_length}, description_width,
                    description_rows, write_description_line);
}

}  // namespace viewer::packs
