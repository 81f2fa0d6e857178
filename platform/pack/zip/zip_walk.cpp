// An archive pack on the page, where libarchive is not built: zip alone,
// read in place through its central directory, stored and deflated files,
// each checked against its CRC. A zip whose directory is lost (cut short) is
// walked by its files' own headers from the start, as far as they go. Names
// are code page 437 unless a file's UTF-8 flag says otherwise.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "pack/walk.h"
#include "pack/zip/crc32.h"
#include "pack/zip/inflate.h"
#include "pc/byte_view.h"
#include "pc/cp437.h"

namespace pack::detail {
namespace {

constexpr std::uint32_t local_signature = 0x04034b50;
constexpr std::uint32_t directory_signature = 0x02014b50;
constexpr std::uint32_t end_signature = 0x06054b50;
constexpr std::size_t local_header_size = 30;
constexpr std::size_t directory_header_size = 46;
constexpr std::size_t end_size = 22;
constexpr std::size_t longest_comment = 0xFFFF;
constexpr unsigned flag_encrypted = 0x0001;
constexpr unsigned flag_sizes_after = 0x0008;
constexpr unsigned flag_utf8 = 0x0800;
constexpr unsigned method_stored = 0;
constexpr unsigned method_deflated = 8;
// Enough of a name for all that the screen shows of it.
constexpr std::size_t name_read_limit = 4 * name_capacity;

int archive_fd = -1;  // the pack source's, which closes it
std::uint64_t archive_size = 0;
// Where the central directory is and how many files it lists; none when the
// zip is walked by its files' headers.
bool has_directory = false;
std::uint64_t directory_offset = 0;
std::uint32_t directory_files = 0;

bool read_at(std::uint64_t offset, std::uint8_t* into, std::size_t size) {
  if (offset > archive_size || size > archive_size - offset)
    return false;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got =
        ::pread(archive_fd, into + done, size - done, static_cast<off_t>(offset + done));
    if (got <= 0)
      return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

// A file as the zip describes it, from the central directory or its own
// header.
struct Record {
  unsigned flags;
  unsigned method;
  std::uint32_t crc;
  std::uint64_t packed_size;
  std::uint64_t size;
  std::uint64_t header_offset;  // its local header
  std::size_t name_length;      // as stored; only name_read_limit bytes are read
  std::uint8_t name[name_read_limit];
};

// The end of central directory record: in the last bytes, before a comment.
bool find_directory() {
  static std::uint8_t tail[end_size + longest_comment];
  const std::size_t size =
      archive_size < sizeof tail ? static_cast<std::size_t>(archive_size) : sizeof tail;
  if (size < end_size || !read_at(archive_size - size, tail, size))
    return false;
  for (std::size_t at = size - end_size + 1; at-- > 0;) {
    const std::uint8_t* end = tail + at;
    if (pc::little_endian_32(end) != end_signature ||
        at + end_size + pc::little_endian_16(end + 20) != size)
      continue;
    directory_files = pc::little_endian_16(end + 10);
    directory_offset = pc::little_endian_32(end + 16);
    return true;
  }
  return false;
}

void read_name(std::uint64_t offset, Record& record) {
  const std::size_t length =
      record.name_length < name_read_limit ? record.name_length : name_read_limit;
  if (!read_at(offset, record.name, length))
    record.name_length = 0;
  else
    record.name_length = length;
}

// The name as UTF-8: as stored when flagged so, else each byte of code page
// 437 by its character, control codes kept as such so that they show as '?'.
std::size_t utf8_name(const Record& record, char* out, std::size_t room) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < record.name_length; ++i) {
    const std::uint8_t byte = record.name[i];
    if ((record.flags & flag_utf8) != 0 || byte < 0x80) {
      if (length + 1 > room)
        break;
      out[length++] = static_cast<char>(byte);
      continue;
    }
    const pc::Utf8Glyph glyph = pc::cp437_to_utf8(byte);
    if (length + glyph.length > room)
      break;
    std::memcpy(out + length, glyph.bytes, glyph.length);
    length += glyph.length;
  }
  return length;
}

// Where a file's data starts, after its local header; false when the header
// is not there.
bool data_offset(const Record& record, std::uint64_t& offset) {
  std::uint8_t header[local_header_size];
  if (!read_at(record.header_offset, header, sizeof header) ||
      pc::little_endian_32(header) != local_signature)
    return false;
  offset = record.header_offset + local_header_size + pc::little_endian_16(header + 26) +
           pc::little_endian_16(header + 28);
  return offset <= archive_size && record.packed_size <= archive_size - offset;
}

// Reads the file's data into the piece buffer, checked: its size read and
// its state.
EntryState read_data(Walk& walk, const Record& record, std::size_t& size) {
  size = 0;
  if ((record.flags & flag_encrypted) != 0)
    return EntryState::encrypted;
  std::uint64_t offset = 0;
  if (!data_offset(record, offset))
    return EntryState::unreadable;
  const std::span<std::uint8_t> buffer = piece_buffer();
  if (record.method == method_stored) {
    if (record.packed_size != record.size)
      return EntryState::unreadable;
    size = record.size < buffer.size() ? static_cast<std::size_t>(record.size) : buffer.size();
    if (!read_at(offset, buffer.data(), size))
      return EntryState::unreadable;
  } else if (record.method == method_deflated) {
    const long made = zip::inflate_raw(archive_fd, offset, record.packed_size, buffer);
    if (made < 0)
      return EntryState::unreadable;
    size = static_cast<std::size_t>(made);
  } else {
    return EntryState::unreadable;  // a method of its own (shrunk, imploded, ...)
  }
  count_work(walk, size);
  const bool whole = size == record.size && size <= piece_limit;
  if (whole && zip::crc32(buffer.first(size)) != record.crc)
    return EntryState::unreadable;
  if (!whole && size <= piece_limit)
    return EntryState::unreadable;  // shorter or longer than the zip says
  return state_of_whole_read(size);
}

void take_record(Walk& walk, const Record& record) {
  // Folders are listed by their files.
  if (record.name_length > 0 && record.name[record.name_length - 1] == '/')
    return;
  bool wanted = false;
  const std::uint32_t place = walk.places;
  if (!take_place(walk, wanted) || !wanted)
    return;
  char name[name_read_limit * 3];
  std::size_t length = utf8_name(record, name, sizeof name);
  if (length == 0)
    length = static_cast<std::size_t>(
        std::snprintf(name, sizeof name, "(file %u has no name)", place + 1));
  std::size_t size = 0;
  const EntryState state = read_data(walk, record, size);
  const bool has_bytes = state == EntryState::readable || state == EntryState::too_large;
  hand_on(walk, place, {name, length}, state, has_bytes ? size : 0);
}

void damaged(Walk& walk, const char* why) {
  say(*walk.problem, "it cannot be read past its first %u files: %s", walk.places, why);
  walk.stopped = true;
}

void walk_directory(Walk& walk) {
  std::uint64_t at = directory_offset;
  for (std::uint32_t i = 0; i < directory_files && !walk.stopped; ++i) {
    std::uint8_t header[directory_header_size];
    if (!read_at(at, header, sizeof header) || pc::little_endian_32(header) != directory_signature)
      return damaged(walk, "its central directory is damaged");
    Record record;
    record.flags = pc::little_endian_16(header + 8);
    record.method = pc::little_endian_16(header + 10);
    record.crc = pc::little_endian_32(header + 16);
    record.packed_size = pc::little_endian_32(header + 20);
    record.size = pc::little_endian_32(header + 24);
    record.name_length = pc::little_endian_16(header + 28);
    record.header_offset = pc::little_endian_32(header + 42);
    read_name(at + directory_header_size, record);
    at += directory_header_size + pc::little_endian_16(header + 28) +
          pc::little_endian_16(header + 30) + pc::little_endian_16(header + 32);
    take_record(walk, record);
  }
}

// With no central directory: file after file by their own headers, until
// one is not there or gives its sizes only after its data.
void walk_headers(Walk& walk) {
  std::uint64_t at = 0;
  while (!walk.stopped && at < archive_size) {
    std::uint8_t header[local_header_size];
    if (!read_at(at, header, sizeof header) || pc::little_endian_32(header) != local_signature)
      return damaged(walk, "its central directory is missing");
    Record record;
    record.flags = pc::little_endian_16(header + 6);
    if ((record.flags & flag_sizes_after) != 0)
      return damaged(walk, "its central directory is missing");
    record.method = pc::little_endian_16(header + 8);
    record.crc = pc::little_endian_32(header + 14);
    record.packed_size = pc::little_endian_32(header + 18);
    record.size = pc::little_endian_32(header + 22);
    record.name_length = pc::little_endian_16(header + 26);
    record.header_offset = at;
    read_name(at + local_header_size, record);
    at += local_header_size + pc::little_endian_16(header + 26) +
          pc::little_endian_16(header + 28) + record.packed_size;
    take_record(walk, record);
  }
  if (!walk.stopped)
    damaged(walk, "its central directory is missing");
}

}  // namespace

bool open_archive(int fd, Problem& problem) {
  archive_fd = fd;
  struct stat st;
  archive_size = ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  has_directory = find_directory();
  std::uint8_t start[4];
  if (has_directory ||
      (read_at(0, start, sizeof start) && pc::little_endian_32(start) == local_signature))
    return true;
  say(problem, "is not a zip archive: only zip packs open on the page");
  return false;
}

void walk_archive(Walk& walk) {
  if (has_directory)
    walk_directory(walk);
  else
    walk_headers(walk);
}

}  // namespace pack::detail
