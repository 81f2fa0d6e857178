#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "crt/crt.h"
#include "crt_test_support.h"
#include "pc/machine.h"

namespace {

using crt_test::run_program;
using crt_test::ScratchDirectory;
using host::StdoutKind;
using host::scripted::last_frame;
using host::scripted::reports;
using host::scripted::stdout_bytes;

// Static, as the programs keep theirs.
crt::TextChannel input;
crt::TextChannel output;
crt::ShortString line;

class TextChannels : public ::testing::Test {
 protected:
  void SetUp() override {
    host::scripted::reset();
    input = {};
    output = {};
  }
  ScratchDirectory directory;
};

// Every line of the file `name`, read until text_eof.
std::vector<std::string> read_all_lines(const std::string& name) {
  std::vector<std::string> lines;
  run_program([&] {
    crt::console_start();
    crt::text_open_read(input, name);
    int guard = 0;
    while (!crt::text_eof(input) && ++guard < 100) {
      crt::text_read_line(input, line);
      lines.emplace_back(line.view());
    }
    // The end stays the end, and a read there gives an empty line.
    EXPECT_TRUE(crt::text_eof(input));
    crt::text_read_line(input, line);
    EXPECT_TRUE(line.empty());
    EXPECT_TRUE(crt::text_eof(input));
    crt::text_close(input);
  });
  return lines;
}

TEST_F(TextChannels, LinesAreReadWithoutTheirLineEnds) {
  struct Case {
    const char* what;
    std::string content;
    std::vector<std::string> lines;
  };
  const std::string a300(300, 'A');
  constexpr std::size_t block = crt::read_block_size;
  const std::vector<Case> cases = {
      {"CR LF and LF ends", "one\r\ntwo\nthree\r\n", {"one", "two", "three"}},
      {"last line without an end", "one\r\nlast", {"one", "last"}},
      {"empty file", "", {}},
      {"empty lines", "\r\n\n\r\n", {"", "", ""}},
      {"a lone CR is part of the line", "a\rb\r\nc\r", {"a\rb", "c\r"}},
      {"a character 26 ends the file",
       "abc\x1a"
       "def\r\nmore\r\n",
       {"abc"}},
      {"a character 26 after a line end", "x\r\n\x1ay\r\n", {"x"}},
      {"a long line keeps 255 and skips the rest",
       a300 + "\r\nnext\r\n",
       {std::string(255, 'A'), "next"}},
      {"CR and LF split across two blocks",
       std::string(block - 1, 'b') + "\r\nc",
       {std::string(255, 'b'), "c"}},
      {"a lone CR at the end of a block",
       std::string(block - 4, 'b') + "\nab\rc\n",
       {std::string(255, 'b'), "ab\rc"}},
      {"a line of many blocks",
       std::string(3 * block + 7, 'e') + "\nf",
       {std::string(255, 'e'), "f"}},
      {"a character 26 first in a block",
       std::string(block, 'g') + "\x1ah\n",
       {std::string(255, 'g')}},
      {"a line past the reader's looks at the keyboard, with no key waiting",
       std::string(2 * crt::key_look_bytes + 5, 'k') + "\nz",
       {std::string(255, 'k'), "z"}},
      {"a line of exactly 255", std::string(255, 'd') + "\n", {std::string(255, 'd')}},
  };
  for (const Case& c : cases) {
    directory.write_file("piece.lit", c.content);
    host::scripted::reset();
    EXPECT_EQ(read_all_lines("piece.lit"), c.lines) << c.what;
  }
}

TEST_F(TextChannels, AWaitingKeyStopsAnEndlessLineWithItsRestUnread) {
  // A sparse file far larger than could ever be read: one line of zero bytes.
  directory.write_file("huge.lit", "");
  std::filesystem::resize_file(directory.path() / "huge.lit", std::uintmax_t{1} << 40);
  host::scripted::schedule_key(0, 0x3920);
  std::vector<std::string> lines;
  bool at_end = true;
  run_program([&] {
    crt::console_start();
    crt::text_open_read(input, "huge.lit");
    for (int i = 0; i < 2; ++i) {
      crt::text_read_line(input, line);
      lines.emplace_back(line.view());
    }
    at_end = crt::text_eof(input);
    crt::text_close(input);
  });
  // Each read stops at the keyboard's first look, and the next goes on
  // within the same line.
  const std::vector<std::string> expected(2, std::string(255, '\0'));
  EXPECT_EQ(lines, expected);
  EXPECT_FALSE(at_end);
}

TEST_F(TextChannels, ReopeningAnOpenChannelClosesItFirst) {
  directory.write_file("a.txt", "first\r\n");
  directory.write_file("b.txt", "second\r\n");
  std::string last;
  const auto outcome = run_program([&] {
    crt::console_start();
    // Far more opens than DOS has handles: each must give its handle back.
    for (int i = 0; i < 60; ++i)
      crt::text_open_read(input, i % 2 == 0 ? "a.txt" : "b.txt");
    crt::text_read_line(input, line);
    last = std::string(line.view());
    crt::end_program(0);
  });
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(last, "second");
}

TEST_F(TextChannels, FileSearchLooksHereThenInTheDirectoryList) {
  directory.write_file("piece.lit", "x");
  directory.make_directory("sub");
  directory.write_file("sub/deep.lit", "x");
  directory.make_directory("other/deep.lit");  // a directory named like the file
  directory.make_directory("named.lit");
  struct Case {
    const char* name;
    const char* dirs;
    const char* found;
  };
  const std::vector<Case> cases = {
      {"piece.lit", "", "piece.lit"},
      {"piece.lit", "sub", "piece.lit"},
      {"PIECE.LIT", "", "PIECE.LIT"},  // DOS names are found whatever their case
      {"deep.lit", "other;sub", "sub\\deep.lit"},
      {"deep.lit", "missing;;sub\\", "sub\\deep.lit"},
      {"deep.lit", "other", ""},
      {"named.lit", "", ""},
      {"missing.lit", "sub;other", ""},
      {"", "sub", ""},
  };
  std::vector<std::string> found;
  run_program([&] {
    crt::console_start();
    for (const Case& c : cases)
      found.emplace_back(crt::file_search(c.name, c.dirs).view());
  });
  ASSERT_EQ(found.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(found[i], cases[i].found) << cases[i].name << " in " << cases[i].dirs;
  }
}

TEST_F(TextChannels, StdoutOnTheConsoleGoesThroughTheAnsiDriver) {
  std::uint8_t attribute_after = 0;
  run_program([&] {
    crt::console_start();
    crt::console_color(14);
    crt::text_open_stdout(output);
    crt::text_write(output, "\x1b[2;3H\x1b[1;31mHi");
    crt::text_write_line(output, "!");
    crt::text_write(output, "next");
    attribute_after = crt::console_attribute();
    crt::console_write("#");  // the runtime's own colour, at the shared cursor
    crt::text_close(output);
  });
  const auto& f = last_frame();
  EXPECT_EQ(f.text(1, 2, 3), "Hi!");
  EXPECT_EQ(f.attribute(1, 2), 0x0C);
  EXPECT_EQ(f.text(2, 0, 5), "next#");
  EXPECT_EQ(f.attribute(2, 4), 0x0E);
  EXPECT_EQ(attribute_after, 0x0E);
  EXPECT_TRUE(stdout_bytes().empty());
}

TEST_F(TextChannels, StdoutToAFileIsBufferedBy128Bytes) {
  host::scripted::set_stdout(StdoutKind::file);
  std::vector<std::size_t> seen;
  run_program([&] {
    crt::console_start();
    crt::text_open_stdout(output);
    crt::text_write(output, std::string(100, 'a'));
    seen.push_back(stdout_bytes().size());
    crt::text_write_line(output, std::string(26, 'b'));  // exactly fills the buffer
    seen.push_back(stdout_bytes().size());
    crt::text_write(output, std::string(300, 'c'));  // two more fills and 44 left
    seen.push_back(stdout_bytes().size());
    crt::text_close(output);
    seen.push_back(stdout_bytes().size());
  });
  EXPECT_EQ(seen, (std::vector<std::size_t>{0, 128, 384, 428}));
  EXPECT_EQ(stdout_bytes(),
            std::string(100, 'a') + std::string(26, 'b') + "\r\n" + std::string(300, 'c'));
  EXPECT_EQ(last_frame().text(0, 0, 3), "   ");  // nothing drawn on the console
}

TEST_F(TextChannels, EndProgramFlushesWhatIsStillBuffered) {
  host::scripted::set_stdout(StdoutKind::file);
  const auto outcome = run_program([] {
    crt::console_start();
    crt::text_open_stdout(output);
    crt::text_write_line(output, "\x1b[0mbytes unchanged\x1a");
    crt::end_program(0);
  });
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(stdout_bytes(), "\x1b[0mbytes unchanged\x1a\r\n");
}

TEST_F(TextChannels, StdoutToADeviceIsUnbuffered) {
  host::scripted::set_stdout(StdoutKind::device);
  std::vector<std::string> seen;
  run_program([&] {
    crt::console_start();
    crt::text_open_stdout(output);
    crt::text_write(output, "a");
    seen.push_back(stdout_bytes());
    crt::text_write_line(output, "b");
    seen.push_back(stdout_bytes());
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "ab\r\n"}));
}

