// DOS file services over the host's files. Names are DOS paths in code page
// 437 with "\" between directories, terminated by a zero byte; on the host
// they are UTF-8 names, and an existing file is found whatever the case of
// its name, the exact case first, as on DOS. Only a file that lies, links
// resolved, in the current directory or below it is found and read; one
// elsewhere is not found. Results are DOS error codes, 0 for success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pc::dos {

inline constexpr std::uint16_t error_none = 0;
inline constexpr std::uint16_t error_file_not_found = 2;
inline constexpr std::uint16_t error_path_not_found = 3;
inline constexpr std::uint16_t error_too_many_open_files = 4;
inline constexpr std::uint16_t error_access_denied = 5;
inline constexpr std::uint16_t error_invalid_handle = 6;
inline constexpr std::uint16_t error_file_exists = 80;

inline constexpr std::uint16_t attribute_read_only = 0x01;
inline constexpr std::uint16_t attribute_hidden = 0x02;
inline constexpr std::uint16_t attribute_system = 0x04;
inline constexpr std::uint16_t attribute_volume = 0x08;
inline constexpr std::uint16_t attribute_directory = 0x10;
inline constexpr std::uint16_t attribute_archive = 0x20;

// 41h
std::uint16_t delete_file(const char* name);
// 43h/01h
std::uint16_t set_attributes(const char* name, std::uint16_t attributes);
// 5Bh: fails with 80 when a file of the name exists.
std::uint16_t create_new(const char* name, std::uint16_t attributes, std::uint16_t& handle);
// 3Dh, access mode 0 (read).
std::uint16_t open_read(const char* name, std::uint16_t& handle);
// One call moves at most the 65,535 bytes that CX counts; a longer buffer is
// taken as that long.
inline constexpr std::size_t largest_transfer = 0xFFFF;
// 3Fh: `done` is the count read, 0 at the end of the file.
std::uint16_t read(std::uint16_t handle, std::span<std::uint8_t> buffer, std::uint16_t& done);
// 40h: `done` is the count actually written, short on a full disk or a size limit.
std::uint16_t write(std::uint16_t handle, std::span<const std::uint8_t> buffer,
                    std::uint16_t& done);
// 3Eh. A replacement's handle closed this way is abandoned.
std::uint16_t close(std::uint16_t handle);

// A new file that is to take the place of `name` once it is whole, so that
// the older file of the name survives a write that fails or a run that is
// ended half-way. It is written under a temporary name in the directory of
// `name`, made exclusively and never through a link; `name` itself, and
// whatever stands there, is not touched before the commit. An existing
// directory of the name is refused with 5. The temporary files that saves
// killed half-way left in that directory, and that no running save holds,
// are removed first.
std::uint16_t create_replacement(const char* name, std::uint16_t attributes, std::uint16_t& handle);
// Puts what was written on the disk, closes the handle and moves the file
// over `name` in one step: over the older file found under any case of its
// letters, whatever its attributes; a link is replaced as itself, its target
// never touched. The new file takes what the older file had (not a link's):
// its owner and group as far as the process may give them, its extended
// attributes and ACL where the filesystem has them, and its permission bits;
// a first one keeps those the umask gave it. The name gets a file of its own:
// other hard links to the older file keep the older text. Should any of it
// fail, the new file goes and the older one stays as it was.
std::uint16_t commit_replacement(std::uint16_t handle);
// Closes the handle and removes the new file; the older one stays.
std::uint16_t abandon_replacement(std::uint16_t handle);
// Removes the new file of every replacement not yet committed or abandoned,
// for the host when a signal ends the run. Async-signal-safe.
void remove_replacements();
// What a find-first for normal files answers: true when the name is an
// existing file (directories and volume labels do not count).
bool file_exists(const char* name);

// Closes every handle, abandoning replacements: the file table as at power-on.
void reset();

}  // namespace pc::dos
