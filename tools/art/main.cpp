// Build-time tool: compiles the menu pictures into the viewer's ANSI streams
// and the selection screen picture into the form generator's image, checking
// every rule they must meet; a broken rule fails the build with its place.
//
//   art_tool menus <interface 1 source> <interface 2 source> <output .cpp> [preview dir]
//   art_tool pack <pack menu source> <output .cpp> [preview dir]
//   art_tool selection <selection source> <output .cpp> [preview dir]
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "art_rules.h"
#include "art_source.h"
#include "generated_source.h"
#include "menu_stream.h"
#include "render.h"

namespace {

bool read_file(const std::string& path, std::string& text) {
  std::ifstream input(path, std::ios::binary);
  if (!input)
    return false;
  std::ostringstream buffer;
  buffer << input.rdbuf();
  text = buffer.str();
  return static_cast<bool>(input) || input.eof();
}

// Written beside and then renamed, so a failed run never leaves half a file.
bool write_file(const std::filesystem::path& path, const std::string& text) {
  const std::filesystem::path temporary = path.string() + ".part";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file.flush())
      return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  return !error;
}

void append(std::vector<std::string>& errors, std::vector<std::string> more) {
  for (std::string& error : more)
    errors.push_back(std::move(error));
}

// The first messages say where to look; a flood of them says nothing more.
int fail(const std::vector<std::string>& errors) {
  constexpr std::size_t shown = 40;
  for (std::size_t i = 0; i < errors.size() && i < shown; ++i)
    std::cerr << errors[i] << "\n";
  if (errors.size() > shown)
    std::cerr << "... and " << errors.size() - shown << " more\n";
  return 1;
}

bool load(const std::string& path, art::Screen& screen, std::vector<std::string>& errors) {
  std::string text;
  if (!read_file(path, text)) {
    errors.push_back(path + ": cannot be read");
    return false;
  }
  art::SourceResult source = art::read_source(text, path);
  append(errors, std::move(source.errors));
  screen = source.screen;
  return errors.empty();
}

void write_preview(const std::vector<std::string>& arguments, std::size_t index,
                   const std::string& name, const art::Screen& screen) {
  if (arguments.size() <= index)
    return;
  const std::filesystem::path directory = arguments[index];
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  write_file(directory / (name + ".ans"), art::preview(screen));
}

// Compiles and checks the design's picture at `path`: its stream's pieces,
// and a preview of what they draw when `preview_at` is among the arguments.
std::vector<std::string> compile_design(int design, const std::string& path,
                                        const std::vector<std::string>& arguments,
                                        std::size_t preview_at, std::vector<std::string>& errors) {
  const art::MenuRules& rules = art::menu_rules(design);
  art::Screen picture{};
  std::vector<std::string> design_errors;
  std::vector<std::string> pieces;
  if (load(path, picture, design_errors)) {
    append(design_errors, art::check_menu_screen(rules, picture));
    art::StreamResult stream = art::compile_menu(picture, rules);
    append(design_errors, std::move(stream.errors));
    append(design_errors, art::check_stream(rules, stream.pieces));
    append(design_errors, art::check_rendering(rules, picture, stream.pieces));
    write_preview(arguments, preview_at, "menu_" + std::to_string(design),
                  art::render(stream.pieces));
    pieces = std::move(stream.pieces);
  }
  append(errors, std::move(design_errors));
  return pieces;
}

bool write_source(const std::string& path, const std::string& text) {
  if (write_file(path, text))
    return true;
  std::cerr << path << ": cannot be written\n";
  return false;
}

int menus(const std::vector<std::string>& arguments) {
  std::vector<std::string> errors;
  std::vector<std::string> streams[2];
  for (int design = 1; design <= 2; ++design) {
    streams[design - 1] =
        compile_design(design, arguments[static_cast<std::size_t>(design)], arguments, 4, errors);
  }
  if (!errors.empty())
    return fail(errors);
  return write_source(arguments[3], art::menu_source(streams[0], streams[1])) ? 0 : 1;
}

int pack_menu(const std::vector<std::string>& arguments) {
  std::vector<std::string> errors;
  const std::vector<std::string> pieces =
      compile_design(art::pack_menu_design, arguments[1], arguments, 3, errors);
  if (!errors.empty())
    return fail(errors);
  return write_source(arguments[2], art::pack_menu_source(pieces)) ? 0 : 1;
}

int selection(const std::vector<std::string>& arguments) {
  std::vector<std::string> errors;
  art::Screen picture{};
  if (load(arguments[1], picture, errors))
    append(errors, art::check_selection_screen(picture));
  if (!errors.empty())
    return fail(errors);
  write_preview(arguments, 3, "selection_screen", picture);
  return write_source(arguments[2], art::selection_source(picture)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!arguments.empty() && arguments[0] == "menus" && arguments.size() >= 4) {
    return menus(arguments);
  }
  if (!arguments.empty() && arguments[0] == "pack" && arguments.size() >= 3) {
    return pack_menu(arguments);
  }
  if (!arguments.empty() && arguments[0] == "selection" && arguments.size() >= 3) {
    return selection(arguments);
  }
  std::cerr << "usage: art_tool menus <interface 1> <interface 2> <output.cpp> [preview dir]\n"
               "       art_tool pack <pack menu> <output.cpp> [preview dir]\n"
               "       art_tool selection <selection screen> <output.cpp> [preview dir]\n";
  return 2;
}
