// Inside the pack source: one walk through the files of a folder or an
// archive, shared by the listing and by the reading of one file.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "pack/pack_entry.h"

namespace pack::detail {

// Every file, or only the one at `wanted`.
inline constexpr std::uint32_t every_place = UINT32_MAX;

// What one walk has done so far, against the bounds.
struct Walk {
  Visitor visit;
  void* context;
  std::uint32_t wanted;
  std::uint32_t places = 0;  // files met
  std::uint64_t work = 0;    // bytes read
  Problem* problem;
  bool stopped = false;  // a bound was reached, or the pack cannot be read on
};

// Where a file's bytes go: piece_limit of them, and one more to tell a file
// that is longer.
std::span<std::uint8_t> piece_buffer();

// Whether the walk takes the next file (its place is walk.places); counts it.
// False once the walk is to stop, with walk.problem said.
bool take_place(Walk& walk, bool& wanted);
// Hands a file read to the visitor.
void hand_on(Walk& walk, std::uint32_t place, std::string_view utf8_name, EntryState state,
             std::size_t bytes);
// Counts `bytes` read; false once the walk has read more than work_limit.
bool count_work(Walk& walk, std::size_t bytes);
// A file read whole into the piece buffer, `size` bytes of it: readable, or
// too_large with `size` cut to the bound.
EntryState state_of_whole_read(std::size_t& size);
[[gnu::format(printf, 2, 3)]] void say(Problem& problem, const char* format, ...);

bool open_folder(const char* path, Problem& problem);
void close_folder();
void walk_folder(Walk& walk);

// `fd` is an open regular file, which the pack source keeps open until
// the pack closes and closes itself; false, with `problem` said, where it
// is no archive this build reads.
bool open_archive(int fd, Problem& problem);
void walk_archive(Walk& walk);

}  // namespace pack::detail
