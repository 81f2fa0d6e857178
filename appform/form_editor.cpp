#include "appform/form_editor.h"

#include <cstring>

#include "appform/screen_primitives.h"
#include "pc/byte_view.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace appform {
namespace {

constexpr int buffer_total = [] {
  int total = 0;
  for (int slot = 1; slot <= slot_count; ++slot)
    total += buffer_capacity[slot];
  return total;
}();

std::uint8_t field_storage[buffer_total];
FieldSlot slots[slot_count];

std::uint8_t current_field;
std::uint8_t working_row;
std::uint8_t working_column;
std::uint8_t working_maximum_length;
std::uint8_t edit_length;
std::uint8_t edit_buffer[76];

constexpr std::uint8_t masked_character = '*';

// The prompt: 16 rule characters, the text, 16 more.
constexpr std::string_view prompt_text = "Press F10 to save application, <ESC> to shred it";
static_assert(prompt_text.size() == 48);

void store_character(std::uint8_t offset_in_field, std::uint8_t character) {
  set_position(working_row, static_cast<std::uint8_t>(working_column + offset_in_field));
  pc::machine().text_buffer[cell_offset()] = character;
}

void load_current_field() {
  const FieldSlot& slot = field_slot(current_field);
  working_row = slot.row;
  working_column = slot.column;
  working_maximum_length = slot.maximum_length;
  edit_length = slot.committed_length;
  std::memcpy(edit_buffer, slot.field_buffer, edit_length);
}

void highlight_current_field() {
  set_position(working_row, working_column);
  paint_attributes(working_maximum_length, highlight_attribute);
}

void leave_current_field() {
  set_position(working_row, working_column);
  paint_attributes(working_maximum_length, field_attribute);
  FieldSlot& slot = field_slot(current_field);
  slot.committed_length = edit_length;
  std::memcpy(slot.field_buffer, edit_buffer, edit_length);
}

std::uint8_t next_field() {
  return current_field + 1 > field_count ? 1 : static_cast<std::uint8_t>(current_field + 1);
}

std::uint8_t previous_field() {
  return current_field == 1 ? field_count : static_cast<std::uint8_t>(current_field - 1);
}

void take_character(std::uint8_t character) {
  if (edit_length == working_maximum_length)
    return;
  if (character == ' ' && edit_length == 0)
    return;  // no field begins with a space
  edit_buffer[edit_length] = character;
  store_character(edit_length, current_field == masked_slot ? masked_character : character);
  ++edit_length;
}

// Stays on row 25 until a key; then the prompt line is back.
void show_generic_data_message() {
  set_position(25, 1);
  write_text({generic_data_message, line_length}, message_attribute);
  read_key();
  draw_prompt_line();
}

// How the applicant leaves the current field.
enum class Leaving : std::uint8_t { to_next, to_previous, finished, cancelled };

// Takes keys into the current field until one leaves it.
Leaving edit_current_field() {
  for (;;) {
    const std::uint16_t key = read_key();
    const std::uint8_t character = pc::character_of(key);
    if (character == pc::character_of(pc::key::backspace)) {
      if (edit_length > 0) {
        --edit_length;
        store_character(edit_length, ' ');
      }
    } else if (character == pc::character_of(pc::key::tab) ||
               character == pc::character_of(pc::key::enter)) {
      return Leaving::to_next;
    } else if (character == pc::character_of(pc::key::escape)) {
      return Leaving::cancelled;
    } else if (key == pc::key::f10) {
      return Leaving::finished;
    } else if (key == pc::key::up || key == pc::key::shift_tab) {
      return Leaving::to_previous;
    } else if (key == pc::key::down) {
      return Leaving::to_next;
    } else if (character >= 32) {
      take_character(character);
    }
  }
}

}  // namespace

std::uint8_t field_count;
std::uint8_t masked_slot;
std::uint8_t cancelled_flag;

FieldSlot& field_slot(int number) {
  return slots[number - 1];
}

void reset_form_editor() {
  std::memset(field_storage, 0, sizeof field_storage);
  std::uint8_t* next_buffer = field_storage;
  for (int number = 1; number <= slot_count; ++number) {
    FieldSlot& slot = slots[number - 1];
    slot = FieldSlot{};
    if (number <= generic_slot_count) {
      const Place& place = generic_places[number - 1];
      slot.row = place.row;
      slot.column = place.column;
      slot.maximum_length = place.maximum_length;
    }
    slot.field_buffer = next_buffer;
    next_buffer += buffer_capacity[number];
  }
  field_count = 0;
  masked_slot = 0;
  cancelled_flag = 0;
  current_field = 1;
  working_row = working_column = working_maximum_length = 0;
  edit_length = 0;
  std::memset(edit_buffer, 0, sizeof edit_buffer);
}

void draw_generic_labels() {
  for (const Label& label : generic_labels) {
    set_position(label.row, label.column);
    write_text(pc::bytes_of(label.text), label_attribute);
  }
  for (const ColonColumn& colons : generic_colon_columns) {
    paint_column(colons.first_row, colons.column, colons.rows);
  }
}

void draw_prompt_line() {
  std::uint8_t line[line_length];
  std::memset(line, rule_character, sizeof line);
  std::memcpy(line + 16, prompt_text.data(), prompt_text.size());
  set_position(25, 1);
  write_text(line, frame_attribute);
}

void edit_form() {
  current_field = 1;
  for (FieldSlot& slot : slots)
    slot.committed_length = 0;
  load_current_field();
  for (;;) {
    highlight_current_field();
    const Leaving leaving = edit_current_field();
    if (leaving == Leaving::cancelled) {
      cancelled_flag = 1;
      return;
    }
    leave_current_field();
    if (leaving == Leaving::finished) {
      if (check_generic_data(slots))
        return;
      show_generic_data_message();
      continue;  // same field, edit buffer as it was
    }
    current_field = leaving == Leaving::to_next ? next_field() : previous_field();
    load_current_field();
  }
}

}  // namespace appform