// Runtime errors.

const std::string& screen_line(int row) {
  static std::string text;
  text = last_frame().text(row, 0, 31);
  return text;
}

TEST_F(TextChannels, AMissingFileIsRuntimeErrorTwoOnTheConsole) {
  const auto outcome = run_program([] {
    crt::console_start();
    crt::console_goto(1, 3);
    crt::text_open_read(input, "missing.lit");
    crt::console_write("not reached");
  });
  EXPECT_EQ(outcome.exit_code, 2);
  EXPECT_EQ(screen_line(2), "Runtime error 002 at 0000:0110.");
  EXPECT_EQ(last_frame().cursor_row, 3);  // the message ends with CR LF
  EXPECT_EQ(last_frame().cursor_column, 0);
  EXPECT_TRUE(reports().empty());  // the screen showed it
}

TEST_F(TextChannels, TheMessageFollowsWhatWasBufferedBeforeTheError) {
  host::scripted::set_stdout(StdoutKind::file);
  const auto outcome = run_program([] {
    crt::console_start();
    crt::text_open_stdout(output);
    crt::text_write_line(output, "before");
    crt::text_open_read(input, "missing.lit");
  });
  EXPECT_EQ(outcome.exit_code, 2);
  EXPECT_EQ(stdout_bytes(), "before\r\nRuntime error 002 at 0000:0110.\r\n");
  // A file is not the screen: the user is told as well.
  EXPECT_EQ(reports(), std::vector<std::string>{"Runtime error 002 at 0000:0110."});
}

