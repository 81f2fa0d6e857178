// The rules every shipped catalogue meets, and the C++ tables the viewer is
// built from. The catalogue source is plain ASCII: one entry a line as
// base<TAB>title<TAB>author, '#' lines and blank lines ignored.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace catalogue_tool {

inline constexpr std::size_t required_entries = 28;
inline constexpr std::size_t max_base_name = 8;
inline constexpr std::size_t max_title = 22;
inline constexpr std::size_t max_author = 13;

struct SourceEntry {
  int line;  // counted from 1 in the source file
  std::string base_name;
  std::string title;
  std::string author;
};

struct CheckResult {
  std::vector<SourceEntry> entries;
  // Empty when every rule holds; otherwise one message a broken rule, each
  // naming the place and the entry.
  std::vector<std::string> errors;
  bool ok() const { return errors.empty(); }
};

// Reads the catalogue text and checks every rule; `source_name` names the
// file in messages, `pack_dir` is where each base name's ".lit" piece must be.
CheckResult check_catalogue(std::string_view text, std::string_view source_name,
                            const std::filesystem::path& pack_dir);

// The header and the source of the viewer's tables.
std::string generated_header();
std::string generated_source(const std::vector<SourceEntry>& entries);

}  // namespace catalogue_tool
