// The closing panels' build: the shipped source and settings pass, and a
// value that would not fit its row or would break a frame fails, naming the
// setting and the rule.
#include "panel_compiler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using appform_data_tool::compile_panels;
using appform_data_tool::CompileError;
using appform_data_tool::parse_settings;

std::string read_whole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const std::string good_settings =
    "staff_1_initials = QF\n"
    "staff_1_handle = Quillfire\n"
    "staff_2_initials = LJ\n"
    "staff_2_handle = Lantern Jack\n"
    "staff_3_initials = AS\n"
    "staff_3_handle = Ashen Scribe\n"
    "board_name = The Inkwell Abyss\n"
    "board_phone = +1 (555) 013-2291\n"
    "system_password = PARCHMENT\n"
    "new_user_password = INKBLOT\n"
    "shared_account_password = QUILL\n";

// The settings with one line replaced (or added when `key` is new).
std::string with(const std::string& key, const std::string& line) {
  std::istringstream in(good_settings);
  std::string out;
  bool replaced = false;
  for (std::string each; std::getline(in, each);) {
    if (each.rfind(key + " ", 0) == 0) {
      out += line + "\n";
      replaced = true;
    } else {
      out += each + "\n";
    }
  }
  if (!replaced)
    out += line + "\n";
  return out;
}

std::string error_of(const std::string& settings, const std::string& panels) {
  try {
    compile_panels(panels, "panels.txt", parse_settings(settings, "settings.txt"));
  } catch (const CompileError& error) {
    return error.what();
  }
  return "";
}

const std::string shipped_panels = read_whole(APPFORM_PANELS_FILE);

TEST(PanelCompiler, TheShippedSourceAndSettingsBuildFourPanels) {
  const auto panels =
      compile_panels(shipped_panels, "panels.txt",
                     parse_settings(read_whole(APPFORM_SETTINGS_FILE), "settings.txt"));
  ASSERT_EQ(panels.size(), 4u);
  const std::size_t sizes[] = {1600, 2080, 1600, 1120};
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(panels[i].cells.size(), sizes[i]);
  // The generated source carries each byte count, low byte first.
  const std::string source = appform_data_tool::panel_source(panels);
  EXPECT_NE(source.find("thank_you_panel[2 + 1600] = {\n    64, 6,"), std::string::npos);
  EXPECT_NE(source.find("upload_panel[2 + 2080] = {\n    32, 8,"), std::string::npos);
}

TEST(PanelCompiler, RefusesSettingsThatBreakTheirRule) {
  const std::string longest_handle(22, 'h');
  const struct {
    std::string settings;
    std::vector<std::string> message;  // every part must appear
  } cases[] = {
      // Fits exactly: no error.
      {with("staff_3_handle", "staff_3_handle = " + longest_handle), {}},
      {with("staff_3_handle", "staff_3_handle = " + longest_handle + "h"),
       {"staff_3_handle", "settings.txt:6", "thank_you text row 8", "40 characters", "needs 41"}},
      {with("board_name", "board_name = " + std::string(60, 'B')),
       {"board_name", "upload text row 3", "59 characters"}},
      {with("board_name", "board_name = " + std::string(59, 'B')), {}},
      {with("system_password", "system_password = " + std::string(39, 'p')),
       {"system_password", "upload text row 6"}},
      {with("new_user_password", "new_user_password = " + std::string(37, 'p')),
       {"new_user_password", "upload text row 7"}},
      {with("shared_account_password", "shared_account_password = " + std::string(16, 'p')),
       {"shared_account_password", "upload text row 10"}},
      {with("shared_account_password", "shared_account_password = " + std::string(15, 'p')), {}},
      {with("staff_1_initials", "staff_1_initials = Qf"), {"staff_1_initials", "two capital"}},
      {with("staff_2_initials", "staff_2_initials = QFX"), {"staff_2_initials", "two capital"}},
      {with("system_password", "system_password = pass\"word"),
       {"system_password", "double quote"}},
      {with("board_name", "board_name = Tab\there"), {"board_name", "control characters"}},
      {with("board_phone", "board_phone = \xE2\x98\x8E 555"), {"board_phone", "code page 437"}},
      {with("board_phone", "board_phone ="), {"board_phone", "empty"}},
      {with("board_phone", "# no phone"), {"board_phone", "missing"}},
      {with("board_colour", "board_colour = red"), {"board_colour", "not a panel setting"}},
      {good_settings + "board_name = Again\n", {"board_name", "given twice"}},
      {with("board_name", "board_name The Inkwell"), {"settings.txt:7", "key = value"}},
  };
  for (const auto& c : cases) {
    const std::string message = error_of(c.settings, shipped_panels);
    if (c.message.empty()) {
      EXPECT_EQ(message, "") << c.settings;
    } else {
      EXPECT_NE(message, "") << c.settings;
      for (const std::string& part : c.message) {
        EXPECT_NE(message.find(part), std::string::npos) << message << " lacks " << part;
      }
    }
  }
}

TEST(PanelCompiler, RefusesBrokenPanelSources) {
  const struct {
    std::string panels;
    std::string message;
  } cases[] = {
      {"panel thank_you 9\n", "must have 10 rows"},
      {"panel thanks 10\n", "no panel named thanks"},
      {"1 12 text before a panel\n", "before the first"},
      {"panel no_applications 7\n6 12 past the last text row\n", "text rows 1 to 5"},
      {"panel no_applications 7\n3 9 over the frame\n", "columns 10 to 70"},
      {"panel no_applications 7\n3 12 " + std::string(60, 'x') + "\n", "the text needs 60"},
      {"panel no_applications 7\n3 12 a\n3 12 b\n", "given twice"},
      {"panel no_applications 7\n3 12 {no_such_key}\n", "no setting named"},
      {"panel no_applications 7\n3 12 {board_name\n", "without"},
      {"panel no_applications 7\n", "panel thank_you is missing"},
      {"panel no_applications 7\npanel no_applications 7\n", "given twice"},
      {"panel no_applications 7\nx 12 a\n", "the text row must be a number"},
  };
  for (const auto& c : cases) {
    const std::string message = error_of(good_settings, c.panels);
    EXPECT_NE(message.find(c.message), std::string::npos) << "source:\n"
                                                          << c.panels << "message: " << message;
  }
}

}  // namespace
