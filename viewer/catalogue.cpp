#include "catalogue.h"

#include "catalogue_entries.h"

namespace viewer {

static_assert(catalogue_data::entry_count == catalogue_count,
              "the built-in tables must hold exactly the catalogue's entries");

crt::ShortString base_names[catalogue_slots + 1];
crt::ShortString titles[catalogue_slots + 1];
crt::ShortString authors[catalogue_slots + 1];

namespace {

constexpr char blanks[] = "                      ";  // as wide as the widest field
static_assert(sizeof blanks - 1 >= title_width);

const crt::ShortString& slot(const crt::ShortString (&table)[catalogue_slots + 1], unsigned index) {
  // Past the last slot there is nothing, as in an empty slot.
  static const crt::ShortString empty{};
  return index <= catalogue_slots ? table[index] : empty;
}

void paint_field(std::uint8_t column, std::uint8_t row, std::uint8_t width,
                 const crt::ShortString& text) {
  crt::console_goto(column, row);
  crt::console_write(std::string_view(blanks, width));
  crt::console_goto(column, row);
  crt::console_write(text.view());
}

}  // namespace

ListColumns list_columns(MenuInterface interface_flag) {
  if (interface_flag != MenuInterface::two)
    return {13, 27, 53};
  return {10, 28, 57};
}

void clear_catalogue() {
  for (unsigned k = 0; k <= catalogue_slots; ++k) {
    base_names[k].length = 0;
    titles[k].length = 0;
    authors[k].length = 0;
  }
}

void fill_catalogue() {
  for (unsigned k = 1; k <= catalogue_count; ++k) {
    const catalogue_data::Entry& entry = catalogue_data::entries[k - 1];
    base_names[k].assign(entry.base_name);
    titles[k].assign(entry.title);
    authors[k].assign(entry.author);
  }
}

void paint_list_window(std::uint8_t start_index, MenuInterface interface_flag) {
  const ListColumns columns = list_columns(interface_flag);
  unsigned row = 1;
  unsigned index = start_index;
  while (true) {
    const auto screen_row = static_cast<std::uint8_t>(row + list_row_offset);
    crt::console_background(0);
    // The base name's blanks go out before the colour is set, so on the first
    // row they keep the foreground of earlier output.
    crt::console_goto(columns.base_name, screen_row);
    crt::console_write(std::string_view(blanks, base_name_width));
    crt::console_goto(columns.base_name, screen_row);
    crt::console_color(3);
    crt::console_write(slot(base_names, index).view());
    paint_field(columns.title, screen_row, title_width, slot(titles, index));
    paint_field(columns.author, screen_row, author_width, slot(authors, index));
    ++row;
    ++index;
    if (slot(base_names, index).empty() || row > list_rows)
      break;
  }
}

}  // namespace viewer
