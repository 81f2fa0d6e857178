// A pack other than the built-in one, as a source of named files: a folder,
// or an archive (zip, LHA, RAR, 7z, tar) read in place through libarchive and
// never extracted. Entries are found by their place in the pack, never by
// their names, so a name of the pack ("..", "/etc/passwd", control codes)
// only ever shows. Every read is bounded: a piece is read up to piece_limit
// bytes, a listing stops after entry_limit entries or work_limit bytes.
#pragma once

#include <cstdint>
#include <span>

#include "pack/pack_entry.h"

namespace pack {

// Opens the pack at `path`, a folder or an archive; false with `problem`
// saying why it cannot be one.
bool open_pack(const char* path, Problem& problem);
void close_pack();

// Reads every file of the pack, in the pack's order, each up to piece_limit
// bytes, and hands it to `visit` with its bytes (none unless readable or
// too_large). False, with `problem` saying why, when the listing stopped
// before the end: the pack is damaged past the entries visited, or a bound
// was reached.
bool list_pack(Visitor visit, void* context, Problem& problem);

// The file at `place`, read again up to piece_limit bytes; empty when it can
// no longer be read. The bytes stay until the next read of the pack.
std::span<const std::uint8_t> read_entry(std::uint32_t place);

}  // namespace pack
