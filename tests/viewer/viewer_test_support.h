// Shared helpers of the viewer's tests: BIOS key values, a scratch directory
// of piece files made current for one test, and lookups in the frame log.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "host/scripted/scripted_host.h"
#include "menu_art.h"
#include "pc/keyboard.h"

namespace viewer_test {

namespace key {
using pc::key::del;
using pc::key::down;
using pc::key::enter;
using pc::key::escape;
using pc::key::f1;
using pc::key::keypad_2;
using pc::key::keypad_8;
using pc::key::page_down;
using pc::key::page_up;
using pc::key::space;
using pc::key::up;
inline constexpr std::uint16_t one = pc::typed_key('1');
inline constexpr std::uint16_t two = pc::typed_key('2');
inline constexpr std::uint16_t alt_n = pc::alt_key('n');
inline constexpr std::uint16_t alt_m = pc::alt_key('m');
inline constexpr std::uint16_t digit_8 = pc::typed_key('8');
inline constexpr std::uint16_t digit_2 = pc::typed_key('2');
inline constexpr std::uint16_t letter_a = pc::typed_key('a');
inline constexpr std::uint16_t letter_h = pc::typed_key('h');
inline constexpr std::uint16_t letter_p = pc::typed_key('p');
inline constexpr std::uint16_t letter_i = pc::typed_key('i');
inline constexpr std::uint16_t letter_q = pc::typed_key('q');
inline constexpr std::uint16_t letter_s = pc::typed_key('s');
inline constexpr std::uint16_t capital_s = pc::typed_key('S');
}  // namespace key

// A fresh directory made current for the life of the object, removed after.
class ScratchDir {
 public:
  ScratchDir() {
    previous_ = std::filesystem::current_path();
    path_ = std::filesystem::temp_directory_path() /
            ("litview_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
  }
  ~ScratchDir() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  static int& counter() {
    static int value = 0;
    return value;
  }
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// The screen as shown at virtual time `t`: the last frame logged at or before it.
inline const host::scripted::Frame& frame_at(std::uint64_t t) {
  const auto& frames = host::scripted::frames();
  const host::scripted::Frame* found = &frames.front();
  for (const auto& frame : frames)
    if (frame.time_ms <= t)
      found = &frame;
  return *found;
}

// Schedules keys one `gap_ms` apart from `first_ms` on; answers the time of
// the last.
inline std::uint64_t schedule_keys(std::uint64_t first_ms, std::uint64_t gap_ms,
                                   std::initializer_list<std::uint16_t> keys) {
  std::uint64_t t = first_ms;
  for (std::uint16_t k : keys) {
    host::scripted::schedule_key(t, k);
    t += gap_ms;
  }
  return t - gap_ms;
}

// The whole byte stream of a menu design, its pieces back to back.
inline std::string design_bytes(const menu_art::Design& design) {
  std::string bytes;
  for (const std::string_view piece : design.pieces)
    bytes.append(piece);
  return bytes;
}

}  // namespace viewer_test
