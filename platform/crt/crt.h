// The viewer's console and file runtime: a direct-video text console with its
// own current attribute, the keyboard, delays and the speaker, and text
// channels on files and on standard output. Rows and columns count from 1.
// A failed channel operation ends the program with a runtime error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pc/interrupts.h"

namespace crt {

// A length-counted string of up to 255 code page 437 characters.
struct ShortString {
  std::uint8_t length;
  char text[255];

  std::string_view view() const { return {text, length}; }
  // Replaces the whole text; a longer text is cut to 255 characters.
  void assign(std::string_view source);
  bool empty() const { return length == 0; }
};

// Start of the runtime: 80x25 colour text, the current attribute taken from
// the cell under the cursor with blink cleared, no key half read.
void console_start();

void console_clear();
void console_goto(std::uint8_t column, std::uint8_t row);
void console_color(std::uint8_t colour);
void console_background(std::uint8_t colour);
void console_write(std::string_view text);
void console_write_line(std::string_view text);
bool console_key_pressed();
// The character of the next key, or 0 and then its scan code on the next call
// for a key that types none. The viewer takes no text, so a character that
// may have been an Alt key (pc::alt_reading) is read as that key.
std::uint8_t console_read_key();
void console_delay(std::uint16_t ms);
void console_sound(std::uint16_t hz);
void console_no_sound();
std::uint8_t upper_case(std::uint8_t character);
void call_interrupt(std::uint8_t number, pc::Registers& regs);
[[noreturn]] void end_program(std::uint8_t exit_code);

// The current attribute of the console, for tests and the runtime's own use.
std::uint8_t console_attribute();

// The name if it exists here, else the first existing directory of `dirs`
// (joined by ";") + "\" + name, else empty.
ShortString file_search(std::string_view name, std::string_view dirs);

enum class ChannelMode : std::uint8_t { closed, reading, writing };

// A file is read in blocks of this size, so that a long file costs few reads.
inline constexpr std::size_t read_block_size = 4096;
// Standard output to a file or pipe is sent in blocks of this size.
inline constexpr std::size_t write_block_size = 128;
// A line that runs on this many bytes gives the keyboard a look, and then
// again after as many more: see text_read_line.
inline constexpr std::size_t key_look_bytes = 64 * 1024;

// A text channel: a file opened for reading, or standard output.
struct TextChannel {
  ChannelMode mode;
  std::uint16_t handle;
  bool unbuffered;  // standard output is the console or another device
  std::uint16_t buffer_used;
  std::uint16_t buffer_next;
  bool at_end;
  std::uint8_t buffer[read_block_size];
};

void text_open_read(TextChannel& channel, std::string_view name);
void text_open_stdout(TextChannel& channel);
// The next line without its CR LF (or LF), cut to 255 characters. However
// long the line, the keys typed meanwhile are taken every key_look_bytes, and
// once a key waits the read stops there, the rest of the line unread: no
// file, however large, keeps the reader from the keyboard.
void text_read_line(TextChannel& channel, ShortString& line);
bool text_eof(TextChannel& channel);
void text_write(TextChannel& channel, std::string_view text);
void text_write_line(TextChannel& channel, std::string_view text);
void text_close(TextChannel& channel);

}  // namespace crt
