// A directory of a fuzz target's own under TMPDIR for the files it makes,
// made at first use and removed when the fuzzer exits.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz_support {

inline std::filesystem::path& scratch_path() {
  static std::filesystem::path path;
  return path;
}

inline void remove_scratch_directory() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch_path(), ignored);
}

inline const std::filesystem::path& scratch_directory(const char* prefix) {
  std::filesystem::path& path = scratch_path();
  if (path.empty()) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
      std::abort();
    path = pattern;
    std::atexit(remove_scratch_directory);
  }
  return path;
}

}  // namespace fuzz_support
