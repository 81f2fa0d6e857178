#include "reader/sauce_panel.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "pc/machine.h"

namespace viewer::reader {
namespace {

constexpr std::uint8_t panel_attribute = 0x1F;
constexpr std::uint8_t label_attribute = 0x1B;
constexpr std::uint8_t heading_attribute = 0x1E;
constexpr int label_column = 2;
constexpr int value_column = 14;
constexpr int first_comment_row = 12;
constexpr int last_row = pc::screen_rows - 2;

// Bytes from the file are drawn as their glyphs, control codes too, so that
// no byte of a record acts on the screen.
int put_text(int row, int column, std::string_view text, std::uint8_t attribute) {
  for (const char c : text) {
    if (column >= pc::screen_columns)
      break;
    pc::put_cell(row, column++, static_cast<std::uint8_t>(c), attribute);
  }
  return column;
}

void put_field(int row, std::string_view label, std::string_view value) {
  put_text(row, label_column, label, label_attribute);
  put_text(row, value_column, value, panel_attribute);
}

// CCYYMMDD as CCYY-MM-DD where it is eight digits, else as stored.
void put_date(int row, std::string_view date) {
  const bool digits = date.size() == 8 && std::all_of(date.begin(), date.end(),
                                                      [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) {
    put_field(row, "Date", date);
    return;
  }
  const char shown[] = {date[0], date[1], date[2], date[3], '-',
                        date[4], date[5], '-',     date[6], date[7]};
  put_field(row, "Date", {shown, sizeof shown});
}

// The record's size, and the file's where the record says otherwise.
void put_size(int row, std::uint32_t recorded, std::size_t content_size) {
  char text[64];
  char* p = std::to_chars(text, text + 20, recorded).ptr;
  const std::string_view bytes = " bytes";
  p = std::copy(bytes.begin(), bytes.end(), p);
  if (recorded != content_size) {
    const std::string_view other = ", the file holds ";
    p = std::copy(other.begin(), other.end(), p);
    p = std::to_chars(p, p + 20, content_size).ptr;
  }
  put_field(row, "Size", {text, static_cast<std::size_t>(p - text)});
}

std::string_view form_of(const sauce::SauceRecord& record) {
  if (record.data_type == sauce::data_type_binary_text)
    return "binary text";
  if (record.data_type != sauce::data_type_character)
    return "not text";
  switch (record.file_type) {
    case 0:
      return "ASCII text";
    case 1:
      return "ANSI text";
    case 2:
      return "ANSI animation";
    default:
      return "other text";
  }
}

void put_form(int row, const sauce::SauceRecord& record) {
  char text[80];
  char* p = text;
  const std::string_view form = form_of(record);
  p = std::copy(form.begin(), form.end(), p);
  if (record.width > 0) {
    const std::string_view wide = ", columns: ";
    p = std::copy(wide.begin(), wide.end(), p);
    p = std::to_chars(p, p + 8, record.width).ptr;
  }
  const std::string_view ice = record.ice_colours ? ", iCE colours" : "";
  p = std::copy(ice.begin(), ice.end(), p);
  put_field(row, "Form", {text, static_cast<std::size_t>(p - text)});
}

void put_comments(const sauce::SauceRecord& record, std::span<const std::uint8_t> file) {
  if (record.comment_lines == 0)
    return;
  put_text(first_comment_row - 1, label_column, "Comments", label_attribute);
  int row = first_comment_row;
  for (std::size_t line = 0; line < record.comment_lines; ++line, ++row) {
    if (row == last_row && line + 1 < record.comment_lines) {
      put_text(row, value_column, "...", panel_attribute);
      return;
    }
    const std::size_t at = record.comments_offset + line * sauce::comment_line_size;
    const auto* text = reinterpret_cast<const char*>(file.data() + at);
    put_text(row, value_column, {text, sauce::comment_line_size}, panel_attribute);
  }
}

}  // namespace

void show_sauce_panel(const sauce::SauceRecord& record, std::span<const std::uint8_t> file,
                      std::size_t content_size, std::string_view name) {
  pc::fill_screen(panel_attribute);
  put_text(1, label_column, name, heading_attribute);
  if (!record.present) {
    put_text(3, label_column, "This piece carries no SAUCE record.", panel_attribute);
  } else {
    put_field(3, "Title", record.title);
    put_field(4, "Author", record.author);
    put_field(5, "Group", record.group);
    put_date(6, record.date);
    put_size(7, record.file_size, content_size);
    put_form(8, record);
    put_field(9, "Font", record.font);
    put_comments(record, file);
  }
  put_text(pc::screen_rows - 1, label_column, "Any key goes back to the piece.", label_attribute);
}

}  // namespace viewer::reader
