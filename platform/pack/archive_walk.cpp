// An archive pack, read in place by libarchive: each walk reads the archive
// from its start, as the formats of the time are read, one entry after the
// other. Entry names come as UTF-8 whatever the archive holds: marked UTF-8,
// or code page 437 where nothing says otherwise, as DOS archivers wrote them.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "pack/walk.h"

namespace pack::detail {
namespace {

constexpr std::size_t block_size = 64 * 1024;
// A header that cannot be read is tried again this many times before the
// archive counts as unreadable from there on.
constexpr int header_retries = 16;

int archive_fd = -1;  // the pack source's, which closes it

// libarchive converts names to the locale's character set: UTF-8 while it
// works for the pack, whatever the program's own locale.
class Utf8Names {
 public:
  Utf8Names() {
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    previous_ = utf8 != nullptr ? ::uselocale(utf8) : nullptr;
  }
  ~Utf8Names() {
    if (previous_ != nullptr)
      ::uselocale(previous_);
  }
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

 private:
  locale_t previous_;
};

// One reading of the archive from its start.
class Reading {
 public:
  Reading() : archive_(::archive_read_new()) {}
  ~Reading() { ::archive_read_free(archive_); }
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;

  // False with `problem` said when the file is no archive of the formats read.
  bool open(Problem& problem) {
    if (archive_ == nullptr || ::lseek(archive_fd, 0, SEEK_SET) != 0) {
      say(problem, "cannot be read");
      return false;
    }
    ::archive_read_support_filter_all(archive_);
    ::archive_read_support_format_zip(archive_);
    ::archive_read_support_format_lha(archive_);
    ::archive_read_support_format_rar(archive_);
    ::archive_read_support_format_rar5(archive_);
    ::archive_read_support_format_7zip(archive_);
    ::archive_read_support_format_cab(archive_);
    ::archive_read_support_format_tar(archive_);
    // Where a format's names carry no mark of their own.
    ::archive_read_set_options(archive_, "hdrcharset=CP437");
    if (::archive_read_open_fd(archive_, archive_fd, block_size) == ARCHIVE_OK)
      return true;
    say(problem, "is not an archive litview reads (zip, LHA, RAR, 7z, CAB, tar): %s", error());
    return false;
  }

  void walk(Walk& walk) {
    int retries = 0;
    while (!walk.stopped) {
      archive_entry* entry = nullptr;
      const int status = ::archive_read_next_header(archive_, &entry);
      if (status == ARCHIVE_EOF)
        return;
      if (status == ARCHIVE_RETRY && ++retries < header_retries)
        continue;
      if (status < ARCHIVE_WARN) {
        damaged(walk, status == ARCHIVE_FATAL ? error() : "an entry's header cannot be read");
        return;
      }
      retries = 0;
      if (::archive_entry_filetype(entry) == AE_IFREG)
        take_entry(walk, entry);
    }
  }

 private:
  const char* error() {
    const char* text = ::archive_error_string(archive_);
    return text != nullptr ? text : "unknown error";
  }

  void damaged(Walk& walk, const char* why) {
    say(*walk.problem, "it cannot be read past its first %u files: %s", walk.places, why);
    walk.stopped = true;
  }

  void take_entry(Walk& walk, archive_entry* entry) {
    bool wanted = false;
    const std::uint32_t place = walk.places;
    if (!take_place(walk, wanted) || !wanted)
      return;
    const char* name = ::archive_entry_pathname(entry);
    char unnamed[32];
    if (name == nullptr) {
      std::snprintf(unnamed, sizeof unnamed, "(file %u has no name)", place + 1);
      name = unnamed;
    }
    std::size_t size = 0;
    EntryState state = EntryState::encrypted;
    if (::archive_entry_is_encrypted(entry) == 0)
      state = read_data(walk, size);
    hand_on(walk, place, name, state, state == EntryState::unreadable ? 0 : size);
    if (state == EntryState::unreadable && fatal_)
      damaged(walk, error());
  }

  // Reads the entry's data into the piece buffer: its size read, its state.
  EntryState read_data(Walk& walk, std::size_t& size) {
    const std::span<std::uint8_t> buffer = piece_buffer();
    size = 0;
    while (true) {
      const std::size_t room = size < buffer.size() ? buffer.size() - size : 0;
      std::uint8_t spill[block_size];
      std::uint8_t* const into = room > 0 ? buffer.data() + size : spill;
      const la_ssize_t got = ::archive_read_data(archive_, into, room > 0 ? room : sizeof spill);
      if (got == 0)
        break;
      if (got < 0) {
        fatal_ = got == ARCHIVE_FATAL;
        return EntryState::unreadable;
      }
      if (room > 0)
        size += static_cast<std::size_t>(got);
      // The rest of a file longer than the bound is read only to reach the
      // next, counted as all reading is.
      if (!count_work(walk, static_cast<std::size_t>(got)))
        break;
    }
    return state_of_whole_read(size);
  }

  archive* archive_;
  bool fatal_ = false;
};

}  // namespace

bool open_archive(int fd, Problem& problem) {
  archive_fd = fd;
  const Utf8Names names;
  Reading reading;
  return reading.open(problem);
}

void walk_archive(Walk& walk) {
  const Utf8Names names;
  Reading reading;
  if (reading.open(*walk.problem))
    reading.walk(walk);
  else
    walk.stopped = true;
}

}  // namespace pack::detail
