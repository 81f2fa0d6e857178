#include "catalogue_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace catalogue_tool {
namespace {

using ::testing::HasSubstr;

// A catalogue of 28 entries by four authors, with their pieces in a temp dir.
class CatalogueRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pack_ = std::filesystem::temp_directory_path() /
            ("catalogue_rules_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(pack_);
    const char* codes[] = {"AB", "CD", "EF", "GH"};
    for (int i = 0; i < 28; ++i) {
      const std::string code = codes[i / 7];
      const std::string base = code + "-" + std::to_string(i);
      good_lines_.push_back(base + "\tTitle " + std::to_string(i) + "\tAuthor " + code);
      add_piece(base);
    }
  }
  void TearDown() override { std::filesystem::remove_all(pack_); }

  void add_piece(const std::string& base) { std::ofstream(pack_ / (base + ".lit")) << "x\r\n"; }

  CheckResult check(const std::vector<std::string>& lines) const {
    std::string text = "# a comment\n\n";
    for (const std::string& line : lines)
      text += line + "\n";
    return check_catalogue(text, "cat.txt", pack_);
  }

  static std::string all_errors(const CheckResult& result) {
    std::string all;
    for (const std::string& e : result.errors)
      all += e + "\n";
    return all;
  }

  std::filesystem::path pack_;
  std::vector<std::string> good_lines_;
};

TEST_F(CatalogueRulesTest, AcceptsAGoodCatalogueAndKeepsItsOrder) {
  std::vector<std::string> lines = good_lines_;
  lines[3] += "\r";  // a CR LF line end is taken as a line end
  const CheckResult result = check(lines);
  ASSERT_TRUE(result.ok()) << all_errors(result);
  ASSERT_EQ(result.entries.size(), 28u);
  EXPECT_EQ(result.entries[0].base_name, "AB-0");
  EXPECT_EQ(result.entries[3].author, "Author AB");
  EXPECT_EQ(result.entries[27].title, "Title 27");
  EXPECT_EQ(result.entries[0].line, 3);
}

struct BrokenCase {
  const char* what;
  int line;             // index into the entry lines, -1 to append
  const char* replace;  // the new line; nullptr removes the line
  const char* message;  // a part of the expected error
};

TEST_F(CatalogueRulesTest, RejectsEachBrokenRuleNamingTheEntry) {
  const BrokenCase cases[] = {
      {"27 entries", 27, nullptr, "cat.txt: holds 27 entries, exactly 28"},
      {"29 entries", -1, "GH-X\tT\tAuthor GH", "holds 29 entries"},
      {"base name too long", 0, "AB-ABCDEF\tT\tAuthor AB", "entry \"AB-ABCDEF\": base name is 9"},
      {"not a DOS name", 0, "AB-A.B\tT\tAuthor AB",
       "entry \"AB-A.B\": base name is not a valid DOS"},
      {"space in name", 0, "AB-A B\tT\tAuthor AB", "not a valid DOS file name"},
      {"no author code", 0, "ABX0\tT\tAuthor AB", "two-letter author code"},
      {"device name", 0, "CON\tT\tAuthor AB", "entry \"CON\": base name is a DOS device name"},
      {"title too long", 1, "AB-1\t12345678901234567890123\tAuthor AB",
       "cat.txt:4: entry \"AB-1\": title \"12345678901234567890123\" is 23 characters, more "
       "than 22"},
      {"author too long", 1, "AB-1\tT\tAuthor AB 3456", "author \"Author AB 3456\" is 14"},
      {"empty title", 1, "AB-1\t\tAuthor AB", "entry \"AB-1\": title is empty"},
      {"padded author", 1, "AB-1\tT\tAuthor AB ", "author begins or ends with a space"},
      {"two fields", 1, "AB-1\tT", "entry \"AB-1\": expected 3 fields separated by tabs, found 2"},
      {"non-ASCII", 1, "AB-1\tT\xc3\xa9\tAuthor AB", "cat.txt:4: a character outside printable"},
      {"group split", 20, "AB-20\tT\tAuthor AB", "the group of author code AB is split"},
      {"groups out of order", 6, "ZZ-6\tT\tAuthor ZZ", "author code CD comes after ZZ"},
      {"code of two authors", 1, "AB-1\tT\tSomeone", "author code AB is used for"},
      {"author of two codes", 7, "CD-7\tT\tAuthor AB",
       "author \"Author AB\" has the codes AB and CD"},
      {"repeated name", 1, "AB-0\tT\tAuthor AB", "base name repeats the entry of line 3"},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = good_lines_;
    if (c.line < 0)
      lines.push_back(c.replace);
    else if (c.replace == nullptr)
      lines.erase(lines.begin() + c.line);
    else
      lines[static_cast<std::size_t>(c.line)] = c.replace;
    // A renamed entry gets its piece, so that only the rule under test breaks.
    if (c.replace != nullptr) {
      const std::string line = c.replace;
      const std::string base = line.substr(0, line.find('\t'));
      if (base.find_first_of(". ") == std::string::npos)
        add_piece(base);
    }
    const CheckResult result = check(lines);
    EXPECT_FALSE(result.ok());
    EXPECT_THAT(all_errors(result), HasSubstr(c.message));
  }
}

TEST_F(CatalogueRulesTest, RejectsAMissingPieceFile) {
  std::filesystem::remove(pack_ / "CD-9.lit");
  const CheckResult result = check(good_lines_);
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_THAT(result.errors[0], HasSubstr("cat.txt:12: entry \"CD-9\": piece file"));
  EXPECT_THAT(result.errors[0], HasSubstr("is missing"));
}

TEST(CatalogueSourcesTest, EscapesQuotesAndBackslashesInLiterals) {
  const std::string source = generated_source({{1, "AB-1", "Say \"hi\"", "back\\slash"}});
  EXPECT_THAT(source, HasSubstr(R"({"AB-1", "Say \"hi\"", "back\\slash"},)"));
  EXPECT_THAT(generated_header(), HasSubstr("entry_count = 28;"));
}

}  // namespace
}  // namespace catalogue_tool
