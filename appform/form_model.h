// The three application forms as fixed data: what stands where on each form,
// where each field lies and how long it may be, and the generic-data rule
// that a form must meet before it is saved.
#pragma once

#include <cstdint>
#include <string_view>

namespace appform {

enum class Kind : std::uint8_t { writer, courier, dist_site };

inline constexpr int slot_count = 25;
inline constexpr int generic_slot_count = 13;
inline constexpr int first_kind_slot = 14;
inline constexpr int why_line_count = 4;
inline constexpr int line_length = 80;
inline constexpr std::uint8_t rule_character = 196;

// A label and the row and column of its first character.
struct Label {
  std::string_view text;
  std::uint8_t row;
  std::uint8_t column;
};

// Where a field lies and how many characters it takes.
struct Place {
  std::uint8_t row;
  std::uint8_t column;
  std::uint8_t maximum_length;
};

// A label block's colon column, given the frame attribute down its rows.
struct ColonColumn {
  std::uint8_t column;
  std::uint8_t first_row;
  std::uint8_t rows;
};

struct KindForm {
  const std::uint8_t* title_line;  // 80 characters
  const std::uint8_t* why_header;  // 80 characters
  const Label* questions;          // slots 14 up, one line each from row 12
  std::uint8_t question_count;
  ColonColumn colon_column;
  std::uint8_t field_count;  // number of the last slot in use
  const Place* places;       // slots 14 to the field count
  std::uint8_t masked_slot;  // shown as asterisks; 0 for none
};

const KindForm& kind_form(Kind kind);

// One of the form's numbered places: where it lies and what it holds.
struct FieldSlot {
  std::uint8_t row;
  std::uint8_t column;
  std::uint8_t maximum_length;
  std::uint8_t committed_length;
  std::uint8_t* field_buffer;  // buffer_capacity[slot] characters, no terminator
};

extern const Label generic_labels[generic_slot_count];
extern const Place generic_places[generic_slot_count];
extern const ColonColumn generic_colon_columns[2];
extern const std::uint8_t* const rule_line;             // 80 characters
extern const std::uint8_t* const generic_data_message;  // 80 characters

// How many characters each slot's field buffer holds (index = slot number):
// the largest maximum length any kind gives the slot.
inline constexpr std::uint8_t buffer_capacity[slot_count + 1] = {0,  25, 25, 8,  25, 6,  25, 25, 25,
                                                                 20, 20, 20, 20, 20, 35, 35, 76, 76,
                                                                 76, 76, 76, 76, 76, 76, 76, 76};

// Pass when slots 1 to 13 (the first thirteen of `slots`) all hold something.
bool check_generic_data(const FieldSlot (&slots)[slot_count]);

}  // namespace appform
