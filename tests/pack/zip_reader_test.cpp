// The page's zip reader, built here with zlib's inflate: behind the same pack
// source as libarchive in the terminal, so the same zips give the same
// listing, and each kind of damage costs the file or a line, not the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pack/pack_source.h"
#include "test_archives.h"

namespace {

using pack_test::File;

struct Listed {
  std::string name;
  pack::EntryState state;
  std::string bytes;
};

struct Listing {
  bool opened;
  bool whole;
  std::string problem;
  std::vector<Listed> entries;
};

void note(const pack::Entry& entry, std::span<const std::uint8_t> bytes, void* context) {
  static_cast<std::vector<Listed>*>(context)->push_back(
      {std::string(entry.name.text, entry.name.length), entry.state,
       std::string(bytes.begin(), bytes.end())});
}

Listing list(const std::string& bytes) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("zip_reader_test_" + std::to_string(::getpid()) + ".zip");
  pack_test::write_file(path.string(), bytes);
  Listing listing{};
  pack::Problem problem{};
  listing.opened = pack::open_pack(path.c_str(), problem);
  if (listing.opened)
    listing.whole = pack::list_pack(note, &listing.entries, problem);
  listing.problem = problem.text;
  std::filesystem::remove(path);
  return listing;
}

// The byte at `at` of `bytes`, changed.
std::string with_byte(const std::string& bytes, std::size_t at, char value) {
  return bytes.substr(0, at) + value + bytes.substr(at + 1);
}

class ZipReader : public ::testing::Test {
 protected:
  void TearDown() override { pack::close_pack(); }
};

TEST_F(ZipReader, StoredAndDeflatedFilesAreReadWithTheirNamesAsThePcShowsThem) {
  const std::string long_piece(70000, 'z');
  const Listing listing = list(pack_test::zip({
      {.name = "CAF\x82.ANS", .bytes = "stored"},
      {.name = "caf\xc3\xa9.ans", .bytes = "marked", .utf8_name = true},
      {.name = "ART/../BELL\x07.ANS", .bytes = long_piece, .deflated = true},
      {.name = "ART/", .bytes = ""},  // a folder, listed by its files
  }));
  ASSERT_TRUE(listing.whole) << listing.problem;
  ASSERT_EQ(listing.entries.size(), 3u);
  EXPECT_EQ(listing.entries[0].name, "CAF\x82.ANS");
  EXPECT_EQ(listing.entries[0].bytes, "stored");
  EXPECT_EQ(listing.entries[1].name, "caf\x82.ans");
  EXPECT_EQ(listing.entries[2].name, "ART\\..\\BELL?.ANS");
  EXPECT_EQ(listing.entries[2].bytes, long_piece);
  const std::span<const std::uint8_t> again = pack::read_entry(2);
  EXPECT_EQ(std::string(again.begin(), again.end()), long_piece);
}

TEST_F(ZipReader, EachKindOfDamageCostsItsFileOrSaysWhereTheListingStopped) {
  const std::vector<File> files = {
      {.name = "FIRST.ANS", .bytes = "first"},
      {.name = "SECOND.ANS", .bytes = std::string(4000, 's'), .deflated = true},
      {.name = "LOCKED.ANS", .bytes = "123456789012 secret", .encrypted = true}};
  const std::string whole = pack_test::zip(files);
  const std::size_t second_data = 30 + 9 + 5 + 30 + 10;  // past FIRST and SECOND's header
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<pack::EntryState> states;
    const char* problem;  // empty when the listing is whole
  };
  using enum pack::EntryState;
  const std::vector<Case> cases = {
      {"whole", whole, {readable, readable, encrypted}, ""},
      {"a byte of stored data changed",
       with_byte(whole, 30 + 9, 'F'),
       {unreadable, readable, encrypted},
       ""},
      {"deflated data garbled",
       with_byte(with_byte(whole, second_data, '\xff'), second_data + 1, '\xff'),
       {readable, unreadable, encrypted},
       ""},
      {"cut inside the second file",
       whole.substr(0, second_data + 4),
       {readable, unreadable},
       "it cannot be read past its first 2 files: its central directory is missing"},
      {"central directory damaged",
       with_byte(whole, whole.find("PK\1\2", whole.find("PK\1\2") + 4), 'X'),
       {readable},
       "it cannot be read past its first 1 files: its central directory is damaged"},
  };
  for (const Case& c : cases) {
    const Listing listing = list(c.bytes);
    ASSERT_TRUE(listing.opened) << c.what << ": " << listing.problem;
    EXPECT_EQ(listing.problem, c.problem) << c.what;
    EXPECT_EQ(listing.whole, c.problem[0] == '\0') << c.what;
    ASSERT_EQ(listing.entries.size(), c.states.size()) << c.what;
    for (std::size_t i = 0; i < c.states.size(); ++i) {
      EXPECT_EQ(listing.entries[i].state, c.states[i]) << c.what << " " << i;
      if (c.states[i] != readable) {
        EXPECT_TRUE(listing.entries[i].bytes.empty()) << c.what << " " << i;
      }
    }
  }
}

TEST_F(ZipReader, ABombIsInflatedOnlyUpToTheBound) {
  const std::string bomb(pack::piece_limit * 2, ' ');
  const Listing listing =
      list(pack_test::zip({{.name = "BOMB.ANS", .bytes = bomb, .deflated = true},
                           {.name = "AFTER.ANS", .bytes = "after"}}));
  ASSERT_EQ(listing.entries.size(), 2u);
  EXPECT_EQ(listing.entries[0].state, pack::EntryState::too_large);
  EXPECT_EQ(listing.entries[0].bytes.size(), pack::piece_limit);
  EXPECT_EQ(listing.entries[1].bytes, "after");
}

TEST_F(ZipReader, AListingStopsAtItsBoundOfFiles) {
  std::vector<File> files;
  for (std::size_t i = 0; i < pack::entry_limit + 10; ++i)
    files.push_back({.name = "F" + std::to_string(i) + ".TXT", .bytes = "f"});
  const Listing listing = list(pack_test::zip(files));
  EXPECT_FALSE(listing.whole);
  EXPECT_EQ(listing.entries.size(), pack::entry_limit);
  EXPECT_EQ(listing.problem, "only its first 4096 files are listed");
}

TEST_F(ZipReader, WhatIsNoZipIsRefusedInOneLine) {
  for (const std::string& bytes : {std::string(), std::string("just some words\r\n"),
                                   pack_test::lha({{.name = "A.ANS", .bytes = "a"}})}) {
    const Listing listing = list(bytes);
    EXPECT_FALSE(listing.opened);
    EXPECT_EQ(listing.problem, "is not a zip archive: only zip packs open on the page");
  }
}

}  // namespace
