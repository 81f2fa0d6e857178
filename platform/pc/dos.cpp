#include "pc/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "host/signals_held.h"
#include "pc/cp437.h"

namespace pc::dos {
namespace {

// The DOS file table: handles 0 to 4 are the standard devices, which this
// layer does not own, so files get 5 and up, as under DOS.
constexpr std::uint16_t handle_count = 20;
constexpr std::uint16_t first_file_handle = 5;

struct OpenFile {
  int fd = -1;
  bool writable = false;
};

OpenFile open_files[handle_count];

// Longest DOS name taken; longer ones are not names DOS could have been given.
constexpr std::size_t dos_name_capacity = 255;
// A host path: every DOS byte becomes at most three UTF-8 bytes, and a
// component found by scanning may be up to NAME_MAX bytes.
constexpr std::size_t path_capacity = 4096;
constexpr std::size_t component_capacity = NAME_MAX + 1;

constexpr std::uint16_t write_bits = S_IWUSR | S_IWGRP | S_IWOTH;

// A file written to take another's place, by the handle it is written
// through. A signal handler removes `temporary` while `pending` is set, so
// `pending` is set only once the file is there and the path whole.
struct Replacement {
  volatile sig_atomic_t pending;
  std::size_t name_offset;  // where the temporary file's own name starts
  char temporary[path_capacity];
  char target[path_capacity];
};

Replacement replacements[handle_count];

// "~1234ABC.TMP": a DOS name, so that the directory stays one DOS could list.
constexpr std::size_t temporary_digits = 7;
constexpr char temporary_digit_set[] = "0123456789ABCDEF";
constexpr char temporary_extension[] = ".TMP";
constexpr std::size_t temporary_name_size = 1 + temporary_digits + sizeof temporary_extension;
constexpr int temporary_name_tries = 64;
std::uint32_t temporary_serial;

std::uint16_t error_from_errno(int error, std::uint16_t not_found) {
  switch (error) {
    case ENOENT:
      return not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return error_path_not_found;
    case EMFILE:
    case ENFILE:
      return error_too_many_open_files;
    case EEXIST:
      return error_file_exists;
    case EBADF:
      return error_invalid_handle;
    default:
      // EACCES, EPERM, EROFS, EISDIR, ENOSPC for a new entry and the like:
      // DOS has one answer for "the system will not do that".
      return error_access_denied;
  }
}

bool is_separator(char byte) {
  return byte == '\\' || byte == '/';
}

char fold(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// DOS compares names without regard to case; only ASCII letters fold, so
// that the UTF-8 bytes of characters 128 to 255 compare exactly.
bool same_name(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (fold(*a) != fold(*b))
      return false;
  }
  return *a == *b;
}

bool is_directory(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// A DOS name turned into the host path of what it names.
struct HostName {
  char path[path_capacity];
  // Whether the last component exists on the host (under some case).
  bool found;
};

class PathBuilder {
 public:
  explicit PathBuilder(char* path) : path_(path) { path_[0] = '\0'; }

  void set_root() {
    path_[0] = '/';
    path_[1] = '\0';
    length_ = 1;
  }

  // Appends `component`; false when the path would be too long.
  bool push(const char* component) {
    const std::size_t size = std::strlen(component);
    const bool slash = length_ > 0 && path_[length_ - 1] != '/';
    if (length_ + (slash ? 1 : 0) + size + 1 > path_capacity)
      return false;
    saved_ = length_;
    if (slash)
      path_[length_++] = '/';
    std::memcpy(path_ + length_, component, size + 1);
    length_ += size;
    return true;
  }

  // Takes back the last push.
  void pop() {
    length_ = saved_;
    path_[length_] = '\0';
  }

  // The directory the next component is looked up in.
  const char* directory() const { return length_ == 0 ? "." : path_; }

  const char* path() const { return path_; }

 private:
  char* path_;
  std::size_t length_ = 0;
  std::size_t saved_ = 0;
};

// Scans `directory` for an entry whose name equals `component` but for case.
// When several do, the smallest name wins, so the choice does not depend on
// the order of the directory.
bool find_other_case(PathBuilder& builder, const char* component, bool want_directory,
                     char (&match)[component_capacity]) {
  DIR* dir = ::opendir(builder.directory());
  if (dir == nullptr)
    return false;
  bool found = false;
  while (const dirent* entry = ::readdir(dir)) {
    const char* candidate = entry->d_name;
    if (!same_name(candidate, component) || std::strcmp(candidate, component) == 0)
      continue;
    if (found && std::strcmp(candidate, match) >= 0)
      continue;
    if (want_directory) {
      if (!builder.push(candidate))
        continue;
      const bool usable = is_directory(builder.path());
      builder.pop();
      if (!usable)
        continue;
    }
    std::strncpy(match, candidate, component_capacity - 1);
    match[component_capacity - 1] = '\0';
    found = true;
  }
  ::closedir(dir);
  return found;
}

// Reads the next component of a DOS name from `name`, as UTF-8 into `out`.
// Control codes and the drive colon are refused: the programs never name a
// drive, and taking "C:" literally would make an odd file instead.
bool next_component(const char*& name, char (&out)[component_capacity]) {
  std::size_t length = 0;
  for (; *name != '\0' && !is_separator(*name); ++name) {
    const auto byte = static_cast<std::uint8_t>(*name);
    if (byte < 0x20 || byte == ':')
      return false;
    const Utf8Glyph glyph = cp437_to_utf8(byte);
    const std::string_view encoded = glyph.text();
    if (length + encoded.size() >= component_capacity)
      return false;
    std::memcpy(out + length, encoded.data(), encoded.size());
    length += encoded.size();
  }
  out[length] = '\0';
  return length > 0;
}

// Turns a DOS name into a host path, finding each existing component
// whatever its case, the exact case first. The answer is 3 when the name is
// not a valid one or its directory part does not exist; the last component
// need not exist.
std::uint16_t resolve(const char* name, HostName& out) {
  out.found = false;
  if (name == nullptr)
    return error_path_not_found;
  const std::size_t length = ::strnlen(name, dos_name_capacity + 1);
  if (length == 0 || length > dos_name_capacity)
    return error_path_not_found;

  PathBuilder builder(out.path);
  if (is_separator(*name)) {
    builder.set_root();
    ++name;
    if (*name == '\0') {
      out.found = true;
      return error_none;
    }
  }

  char component[component_capacity];
  char match[component_capacity];
  for (;;) {
    if (!next_component(name, component))
      return error_path_not_found;
    const bool last = *name == '\0';
    if (!last)
      ++name;
    if (!builder.push(component))
      return error_path_not_found;

    // The last component may be anything, even a link that leads nowhere;
    // the ones before it must be directories.
    struct stat st;
    const int status = last ? ::lstat(builder.path(), &st) : ::stat(builder.path(), &st);
    if (status != 0 && errno != ENOENT && errno != ENOTDIR)
      return error_from_errno(errno, error_path_not_found);
    bool usable = status == 0 && (last || S_ISDIR(st.st_mode));
    const bool special = std::strcmp(component, ".") == 0 || std::strcmp(component, "..") == 0;
    if (!usable && !special) {
      builder.pop();
      if (find_other_case(builder, component, !last, match)) {
        if (!builder.push(match))
          return error_path_not_found;
        usable = true;
      } else {
        builder.push(component);
      }
    }
    if (last) {
      out.found = usable;
      return error_none;
    }
    if (!usable)
      return error_path_not_found;
  }
}

// Resolves a name that must exist: 2 when only its last component is missing.
std::uint16_t resolve_existing(const char* name, HostName& out) {
  const std::uint16_t error = resolve(name, out);
  if (error != error_none)
    return error;
  return out.found ? error_none : error_file_not_found;
}

// The status of what a path names, or of the link itself when it leads nowhere.
bool host_status(const char* path, struct stat& st) {
  return ::stat(path, &st) == 0 || ::lstat(path, &st) == 0;
}

// Whether the file open on `fd` lies in the current directory or below it,
// links resolved, as the kernel names the two. DOS has no links, and one that
// led out of the program's directory would let a file of the pack show any
// file of the host. Asked of the open file itself, so that the file judged is
// the file read; one the kernel cannot name is not taken.
bool lies_in_current_directory(int fd) {
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char there[path_capacity];
  const ssize_t length = ::readlink(link, there, sizeof there - 1);
  char here[path_capacity];
  if (length <= 0 || ::getcwd(here, sizeof here) == nullptr)
    return false;
  there[length] = '\0';
  const std::size_t here_length = std::strlen(here);
  return std::strncmp(there, here, here_length) == 0 &&
         (here_length == 1 || there[here_length] == '/');
}

// The name of a file to be made, made with `attributes`: volume label and
// directory are not attributes a file is made with.
std::uint16_t resolve_new(const char* name, std::uint16_t attributes, HostName& out) {
  const std::uint16_t error = resolve(name, out);
  if (error != error_none)
    return error;
  return (attributes & (attribute_volume | attribute_directory)) != 0 ? error_access_denied
                                                                      : error_none;
}

// The owner's write bit stands for the read-only attribute.
mode_t mode_for(std::uint16_t attributes) {
  return (attributes & attribute_read_only) != 0 ? 0444 : 0666;
}

// An open that a signal's arrival does not fail.
int open_retrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

OpenFile* file_of(std::uint16_t handle) {
  if (handle < first_file_handle || handle >= handle_count || open_files[handle].fd < 0)
    return nullptr;
  return &open_files[handle];
}

bool free_handle(std::uint16_t& handle) {
  for (std::uint16_t h = first_file_handle; h < handle_count; ++h) {
    if (open_files[h].fd < 0) {
      handle = h;
      return true;
    }
  }
  return false;
}

// The process and a serial make the name, so that two runs in one directory
// seldom try the same one; the exclusive create settles the rest.
void make_temporary_name(char* out) {
  std::uint32_t value =
      static_cast<std::uint32_t>(::getpid()) * 2654435761u + temporary_serial++ * 40503u;
  out[0] = '~';
  for (std::size_t i = temporary_digits; i > 0; --i, value >>= 4)
    out[i] = temporary_digit_set[value & 0xF];
  std::memcpy(out + 1 + temporary_digits, temporary_extension, sizeof temporary_extension);
}

// Whether `name` is one that make_temporary_name() gives.
bool is_temporary_name(const char* name) {
  if (name[0] != '~' || std::strlen(name) != temporary_name_size - 1)
    return false;
  for (std::size_t i = 1; i <= temporary_digits; ++i) {
    if (std::strchr(temporary_digit_set, name[i]) == nullptr)
      return false;
  }
  return std::strcmp(name + 1 + temporary_digits, temporary_extension) == 0;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The writer holds a lock on its temporary file for as long as the file has
// that name, so that another save can tell it from one a killed run left. A
// save cleaning up may have taken the name from under the new file before
// the lock: then the name is no longer this file's, and false says so.
bool hold_temporary(int fd, const char* path) {
  struct stat opened;
  struct stat named;
  return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
         ::lstat(path, &named) == 0 && same_file(opened, named);
}

// Removes `name` in `directory` when it is a plain file of this user that no
// writer holds. It is removed only while this run holds it and the name is
// still that file's, so that a live writer's file is never taken.
void remove_when_left(int directory, const char* name) {
  struct stat named;
  if (::fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
      named.st_uid != ::geteuid())
    return;
  const int fd =
      ::openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return;
  struct stat opened;
  struct stat now;
  if (::fstat(fd, &opened) == 0 && same_file(opened, named) &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::fstatat(directory, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && same_file(opened, now))
    ::unlinkat(directory, name, 0);
  ::close(fd);
}

// A run killed while it saved left its temporary file: the next save in that
// directory removes every such file that no running save holds. Names of any
// other form, directories, links and what they lead to are never touched.
void remove_left_temporaries(const char* directory) {
  DIR* dir = ::opendir(directory);
  if (dir == nullptr)
    return;
  while (const dirent* entry = ::readdir(dir)) {
    if (is_temporary_name(entry->d_name))
      remove_when_left(::dirfd(dir), entry->d_name);
  }
  ::closedir(dir);
}

// The directory the temporary file of `replacement` is made in.
void directory_of(const Replacement& replacement, char (&directory)[path_capacity]) {
  std::memcpy(directory, ".", 2);
  if (replacement.name_offset > 0) {
    std::memcpy(directory, replacement.temporary, replacement.name_offset);
    directory[replacement.name_offset] = '\0';
  }
}

// Makes the temporary file of `replacement`, whose directory part is already
// in place, and marks it pending: -1 with errno set when no name would do.
// Here, as where the file is removed or renamed, every signal waits: between
// the file's change and its note a handler would see the wrong state.
int open_temporary(Replacement& replacement, mode_t mode) {
  const host::SignalsHeld held(host::every_signal());
  for (int attempt = 0; attempt < temporary_name_tries; ++attempt) {
    make_temporary_name(replacement.temporary + replacement.name_offset);
    const int fd = open_retrying(replacement.temporary,
                                 O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0 && hold_temporary(fd, replacement.temporary)) {
      replacement.pending = 1;
      return fd;
    }
    if (fd >= 0)
      ::close(fd);  // held by another, or taken from under it: another name
    else if (errno != EEXIST)
      return -1;
  }
  errno = EACCES;  // every name taken: DOS's answer when it has none to give
  return -1;
}

void remove_temporary(Replacement& replacement) {
  const host::SignalsHeld held(host::every_signal());
  ::unlink(replacement.temporary);
  replacement.pending = 0;
}

// The directory's own entry made durable too, so that the new name, not only
// the new bytes, outlives a power cut. Nothing is lost should it fail.
void sync_directory(const Replacement& replacement) {
  char directory[path_capacity];
  directory_of(replacement, directory);
  const int fd = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  ::fsync(fd);
  ::close(fd);
}

// The file a replacement takes the place of, where it is a plain file: a
// link, or no older file, passes nothing on.
bool older_file(const char* target, struct stat& older) {
  return ::lstat(target, &older) == 0 && S_ISREG(older.st_mode);
}

// The new file takes the older one's owner and group, as far as this
// process may give them: the superuser both, another user a group of its own.
void take_older_owner(int fd, const struct stat& older) {
  if (::fchown(fd, older.st_uid, older.st_gid) != 0)
    (void)!::fchown(fd, static_cast<uid_t>(-1), older.st_gid);  // else its own stay
}

#ifdef __EMSCRIPTEN__
// The web edition's files, kept in the browser's memory, have no extended
// attributes, nor has its C library the calls.
bool take_older_attributes(int, const char*) {
  return true;
}
#else
// The kernel's limits on an extended attribute's value and on the list of a
// file's names (XATTR_SIZE_MAX, XATTR_LIST_MAX).
constexpr std::size_t attribute_value_capacity = 65'536;
constexpr std::size_t attribute_list_capacity = 65'536;
char attribute_names[attribute_list_capacity];
char attribute_value[attribute_value_capacity];

// Linux keeps a file's POSIX ACL as this extended attribute, whatever the
// filesystem, so that copying the attributes copies the ACL as it is.
constexpr char access_acl[] = "system.posix_acl_access";
// File capabilities are a program's privileges, and an application file is
// no program: they are not passed on (a change of owner drops them anyway).
constexpr char capabilities[] = "security.capability";

// An attribute this process may not set, or that the filesystem (or a
// system without them, as the web's) cannot hold, is left out; any other
// failure would lose what the older file had.
bool attribute_may_be_left_out(int error) {
  return error == EPERM || error == EACCES || error == ENOTSUP || error == ENOSYS;
}

// The older file's extended attributes, its ACL among them, copied to the
// new one; where the older file has no ACL, none the directory's default
// gave the new one stays. False where one was lost.
bool take_older_attributes(int fd, const char* target) {
  const ssize_t listed = ::llistxattr(target, attribute_names, sizeof attribute_names);
  if (listed < 0)
    return attribute_may_be_left_out(errno);
  bool acl = false;
  for (const char* name = attribute_names; name < attribute_names + listed;
       name += std::strlen(name) + 1) {
    if (std::strcmp(name, capabilities) == 0)
      continue;
    acl = acl || std::strcmp(name, access_acl) == 0;
    const ssize_t size = ::lgetxattr(target, name, attribute_value, sizeof attribute_value);
    if (size < 0 ||
        ::fsetxattr(fd, name, attribute_value, static_cast<std::size_t>(size), 0) != 0) {
      if (!attribute_may_be_left_out(errno) && errno != ENODATA)
        return false;
    }
  }
  if (!acl && ::fremovexattr(fd, access_acl) != 0 && errno != ENODATA &&
      !attribute_may_be_left_out(errno))
    return false;
  return true;
}
#endif

// The new file takes the permission bits of the file it replaces, so that an
// application only its owner could read stays so; one made read-only stays
// read-only. Set last, as a change of owner drops the set-user-ID bits and an
// ACL brings bits of its own.
void take_older_permissions(int fd, const struct stat& older, bool read_only) {
  mode_t mode = older.st_mode & 0777;
  if (read_only)
    mode &= ~static_cast<mode_t>(write_bits);
  ::fchmod(fd, mode);
}

// All that the older file had beyond its bytes, passed to the new one:
// false where some of it could not be.
bool take_what_older_had(int fd, const char* target) {
  struct stat older;
  struct stat own;
  if (!older_file(target, older) || ::fstat(fd, &own) != 0)
    return true;
  take_older_owner(fd, older);
  const bool kept = take_older_attributes(fd, target);
  take_older_permissions(fd, older, (own.st_mode & S_IWUSR) == 0);
  return kept;
}

// What was written put on the disk; false with errno set where it could not be.
bool synced_to_disk(int fd) {
  int synced;
  do {
    synced = ::fsync(fd);
  } while (synced != 0 && errno == EINTR);
  return synced == 0;
}

Replacement* replacement_of(std::uint16_t handle) {
  if (file_of(handle) == nullptr || !replacements[handle].pending)
    return nullptr;
  return &replacements[handle];
}

// The descriptor is gone whatever close says; EINTR must not be retried.
std::uint16_t close_file(OpenFile& file) {
  const int fd = file.fd;
  file = {};
  if (::close(fd) != 0 && errno != EINTR)
    return error_access_denied;
  return error_none;
}

}  // namespace

std::uint16_t delete_file(const char* name) {
  HostName host_name;
  const std::uint16_t error = resolve_existing(name, host_name);
  if (error != error_none)
    return error;
  struct stat st;
  if (!host_status(host_name.path, st))
    return error_from_errno(errno, error_file_not_found);
  // The owner's write bit stands for the read-only attribute; checked here
  // because unlink itself would not refuse the superuser.
  if (S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0)
    return error_access_denied;
  if (::unlink(host_name.path) != 0)
    return error_from_errno(errno, error_file_not_found);
  return error_none;
}

std::uint16_t set_attributes(const char* name, std::uint16_t attributes) {
  HostName host_name;
  const std::uint16_t error = resolve_existing(name, host_name);
  if (error != error_none)
    return error;
  // Volume label and directory are not attributes a program may set.
  if ((attributes & (attribute_volume | attribute_directory)) != 0)
    return error_access_denied;
  struct stat st;
  if (::stat(host_name.path, &st) != 0)
    return error_from_errno(errno, error_file_not_found);
  // A read-only directory still takes new files under DOS; taking the host's
  // write bits away would not, so directories keep their mode.
  if (S_ISDIR(st.st_mode))
    return error_none;
  const mode_t mode = (attributes & attribute_read_only) != 0
                          ? st.st_mode & ~static_cast<mode_t>(write_bits)
                          : st.st_mode | S_IWUSR;
  if (::chmod(host_name.path, mode & 07777) != 0)
    return error_from_errno(errno, error_file_not_found);
  return error_none;
}

std::uint16_t create_new(const char* name, std::uint16_t attributes, std::uint16_t& handle) {
  HostName host_name;
  const std::uint16_t error = resolve_new(name, attributes, host_name);
  if (error != error_none)
    return error;
  if (host_name.found)
    return is_directory(host_name.path) ? error_access_denied : error_file_exists;
  std::uint16_t slot = 0;
  if (!free_handle(slot))
    return error_too_many_open_files;
  const int fd =
      open_retrying(host_name.path, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode_for(attributes));
  if (fd < 0)
    return error_from_errno(errno, error_path_not_found);
  open_files[slot] = {fd, true};
  handle = slot;
  return error_none;
}

std::uint16_t open_read(const char* name, std::uint16_t& handle) {
  HostName host_name;
  const std::uint16_t error = resolve_existing(name, host_name);
  if (error != error_none)
    return error;
  std::uint16_t slot = 0;
  if (!free_handle(slot))
    return error_too_many_open_files;
  // Non-blocking, so that a FIFO cannot hold the program at the open.
  const int fd = open_retrying(host_name.path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return error_from_errno(errno, error_file_not_found);
  // Only plain files: a directory, device or FIFO is no file DOS would open.
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return error_access_denied;
  }
  if (!lies_in_current_directory(fd)) {
    ::close(fd);
    return error_file_not_found;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  open_files[slot] = {fd, false};
  handle = slot;
  return error_none;
}

std::uint16_t read(std::uint16_t handle, std::span<std::uint8_t> buffer, std::uint16_t& done) {
  done = 0;
  const OpenFile* file = file_of(handle);
  if (file == nullptr)
    return error_invalid_handle;
  if (file->writable)
    return error_access_denied;
  if (buffer.empty())
    return error_none;
  ssize_t got;
  do {
    got = ::read(file->fd, buffer.data(), std::min(buffer.size(), largest_transfer));
  } while (got < 0 && errno == EINTR);
  if (got < 0)
    return error_from_errno(errno, error_access_denied);
  done = static_cast<std::uint16_t>(got);
  return error_none;
}

std::uint16_t write(std::uint16_t handle, std::span<const std::uint8_t> buffer,
                    std::uint16_t& done) {
  done = 0;
  const OpenFile* file = file_of(handle);
  if (file == nullptr)
    return error_invalid_handle;
  if (!file->writable)
    return error_access_denied;
  const std::size_t count = std::min(buffer.size(), largest_transfer);
  std::size_t written = 0;
  while (written < count) {
    const ssize_t put = ::write(file->fd, buffer.data() + written, count - written);
    if (put > 0) {
      written += static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR)
      continue;
    // A full disk or a size limit is no error to DOS: the short count says it.
    if (put == 0 || errno == ENOSPC || errno == EFBIG || written > 0)
      break;
    return error_from_errno(errno, error_access_denied);
  }
  done = static_cast<std::uint16_t>(written);
  return error_none;
}

std::uint16_t close(std::uint16_t handle) {
  if (replacement_of(handle) != nullptr)
    return abandon_replacement(handle);
  OpenFile* file = file_of(handle);
  if (file == nullptr)
    return error_invalid_handle;
  return close_file(*file);
}

std::uint16_t create_replacement(const char* name, std::uint16_t attributes,
                                 std::uint16_t& handle) {
  HostName host_name;
  const std::uint16_t error = resolve_new(name, attributes, host_name);
  if (error != error_none)
    return error;
  struct stat st;
  if (host_name.found && ::lstat(host_name.path, &st) == 0 && S_ISDIR(st.st_mode))
    return error_access_denied;
  std::uint16_t slot = 0;
  if (!free_handle(slot))
    return error_too_many_open_files;
  Replacement& replacement = replacements[slot];
  const char* slash = std::strrchr(host_name.path, '/');
  replacement.name_offset =
      slash == nullptr ? 0 : static_cast<std::size_t>(slash - host_name.path) + 1;
  if (replacement.name_offset + temporary_name_size > path_capacity)
    return error_path_not_found;
  std::memcpy(replacement.target, host_name.path, sizeof replacement.target);
  std::memcpy(replacement.temporary, host_name.path, replacement.name_offset);
  char directory[path_capacity];
  directory_of(replacement, directory);
  remove_left_temporaries(directory);
  const int fd = open_temporary(replacement, mode_for(attributes));
  if (fd < 0)
    return error_from_errno(errno, error_path_not_found);
  open_files[slot] = {fd, true};
  handle = slot;
  return error_none;
}

std::uint16_t commit_replacement(std::uint16_t handle) {
  Replacement* replacement = replacement_of(handle);
  if (replacement == nullptr)
    return error_invalid_handle;
  OpenFile& file = open_files[handle];
  std::uint16_t error = error_none;
  if (!take_what_older_had(file.fd, replacement->target))
    error = error_access_denied;
  else if (!synced_to_disk(file.fd))
    error = error_from_errno(errno, error_access_denied);
  if (error == error_none) {
    const host::SignalsHeld held(host::every_signal());
    if (::rename(replacement->temporary, replacement->target) == 0)
      replacement->pending = 0;
    else
      error = error_from_errno(errno, error_path_not_found);
  }
  if (error != error_none)
    remove_temporary(*replacement);
  // Closed only once the file has its name or is gone: until then its lock
  // keeps other saves from taking it for a leftover. Its bytes are on the
  // disk already, so what close says no longer matters.
  close_file(file);
  if (error != error_none)
    return error;
  sync_directory(*replacement);
  return error_none;
}

std::uint16_t abandon_replacement(std::uint16_t handle) {
  Replacement* replacement = replacement_of(handle);
  if (replacement == nullptr)
    return error_invalid_handle;
  remove_temporary(*replacement);  // while its lock is held, as in a commit
  close_file(open_files[handle]);  // the file goes whatever close says
  return error_none;
}

void remove_replacements() {
  for (Replacement& replacement : replacements) {
    if (replacement.pending) {
      ::unlink(replacement.temporary);
      replacement.pending = 0;
    }
  }
}

bool file_exists(const char* name) {
  HostName host_name;
  if (resolve_existing(name, host_name) != error_none)
    return false;
  // Opened only to be named: nothing of the file is read.
  const int fd = open_retrying(host_name.path, O_PATH | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat st;
  const bool exists = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && lies_in_current_directory(fd);
  ::close(fd);
  return exists;
}

void reset() {
  remove_replacements();
  for (OpenFile& file : open_files) {
    if (file.fd >= 0)
      ::close(file.fd);
    file = {};
  }
}

}  // namespace pc::dos
