// Any bytes as a piece file: the record read from them never points outside
// the file, its piece, comments and record never overlap, and its text
// fields are terminated strings without trailing spaces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "sauce/sauce.h"

namespace {

void check(bool holds) {
  if (!holds)
    std::abort();
}

template <std::size_t N>
void check_field(const char (&field)[N]) {
  const std::size_t length = strnlen(field, N);
  check(length < N);
  check(length == 0 || field[length - 1] != ' ');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const sauce::SauceRecord record = sauce::read_sauce({data, size});
  check(record.content_length <= size);
  if (!record.present) {
    check(record.comment_lines == 0);
    check(std::memchr(data, sauce::eof_byte, record.content_length) == nullptr);
    return 0;
  }
  const std::size_t record_at = size - sauce::record_size;
  check(record.content_length <= record_at);
  if (record.comment_lines > 0) {
    check(record.comments_offset >= record.content_length + 5);
    check(record.comments_offset + record.comment_lines * sauce::comment_line_size == record_at);
  }
  check(record.width <= sauce::widest_character_width);
  check(!record.ice_colours || (record.flags & 1) != 0);
  check_field(record.title);
  check_field(record.author);
  check_field(record.group);
  check_field(record.date);
  check_field(record.font);
  return 0;
}
