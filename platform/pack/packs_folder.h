// A folder of packs, as a sysop keeps them for a door: the archives at its
// top, each a pack of its own. Only the names the folder itself lists are
// used, with no folder part, and links are passed over.
#pragma once

#include <cstdint>
#include <string_view>

#include "pack/pack_entry.h"

namespace pack {

// A host name of the folder, as it lists it: no "/" can be in it.
inline constexpr std::size_t host_name_capacity = 256;

// Whether a file of this name is an archive the pack source reads, by its
// extension (.ZIP .LZH .LHA .RAR .7Z .CAB .TAR .TGZ, in any case).
bool is_archive_name(std::string_view name);

using PackFileVisitor = void (*)(std::string_view host_name, std::uint64_t size, void* context);
// Hands on each archive at the top of `folder`, up to entry_limit of them;
// false when the folder cannot be read.
bool list_packs_in(const char* folder, PackFileVisitor visit, void* context);

// Opens the pack of that name in `folder`, as open_pack does.
bool open_pack_in(const char* folder, std::string_view host_name, Problem& problem);

}  // namespace pack
