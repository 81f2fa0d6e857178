// The whole form generator on the scripted host, driven by keys of any kind:
// it never crashes, and every application file it leaves is 24 lines, each
// ended by CR LF, under a name of its own form; no temporary file stays.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "../scratch_directory.h"
#include "appform/application_driver.h"
#include "host/scripted/scripted_host.h"
#include "pc/keyboard.h"

namespace {

namespace fs = std::filesystem;

// The keys the form generator acts on, and a few it ignores.
constexpr std::uint16_t special_keys[] = {
    pc::key::enter,    pc::key::escape,   pc::key::tab,       pc::key::shift_tab,
    pc::key::up,       pc::key::down,     pc::key::backspace, pc::key::f10,
    pc::alt_key('q'),  pc::key::left,     pc::key::home,      pc::key::del,
    pc::key::keypad_8, pc::key::keypad_2, pc::key::f1,        pc::key_value(0x32, '\r'),
};
constexpr std::uint8_t raw_key = 0x10;  // the next two bytes are a key value, low byte first

// A byte below 16 is a special key, 16 a raw key value, any other a
// character typed.
void schedule_keys(const std::uint8_t* data, std::size_t size) {
  host::scripted::reset();
  std::uint64_t at = 0;
  for (std::size_t i = 0; i < size; ++i) {
    std::uint16_t key;
    if (data[i] < raw_key) {
      key = special_keys[data[i]];
    } else if (data[i] == raw_key && i + 2 < size) {
      key = static_cast<std::uint16_t>(data[i + 1] | data[i + 2] << 8);
      i += 2;
    } else {
      key = pc::key_value(pc::scan::space, data[i]);
    }
    host::scripted::schedule_key(at += 10, key);
  }
}

std::string content_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 24 lines, each ended by CR LF, and no CR or LF elsewhere.
bool is_application(const std::string& bytes) {
  int lines = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      if (i + 1 >= bytes.size() || bytes[i + 1] != '\n')
        return false;
      ++lines;
      ++i;
    } else if (bytes[i] == '\n') {
      return false;
    }
  }
  return lines == 24 && bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz_support::InWorkspace workspace("appform_fuzz");
  schedule_keys(data, size);
  try {
    // Nothing here can make a save fail, so a run that ends ends with 0.
    if (host::scripted::run(appform::entry).exit_code != 0)
      std::abort();
  } catch (const std::runtime_error&) {
    // The keys ran out before the program ended.
  }
  for (const auto& entry : fs::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (!ends_with(name, "-MORV.APP") || !is_application(content_of(entry.path())))
      std::abort();
    fs::remove(entry.path());
  }
  return 0;
}
