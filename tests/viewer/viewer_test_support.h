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

namespace viewer_test {

namespace key {
inline constexpr std::uint16_t one = 0x0231;
inline constexpr std::uint16_t two = 0x0332;
inline constexpr std::uint16_t escape = 0x011B;
inline constexpr std::uint16_t enter = 0x1C0D;
inline constexpr std::uint16_t up = 0x4800;
inline constexpr std::uint16_t down = 0x5000;
inline constexpr std::uint16_t page_up = 0x4900;
inline constexpr std::uint16_t page_down = 0x5100;
inline constexpr std::uint16_t del = 0x5300;
inline constexpr std::uint16_t alt_n = 0x3100;
inline constexpr std::uint16_t alt_m = 0x3200;
inline constexpr std::uint16_t digit_8 = 0x0938;
inline constexpr std::uint16_t digit_2 = 0x0332;
inline constexpr std::uint16_t keypad_8 = 0x4838;
inline constexpr std::uint16_t keypad_2 = 0x5032;
inline constexpr std::uint16_t letter_a = 0x1E61;
inline constexpr std::uint16_t letter_h = 0x2368;
inline constexpr std::uint16_t letter_p = 0x1970;
inline constexpr std::uint16_t letter_i = 0x1769;
inline constexpr std::uint16_t letter_q = 0x1071;
inline constexpr std::uint16_t letter_s = 0x1F73;
inline constexpr std::uint16_t capital_s = 0x1F53;
inline constexpr std::uint16_t space = 0x3920;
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
  for (std::size_t i = 0; i < design.count; ++i)
    bytes.append(design.pieces[i].bytes, design.pieces[i].length);
  return bytes;
}

}  // namespace viewer_test
