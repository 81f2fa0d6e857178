/*
 * Finds the archives in one folder and opens one of them by name. Listing passes a directory entry
 * through cheap tests on its name, then a look at the file itself, before the visitor sees it.
 * Opening joins folder and name into one path and leaves the rest to open_pack.
 */
#include "pack/packs_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "pack/pack_source.h"

namespace pack {
namespace {

constexpr std::string_view archive_extensions[] = {"ZIP", "LZH", "LHA", "RAR",
                                                   "7Z",  "CAB", "TAR", "TGZ"};

char fold(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool is_archive_name(std::string_view name) {
  // The last dot decides: "GAMES.zip" gives "zip" and matches, "A.TAR.GZ" gives "GZ" and does not.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos)
    return false;
  const std::string_view extension = name.substr(dot + 1);
  return std::any_of(std::begin(archive_extensions), std::end(archive_extensions),
                     [&](std::string_view known) {
                       // Sizes must agree first, as std::equal reads known.size() characters from
                       // the extension. Only the file's side is folded, so the table must stay in
                       // upper case.
                       return known.size() == extension.size() &&
                              std::equal(known.begin(), known.end(), extension.begin(),
                                         [](char k, char e) { return k == fold(e); });
                     });
}

bool list_packs_in(const char* folder, PackFileVisitor visit, void* context) {
  DIR* dir = ::opendir(folder);
  if (dir == nullptr)
    return false;
  std::size_t count = 0;
  while (const dirent* entry = ::readdir(dir)) {
    struct stat st;
    const std::string_view name = entry->d_name;
    if (count < entry_limit && name.size() < host_name_capacity && is_archive_name(name) &&
        ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode)) {
      // The name points into the directory entry, which the next readdir may overwrite, so a
      // visitor must copy what it keeps.
      visit(name, static_cast<std::uint64_t>(st.st_size), context);
      ++count;
    }
  }
  ::closedir(dir);
  return true;
}

bool open_pack_in(const char* folder, std::string_view host_name, Problem& problem) {
  char path[PATH_MAX];
  const int length = std::snprintf(path, sizeof path, "%s/%.*s", folder,
                                   static_cast<int>(host_name.size()), host_name.data());
  // snprintf returns the length it needed, so a path that was cut is refused here.
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof path ||
      host_name.find('/') != std::string_view::npos) {
    std::snprintf(problem.text, sizeof problem.text, "cannot be named");
    return false;
  }
  return open_pack(path, problem);
}

}  // namespace pack
