// Shared by the form generator's tests: a private working directory, a key
// script with one key per virtual moment so that the screen shown while
// waiting for each key can be looked up, and readers for files and cells.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "appform/application_driver.h"
#include "host/scripted/scripted_host.h"
#include "pc/cp437.h"
#include "pc/key_table.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace appform_test {

using pc::key::backspace;
using pc::key::del;
using pc::key::down;
using pc::key::enter;
using pc::key::escape;
using pc::key::f1;
using pc::key::f10;
using pc::key::f11;
using pc::key::home;
using pc::key::keypad_2;
using pc::key::keypad_8;
using pc::key::left;
using pc::key::right;
using pc::key::shift_tab;
using pc::key::tab;
using pc::key::up;
inline constexpr std::uint16_t alt_q = pc::alt_key('q');

// Keys with Ctrl held.
inline std::uint16_t ctrl(char character) {
  return pc::character_key_value(static_cast<unsigned char>(character), pc::modifier::ctrl);
}
inline std::uint16_t ctrl(pc::NamedKey key) {
  return pc::named_key_value(key, pc::modifier::ctrl);
}

// A typed character; the scan code does not matter to the form generator.
inline std::uint16_t key_of(std::uint8_t character) {
  return pc::key_value(pc::scan::space, character);
}

inline std::string fixture_path(std::string_view name) {
  return std::string(APPFORM_FIXTURES) + "/" + std::string(name);
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fixture's bytes; one that cannot be read fails the test that asks for it,
// saying which, rather than standing for an empty file.
inline std::string read_fixture(std::string_view name) {
  const std::string path = fixture_path(name);
  if (access(path.c_str(), R_OK) != 0)
    throw std::runtime_error("the fixture " + path + " cannot be read: " + std::strerror(errno));
  return read_file(path);
}

inline void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every test runs in a fresh empty directory, where the application files land.
class InTemporaryDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    char pattern[] = "/tmp/appform_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    std::filesystem::current_path(directory_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::permissions(directory_, std::filesystem::perms::owner_all, ignored);
    for (const auto& entry : std::filesystem::directory_iterator(directory_, ignored)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all, ignored);
    }
    std::filesystem::remove_all(directory_, ignored);
  }
  // The names in the working directory, sorted.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::filesystem::path previous_;
  std::filesystem::path directory_;
};

// Keys one virtual millisecond step apart: the program shows the screen each
// time it waits, so the frame shown before key n is what the applicant saw.
class KeyScript {
 public:
  KeyScript() { host::scripted::reset(); }
  // Answers the index of the key.
  std::size_t key(std::uint16_t value) {
    host::scripted::schedule_key(time_of(count_), value);
    return count_++;
  }
  void keys(std::initializer_list<std::uint16_t> values) {
    for (std::uint16_t value : values)
      key(value);
  }
  void text(std::string_view characters) {
    for (char c : characters)
      key(key_of(static_cast<std::uint8_t>(c)));
  }
  std::size_t next() const { return count_; }
  // The screen while the program waited for key `index`.
  static const host::scripted::Frame& screen_before(std::size_t index) {
    const auto& frames = host::scripted::frames();
    const host::scripted::Frame* shown = nullptr;
    for (const auto& frame : frames) {
      if (frame.time_ms < time_of(index))
        shown = &frame;
    }
    if (shown == nullptr)
      throw std::logic_error("no frame before that key");
    return *shown;
  }

 private:
  static std::uint64_t time_of(std::size_t index) { return 10 * (index + 1); }
  std::size_t count_ = 0;
};

// Rows and columns from 1, as the form generator counts them.
inline std::uint8_t char_at(const host::scripted::Frame& frame, int row, int column) {
  return frame.character(row - 1, column - 1);
}
inline std::uint8_t attribute_at(const host::scripted::Frame& frame, int row, int column) {
  return frame.attribute(row - 1, column - 1);
}
inline std::string text_at(const host::scripted::Frame& frame, int row, int column, int length) {
  return frame.text(row - 1, column - 1, length);
}

// UTF-8 text as the code page 437 bytes that typing it gives.
inline std::string to_cp437(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::optional<char32_t> code = pc::next_utf8_character(utf8, i);
    if (!code)
      throw std::invalid_argument("not UTF-8");
    const int cp = pc::unicode_to_cp437(*code);
    if (cp < 0)
      throw std::invalid_argument("not in code page 437");
    out.push_back(static_cast<char>(cp));
  }
  return out;
}

// A filled form from fixtures/<name>.fields: the kind, then one value a slot.
struct FilledForm {
  std::string kind;
  std::vector<std::string> values;  // code page 437, slot 1 first
};

inline FilledForm read_fields(std::string_view name) {
  std::istringstream in(read_fixture(std::string(name) + ".fields"));
  FilledForm form;
  std::getline(in, form.kind);
  for (std::string line; std::getline(in, line);)
    form.values.push_back(to_cp437(line));
  return form;
}

// Keys that pick a kind on the selection screen, the bar starting on writer.
inline void choose(KeyScript& script, std::string_view kind) {
  if (kind == "courier")
    script.key(down);
  if (kind == "dist_site")
    script.keys({down, down});
  script.key(enter);
}

// Types every value with Tab after each, ending back in field 1.
inline void fill(KeyScript& script, const FilledForm& form) {
  for (const std::string& value : form.values) {
    script.text(value);
    script.key(tab);
  }
}

// A user's screen and cursor, drawn before the program starts, so that its
// return can be seen.
inline constexpr std::uint8_t user_cursor_row = 7;
inline constexpr std::uint8_t user_cursor_column = 33;
inline constexpr std::uint16_t user_cursor_shape = 0x0B0C;

inline std::uint8_t user_character(int cell) {
  return static_cast<std::uint8_t>(33 + cell % 90);
}
inline std::uint8_t user_attribute(int cell) {
  return static_cast<std::uint8_t>(cell % 251);
}

inline void draw_user_screen() {
  pc::Machine& machine = pc::machine();
  for (int cell = 0; cell < 2000; ++cell) {
    machine.text_buffer[2 * cell] = user_character(cell);
    machine.text_buffer[2 * cell + 1] = user_attribute(cell);
  }
  machine.cursor_row = user_cursor_row;
  machine.cursor_column = user_cursor_column;
  machine.cursor_shape = user_cursor_shape;
}

// The program as the user starts it, over the user's screen.
inline void program() {
  draw_user_screen();
  appform::entry();
}

inline bool shows_user_screen(const host::scripted::Frame& frame) {
  for (int cell = 0; cell < 2000; ++cell) {
    if (frame.cells[2 * cell] != user_character(cell) ||
        frame.cells[2 * cell + 1] != user_attribute(cell)) {
      return false;
    }
  }
  return true;
}

}  // namespace appform_test
