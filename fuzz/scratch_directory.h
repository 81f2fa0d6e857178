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

// The target's scratch directory as the current one while a run lasts, so
// that the fuzzer's own relative paths keep their meaning.
class InWorkspace {
 public:
  explicit InWorkspace(const char* prefix) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(scratch_directory(prefix));
  }
  ~InWorkspace() { std::filesystem::current_path(previous_); }
  InWorkspace(const InWorkspace&) = delete;
  InWorkspace& operator=(const InWorkspace&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace fuzz_support
