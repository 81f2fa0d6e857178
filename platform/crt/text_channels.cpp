// Text channels on files and on standard output, the file search, the end of
// the program and the runtime error that a failed channel operation raises.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "crt/channel_registry.h"
#include "crt/crt.h"
#include "host/host.h"
#include "pc/byte_view.h"
#include "pc/dos.h"
#include "pc/standard_output.h"

namespace crt {
namespace {

// Runtime error numbers for a channel in the wrong state, as Turbo Pascal
// numbers them.
constexpr std::uint16_t error_no_name = 102;
constexpr std::uint16_t error_not_open = 103;
constexpr std::uint16_t error_not_open_for_input = 104;
constexpr std::uint16_t error_not_open_for_output = 105;
constexpr std::uint16_t error_short_write = 101;

// Where a runtime error is reported from: one code segment, and an offset per
// operation, so that the message names the operation that failed.
constexpr std::uint16_t code_segment = 0x0000;
enum class Operation : std::uint16_t {
  open_read = 0x0110,
  open_stdout = 0x0120,
  read_line = 0x0130,
  eof = 0x0140,
  write = 0x0150,
  write_line = 0x0160,
  close = 0x0170,
  end = 0x0180,
};

constexpr std::size_t max_channels = 16;
constexpr std::size_t name_capacity = 256;  // 255 characters and the zero byte
constexpr std::uint8_t end_of_file_mark = 26;

// Every channel that is open, so the end of the program can close them all.
TextChannel* open_channels[max_channels] = {};

bool is_registered(const TextChannel& channel) {
  for (TextChannel* c : open_channels) {
    if (c == &channel)
      return true;
  }
  return false;
}

void unregister(const TextChannel& channel) {
  for (TextChannel*& c : open_channels) {
    if (c == &channel)
      c = nullptr;
  }
}

bool register_channel(TextChannel& channel) {
  for (TextChannel*& c : open_channels) {
    if (c == nullptr) {
      c = &channel;
      return true;
    }
  }
  return false;
}

// Copies a DOS name into `out` with its zero byte; false when it cannot be
// named that way (too long, or a zero byte inside that would name another file).
bool zero_terminated(std::string_view name, char (&out)[name_capacity]) {
  if (name.size() >= name_capacity || name.find('\0') != std::string_view::npos)
    return false;
  std::memcpy(out, name.data(), name.size());
  out[name.size()] = '\0';
  return true;
}

void put_hex(char* out, std::uint16_t value) {
  constexpr char digits[] = "0123456789ABCDEF";
  for (int i = 3; i >= 0; --i) {
    out[i] = digits[value & 0xF];
    value = static_cast<std::uint16_t>(value >> 4);
  }
}

// A write of a channel's bytes to standard output; answers 0 or a runtime error number.
std::uint16_t put_to_stdout(std::span<const std::uint8_t> bytes) {
  if (bytes.empty())
    return 0;
  const long written = pc::write_standard_output(bytes);
  if (written < 0) {
    const long code = -written;
    return code > 0 && code <= 255 ? static_cast<std::uint16_t>(code) : error_short_write;
  }
  return static_cast<std::size_t>(written) < bytes.size() ? error_short_write : 0;
}

// Sends a buffered channel's pending bytes; answers 0 or a runtime error number.
std::uint16_t flush(TextChannel& channel) {
  if (channel.mode != ChannelMode::writing || channel.buffer_used == 0)
    return 0;
  const std::uint16_t used = channel.buffer_used;
  channel.buffer_used = 0;
  return put_to_stdout({channel.buffer, used});
}

// Flushes and closes; answers 0 or a runtime error number. The channel is
// closed whatever the answer.
std::uint16_t close_channel(TextChannel& channel) {
  std::uint16_t error = flush(channel);
  unregister(channel);
  if (channel.mode == ChannelMode::reading) {
    const std::uint16_t closed = pc::dos::close(channel.handle);
    if (error == 0)
      error = closed;
  }
  channel.mode = ChannelMode::closed;
  channel.buffer_used = 0;
  channel.buffer_next = 0;
  return error;
}

// Closes every open channel, first failure answered.
std::uint16_t close_all() {
  std::uint16_t first_error = 0;
  for (TextChannel* c : open_channels) {
    if (c == nullptr)
      continue;
    const std::uint16_t error = close_channel(*c);
    if (first_error == 0)
      first_error = error;
  }
  return first_error;
}

[[noreturn]] void runtime_error(std::uint16_t number, Operation where, TextChannel* failed) {
  // The failed channel's pending bytes cannot be delivered; the others are,
  // so that what was written before the error comes before its message.
  if (failed != nullptr) {
    failed->buffer_used = 0;
    if (failed->mode == ChannelMode::writing)
      unregister(*failed);
  }
  close_all();
  char message[] = "Runtime error 000 at 0000:0000.\r\n";
  const std::string_view line(message, sizeof message - 1);
  const std::uint16_t shown = number % 1000;
  message[14] = static_cast<char>('0' + shown / 100);
  message[15] = static_cast<char>('0' + shown / 10 % 10);
  message[16] = static_cast<char>('0' + shown % 10);
  put_hex(message + 21, code_segment);
  put_hex(message + 26, static_cast<std::uint16_t>(where));
  // Past any channel; a failure is ignored, as there is nobody left to tell.
  pc::write_standard_output(pc::bytes_of(line));
  if (host::stdout_kind() != host::StdoutKind::console)
    host::report(line.substr(0, line.size() - 2));  // without the CR LF
  host::terminate(number);
}

void check(std::uint16_t error, Operation where, TextChannel* channel) {
  if (error != 0)
    runtime_error(error, where, channel);
}

void require_input(TextChannel& channel, Operation where) {
  if (!is_registered(channel))
    runtime_error(error_not_open, where, nullptr);
  if (channel.mode != ChannelMode::reading) {
    runtime_error(error_not_open_for_input, where, nullptr);
  }
}

void require_output(TextChannel& channel, Operation where) {
  if (!is_registered(channel))
    runtime_error(error_not_open, where, nullptr);
  if (channel.mode != ChannelMode::writing) {
    runtime_error(error_not_open_for_output, where, nullptr);
  }
}

// Reopening an open channel closes it first, as a fresh open would.
void reopen(TextChannel& channel, Operation where) {
  if (is_registered(channel))
    check(close_channel(channel), where, nullptr);
}

// Makes the next byte of a reading channel available; false at the end of the file.
bool fill(TextChannel& channel, Operation where) {
  if (channel.buffer_next < channel.buffer_used)
    return true;
  if (channel.at_end)
    return false;
  std::uint16_t done = 0;
  const std::uint16_t error = pc::dos::read(channel.handle, channel.buffer, done);
  check(error, where, &channel);
  channel.buffer_next = 0;
  channel.buffer_used = done <= sizeof channel.buffer ? done : 0;
  if (channel.buffer_used == 0) {
    channel.at_end = true;
    return false;
  }
  return true;
}

// The next byte, not taken; false at the end of the file or at a character 26.
bool peek(TextChannel& channel, Operation where, std::uint8_t& byte) {
  if (!fill(channel, where))
    return false;
  byte = channel.buffer[channel.buffer_next];
  if (byte == end_of_file_mark) {
    channel.at_end = true;
    return false;
  }
  return true;
}

// Where the run of line characters that starts at the next buffered byte
// ends: at a CR, an LF, a character 26 or the end of the buffered bytes.
std::uint16_t end_of_run(const TextChannel& channel) {
  const std::uint8_t* const start = channel.buffer + channel.buffer_next;
  std::size_t length = channel.buffer_used - channel.buffer_next;
  // Each stop found narrows the search for the others.
  for (const std::uint8_t stop : {std::uint8_t{'\n'}, std::uint8_t{'\r'}, end_of_file_mark}) {
    if (const void* found = std::memchr(start, stop, length))
      length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - start);
  }
  return static_cast<std::uint16_t>(channel.buffer_next + length);
}

// Appends what still fits of `count` characters to the line; the rest is cut.
void append_cut(ShortString& line, std::span<const std::uint8_t> bytes) {
  const std::size_t room = sizeof line.text - line.length;
  const std::size_t part = bytes.size() < room ? bytes.size() : room;
  std::memcpy(line.text + line.length, bytes.data(), part);
  line.length = static_cast<std::uint8_t>(line.length + part);
}

void write_bytes(TextChannel& channel, std::span<const std::uint8_t> bytes, Operation where) {
  if (channel.unbuffered) {
    check(put_to_stdout(bytes), where, &channel);
    return;
  }
  while (!bytes.empty()) {
    const std::size_t room = write_block_size - channel.buffer_used;
    const std::size_t part = bytes.size() < room ? bytes.size() : room;
    std::memcpy(channel.buffer + channel.buffer_used, bytes.data(), part);
    channel.buffer_used = static_cast<std::uint16_t>(channel.buffer_used + part);
    bytes = bytes.subspan(part);
    if (channel.buffer_used == write_block_size)
      check(flush(channel), where, &channel);
  }
}

}  // namespace

