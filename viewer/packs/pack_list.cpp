#include "pack_list.h"

#include <algorithm>
#include <string_view>

#include "catalogue.h"
#include "crt/crt.h"
#include "pack_catalogue.h"
#include "pack_menu.h"
#include "pack_piece.h"
#include "pc/keyboard.h"
#include "screen_effects.h"
#include "selection_loop.h"

namespace viewer::packs {
namespace {

constexpr std::uint8_t key_enter = pc::character_of(pc::key::enter);
constexpr std::uint8_t key_escape = pc::character_of(pc::key::escape);
constexpr std::uint8_t status_row = 21;
constexpr std::uint8_t status_column = 12;
constexpr std::uint8_t status_width = 58;
constexpr std::uint8_t message_row = 23;
constexpr std::uint8_t light_grey = 7;
constexpr std::uint8_t cyan = 3;
constexpr std::uint8_t light_red = 12;
constexpr std::uint8_t light_blue = 9;

constexpr char blanks[] = "                                                          ";
static_assert(sizeof blanks - 1 >= status_width);

ListPlace place;

void paint_field(std::uint8_t column, std::uint8_t row, std::uint8_t width, std::string_view text) {
  crt::console_goto(column, row);
  crt::console_write(std::string_view(blanks, width));
  crt::console_goto(column, row);
  crt::console_write(text);
}

void paint_window() {
  const ListColumns columns = list_columns(MenuInterface::one);
  crt::console_background(0);
  crt::console_color(cyan);
  for (unsigned row = 1; row <= list_rows; ++row) {
    const unsigned index = place.window_first + row - 1;
    if (index >= pack_entry_count)
      break;
    const PackEntry& entry = pack_entries[index];
    const auto screen_row = static_cast<std::uint8_t>(row + list_row_offset);
    paint_field(columns.base_name, screen_row, base_name_width, entry.base_name.view());
    paint_field(columns.title, screen_row, title_width, entry.title.view());
    paint_field(columns.author, screen_row, author_width, entry.author.view());
  }
}

void paint_bar() {
  if (pack_entry_count == 0)
    return;
  const ListColumns columns = list_columns(MenuInterface::one);
  const auto row = static_cast<std::uint8_t>(place.selected - place.window_first + list_row_offset);
  attribute_run(row, columns.base_name, bar_attribute_1, base_name_width, 0);
  attribute_run(row, columns.title, bar_attribute_1, title_width, 0);
  attribute_run(row, columns.author, bar_attribute_1, author_width, 0);
}

// The chosen file's place in the pack, and what keeps it from being read.
void paint_status() {
  crt::console_background(0);
  crt::console_color(light_grey);
  std::string_view text = "No piece the PC could show is in this pack.";
  std::string_view note;
  if (pack_entry_count > 0) {
    const PackEntry& entry = pack_entries[place.selected];
    text = {entry.path.text, entry.path.length};
    if (entry.state == pack::EntryState::too_large)
      note = " (its first 16 MB)";
  }
  text = text.substr(0, status_width - note.size());
  paint_field(status_column, status_row, status_width, text);
  crt::console_write(note);
}

void paint_listing_problem() {
  if (pack_listing_problem.text[0] == '\0')
    return;
  crt::console_color(light_red);
  crt::console_goto(1, message_row);
  crt::console_write(std::string_view(pack_listing_problem.text).substr(0, 79));
}

// The next entry after the selected one whose base name starts with `letter`,
// from the top again after the last; the selected one when there is none.
std::uint16_t next_starting_with(std::uint8_t letter) {
  const std::uint8_t wanted = crt::upper_case(letter);
  for (std::uint16_t step = 1; step <= pack_entry_count; ++step) {
    const auto index = static_cast<std::uint16_t>((place.selected + step) % pack_entry_count);
    const std::string_view name = pack_entries[index].base_name.view();
    if (!name.empty() && crt::upper_case(static_cast<std::uint8_t>(name[0])) == wanted)
      return index;
  }
  return place.selected;
}

void open_selected() {
  const PackEntry& entry = pack_entries[place.selected];
  const std::string_view why = entry.state == pack::EntryState::encrypted
                                   ? "This file is encrypted."
                                   : "This file cannot be read.";
  const std::span<const std::uint8_t> bytes =
      entry.state == pack::EntryState::readable || entry.state == pack::EntryState::too_large
          ? pack::read_entry(entry.place)
          : std::span<const std::uint8_t>{};
  if (bytes.empty() && entry.state != pack::EntryState::readable) {
    crt::console_color(light_blue);
    crt::console_goto(static_cast<std::uint8_t>(41 - why.size() / 2), message_row);
    crt::console_write_line(why);
    press_any_key();
    return;
  }
  show_pack_piece(bytes, {entry.path.text, entry.path.length});
}

}  // namespace

void move_by(ListPlace& at, int delta, std::uint16_t count, std::uint16_t rows) {
  if (count == 0)
    return;
  const int last = count - 1;
  const int selected = std::clamp(static_cast<int>(at.selected) + delta, 0, last);
  int first = at.window_first;
  if (selected < first)
    first = selected;
  if (selected >= first + rows)
    first = selected - rows + 1;
  at.selected = static_cast<std::uint16_t>(selected);
  at.window_first = static_cast<std::uint16_t>(first);
}

void pack_list_loop() {
  place = {};
  while (true) {
    paint_window();
    paint_bar();
    paint_status();
    paint_listing_problem();
    const std::uint8_t code = crt::console_read_key();
    if (code == key_escape)
      return;
    if (code == key_enter && pack_entry_count > 0) {
      open_selected();
      draw_pack_menu();
      continue;
    }
    const int page = list_rows;
    const int all = pack_entry_count;
    int delta = 0;
    if (code == 0) {
      // An extended key: its scan code comes next.
      switch (crt::console_read_key()) {
        case pc::scan::up:
          delta = -1;
          break;
        case pc::scan::down:
          delta = 1;
          break;
        case pc::scan::page_up:
          delta = -page;
          break;
        case pc::scan::page_down:
          delta = page;
          break;
        case pc::scan::home:
          delta = -all;
          break;
        case pc::scan::end:
          delta = all;
          break;
        default:
          break;
      }
    } else if ((code >= '0' && code <= '9') ||
               (crt::upper_case(code) >= 'A' && crt::upper_case(code) <= 'Z')) {
      delta = next_starting_with(code) - place.selected;
    }
    move_by(place, delta, pack_entry_count, list_rows);
  }
}

}  // namespace viewer::packs
