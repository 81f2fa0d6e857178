// SAUCE records as an art editor appends them, built field by field for the
// tests' own pieces.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "sauce/sauce.h"

namespace sauce_fixture {

struct Fields {
  std::string_view title = "Harbour Lights";
  std::string_view author = "nell";
  std::string_view group = "Morvane";
  std::string_view date = "19960412";
  std::uint32_t file_size = 0;
  std::uint8_t data_type = sauce::data_type_character;
  std::uint8_t file_type = 1;
  std::uint16_t tinfo1 = 80;
  std::uint16_t tinfo2 = 25;
  std::uint8_t comments = 0;
  std::uint8_t flags = 0;
  std::string_view font = "IBM VGA";
};

inline void put_text(std::string& record, std::size_t at, std::size_t size, std::string_view text) {
  record.replace(at, text.size(), text);
  for (std::size_t i = text.size(); i < size; ++i)
    record[at + i] = ' ';
}

inline void put_number(std::string& record, std::size_t at, std::size_t size, std::uint32_t value) {
  for (std::size_t i = 0; i < size; ++i)
    record[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

inline std::string record_of(const Fields& f) {
  std::string record(sauce::record_size, '\0');
  put_text(record, 0, 7, "SAUCE00");
  put_text(record, 7, 35, f.title);
  put_text(record, 42, 20, f.author);
  put_text(record, 62, 20, f.group);
  put_text(record, 82, 8, f.date);
  put_number(record, 90, 4, f.file_size);
  put_number(record, 94, 1, f.data_type);
  put_number(record, 95, 1, f.file_type);
  put_number(record, 96, 2, f.tinfo1);
  put_number(record, 98, 2, f.tinfo2);
  put_number(record, 104, 1, f.comments);
  put_number(record, 105, 1, f.flags);
  record.replace(106, f.font.size(), f.font);  // a C string, NUL-padded
  return record;
}

inline std::string comment_block(std::initializer_list<std::string_view> lines) {
  std::string block = "COMNT";
  for (std::string_view line : lines) {
    std::string padded(line);
    padded.resize(sauce::comment_line_size, ' ');
    block += padded;
  }
  return block;
}

}  // namespace sauce_fixture
