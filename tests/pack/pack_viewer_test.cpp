// Whole runs of the viewer on another pack than the built-in one, made by
// the test: its own menu with the pack's name and description, the list by
// SAUCE in name order, scrolling, letters, a piece and back, the credits.
#include "pack_viewer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/scripted/scripted_host.h"
#include "pack/pack_source.h"
#include "pack_menu.h"
#include "packs_viewer.h"
#include "pc/keyboard.h"
#include "test_archives.h"

namespace {

namespace scripted = host::scripted;
using pack_test::File;
using pack_test::with_sauce;

// Times on the scripted clock. `run` schedules keys by these two values and `before_key` works
// back from them, so a screen that takes longer than one gap to draw would be missed.
constexpr std::uint64_t first_key_ms = 2000;
constexpr std::uint64_t key_gap_ms = 500;
constexpr int first_list_row = 11;  // screen row 12, counted from 0

// Reads a field of a list row. `column` counts from 1 and the frame from 0, so column 13 with
// width 10 on list row 0 reads columns 12 to 21 of screen row 11. The blanks that fill up the
// field are dropped.
std::string field(const scripted::Frame& frame, int list_row, int column, int width) {
  std::string text = frame.text(first_list_row + list_row, column - 1, width);
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

// Base name, title and author of a list row, as "BASE|Title|Author".
std::string entry_row(const scripted::Frame& frame, int list_row) {
  // The widths cut long values: LONGFILENAME comes back as LONGFILENA, ten characters.
  return field(frame, list_row, 13, 10) + "|" + field(frame, list_row, 27, 22) + "|" +
         field(frame, list_row, 53, 16);
}

// The list row under the bar (attribute 1Fh), or -1.
int bar_row(const scripted::Frame& frame) {
  // The list window is eight rows high. Column 12 is where the base name starts, so its colour
  // tells whether the bar is there.
  for (int row = 0; row < 8; ++row)
    if (frame.attribute(first_list_row + row, 12) == 0x1F)
      return row;
  return -1;
}

class PackViewer : public ::testing::Test {
 protected:
  // The test's line number tells the tests of this file apart, and the process id tells processes
  // apart.
  void SetUp() override {
    path_ =
        std::filesystem::temp_directory_path() /
        ("pack_" + std::to_string(::getpid()) + "_" +
         std::to_string(::testing::UnitTest::GetInstance()->current_test_info()->line()) + ".zip");
  }
  void TearDown() override {
    pack::close_pack();
    // The test with a folder of packs never makes this file; removing a file that does not exist
    // is no error.
    std::filesystem::remove(path_);
  }

  // Runs the viewer on a zip of `files`, with `keys` one gap apart, then ESC.
  scripted::Outcome run(const std::vector<File>& files, std::initializer_list<std::uint16_t> keys) {
    pack_test::write_file(path_.string(), pack_test::zip(files));
    pack::Problem problem{};
    // The viewer function takes no arguments, so the pack must be open and named before it runs.
    EXPECT_TRUE(pack::open_pack(path_.c_str(), problem)) << problem.text;
    viewer::packs::set_pack_name(path_.string());
    scripted::reset();
    std::uint64_t t = first_key_ms;
    for (const std::uint16_t key : keys) {
      scripted::schedule_key(t, key);
      t += key_gap_ms;
    }
    // Without this last key the viewer would wait for a key that never comes, and the host would
    // end the run with an exception.
    scripted::schedule_key(t, pc::key::escape);
    last_key_ms_ = t;
    return scripted::run(viewer::packs::run_pack_viewer);
  }

  // The screen just before the `n`th key (0: before the first).
  static const scripted::Frame& before_key(std::size_t n) {
    // One millisecond before the key: for n = 3 that is 2000 + 1500 - 1 = 3499. A frame is logged
    // when the picture changes, so the screen at that moment is the last frame logged up to then,
    // however old.
    const std::uint64_t t = first_key_ms + n * key_gap_ms - 1;
    const scripted::Frame* found = &scripted::frames().front();
    for (const scripted::Frame& frame : scripted::frames())
      if (frame.time_ms <= t)
        found = &frame;
    return *found;
  }

  std::filesystem::path path_;
  std::uint64_t last_key_ms_ = 0;
};

TEST_F(PackViewer, ListsThePiecesByNameWithTheirRecordsUnderThePacksNameAndDescription) {
  const std::vector<File> files = {
      {.name = "ZED.ANS", .bytes = with_sauce("z", "Last by Name", "Zeta", "Crew")},
      {.name = "FILE_ID.DIZ", .bytes = "\x1b[1;33mA TEST PACK\x1b[0m\r\nmade by the test\r\n"},
      {.name = "ALPHA.ANS", .bytes = with_sauce("a", "First Piece", "", "Only Group")},
      {.name = "PLAIN.TXT", .bytes = "no record here"},
      {.name = "PICTURE.PNG", .bytes = "not a piece the PC shows"},
      {.name = "ART/INNER.ICE", .bytes = with_sauce("i", "In a Folder", "Inner", "", 1)},
      {.name = "LONGFILENAME.NFO", .bytes = "info"},
  };
  const scripted::Outcome outcome = run(files, {});
  EXPECT_EQ(outcome.exit_code, 0);
  const scripted::Frame& menu = before_key(0);
  EXPECT_NE(menu.text(0, 0, 80).find(path_.filename().string()), std::string::npos);
  // The row is compared past the text, so leftovers of the colour sequences in FILE_ID.DIZ would
  // show up here.
  EXPECT_EQ(menu.text(1, 3, 30), "A TEST PACK                   ");
  EXPECT_EQ(menu.text(2, 3, 16), "made by the test");
  // Sorting goes by the full name with its folder, so ART\INNER.ICE comes between ALPHA and
  // FILE_ID though its row shows INNER. A file without a record has its file name as title, and a
  // record without an author shows its group. The PNG is left out: seven files give six rows.
  const std::vector<std::string> expected = {
      "ALPHA|First Piece|Only Group", "INNER|In a Folder|Inner", "FILE_ID|FILE_ID.DIZ|",
      "LONGFILENA|LONGFILENAME.NFO|", "PLAIN|PLAIN.TXT|",        "ZED|Last by Name|Zeta",
  };
  for (std::size_t row = 0; row < expected.size(); ++row)
    EXPECT_EQ(entry_row(menu, static_cast<int>(row)), expected[row]) << row;
  EXPECT_EQ(entry_row(menu, 6), "||") << "nothing past the last entry";
  EXPECT_EQ(bar_row(menu), 0);
  EXPECT_EQ(menu.text(20, 11, 9), "ALPHA.ANS");
}

TEST_F(PackViewer, MovesThroughEveryEntryAndJumpsToTheNextNameOfALetter) {
  std::vector<File> files;
  // The letters start again after 26, so A to D have two names each: A0 and A26, up to D3 and D29.
  // Sorting is by text, which puts D29 before D3.
  for (int i = 0; i < 30; ++i) {
    const std::string name = std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i);
    files.push_back({.name = name + ".ANS", .bytes = with_sauce("x", "Piece " + name, "", "")});
  }
  using namespace pc::key;
  // `before_key(n)` below shows the screen after the first n of these keys.
  run(files,
      {end, home, page_down, down, pc::typed_key('c'), pc::typed_key('c'), pc::typed_key('c'), up});
  // Sorted: A0 A26 B1 B27 C2 C28 D29 D3 E4 ... Z25.
  EXPECT_EQ(entry_row(before_key(1), 7), "Z25|Piece Z25|") << "End: the last entry";
  EXPECT_EQ(bar_row(before_key(1)), 7);
  EXPECT_EQ(entry_row(before_key(2), 0), "A0|Piece A0|") << "Home: the first";
  // From A0 at index 0 the bar moves eight entries to E4, index 8. The window moves just far
  // enough to show it, so its top is now A26 and the bar is on row 7.
  EXPECT_EQ(bar_row(before_key(3)), 7) << "Page Down: the window's last row";
  EXPECT_EQ(entry_row(before_key(3), 7), "E4|Piece E4|");
  EXPECT_EQ(entry_row(before_key(4), 7), "F5|Piece F5|") << "the window scrolls by one";
  EXPECT_EQ(before_key(5).text(20, 11, 6), "C2.ANS") << "C from F5: the first C, from the top";
  EXPECT_EQ(before_key(6).text(20, 11, 7), "C28.ANS");
  // The third C finds no later C after C28 and goes round to the first.
  EXPECT_EQ(before_key(7).text(20, 11, 6), "C2.ANS");
  EXPECT_EQ(before_key(8).text(20, 11, 7), "B27.ANS");
}

TEST_F(PackViewer, EnterShowsThePieceAndComesBackToTheSameEntry) {
  const std::vector<File> files = {
      {.name = "ONE.ANS", .bytes = with_sauce("\x1b[1;31mthe first piece\r\n", "One", "", "")},
      {.name = "TWO.ANS", .bytes = with_sauce("the second piece\r\n", "Two", "", "")},
      {.name = "LOCKED.ANS", .bytes = "ciphertext....", .encrypted = true},
  };
  using namespace pc::key;
  // LOCKED, ONE, TWO: down to ONE, read it, Enter back; then the locked one
  // and a key for its notice.
  const scripted::Outcome outcome = run(files, {down, enter, enter, up, enter, space});
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(before_key(2).text(0, 0, 15), "the first piece");
  EXPECT_EQ(entry_row(before_key(3), 1), "ONE|One|");
  EXPECT_EQ(bar_row(before_key(3)), 1);
  // An encrypted file has no readable record, so its file name is the title and the author column
  // says why.
  EXPECT_EQ(entry_row(before_key(3), 0), "LOCKED|LOCKED.ANS|(encrypted)");
  // Up and Enter have opened LOCKED, which shows a notice instead of a piece. The space that
  // follows dismisses it, and the ESC added by `run` then ends the viewer.
  EXPECT_NE(before_key(5).text(22, 0, 80).find("This file is encrypted."), std::string::npos);
}

TEST_F(PackViewer, AFolderOfPacksListsThemAndEachOpensToItsOwnListAndBack) {
  const std::filesystem::path folder = path_.string() + ".d";
  std::filesystem::create_directories(folder);
  pack_test::write_file(
      (folder / "BETA.ZIP").string(),
      pack_test::zip({{.name = "B.ANS", .bytes = with_sauce("b", "In Beta", "", "")}}));
  // FIRST.ANS takes 169 bytes: 30 of header, 9 of name, and 130 of text, EOF byte and SAUCE
  // record. Cut at 200, the archive still holds it whole but not the second file.
  const std::string whole =
      pack_test::zip({{.name = "FIRST.ANS", .bytes = with_sauce("a", "Kept", "", "")},
                      {.name = "SECOND.ANS", .bytes = std::string(4000, 's'), .deflated = true}});
  pack_test::write_file((folder / "alpha.zip").string(), whole.substr(0, 200));
  pack_test::write_file((folder / "NOTES.TXT").string(), "not a pack");
  viewer::packs::set_packs_folder(folder.c_str(), "ARTPACKS");
  scripted::reset();
  using namespace pc::key;
  // The keys are scheduled here because `run` starts the viewer of a single pack. Enter and ESC
  // open and leave alpha.zip, Down and Enter open BETA.ZIP, and the last two ESC leave it and then
  // the viewer.
  std::uint64_t t = first_key_ms;
  for (const std::uint16_t key : {enter, escape, down, enter, escape, escape}) {
    scripted::schedule_key(t, key);
    t += key_gap_ms;
  }
  const scripted::Outcome outcome = scripted::run(viewer::packs::run_packs_viewer);
  // TearDown does not know this folder, so it is removed before the checks, where a failed ASSERT
  // could not skip it.
  std::filesystem::remove_all(folder);
  EXPECT_EQ(outcome.exit_code, 0);
  const scripted::Frame& packs = before_key(0);
  EXPECT_NE(packs.text(0, 0, 80).find("ARTPACKS"), std::string::npos);
  // Case is ignored in the order, as a plain byte comparison would put BETA first. The archive is
  // 200 bytes long, and its size still shows as 1 KB.
  EXPECT_EQ(entry_row(packs, 0), "alpha|alpha.zip|1 KB");
  EXPECT_EQ(entry_row(packs, 1), "BETA|BETA.ZIP|1 KB");
  // NOTES.TXT is not listed, so the third row is empty.
  EXPECT_EQ(entry_row(packs, 2), "||");
  const scripted::Frame& damaged = before_key(1);
  EXPECT_NE(damaged.text(0, 0, 80).find("alpha.zip"), std::string::npos);
  EXPECT_EQ(entry_row(damaged, 0), "FIRST|Kept|");
  EXPECT_NE(damaged.text(22, 0, 80).find("cannot be read past its first"), std::string::npos)
      << damaged.text(22, 0, 80);
  EXPECT_EQ(entry_row(before_key(2), 0), "alpha|alpha.zip|1 KB") << "back to the packs";
  EXPECT_EQ(entry_row(before_key(4), 0), "B|In Beta|");
  EXPECT_EQ(bar_row(before_key(5)), 1) << "back on the pack left";
}

}  // namespace
