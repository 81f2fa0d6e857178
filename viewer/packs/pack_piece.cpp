#include "pack_piece.h"

#include "crt/crt.h"
#include "piece_display.h"
#include "sauce/sauce.h"
#include "screen_effects.h"

namespace viewer::packs {
namespace {

crt::TextChannel output_channel;

}  // namespace

// The built-in pack's way for now: line by line to the console's ANSI
// driver at its pace, a key showing the rest at once.
void show_pack_piece(std::span<const std::uint8_t> file, std::string_view) {
  const sauce::SauceRecord record = sauce::read_sauce(file);
  std::string_view text(reinterpret_cast<const char*>(file.data()), record.content_length);
  crt::console_clear();
  crt::text_open_stdout(output_channel);
  bool paced = true;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    crt::text_write(output_channel, text.substr(0, length));
    text.remove_prefix(length);
    if (paced && crt::console_key_pressed())
      paced = false;
    if (paced)
      crt::console_delay(line_pause_ms);
  }
  crt::text_close(output_channel);
  crt::console_write_line("");
  crt::console_write_line("");
  flush_keyboard();
  press_any_key();
}

}  // namespace viewer::packs
