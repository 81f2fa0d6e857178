#include "appform/form_model.h"

namespace appform {
namespace {

struct Line {
  std::uint8_t bytes[line_length];
};

// A line of exactly 80 characters: `before` fill characters, the text, and
// fill to the end. A text that leaves the wrong number of fill characters
// after it does not compile.
constexpr Line compose(std::uint8_t fill, int before, std::string_view text, int after) {
  Line line{};
  int at = 0;
  for (int i = 0; i < before; ++i)
    line.bytes[at++] = fill;
  for (char c : text)
    line.bytes[at++] = static_cast<std::uint8_t>(c);
  for (int i = 0; i < after; ++i)
    line.bytes[at++] = fill;
  if (at != line_length)
    throw "a form line must be 80 characters";
  return line;
}

constexpr Line writer_title = compose(rule_character, 26, " Morvane Writer Application ", 26);
constexpr Line courier_title = compose(rule_character, 25, " Morvane Courier Application ", 26);
constexpr Line dist_site_title = compose(rule_character, 24, " Morvane Dist Site Application ", 25);

constexpr Line writer_why =
    compose(rule_character, 11, " Now tell us why you wish to become a writer for Morvane ", 12);
constexpr Line courier_why =
    compose(rule_character, 10, " Now tell us why you wish to become a courier for Morvane ", 12);
constexpr Line dist_site_why =
    compose(rule_character, 9, " Now tell us why you wish to become a dist site for Morvane ", 11);

constexpr Line rule = compose(rule_character, 80, "", 0);
constexpr Line message = compose(' ', 20, "You MUST fill out ALL the Generic Data!", 21);

constexpr Label writer_questions[] = {
    {"What do you consider your strongest area of lit:", 12, 5},
    {"How many pieces of lit would you produce in a month:", 13, 1},
    {"How would you rate yourself (1-10):", 14, 18},
};
constexpr Label courier_questions[] = {
    {"Can you call out LD:", 12, 29},
    {"How many boards would you courier to:", 13, 12},
};
constexpr Label dist_site_questions[] = {
    {"BBS Name:", 12, 23},
    {"BBS Phone #:", 13, 20},
    {"BBS Software:", 14, 19},
    {"New User Password:", 15, 14},
    {"Megz Available:", 16, 17},
    {"Nets Carried:", 17, 19},
    {":", 18, 31},
    {"BBS Specializes In:", 19, 13},
};

constexpr Place why_line(int number) {
  return Place{static_cast<std::uint8_t>(21 + number), 3, 76};
}

constexpr Place writer_places[] = {
    {12, 54, 20}, {13, 54, 20}, {14, 54, 20}, why_line(0), why_line(1), why_line(2), why_line(3),
};
constexpr Place courier_places[] = {
    {12, 50, 25}, {13, 50, 25}, why_line(0), why_line(1), why_line(2), why_line(3),
};
constexpr Place dist_site_places[] = {
    {12, 33, 35}, {13, 33, 35}, {14, 33, 35}, {15, 33, 35}, {16, 33, 35}, {17, 33, 35},
    {18, 33, 35}, {19, 33, 35}, why_line(0),  why_line(1),  why_line(2),  why_line(3),
};

constexpr std::uint8_t new_user_password_slot = 17;

const KindForm forms[] = {
    {writer_title.bytes, writer_why.bytes, writer_questions, 3, {52, 12, 3}, 20, writer_places, 0},
    {courier_title.bytes,
     courier_why.bytes,
     courier_questions,
     2,
     {48, 12, 2},
     19,
     courier_places,
     0},
    {dist_site_title.bytes,
     dist_site_why.bytes,
     dist_site_questions,
     8,
     {31, 12, 8},
     25,
     dist_site_places,
     new_user_password_slot},
};

// Each kind's tables agree with its field count, every label ends in its
// block's colon column, and no field is longer than its buffer.
template <std::size_t Q, std::size_t P>
constexpr bool consistent(const Label (&questions)[Q], const Place (&places)[P], int field_count,
                          int colon) {
  if (static_cast<int>(P) != field_count - generic_slot_count)
    return false;
  if (Q + why_line_count != P)
    return false;
  for (std::size_t i = 0; i < Q; ++i) {
    if (questions[i].column + static_cast<int>(questions[i].text.size()) - 1 != colon) {
      return false;
    }
    if (places[i].column != colon + 2)
      return false;
  }
  for (std::size_t i = 0; i < P; ++i) {
    if (places[i].maximum_length > buffer_capacity[first_kind_slot + i])
      return false;
  }
  return true;
}
static_assert(consistent(writer_questions, writer_places, 20, 52));
static_assert(consistent(courier_questions, courier_places, 19, 48));
static_assert(consistent(dist_site_questions, dist_site_places, 25, 31));

}  // namespace

const Label generic_labels[generic_slot_count] = {
    {"Handle:", 3, 10},         {"Real Name:", 4, 7},
    {"Date of Birth:", 5, 3},   {"Voice Phone:", 6, 5},
    {"Modem Speed:", 7, 5},     {"City:", 8, 12},
    {"State/Province:", 9, 2},  {"Country:", 10, 9},
    {"Affiliations:", 3, 47},   {":", 4, 59},
    {"Boards or Nets:", 5, 45}, {"    you can be:", 6, 45},
    {"      found on:", 7, 45},
};

const Place generic_places[generic_slot_count] = {
    {3, 18, 25},  {4, 18, 25}, {5, 18, 8},  {6, 18, 25}, {7, 18, 6},  {8, 18, 25}, {9, 18, 25},
    {10, 18, 25}, {3, 60, 20}, {4, 60, 20}, {5, 60, 20}, {6, 60, 20}, {7, 60, 20},
};

const ColonColumn generic_colon_columns[2] = {{16, 3, 8}, {59, 3, 5}};

const std::uint8_t* const rule_line = rule.bytes;
const std::uint8_t* const generic_data_message = message.bytes;

const KindForm& kind_form(Kind kind) {
  return forms[static_cast<int>(kind)];
}

bool check_generic_data(const FieldSlot (&slots)[slot_count]) {
  for (int slot = 1; slot <= generic_slot_count; ++slot) {
    if (slots[slot - 1].committed_length == 0)
      return false;
  }
  return true;
}

}  // namespace appform
