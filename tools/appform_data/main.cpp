// appform_panels_tool <panels source> <settings file> <output .cpp>
// Writes the output only when every panel and setting passes its checks;
// otherwise names the place and the rule broken and fails.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "panel_compiler.h"

namespace {

std::string read_whole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw appform_data_tool::CompileError(std::string(path) + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: appform_panels_tool <panels source> <settings file> <output .cpp>\n";
    return 2;
  }
  try {
    const auto settings = appform_data_tool::parse_settings(read_whole(argv[2]), argv[2]);
    const auto panels = appform_data_tool::compile_panels(read_whole(argv[1]), argv[1], settings);
    const std::string temporary = std::string(argv[3]) + ".part";
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out << appform_data_tool::panel_source(panels);
      if (!out.flush())
        throw appform_data_tool::CompileError(temporary + ": cannot be written");
    }
    if (std::rename(temporary.c_str(), argv[3]) != 0) {
      throw appform_data_tool::CompileError(std::string(argv[3]) + ": cannot be written");
    }
  } catch (const appform_data_tool::CompileError& error) {
    std::cerr << "error: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
