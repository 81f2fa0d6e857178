// The pack source: folders and archives listed and read in place, names shown
// as the PC would, and every kind of bad input costing a line, not the run.
#include "pack/pack_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_archives.h"

namespace {

using pack_test::File;

// One entry as the listing reported it, copied into strings so that a test can check it after the
// listing has ended. `place` is the number `read_entry` takes to read the entry again.
struct Listed {
  std::string name;
  pack::EntryState state;
  std::string bytes;
  std::uint32_t place;
};

// What one listing gave. `whole` is false when it stopped early, and `problem` then says why; the
// entries gathered up to that point are kept.
struct Listing {
  bool whole;
  std::string problem;
  std::vector<Listed> entries;
};

// The callback given to `list_pack`. `context` must be the vector that `list` passes, since the
// cast cannot check it. The name is taken by its length, not up to a terminator.
void note(const pack::Entry& entry, std::span<const std::uint8_t> bytes, void* context) {
  auto& entries = *static_cast<std::vector<Listed>*>(context);
  entries.push_back({std::string(entry.name.text, entry.name.length), entry.state,
                     std::string(bytes.begin(), bytes.end()), entry.place});
}

class PackSource : public ::testing::Test {
 protected:
  // The process id and the test's name make the folder its own, so tests run side by side do not
  // meet in it. The count of files in one test depends on that.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("pack_source_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  // The open pack belongs to the pack module, not to the fixture, so it would stay open into the
  // next test. It is closed before its file is deleted.
  void TearDown() override {
    pack::close_pack();
    std::filesystem::remove_all(dir_);
  }

  // `name` may hold folders, but they must exist already: the stream makes none, and a failed
  // write is not reported here.
  std::string file(const std::string& name, const std::string& bytes) const {
    const std::string path = (dir_ / name).string();
    pack_test::write_file(path, bytes);
    return path;
  }

  // Opens the pack and lists it to the end or to where it stops. The pack stays open on return,
  // which lets a test call `read_entry` afterwards. The check on opening is an EXPECT because an
  // ASSERT cannot be used in a function that returns a value.
  static Listing list(const std::string& path) {
    pack::Problem problem{};
    EXPECT_TRUE(pack::open_pack(path.c_str(), problem)) << problem.text;
    Listing listing{};
    listing.whole = pack::list_pack(note, &listing.entries, problem);
    listing.problem = problem.text;
    return listing;
  }

  std::filesystem::path dir_;
};

TEST_F(PackSource, ZipNamesAreCodePage437UnlessMarkedUtf8AndNeverMoreThanText) {
  struct Case {
    std::string stored;
    bool utf8;
    std::string shown;
  };
  // Each bad character costs one question mark: the snowman's three UTF-8 bytes give one, and the
  // control bytes 07h and 1Bh give one each, so a name cannot send an escape sequence to the
  // screen.
  const std::vector<Case> cases = {
      {"PLAIN.ANS", false, "PLAIN.ANS"},
      {"CAF\x82.ANS", false, "CAF\x82.ANS"},               // é in code page 437
      {"caf\xc3\xa9.ans", true, "caf\x82.ans"},            // é marked UTF-8
      {"\xe2\x98\x83.ans", true, "?.ans"},                 // a snowman the PC lacks
      {"ART/SUB/DEEP.ANS", false, "ART\\SUB\\DEEP.ANS"},   // folders with their file
      {"../../etc/passwd", false, "..\\..\\etc\\passwd"},  // shown, never followed
      {"/abs.ans", false, "\\abs.ans"},
      {"BELL\x07\x1b[2J.ans", false, "BELL??[2J.ans"},
  };
  std::vector<File> files;
  for (const Case& c : cases)
    files.push_back({.name = c.stored, .bytes = "x", .utf8_name = c.utf8});
  const Listing listing = list(file("names.zip", pack_test::zip(files)));
  ASSERT_TRUE(listing.whole) << listing.problem;
  ASSERT_EQ(listing.entries.size(), cases.size());
  // Entries come in the order the zip stores them, so the index pairs each with its case.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(listing.entries[i].name, cases[i].shown) << i;
    EXPECT_EQ(listing.entries[i].state, pack::EntryState::readable) << i;
    EXPECT_EQ(listing.entries[i].bytes, "x") << i;
  }
}