namespace detail {

void forget_open_channels() {
  for (TextChannel*& c : open_channels)
    c = nullptr;
}

}  // namespace detail

void ShortString::assign(std::string_view source) {
  const std::size_t count = source.size() < sizeof text ? source.size() : sizeof text;
  std::memmove(text, source.data(), count);
  length = static_cast<std::uint8_t>(count);
}

[[noreturn]] void end_program(std::uint8_t exit_code) {
  // A last flush that fails must not end the run as a success.
  const std::uint16_t error = close_all();
  if (error != 0)
    runtime_error(error, Operation::end, nullptr);
  host::terminate(exit_code);
}

ShortString file_search(std::string_view name, std::string_view dirs) {
  ShortString result{};
  char path[name_capacity];
  if (name.empty())
    return result;
  if (zero_terminated(name, path) && pc::dos::file_exists(path)) {
    result.assign(name);
    return result;
  }
  while (!dirs.empty()) {
    const std::size_t split = dirs.find(';');
    const std::string_view dir = dirs.substr(0, split);
    dirs = split == std::string_view::npos ? std::string_view{} : dirs.substr(split + 1);
    if (dir.empty())
      continue;
    // A directory given with its separator ("C:\", "A:") takes none more.
    const bool has_separator = dir.back() == '\\' || dir.back() == ':';
    const std::size_t length = dir.size() + (has_separator ? 0 : 1) + name.size();
    if (length >= name_capacity)
      continue;
    std::memcpy(path, dir.data(), dir.size());
    std::size_t at = dir.size();
    if (!has_separator)
      path[at++] = '\\';
    std::memcpy(path + at, name.data(), name.size());
    path[length] = '\0';
    if (std::memchr(path, '\0', length) != nullptr)
      continue;
    if (pc::dos::file_exists(path)) {
      result.assign({path, length});
      return result;
    }
  }
  return result;
}

