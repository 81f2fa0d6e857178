// What the pack source hands on: its bounds, a file's name as shown, its
// state, and a problem said in one line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pack {

inline constexpr std::size_t piece_limit = 16 * 1024 * 1024;
inline constexpr std::size_t entry_limit = 4096;
inline constexpr std::uint64_t work_limit = 256ull * 1024 * 1024;
// Folders below the pack's own that a folder pack is walked into.
inline constexpr int folder_depth = 8;

// A name as the screen shows it: code page 437, "\" between folders, every
// control code and every character outside the code page as '?'.
inline constexpr std::size_t name_capacity = 96;
struct ShownName {
  std::uint8_t length;
  char text[name_capacity];
};

enum class EntryState : std::uint8_t {
  readable,
  too_large,   // longer than piece_limit: its first piece_limit bytes are read
  encrypted,   // needs a password, which the viewer has not
  unreadable,  // damaged, or in a format the library cannot unpack
};

struct Entry {
  std::uint32_t place;  // its place among the pack's files, counted from 0
  ShownName name;
  EntryState state;
};

// Why a pack cannot be opened, or where its reading stopped: one line.
struct Problem {
  char text[200];
};

// Called with each file read and its bytes.
using Visitor = void (*)(const Entry& entry, std::span<const std::uint8_t> bytes, void* context);

}  // namespace pack
