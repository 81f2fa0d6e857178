// The capture file link_relay writes: after the magic, one record after
// another, each a kind byte, the time in microseconds from the start (8
// bytes), the length (4 bytes) and the bytes, in the machine's byte order.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace capture_format {

inline constexpr char magic[4] = {'L', 'R', 'C', '1'};

// What a record holds.
inline constexpr char arrived = 'o';   // the program's output, as it reached the terminal
inline constexpr char typed = 'k';     // what the terminal typed, as it left it
inline constexpr char answered = 'a';  // the terminal's answer to a query, as it left it

struct Record {
  char kind;
  std::uint64_t at_us;
  std::string bytes;
};

// The records of a capture file; false when it is not one or is cut short.
inline bool read(const std::string& path, std::vector<Record>& records) {
  std::ifstream in(path, std::ios::binary);
  char head[sizeof magic];
  if (!in.read(head, sizeof head) ||
      std::string(head, sizeof head) != std::string(magic, sizeof magic))
    return false;
  for (;;) {
    Record r;
    std::uint32_t length = 0;
    if (!in.get(r.kind))
      return true;
    if (!in.read(reinterpret_cast<char*>(&r.at_us), sizeof r.at_us) ||
        !in.read(reinterpret_cast<char*>(&length), sizeof length))
      return false;
    r.bytes.resize(length);
    if (!in.read(r.bytes.data(), length))
      return false;
    records.push_back(std::move(r));
  }
}

}  // namespace capture_format