TEST_F(PackSource, EveryFormatOfTheTimeIsListedAndReadInPlace) {
  const std::vector<File> files = {{.name = "ONE.ANS", .bytes = "first piece"},
                                   {.name = "TWO.ASC", .bytes = std::string(5000, 'z')}};
  const std::vector<std::pair<std::string, std::string>> archives = {
      {"stored.zip", pack_test::zip(files)},
      {"deflated.zip",
       pack_test::zip({{.name = "ONE.ANS", .bytes = "first piece", .deflated = true},
                       {.name = "TWO.ASC", .bytes = std::string(5000, 'z'), .deflated = true}})},
      {"pack.lzh", pack_test::lha(files)},
      {"pack.7z", pack_test::written_by_libarchive(ARCHIVE_FORMAT_7ZIP, files)},
      {"pack.tar", pack_test::written_by_libarchive(ARCHIVE_FORMAT_TAR_USTAR, files)},
  };
  for (const auto& [name, bytes] : archives) {
    const Listing listing = list(file(name, bytes));
    EXPECT_TRUE(listing.whole) << name << ": " << listing.problem;
    ASSERT_EQ(listing.entries.size(), 2u) << name;
    EXPECT_EQ(listing.entries[0].name, "ONE.ANS") << name;
    EXPECT_EQ(listing.entries[1].bytes, files[1].bytes) << name;
    // The listing has already gone past this entry, so reading it by place must go back for it, in
    // formats with no central directory too.
    const std::span<const std::uint8_t> again = pack::read_entry(1);
    EXPECT_EQ(std::string(again.begin(), again.end()), files[1].bytes) << name;
    // Places count from 0, so 2 is one past the last of two files and gives an empty span.
    EXPECT_TRUE(pack::read_entry(2).empty()) << name;
  }
  EXPECT_EQ(std::filesystem::directory_iterator(dir_)->path().parent_path(), dir_);
  // Five archives were written, so five items must be there. An extracted file or a new folder
  // would each add one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 5)
      << "nothing is extracted beside the archives";
}

TEST_F(PackSource, AFolderIsWalkedWithItsFoldersButNeverThroughALink) {
  std::filesystem::create_directories(dir_ / "pack" / "ART");
  std::filesystem::create_directories(dir_ / "outside");
  file("pack/TOP.ANS", "top");
  file("pack/ART/INNER.ANS", "inner");
  file("outside/SECRET.TXT", "secret");
  // Both links lead to the same outside file, one directly and one through its folder, so
  // following either would add a third entry.
  std::filesystem::create_symlink(dir_ / "outside" / "SECRET.TXT", dir_ / "pack" / "LINK.TXT");
  std::filesystem::create_directory_symlink(dir_ / "outside", dir_ / "pack" / "AWAY");
  Listing listing = list((dir_ / "pack").string());
  EXPECT_TRUE(listing.whole);
  ASSERT_EQ(listing.entries.size(), 2u);
  // A folder gives its files in no fixed order, so they are sorted before being checked by index.
  std::sort(listing.entries.begin(), listing.entries.end(),
            [](const Listed& a, const Listed& b) { return a.name < b.name; });
  EXPECT_EQ(listing.entries[0].name, "ART\\INNER.ANS");
  EXPECT_EQ(listing.entries[0].bytes, "inner");
  EXPECT_EQ(listing.entries[1].name, "TOP.ANS");
  // After the sort the index no longer matches the order of listing, so the entry's own place is
  // used.
  const std::span<const std::uint8_t> again = pack::read_entry(listing.entries[0].place);
  EXPECT_EQ(std::string(again.begin(), again.end()), "inner");
}