void text_open_read(TextChannel& channel, std::string_view name) {
  reopen(channel, Operation::open_read);
  channel.mode = ChannelMode::closed;
  if (name.empty())
    runtime_error(error_no_name, Operation::open_read, nullptr);
  char path[name_capacity];
  if (!zero_terminated(name, path)) {
    runtime_error(pc::dos::error_file_not_found, Operation::open_read, nullptr);
  }
  std::uint16_t handle = 0;
  check(pc::dos::open_read(path, handle), Operation::open_read, nullptr);
  channel.handle = handle;
  channel.unbuffered = false;
  channel.buffer_used = 0;
  channel.buffer_next = 0;
  channel.at_end = false;
  if (!register_channel(channel)) {
    pc::dos::close(handle);
    runtime_error(pc::dos::error_too_many_open_files, Operation::open_read, nullptr);
  }
  channel.mode = ChannelMode::reading;
}

void text_open_stdout(TextChannel& channel) {
  reopen(channel, Operation::open_stdout);
  channel.mode = ChannelMode::closed;
  channel.handle = 1;
  channel.unbuffered = host::stdout_kind() != host::StdoutKind::file;
  channel.buffer_used = 0;
  channel.buffer_next = 0;
  channel.at_end = false;
  if (!register_channel(channel)) {
    runtime_error(pc::dos::error_too_many_open_files, Operation::open_stdout, nullptr);
  }
  channel.mode = ChannelMode::writing;
}

void text_read_line(TextChannel& channel, ShortString& line) {
  require_input(channel, Operation::read_line);
  line.length = 0;
  std::size_t since_key_look = 0;
  std::uint8_t byte = 0;
  while (peek(channel, Operation::read_line, byte)) {
    std::size_t taken = 1;
    if (byte == '\n') {
      ++channel.buffer_next;
      return;
    }
    if (byte == '\r') {
      ++channel.buffer_next;
      // CR LF ends the line; a CR on its own is one of its characters.
      std::uint8_t next = 0;
      if (peek(channel, Operation::read_line, next) && next == '\n') {
        ++channel.buffer_next;
        return;
      }
      append_cut(line, {&byte, 1});
    } else {
      const std::uint16_t end = end_of_run(channel);
      taken = end - channel.buffer_next;
      append_cut(line, {channel.buffer + channel.buffer_next, taken});
      channel.buffer_next = end;
    }
    since_key_look += taken;
    if (since_key_look >= key_look_bytes) {
      since_key_look = 0;
      if (console_key_pressed())
        return;
    }
  }
}

bool text_eof(TextChannel& channel) {
  require_input(channel, Operation::eof);
  std::uint8_t byte = 0;
  return !peek(channel, Operation::eof, byte);
}

void text_write(TextChannel& channel, std::string_view text) {
  require_output(channel, Operation::write);
  write_bytes(channel, pc::bytes_of(text), Operation::write);
}

void text_write_line(TextChannel& channel, std::string_view text) {
  require_output(channel, Operation::write_line);
  write_bytes(channel, pc::bytes_of(text), Operation::write_line);
  static constexpr std::uint8_t line_end[] = {'\r', '\n'};
  write_bytes(channel, line_end, Operation::write_line);
}

void text_close(TextChannel& channel) {
  if (!is_registered(channel))
    runtime_error(error_not_open, Operation::close, nullptr);
  check(close_channel(channel), Operation::close, nullptr);
}

}  // namespace crt