TEST_F(TextChannels, WrongStatesAreRuntimeErrors102To105) {
  directory.write_file("a.txt", "text\r\n");
  struct Case {
    const char* what;
    void (*body)();
    int code;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"open with no name", [] { crt::text_open_read(input, ""); }, 102,
       "Runtime error 102 at 0000:0110."},
      {"write to a closed channel", [] { crt::text_write(output, "x"); }, 103,
       "Runtime error 103 at 0000:0150."},
      {"read from a closed channel", [] { crt::text_read_line(input, line); }, 103,
       "Runtime error 103 at 0000:0130."},
      {"close a closed channel", [] { crt::text_close(input); }, 103,
       "Runtime error 103 at 0000:0170."},
      {"close twice",
       [] {
         crt::text_open_read(input, "a.txt");
         crt::text_close(input);
         crt::text_close(input);
       },
       103, "Runtime error 103 at 0000:0170."},
      {"read from standard output",
       [] {
         crt::text_open_stdout(output);
         crt::text_read_line(output, line);
       },
       104, "Runtime error 104 at 0000:0130."},
      {"end test on standard output",
       [] {
         crt::text_open_stdout(output);
         crt::text_eof(output);
       },
       104, "Runtime error 104 at 0000:0140."},
      {"write to a file open for reading",
       [] {
         crt::text_open_read(input, "a.txt");
         crt::text_write_line(input, "x");
       },
       105, "Runtime error 105 at 0000:0160."},
  };
  for (const Case& c : cases) {
    host::scripted::reset();
    input = {};
    output = {};
    const auto outcome = run_program([&] {
      crt::console_start();
      c.body();
      crt::end_program(0);
    });
    EXPECT_EQ(outcome.exit_code, c.code) << c.what;
    EXPECT_EQ(screen_line(0), c.message) << c.what;
  }
}

