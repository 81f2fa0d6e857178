#include "pack_list.h"

#include <algorithm>
#include <string_view>

#include "catalogue.h"
#include "crt/crt.h"
#include "pack_catalogue.h"
#include "pack_menu.h"
#include "pc/keyboard.h"
#include "reader/piece_reader.h"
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

struct ListPlace {
  std::uint16_t selected;
  std::uint16_t window_first;
};

constexpr char blanks[] = "                                                          ";
static_assert(sizeof blanks - 1 >= status_width);

void paint_field(std::uint8_t column, std::uint8_t row, std::uint8_t width, std::string_view text) {
  crt::console_goto(column, row);
  crt::console_write(std::string_view(blanks, width));
  crt::console_goto(column, row);
  crt::console_write(text);
}

void paint_window(const ListSource& source, const ListPlace& place) {
  const ListColumns columns = list_columns(MenuInterface::one);
  crt::console_background(0);
  crt::console_color(cyan);
  for (unsigned row = 1; row <= list_rows; ++row) {
    const unsigned index = place.window_first + row - 1;
    if (index >= source.count)
      break;
    const PackEntry& entry = source.entries[index];
    const auto screen_row = static_cast<std::uint8_t>(row + list_row_offset);
    paint_field(columns.base_name, screen_row, base_name_width, entry.base_name.view());
    paint_field(columns.title, screen_row, title_width, entry.title.view());
    paint_field(columns.author, screen_row, author_width, entry.author.view());
  }
}

void paint_bar(const ListSource& source, const ListPlace& place) {
  if (source.count == 0)
    return;
  const ListColumns columns = list_columns(MenuInterface::one);
  const auto row = static_cast<std::uint8_t>(place.selected - place.window_first + list_row_offset);
  attribute_run(row, columns.base_name, bar_attribute_1, base_name_width, 0);
  attribute_run(row, columns.title, bar_attribute_1, title_width, 0);
  attribute_run(row, columns.author, bar_attribute_1, author_width, 0);
}

// What the status row adds for a file longer than the pack source reads.
constexpr std::string_view first_bytes_note = " (its first 16 MB)";
static_assert(pack::piece_limit == 16 * 1024 * 1024, "the note names the bound");

// The chosen file's place in the pack, and what keeps it from being read.
void paint_status(const ListSource& source, const ListPlace& place) {
  crt::console_background(0);
  crt::console_color(light_grey);
  std::string_view text = source.when_empty;
  std::string_view note;
  if (source.count > 0) {
    const PackEntry& entry = source.entries[place.selected];
    text = {entry.path.text, entry.path.length};
    if (entry.state == pack::EntryState::too_large)
      note = first_bytes_note;
  }
  text = text.substr(0, status_width - note.size());
  paint_field(status_column, status_row, status_width, text);
  crt::console_write(note);
}

void paint_problem(std::string_view problem) {
  if (problem.empty())
    return;
  crt::console_color(light_red);
  crt::console_goto(1, message_row);
  crt::console_write(problem.substr(0, 79));
}

// The next entry after the selected one whose base name starts with `letter`,
// from the top again after the last; the selected one when there is none.
std::uint16_t next_starting_with(const ListSource& source, const ListPlace& place,
                                 std::uint8_t letter) {
  const std::uint8_t wanted = crt::upper_case(letter);
  for (std::uint16_t step = 1; step <= source.count; ++step) {
    const auto index = static_cast<std::uint16_t>((place.selected + step) % source.count);
    const std::string_view name = source.entries[index].base_name.view();
    if (!name.empty() && crt::upper_case(static_cast<std::uint8_t>(name[0])) == wanted)
      return index;
  }
  return place.selected;
}

void open_piece(const PackEntry& entry) {
  const std::span<const std::uint8_t> bytes =
      entry.state == pack::EntryState::readable || entry.state == pack::EntryState::too_large
          ? pack::read_entry(entry.place)
          : std::span<const std::uint8_t>{};
  if (entry.state == pack::EntryState::encrypted)
    refuse("This file is encrypted.");
  else if (bytes.empty() && entry.state != pack::EntryState::readable)
    refuse("This file cannot be read.");
  else
    reader::read_piece_whole(bytes, {entry.path.text, entry.path.length});
}

// Moves the place by `delta` entries (either way) among `count`, keeping
// the bar inside the window.
void move_by(ListPlace& at, int delta, std::uint16_t count) {
  if (count == 0)
    return;
  const int last = count - 1;
  const int selected = std::clamp(static_cast<int>(at.selected) + delta, 0, last);
  int first = at.window_first;
  if (selected < first)
    first = selected;
  if (selected >= first + list_rows)
    first = selected - list_rows + 1;
  at.selected = static_cast<std::uint16_t>(selected);
  at.window_first = static_cast<std::uint16_t>(first);
}

}  // namespace

void refuse(std::string_view why) {
  crt::console_color(light_blue);
  crt::console_goto(static_cast<std::uint8_t>(41 - why.size() / 2), message_row);
  crt::console_write_line(why);
  press_any_key();
}

void pack_list_loop() {
  list_loop({.entries = pack_entries,
             .count = pack_entry_count,
             .open = open_piece,
             .draw_menu = draw_pack_menu,
             .problem = pack_listing_problem.text,
             .when_empty = "No piece the PC could show is in this pack."});
}

void list_loop(const ListSource& source) {
  ListPlace place{};
  while (true) {
    paint_window(source, place);
    paint_bar(source, place);
    paint_status(source, place);
    paint_problem(source.problem);
    const std::uint8_t code = crt::console_read_key();
    if (code == key_escape)
      return;
    if (code == key_enter && source.count > 0) {
      source.open(source.entries[place.selected]);
      source.draw_menu();
      continue;
    }
    const int page = list_rows;
    const int all = source.count;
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
      delta = next_starting_with(source, place, code) - place.selected;
    }
    move_by(place, delta, source.count);
  }
}

}  // namespace viewer::packs
