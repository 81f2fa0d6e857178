#include "piece_display.h"

#include "catalogue.h"
#include "crt/crt.h"
#include "screen_effects.h"

namespace viewer {
namespace {

crt::TextChannel piece_channel;
crt::TextChannel output_channel;
crt::ShortString piece_name;
crt::ShortString line;

// The base name of the entry, or nothing for an index outside the tables.
std::string_view base_name_of(std::uint8_t index) {
  return index <= catalogue_slots ? base_names[index].view() : std::string_view();
}

void copy_piece(const crt::ShortString& path) {
  crt::console_clear();
  crt::text_open_read(piece_channel, path.view());
  crt::text_open_stdout(output_channel);
  while (true) {
    crt::text_read_line(piece_channel, line);
    crt::text_write_line(output_channel, line.view());
    // A key ends the display right after this line, with no further wait.
    if (crt::console_key_pressed())
      break;
    crt::console_delay(line_pause_ms);
    if (crt::text_eof(piece_channel))
      break;
  }
  crt::console_write_line("");
  crt::console_write_line("");
  flush_keyboard();
  crt::text_close(piece_channel);
  crt::text_close(output_channel);
}

}  // namespace

void show_piece(std::uint8_t index) {
  const std::string_view base = base_name_of(index);
  char name[sizeof piece_name.text + piece_extension.size()];
  base.copy(name, base.size());
  piece_extension.copy(name + base.size(), piece_extension.size());
  piece_name.assign(std::string_view(name, base.size() + piece_extension.size()));

  // Looked for in the current directory alone, the pack's own: the root
  // directory of the drive is the host's, and no file outside the pack is read.
  const crt::ShortString path = crt::file_search(piece_name.view(), "");
  if (path.empty()) {
    crt::console_color(9);
    crt::console_goto(32, 23);
    crt::console_write_line("File Not Found.");
  } else {
    copy_piece(path);
  }
  press_any_key();
}

}  // namespace viewer
