#include "selection_loop.h"

#include <cstddef>

#include "catalogue.h"
#include "crt/crt.h"
#include "menu_screens.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "piece_display.h"

namespace viewer {
namespace {

// Codes as read, upper-cased: an extended key's scan code comes as a code of
// its own, so the arrows are also H and P, Page Up and Down also I and Q.
constexpr std::uint8_t key_enter = pc::character_of(pc::key::enter);
constexpr std::uint8_t key_escape = pc::character_of(pc::key::escape);
constexpr std::uint8_t key_digit_8 = '8';
constexpr std::uint8_t key_up = pc::scan::up;
constexpr std::uint8_t key_digit_2 = '2';
constexpr std::uint8_t key_down = pc::scan::down;
constexpr std::uint8_t key_page_up = pc::scan::page_up;
constexpr std::uint8_t key_page_down = pc::scan::page_down;
constexpr std::uint8_t key_switch = 'S';  // and Delete's scan code

bool is_action_key(std::uint8_t code) {
  switch (code) {
    case key_enter:
    case key_escape:
    case key_digit_8:
    case key_up:
    case key_digit_2:
    case key_down:
    case key_page_up:
    case key_page_down:
    case key_switch:
      return true;
    default:
      return false;
  }
}

struct LoopState {
  MenuInterface interface_flag;
  std::uint8_t selected_index;
  std::uint8_t bar_row;
  std::uint8_t window_first;
  std::uint8_t quit_flag;
  std::uint8_t bar_attribute;
  ListColumns columns;
};

void set_design(LoopState& state) {
  state.columns = list_columns(state.interface_flag);
  state.bar_attribute =
      state.interface_flag != MenuInterface::two ? bar_attribute_1 : bar_attribute_2;
}

void move_up(LoopState& state) {
  if (state.selected_index == 1)
    return;
  --state.selected_index;
  if (state.bar_row > 1)
    --state.bar_row;
  else
    --state.window_first;
}

void move_down(LoopState& state) {
  // The loop's indices are 8 bits wide, so only the count's low byte counts.
  if (state.selected_index == static_cast<std::uint8_t>(catalogue_count & 0xFF))
    return;
  ++state.selected_index;
  if (state.bar_row < list_rows)
    ++state.bar_row;
  else
    ++state.window_first;
}

void paint_bar(const LoopState& state) {
  const auto row = static_cast<std::uint8_t>(state.bar_row + list_row_offset - 1);
  attribute_run(row, state.columns.base_name, state.bar_attribute, base_name_width, 0);
  attribute_run(row, state.columns.title, state.bar_attribute, title_width, 0);
  attribute_run(row, state.columns.author, state.bar_attribute, author_width, 0);
}

std::uint8_t read_action_key() {
  while (true) {
    const std::uint8_t code = crt::upper_case(crt::console_read_key());
    if (is_action_key(code))
      return code;
  }
}

}  // namespace

void attribute_run(std::uint8_t row, std::uint8_t column, std::uint8_t attribute,
                   std::uint8_t count, std::uint8_t direction) {
  pc::paint_attribute_run(row, column - 1, count, attribute,
                          direction == 0 ? pc::RunDirection::across : pc::RunDirection::down);
}

void selection_loop(MenuInterface interface_flag) {
  LoopState state{};
  state.interface_flag = interface_flag;
  state.selected_index = 1;
  state.bar_row = 1;
  state.window_first = 1;
  state.quit_flag = 0;
  set_design(state);
  while (true) {
    paint_list_window(state.window_first, state.interface_flag);
    paint_bar(state);
    switch (read_action_key()) {
      case key_enter:
        show_piece(state.selected_index);
        draw_menu_screen(state.interface_flag);
        break;
      case key_escape:
        state.quit_flag = 1;
        break;
      case key_digit_8:
      case key_up:
        move_up(state);
        break;
      case key_digit_2:
      case key_down:
        move_down(state);
        break;
      case key_switch:
        state.interface_flag =
            state.interface_flag != MenuInterface::two ? MenuInterface::two : MenuInterface::one;
        draw_menu_screen(state.interface_flag);
        set_design(state);
        break;
      default:  // Page Up and Page Down: the pass repeats unchanged
        break;
    }
    if (state.quit_flag == 1)
      return;
  }
}

}  // namespace viewer
