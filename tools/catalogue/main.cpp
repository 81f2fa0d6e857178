// Build-time tool: checks the catalogue source and writes the viewer's
// catalogue tables. Usage: catalogue_tool <catalogue.txt> <pack dir> <output dir>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "catalogue_rules.h"

namespace {

bool write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  return static_cast<bool>(file.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: catalogue_tool <catalogue.txt> <pack dir> <output dir>\n";
    return 2;
  }
  std::ifstream input(argv[1], std::ios::binary);
  if (!input) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  std::ostringstream text;
  text << input.rdbuf();
  const catalogue_tool::CheckResult result =
      catalogue_tool::check_catalogue(text.str(), argv[1], argv[2]);
  if (!result.ok()) {
    for (const std::string& error : result.errors)
      std::cerr << error << "\n";
    return 1;
  }
  const std::filesystem::path out_dir = argv[3];
  std::error_code error;
  std::filesystem::create_directories(out_dir, error);
  if (!write_file(out_dir / "catalogue_entries.h", catalogue_tool::generated_header()) ||
      !write_file(out_dir / "catalogue_entries.cpp",
                  catalogue_tool::generated_source(result.entries))) {
    std::cerr << out_dir.string() << ": cannot write the catalogue tables\n";
    return 1;
  }
  return 0;
}
