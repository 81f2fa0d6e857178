// A folder pack: its files and those of its folders, walked with the
// descriptors of the folders themselves, never through a link, so that
// nothing outside the folder is reached.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "pack/walk.h"

namespace pack::detail {
namespace {

int folder_fd = -1;

// The path inside the pack of the file being read, "/" between folders.
struct Path {
  char text[PATH_MAX];
  std::size_t length;
};

// Appends "/name" (or "name" at the top); false when it will not fit.
bool push(Path& path, const char* name, std::size_t& saved) {
  const std::size_t size = std::strlen(name);
  const std::size_t slash = path.length > 0 ? 1 : 0;
  if (path.length + slash + size + 1 > sizeof path.text)
    return false;
  saved = path.length;
  if (slash)
    path.text[path.length++] = '/';
  std::memcpy(path.text + path.length, name, size + 1);
  path.length += size;
  return true;
}

void pop(Path& path, std::size_t saved) {
  path.length = saved;
  path.text[saved] = '\0';
}

// Reads the open file into the piece buffer: its size read, and its state.
EntryState read_file(Walk& walk, int fd, std::size_t& size) {
  const std::span<std::uint8_t> buffer = piece_buffer();
  size = 0;
  while (size < buffer.size()) {
    const ssize_t got = ::read(fd, buffer.data() + size, buffer.size() - size);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return EntryState::unreadable;
    if (got == 0)
      break;
    size += static_cast<std::size_t>(got);
    if (!count_work(walk, static_cast<std::size_t>(got)))
      break;
  }
  return state_of_whole_read(size);
}

void take_file(Walk& walk, int directory, const char* name, const Path& path) {
  bool wanted = false;
  const std::uint32_t place = walk.places;
  if (!take_place(walk, wanted) || !wanted)
    return;
  const int fd = ::openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  std::size_t size = 0;
  EntryState state = EntryState::unreadable;
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    state = read_file(walk, fd, size);
  if (fd >= 0)
    ::close(fd);
  hand_on(walk, place, {path.text, path.length}, state, state == EntryState::unreadable ? 0 : size);
}

void walk_directory(Walk& walk, int directory, Path& path, int depth) {
  DIR* dir = ::fdopendir(directory);
  if (dir == nullptr) {
    ::close(directory);
    return;
  }
  while (!walk.stopped) {
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr)
      break;
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
      continue;
    struct stat st;
    std::size_t saved = 0;
    if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !push(path, name, saved))
      continue;
    if (S_ISREG(st.st_mode)) {
      take_file(walk, ::dirfd(dir), name, path);
    } else if (S_ISDIR(st.st_mode) && depth < folder_depth) {
      const int inner =
          ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (inner >= 0)
        walk_directory(walk, inner, path, depth + 1);
    }
    pop(path, saved);
  }
  ::closedir(dir);
}

}  // namespace

bool open_folder(const char* path, Problem& problem) {
  folder_fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd < 0) {
    say(problem, "cannot be read: %s", std::strerror(errno));
    return false;
  }
  return true;
}

void close_folder() {
  if (folder_fd >= 0)
    ::close(folder_fd);
  folder_fd = -1;
}

void walk_folder(Walk& walk) {
  const int top = ::dup(folder_fd);
  if (top < 0)
    return;
  ::lseek(top, 0, SEEK_SET);  // fdopendir reads from where the shared offset is
  static Path path;
  path.length = 0;
  path.text[0] = '\0';
  walk_directory(walk, top, path, 0);
}

}  // namespace pack::detail
