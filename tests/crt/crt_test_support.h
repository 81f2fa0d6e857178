// Helpers for the console runtime's tests: running a test's own body as the
// program on the scripted host, and a scratch directory to run it in.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include "host/scripted/scripted_host.h"

namespace crt_test {

inline std::function<void()>& program_body() {
  static std::function<void()> body;
  return body;
}

// Runs `body` as the program's entry routine; the run ends where the body
// ends the program (or falls off its end, exit code 0).
inline host::scripted::Outcome run_program(std::function<void()> body) {
  program_body() = std::move(body);
  return host::scripted::run([] { program_body()(); });
}

// A fresh current directory for each test, removed afterwards.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    char pattern[] = "/tmp/crt_test_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr)
      throw std::runtime_error("cannot make a scratch directory");
    path_ = made;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // Writes `content` byte for byte to the host file `name` (relative to the directory).
  void write_file(const std::string& name, const std::string& content) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out << content;
  }
  void make_directory(const std::string& name) const {
    std::filesystem::create_directories(path_ / name);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

}  // namespace crt_test
