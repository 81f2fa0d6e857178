#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "art_rules.h"
#include "art_source.h"
#include "menu_stream.h"
#include "render.h"

namespace {

art::Screen load(const std::string& relative) {
  std::ifstream file(std::string(ART_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  art::SourceResult source = art::read_source(text.str(), relative);
  EXPECT_TRUE(source.ok()) << (source.errors.empty() ? "" : source.errors.front());
  return source.screen;
}

TEST(ShippedArt, MeetsEveryRule) {
  for (int design = 1; design <= 2; ++design) {
    const art::MenuRules& rules = art::menu_rules(design);
    const art::Screen picture = load("menus/interface_" + std::to_string(design) + ".art");
    EXPECT_EQ(art::check_menu_screen(rules, picture), std::vector<std::string>{});
    const art::StreamResult stream = art::compile_menu(picture, rules);
    EXPECT_EQ(stream.errors, std::vector<std::string>{});
    EXPECT_EQ(art::check_stream(rules, stream.pieces), std::vector<std::string>{});
    EXPECT_EQ(art::check_rendering(rules, picture, stream.pieces), std::vector<std::string>{});
  }
  EXPECT_EQ(art::check_selection_screen(load("selection_screen/selection_screen.art")),
            std::vector<std::string>{});
}

}  // namespace
