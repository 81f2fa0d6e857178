#include "pack/pack_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "pack/shown_name.h"
#include "pack/walk.h"

namespace pack {
namespace detail {
namespace {

// The one place a pack's file is read into: no piece costs more memory.
std::uint8_t buffer[piece_limit + 1];

// An archive pack's file, open while the pack is.
int archive_fd = -1;

}  // namespace

std::span<std::uint8_t> piece_buffer() {
  return buffer;
}

void say(Problem& problem, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(problem.text, sizeof problem.text, format, args);
  va_end(args);
}

bool take_place(Walk& walk, bool& wanted) {
  if (walk.wanted != every_place && walk.places > walk.wanted) {
    walk.stopped = true;
    return false;
  }
  if (walk.places >= entry_limit) {
    say(*walk.problem, "only its first %zu files are listed", entry_limit);
    walk.stopped = true;
    return false;
  }
  wanted = walk.wanted == every_place || walk.places == walk.wanted;
  ++walk.places;
  return true;
}

bool count_work(Walk& walk, std::size_t bytes) {
  walk.work += bytes;
  if (walk.work <= work_limit)
    return true;
  if (!walk.stopped)
    say(*walk.problem, "it unpacks to more than %llu MB: only its first %u files are listed",
        static_cast<unsigned long long>(work_limit >> 20), walk.places);
  walk.stopped = true;
  return false;
}

EntryState state_of_whole_read(std::size_t& size) {
  if (size <= piece_limit)
    return EntryState::readable;
  size = piece_limit;
  return EntryState::too_large;
}

void hand_on(Walk& walk, std::uint32_t place, std::string_view utf8_name, EntryState state,
             std::size_t bytes) {
  const Entry entry{.place = place, .name = shown_name(utf8_name), .state = state};
  walk.visit(entry, piece_buffer().first(bytes), walk.context);
}

}  // namespace detail

namespace {

enum class Kind { none, folder, archive };
Kind kind = Kind::none;

// read_entry's visitor: the file's bytes, kept where they lie in the buffer.
struct Found {
  bool found;
  std::span<const std::uint8_t> bytes;
};

void keep(const Entry& entry, std::span<const std::uint8_t> bytes, void* context) {
  auto& found = *static_cast<Found*>(context);
  found.found = entry.state == EntryState::readable || entry.state == EntryState::too_large;
  found.bytes = bytes;
}

void walk(detail::Walk& walk) {
  if (kind == Kind::folder)
    detail::walk_folder(walk);
  else if (kind == Kind::archive)
    detail::walk_archive(walk);
}

}  // namespace

bool open_pack(const char* path, Problem& problem) {
  close_pack();
  // Non-blocking, so that a FIFO cannot hold the start.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    detail::say(problem, "cannot be read: %s", std::strerror(errno));
    if (fd >= 0)
      ::close(fd);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    if (!detail::open_folder(path, problem))
      return false;
    kind = Kind::folder;
    return true;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    detail::say(problem, "is neither a folder nor a file");
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (!detail::open_archive(fd, problem)) {
    ::close(fd);
    return false;
  }
  detail::archive_fd = fd;
  kind = Kind::archive;
  return true;
}

void close_pack() {
  if (kind == Kind::folder)
    detail::close_folder();
  else if (kind == Kind::archive)
    ::close(std::exchange(detail::archive_fd, -1));
  kind = Kind::none;
}

bool list_pack(Visitor visit, void* context, Problem& problem) {
  problem.text[0] = '\0';
  detail::Walk listing{
      .visit = visit, .context = context, .wanted = detail::every_place, .problem = &problem};
  walk(listing);
  return !listing.stopped;
}

std::span<const std::uint8_t> read_entry(std::uint32_t place) {
  Problem ignored{};
  Found found{};
  detail::Walk reading{.visit = keep, .context = &found, .wanted = place, .problem = &ignored};
  walk(reading);
  return found.found ? found.bytes : std::span<const std::uint8_t>{};
}

}  // namespace pack
