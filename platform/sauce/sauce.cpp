#include "sauce/sauce.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "pc/byte_view.h"

namespace sauce {

namespace {

// Offsets inside the 128-byte record.
constexpr std::size_t title_at = 7;
constexpr std::size_t author_at = 42;
constexpr std::size_t group_at = 62;
constexpr std::size_t date_at = 82;
constexpr std::size_t file_size_at = 90;
constexpr std::size_t data_type_at = 94;
constexpr std::size_t file_type_at = 95;
constexpr std::size_t tinfo1_at = 96;
constexpr std::size_t tinfo2_at = 98;
constexpr std::size_t comments_at = 104;
constexpr std::size_t flags_at = 105;
constexpr std::size_t font_at = 106;
constexpr std::size_t font_size = 22;

constexpr std::string_view record_id = "SAUCE00";
constexpr std::string_view comment_id = "COMNT";

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view id) {
  return bytes.size() >= id.size() &&
         std::equal(id.begin(), id.end(), bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// A text field up to its first NUL, its trailing spaces cut.
template <std::size_t N>
void copy_field(std::span<const std::uint8_t> field, char (&out)[N]) {
  static_assert(N >= 1);
  std::size_t length = 0;
  while (length < field.size() && length < N - 1 && field[length] != 0)
    ++length;
  while (length > 0 && field[length - 1] == ' ')
    --length;
  std::memcpy(out, field.data(), length);
  out[length] = '\0';
}

std::uint16_t width_of(const SauceRecord& record, std::uint16_t tinfo1) {
  if (record.data_type == data_type_binary_text)
    return static_cast<std::uint16_t>(2 * record.file_type);
  if (record.data_type == data_type_character && tinfo1 <= widest_character_width)
    return tinfo1;
  return 0;
}

std::size_t before_eof_byte(std::span<const std::uint8_t> bytes) {
  const auto eof = std::find(bytes.begin(), bytes.end(), eof_byte);
  return static_cast<std::size_t>(eof - bytes.begin());
}

}  // namespace

SauceRecord read_sauce(std::span<const std::uint8_t> file) {
  SauceRecord out;
  if (file.size() < record_size || !starts_with(file.last(record_size), record_id)) {
    out.content_length = before_eof_byte(file);
    return out;
  }
  const std::size_t record_at = file.size() - record_size;
  const std::span<const std::uint8_t> record = file.subspan(record_at);
  out.present = true;
  copy_field(record.subspan(title_at, 35), out.title);
  copy_field(record.subspan(author_at, 20), out.author);
  copy_field(record.subspan(group_at, 20), out.group);
  copy_field(record.subspan(date_at, 8), out.date);
  copy_field(record.subspan(font_at, font_size), out.font);
  out.file_size = pc::little_endian_32(&record[file_size_at]);
  out.data_type = record[data_type_at];
  out.file_type = record[file_type_at];
  out.width = width_of(out, pc::little_endian_16(&record[tinfo1_at]));
  out.lines = pc::little_endian_16(&record[tinfo2_at]);
  out.flags = record[flags_at];
  out.ice_colours =
      (out.data_type == data_type_character || out.data_type == data_type_binary_text) &&
      (out.flags & 1) != 0;

  // The comments count only where their block is really there, whole.
  std::size_t content_end = record_at;
  const std::size_t count = record[comments_at];
  const std::size_t block_size = comment_id.size() + count * comment_line_size;
  if (count > 0 && block_size <= record_at &&
      starts_with(file.subspan(record_at - block_size), comment_id)) {
    out.comment_lines = static_cast<std::uint8_t>(count);
    content_end = record_at - block_size;
    out.comments_offset = content_end + comment_id.size();
  }
  if (content_end > 0 && file[content_end - 1] == eof_byte)
    --content_end;
  out.content_length = content_end;
  return out;
}

}  // namespace sauce
