#include "host/launch/door_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/launch/decimal.h"
#include "host/launch/put.h"

namespace host::launch {
namespace {

// The items, a line each, in their order.
constexpr const char* items[] = {"comm type",    "comm handle", "baud rate", "BBS name",
                                 "user record",  "real name",   "handle",    "security level",
                                 "minutes left", "emulation",   "node"};
constexpr int item_count = sizeof items / sizeof items[0];
enum Line { comm_type = 0, comm_handle = 1, minutes_left = 8, emulation = 9 };

// A drop file is a few hundred bytes; one this long is something else.
constexpr std::size_t longest_file = 4096;
constexpr unsigned largest_number = 999'999'999;

struct Text {
  const char* start;
  std::size_t length;
};

// The file's first lines, each without its CR LF or LF and trailing blanks.
struct Lines {
  Text line[item_count];
  int count;
};

Lines split_lines(const char* bytes, std::size_t size) {
  Lines lines{};
  std::size_t i = 0;
  while (i < size && lines.count < item_count) {
    const char* start = bytes + i;
    const void* end = std::memchr(start, '\n', size - i);
    std::size_t length =
        end == nullptr ? size - i : static_cast<std::size_t>(static_cast<const char*>(end) - start);
    i += length + 1;
    while (length > 0 &&
           (start[length - 1] == '\r' || start[length - 1] == ' ' || start[length - 1] == '\t'))
      --length;
    lines.line[lines.count++] = {start, length};
  }
  return lines;
}

bool parse_number(const Text& text, unsigned& value) {
  std::size_t i = 0;
  while (i < text.length && (text.start[i] == ' ' || text.start[i] == '\t'))
    ++i;
  return read_decimal({text.start + i, text.length - i}, largest_number, value);
}

[[gnu::format(printf, 2, 3)]] bool fail(DoorFileError& error, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(error.text, sizeof error.text, format, args);
  va_end(args);
  return false;
}

bool not_a_number(const Lines& lines, int line, DoorFileError& error) {
  const int shown = static_cast<int>(lines.line[line].length < 24 ? lines.line[line].length : 24);
  return fail(error, "line %d (%s) is '%.*s', not a number", line + 1, items[line], shown,
              lines.line[line].start);
}

bool number_at(const Lines& lines, int line, unsigned& value, DoorFileError& error) {
  return parse_number(lines.line[line], value) || not_a_number(lines, line, error);
}

// A handle is a descriptor, or -1 and the like for none.
bool handle_at(const Lines& lines, int& handle, DoorFileError& error) {
  Text text = lines.line[comm_handle];
  while (text.length > 0 && (text.start[0] == ' ' || text.start[0] == '\t'))
    text = {text.start + 1, text.length - 1};
  const bool negative = text.length > 0 && text.start[0] == '-';
  unsigned value = 0;
  if (negative)
    text = {text.start + 1, text.length - 1};
  if (!parse_number(text, value))
    return not_a_number(lines, comm_handle, error);
  handle = negative ? -static_cast<int>(value) : static_cast<int>(value);
  return true;
}

bool is_socket(int fd) {
  struct stat st {};
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool read_comm(const Lines& lines, bool caller_on_standard_io, DoorFile& door,
               DoorFileError& error) {
  unsigned type = 0;
  int handle = 0;
  if (!number_at(lines, comm_type, type, error) || !handle_at(lines, handle, error))
    return false;
  if (type == 1)
    return fail(
        error, "comm type 1 (a serial port) is not served; the door needs 2 (telnet) or 0 (local)");
  if (type != 0 && type != 2)
    return fail(error, "line 1 (comm type) is %u, not 0 (local), 1 (serial) or 2 (telnet)", type);
  door.comm_type = type == 2 ? CommType::telnet : CommType::local;
  door.handle = handle;
  if (door.comm_type == CommType::local || is_socket(handle))
    return true;
  // A BBS that runs its doors on a terminal of its own, or on a socket as
  // standard input and output, may still write comm type 2 with a handle
  // of none: the caller is there, as for comm type 0.
  if (caller_on_standard_io) {
    door.comm_type = CommType::local;
    return true;
  }
  return fail(error, "line 2 (comm handle): %d is not an open socket", handle);
}

bool read_session(const Lines& lines, DoorFile& door, DoorFileError& error) {
  unsigned emulation_value = 0;
  if (!number_at(lines, minutes_left, door.minutes_left, error) ||
      !number_at(lines, emulation, emulation_value, error))
    return false;
  // 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 MaxGfx: all but the first also take ANSI.
  if (emulation_value > 4)
    return fail(error, "line 10 (emulation) is %u, not 0 (ASCII) to 4", emulation_value);
  door.ansi = emulation_value != 0;
  return true;
}

}  // namespace

bool read_door_file(const char* path, bool caller_on_standard_io, DoorFile& door,
                    DoorFileError& error) {
  // Without waiting: a FIFO with no writer opens at once, and is refused.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0)
    return fail(error, "cannot be read: %s", std::strerror(errno));
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return fail(error, "is not a regular file");
  }
  char bytes[longest_file + 1];
  std::size_t size = 0;
  ssize_t n = 0;
  while (size < sizeof bytes && (n = read(fd, bytes + size, sizeof bytes - size)) != 0) {
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      const int read_error = errno;
      close(fd);
      return fail(error, "cannot be read: %s", std::strerror(read_error));
    }
    size += static_cast<std::size_t>(n);
  }
  close(fd);
  if (size > longest_file)
    return fail(error, "is longer than %zu bytes, which no DOOR32.SYS is", longest_file);
  const Lines lines = split_lines(bytes, size);
  if (lines.count < item_count)
    return fail(error, "line %d (%s) is missing: a DOOR32.SYS has %d lines", lines.count + 1,
                items[lines.count], item_count);
  return read_comm(lines, caller_on_standard_io, door, error) && read_session(lines, door, error);
}

bool caller_on_standard_io() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO}) {
    if (!isatty(fd) && !is_socket(fd))
      return false;
  }
  return true;
}

bool read_door_file(const char* program, const char* path, DoorFile& door) {
  DoorFileError error{};
  if (read_door_file(path, caller_on_standard_io(), door, error))
    return true;
  put(STDERR_FILENO, {program, ": ", path, ": ", error.text, "\n"});
  return false;
}

}  // namespace host::launch