TEST_F(PackSource, ABombIsReadOnlyUpToTheBoundAndTheFilesAfterItStillCount) {
  // Spaces deflate to very little, so a small archive unpacks to 1000 bytes more than the limit.
  // The entry keeps exactly `piece_limit` bytes and is marked too large.
  const std::string bomb(pack::piece_limit + 1000, ' ');
  const Listing listing =
      list(file("bomb.zip", pack_test::zip({{.name = "BOMB.ANS", .bytes = bomb, .deflated = true},
                                            {.name = "AFTER.ANS", .bytes = "after"}})));
  EXPECT_TRUE(listing.whole) << listing.problem;
  ASSERT_EQ(listing.entries.size(), 2u);
  EXPECT_EQ(listing.entries[0].state, pack::EntryState::too_large);
  EXPECT_EQ(listing.entries[0].bytes.size(), pack::piece_limit);
  EXPECT_EQ(listing.entries[1].bytes, "after");
}

TEST_F(PackSource, AListingStopsAtItsBoundOfFilesAndSaysSo) {
  std::vector<File> files;
  // Ten more than the bound, which the message below gives as 4096: 4106 files go in and 4096 are
  // listed.
  for (std::size_t i = 0; i < pack::entry_limit + 10; ++i)
    files.push_back({.name = "F" + std::to_string(i) + ".TXT", .bytes = "f"});
  const Listing listing = list(file("many.zip", pack_test::zip(files)));
  EXPECT_FALSE(listing.whole);
  EXPECT_EQ(listing.entries.size(), pack::entry_limit);
  EXPECT_EQ(listing.problem, "only its first 4096 files are listed");
}

TEST_F(PackSource, EncryptedFilesAreListedAsSuchAndNotRead) {
  const Listing listing = list(file(
      "locked.zip",
      pack_test::zip({{.name = "LOCKED.ANS", .bytes = "123456789012 ciphertext", .encrypted = true},
                      {.name = "OPEN.ANS", .bytes = "open"}})));
  ASSERT_EQ(listing.entries.size(), 2u);
  EXPECT_EQ(listing.entries[0].state, pack::EntryState::encrypted);
  EXPECT_TRUE(listing.entries[0].bytes.empty());
  EXPECT_EQ(listing.entries[1].bytes, "open");
  // Reading by place refuses an encrypted entry as the listing does, with an empty span and not
  // the stored bytes.
  EXPECT_TRUE(pack::read_entry(0).empty());
}

TEST_F(PackSource, ADamagedArchiveListsWhatItCanAndSaysWhereItStopped) {
  const std::string whole =
      pack_test::zip({{.name = "FIRST.ANS", .bytes = "first"},
                      {.name = "SECOND.ANS", .bytes = std::string(4000, 's'), .deflated = true}});
  // Cut inside the second file's data: no central directory, a file cut short.
  const Listing listing = list(file("cut.zip", whole.substr(0, 80)));
  EXPECT_FALSE(listing.whole);
  EXPECT_NE(listing.problem.find("cannot be read past its first"), std::string::npos)
      << listing.problem;
  ASSERT_GE(listing.entries.size(), 1u);
  // The first file ends at byte 44 (30 of header, 9 of name, 5 of data), so the 80 bytes kept hold
  // it whole.
  EXPECT_EQ(listing.entries[0].bytes, "first");
  // The cut file may be listed or left out; if it is listed, it must be marked unreadable.
  if (listing.entries.size() > 1) {
    EXPECT_EQ(listing.entries[1].state, pack::EntryState::unreadable);
  }
}

TEST_F(PackSource, WhatIsNoPackIsSaidInOneLine) {
  // Shared by the three attempts, so each failure has to replace the text of the one before.
  pack::Problem problem{};
  EXPECT_FALSE(pack::open_pack((dir_ / "missing.zip").c_str(), problem));
  EXPECT_STREQ(problem.text, "cannot be read: No such file or directory");
  EXPECT_FALSE(pack::open_pack(file("words.txt", "just some words\r\n").c_str(), problem));
  EXPECT_NE(std::string(problem.text).find("is not an archive litview reads"), std::string::npos)
      << problem.text;
  EXPECT_FALSE(pack::open_pack(file("empty.zip", "").c_str(), problem));
  EXPECT_EQ(std::string(problem.text).find('\n'), std::string::npos);
}

}  // namespace
