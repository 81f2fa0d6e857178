// A pack other than the built-in one, as a source of named files: a folder,
// or an archive (zip, LHA, RAR, 7z, tar) read in place through libarchive and
// never extracted. Entries are found by their place in the pack, never by
// their names, so a name of the pack ("..", "/etc/passwd", control codes)
// only ever shows. Every read is bounded: a piece is read up to piece_limit
// bytes, a listing stops after entry_limit entries or work_limit bytes.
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

// Opens the pack at `path`, a folder or an archive; false with `problem`
// saying why it cannot be one.
bool open_pack(const char* path, Problem& problem);
void close_pack();
bool pack_is_folder();

// Reads every file of the pack, in the pack's order, each up to piece_limit
// bytes, and hands it to `visit` with its bytes (none unless readable or
// too_large). False, with `problem` saying why, when the listing stopped
// before the end: the pack is damaged past the entries visited, or a bound
// was reached.
using Visitor = void (*)(const Entry& entry, std::span<const std::uint8_t> bytes, void* context);
bool list_pack(Visitor visit, void* context, Problem& problem);

// The file at `place`, read again up to piece_limit bytes; empty when it can
// no longer be read. The bytes stay until the next read of the pack.
std::span<const std::uint8_t> read_entry(std::uint32_t place);

}  // namespace pack