TEST_F(TextChannels, FailedWritesToStdoutAreShortWritesOrTheDosError) {
  struct Case {
    const char* what;
    StdoutKind kind;
    std::size_t limit;
    int error;                  // 0: the write comes back short
    std::string first, second;  // written one after the other
    int exit_code;
    std::string kept;  // only what fitted: the message itself no longer fits either
  };
  const std::vector<Case> cases = {
      {"short when a full buffer goes out", StdoutKind::file, 10, 0, std::string(200, 'z'), "", 101,
       std::string(10, 'z')},
      {"short on a device", StdoutKind::device, 10, 0, "12345", std::string(10, 'z'), 101,
       "12345zzzzz"},
      {"a DOS error on a device", StdoutKind::device, 3, 5, "ok!", "refused", 5, "ok!"},
      {"the last flush at the end", StdoutKind::file, 0, 0, "lost", "", 101, ""},
  };
  for (const Case& c : cases) {
    host::scripted::reset();
    host::scripted::set_stdout(c.kind);
    host::scripted::fail_stdout_after(c.limit, c.error);
    // A failed flush at the end must not end the run as a success.
    const auto outcome = run_program([&] {
      crt::console_start();
      crt::text_open_stdout(output);
      crt::text_write(output, c.first);
      crt::text_write(output, c.second);
      crt::end_program(0);
    });
    EXPECT_EQ(outcome.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(stdout_bytes(), c.kept) << c.what;
    // The line that standard output could not take reaches the user.
    ASSERT_EQ(reports().size(), 1u) << c.what;
    char number[4];
    std::snprintf(number, sizeof number, "%03d", c.exit_code);
    EXPECT_EQ(reports()[0].substr(0, 18), std::string("Runtime error ") + number + " ") << c.what;
  }
}

TEST_F(TextChannels, AFailedReadIsTheSystemsErrorNumber) {
  directory.write_file("a.txt", "text\r\n");
  const auto outcome = run_program([] {
    crt::console_start();
    crt::text_open_read(input, "a.txt");
    input.handle = 0x7777;  // a handle DOS never gave out
    crt::text_read_line(input, line);
    crt::end_program(0);
  });
  EXPECT_EQ(outcome.exit_code, 6);
  EXPECT_EQ(screen_line(0), "Runtime error 006 at 0000:0130.");
}

TEST_F(TextChannels, OpeningADirectoryIsAccessDenied) {
  directory.make_directory("pieces");
  const auto outcome = run_program([] {
    crt::console_start();
    crt::text_open_read(input, "pieces");
    crt::end_program(0);
  });
  EXPECT_EQ(outcome.exit_code, 5);
  EXPECT_EQ(screen_line(0), "Runtime error 005 at 0000:0110.");
}

TEST_F(TextChannels, ANameThatCannotBeGivenToDosIsNotFound) {
  directory.write_file("a.txt", "text\r\n");
  for (const std::string& name : {std::string("a.txt\0b", 7), std::string(300, 'n')}) {
    host::scripted::reset();
    const auto outcome = run_program([&] {
      crt::console_start();
      crt::text_open_read(input, name);
      crt::end_program(0);
    });
    EXPECT_EQ(outcome.exit_code, 2) << name.size();
  }
}

TEST_F(TextChannels, MoreChannelsThanTheRuntimeKeepsIsError4) {
  static crt::TextChannel many[17];
  const auto outcome = run_program([] {
    crt::console_start();
    for (crt::TextChannel& c : many) {
      c = {};
      crt::text_open_stdout(c);
    }
    crt::end_program(0);
  });
  EXPECT_EQ(outcome.exit_code, 4);
}

}  // namespace
