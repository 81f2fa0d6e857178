// Builds the form generator's closing panels from their editable source and
// the panel settings file, and refuses anything that would not fit a panel
// row or would break a panel's frame.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace appform_data_tool {

// What is wrong and where: "file:line: what: rule".
class CompileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Setting {
  std::string value;  // code page 437
  std::string place;  // "file:line"
};
using Settings = std::map<std::string, Setting>;

struct Panel {
  std::string name;
  int rows;
  std::vector<std::uint8_t> cells;  // rows * 80 cells, character then attribute
};

// The keys a settings file must give, each exactly once.
const std::vector<std::string>& setting_keys();

Settings parse_settings(std::string_view text, std::string_view file);

// The four panels, in the order thank_you, upload, write_error, no_applications.
std::vector<Panel> compile_panels(std::string_view text, std::string_view file,
                                  const Settings& settings);

// C++ source defining the panels declared in closing_panels.h.
std::string panel_source(const std::vector<Panel>& panels);

}  // namespace appform_data_tool
