#include "appform/application_file.h"

#include <cstring>
#include <span>
#include <string_view>

#include "appform/form_editor.h"
#include "pc/byte_view.h"
#include "pc/interrupts.h"

namespace appform {
namespace {

constexpr std::string_view name_suffix = "-MORV.APP";
constexpr std::string_view characters_dos_refuses = " \"*+,./:;<=>?[\\]|";
constexpr std::uint8_t replacement_character = '^';
constexpr std::uint16_t archive_attribute = 0x20;
constexpr int question_lines = 8;
constexpr int left_value_column = 18;
// On the screen the right-hand labels end in column 59; in the file they end
// two columns further left, so that a full line is 78 characters.
constexpr int right_label_shift = 2;

char name[file_name_size];
// The DOS handle of the file being written, between its creation and its
// commit or abandonment.
std::uint16_t file_handle;

constexpr std::uint8_t space_run[line_length] = {
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
constexpr std::uint8_t line_end[2] = {13, 10};

std::uint8_t* name_address() {
  return reinterpret_cast<std::uint8_t*>(name);
}

void dos(pc::Registers& regs) {
  pc::call_interrupt(0x21, regs);
}

// One DOS write, good only when every byte went out. Nothing is written for
// an empty piece: a DOS write of 0 bytes would cut the file off there.
bool write_piece(std::span<const std::uint8_t> bytes) {
  if (bytes.empty())
    return true;
  const auto count = static_cast<std::uint16_t>(bytes.size());
  pc::Registers regs{};
  regs.set_ah(0x40);
  regs.bx = file_handle;
  regs.cx = count;
  // The write service only reads from the buffer it is given.
  regs.address = const_cast<std::uint8_t*>(bytes.data());
  dos(regs);
  return !regs.carry() && regs.ax == count;
}

bool write_label(std::string_view text) {
  return write_piece(pc::bytes_of(text));
}

bool write_slot(int number) {
  const FieldSlot& slot = field_slot(number);
  return write_piece({slot.field_buffer, slot.committed_length});
}

// A label in its screen column, one space, and the slot's value.
bool write_labelled_value(const Label& label, int column, int number) {
  return write_spaces(column - 1) && write_label(label.text) && write_spaces(1) &&
         write_slot(number);
}

// The title line, the rule line and the why-header: a space, then the screen
// line without its first and last rule characters.
bool write_file_form(const std::uint8_t* screen_line) {
  return write_spaces(1) && write_piece({screen_line + 1, line_length - 2}) && write_line_end();
}

// The file is written under a name of its own and takes the older file's
// place only once it is whole, so a save that fails, or a run ended
// half-way, leaves the older application as it was.
bool create_file() {
  pc::Registers regs{};
  regs.ax = 0x6D00;
  regs.cx = archive_attribute;
  regs.address = name_address();
  dos(regs);
  if (regs.carry())
    return false;
  file_handle = regs.ax;
  return true;
}

// Committed, or failing that gone: either way the file is settled.
bool commit_file() {
  pc::Registers regs{};
  regs.ax = 0x6D01;
  regs.bx = file_handle;
  dos(regs);
  return !regs.carry();
}

// The partly written file goes; the older application stays.
void abandon_file() {
  pc::Registers regs{};
  regs.ax = 0x6D02;
  regs.bx = file_handle;
  dos(regs);
}

bool write_kind_questions(const KindForm& form) {
  for (int i = 0; i < form.question_count; ++i) {
    const Label& question = form.questions[i];
    if (!write_labelled_value(question, question.column, first_kind_slot + i))
      return false;
    if (!write_line_end())
      return false;
  }
  for (int i = form.question_count; i < question_lines; ++i) {
    if (!write_line_end())
      return false;
  }
  return true;
}

bool write_why_lines(const KindForm& form) {
  for (int number = form.field_count - why_line_count + 1; number <= form.field_count; ++number) {
    if (!(write_spaces(2) && write_slot(number) && write_line_end()))
      return false;
  }
  return true;
}

bool write_lines(Kind kind) {
  const KindForm& form = kind_form(kind);
  return write_file_form(form.title_line) && write_file_form(rule_line) && write_generic_block() &&
         write_line_end() && write_kind_questions(form) && write_file_form(form.why_header) &&
         write_why_lines(form);
}

}  // namespace

const char* file_name() {
  return name;
}

void reset_application_file() {
  std::memset(name, 0, sizeof name);
  file_handle = 0;
}

void build_file_name() {
  const FieldSlot& handle = field_slot(1);
  const int taken = handle.committed_length >= 2 ? 2 : 1;
  for (int i = 0; i < taken; ++i) {
    const char character = static_cast<char>(handle.field_buffer[i]);
    name[i] = characters_dos_refuses.find(character) == std::string_view::npos
                  ? character
                  : static_cast<char>(replacement_character);
  }
  std::memcpy(name + taken, name_suffix.data(), name_suffix.size());
  name[taken + name_suffix.size()] = '\0';
}

bool write_spaces(int count) {
  while (count > 0) {
    const int piece = count < line_length ? count : line_length;
    if (!write_piece({space_run, static_cast<std::size_t>(piece)}))
      return false;
    count -= piece;
  }
  return true;
}

bool write_line_end() {
  return write_piece(line_end);
}

bool write_generic_block() {
  // Lines 3 to 7 pair a left-hand slot with a right-hand one; 8 to 10 stand alone.
  for (int line = 0; line < 8; ++line) {
    const int left = 1 + line;
    const Label& left_label = generic_labels[left - 1];
    if (!write_labelled_value(left_label, left_label.column, left))
      return false;
    const int right = generic_slot_count - 4 + line;
    if (right <= generic_slot_count) {
      const Label& right_label = generic_labels[right - 1];
      const int gap = right_label.column - right_label_shift - 1 - (left_value_column - 1) -
                      field_slot(left).committed_length;
      if (!(write_spaces(gap) && write_label(right_label.text) && write_spaces(1) &&
            write_slot(right))) {
        return false;
      }
    }
    if (!write_line_end())
      return false;
  }
  return true;
}

bool save_application(Kind kind) {
  build_file_name();
  if (!create_file())
    return false;
  if (!write_lines(kind)) {
    abandon_file();
    return false;
  }
  return commit_file();
}

}  // namespace appform
