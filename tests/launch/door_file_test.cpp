/*
 * Writes door files to a temporary path, reads them with `read_door_file` and compares either the
 * filled DoorFile or the one-line error. The fixture opens a real socket pair and a pipe, because
 * a telnet handle is checked against the process's open descriptors. The flag passed to the reader
 * matters: with true, a telnet file whose handle is no socket is taken as a local caller, and with
 * false the same file is an error.
 */
#include "host/launch/door_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace host::launch {
namespace {

// A DOOR32.SYS as a BBS writes it, its comm type, handle, minutes left and
// emulation given.
std::string door32(const std::string& type, const std::string& handle,
                   const std::string& minutes = "45", const std::string& emulation = "1",
                   const char* end = "\r\n") {
  const std::string lines[] = {type,       handle, "38400", "Morvane BBS", "17", "Mara Quill",
                               "Nightjar", "50",   minutes, emulation,     "3"};
  std::string text;
  for (const std::string& line : lines)
    text += line + end;
  return text;
}

// Takes off two characters, so the text must end in CR LF; after a bare LF it would cut the node
// as well.
std::string without_last_end(const std::string& text) {
  return text.substr(0, text.size() - 2);
}

struct DoorFileTest : ::testing::Test {
  // The process id keeps test processes running at the same time from writing each other's file.
  std::string path = ::testing::TempDir() + "door32_" + std::to_string(getpid()) + ".sys";
  // Stays -1 until SetUp fills it. TearDown runs even when an assertion in SetUp fails, and
  // closing -1 then merely returns an error.
  int socket_pair[2] = {-1, -1};
  int pipe_ends[2] = {-1, -1};
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, socket_pair), 0);
    ASSERT_EQ(pipe(pipe_ends), 0);
  }
  void TearDown() override {
    for (int fd : {socket_pair[0], socket_pair[1], pipe_ends[0], pipe_ends[1]})
      close(fd);
    std::remove(path.c_str());
  }
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // the reader opens it. Binary mode keeps the line ends as given.
  void write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  std::string socket_handle() const { return std::to_string(socket_pair[0]); }
};

TEST_F(DoorFileTest, GoodFilesGiveHowToReachTheCaller) {
  struct Case {
    const char* what;
    std::string text;
    CommType comm_type;
    int handle;
    unsigned minutes;
    bool ansi;
  } cases[] = {
      {"telnet, CR LF ends", door32("2", socket_handle()), CommType::telnet, socket_pair[0], 45,
       true},
      {"telnet, LF ends", door32("2", socket_handle(), "7", "1", "\n"), CommType::telnet,
       socket_pair[0], 7, true},
      {"local, no handle to speak of", door32("0", "0", "60", "0"), CommType::local, 0, 60, false},
      {"RIP takes ANSI too", door32("0", "0", "60", "3"), CommType::local, 0, 60, true},
      {"blanks after the numbers, no line end after the node",
       without_last_end(door32("2 ", socket_handle() + "\t", "5", "1")), CommType::telnet,
       socket_pair[0], 5, true},
      {"lines after the eleventh", door32("0", "0") + "extra\r\n", CommType::local, 0, 45, true},
      // As a BBS that runs its doors on a terminal of its own writes it.
      {"telnet with no handle, the caller on standard input and output",
       door32("2", "-1", "546", "1"), CommType::local, -1, 546, true},
      {"telnet, a handle of a pipe, the caller on standard input and output",
       door32("2", std::to_string(pipe_ends[1])), CommType::local, pipe_ends[1], 45, true},
  };
  for (const Case& c : cases) {
    write(c.text);
    // Fresh for each case, so that no value left by the case before can make this one pass.
    DoorFile door{};
    DoorFileError error{};
    ASSERT_TRUE(read_door_file(path.c_str(), true, door, error)) << c.what << ": " << error.text;
    EXPECT_EQ(door.comm_type, c.comm_type) << c.what;
    // For a local caller the handle has no use, so the handles listed with those cases are not
    // compared.
    if (c.comm_type == CommType::telnet) {
      EXPECT_EQ(door.handle, c.handle) << c.what;
    }
    EXPECT_EQ(door.minutes_left, c.minutes) << c.what;
    EXPECT_EQ(door.ansi, c.ansi) << c.what;
  }
}

TEST_F(DoorFileTest, BadFilesAreSaidInOneLine) {
  // A number far above the descriptors the fixture has just opened, taken to be one that is not
  // open.
  const std::string closed = std::to_string(socket_pair[1] + 100);
  // The texts are compared whole, so a change of wording in the reader must be made here too. The
  // ten-line case cuts the last three characters, the node "3" with its CR LF, which leaves ten
  // complete lines.
  struct Case {
    const char* what;
    std::string text;
    std::string error;
  } cases[] = {
      {"empty", "", "line 1 (comm type) is missing: a DOOR32.SYS has 11 lines"},
      {"ten lines", door32("0", "0").substr(0, door32("0", "0").size() - 3),
       "line 11 (node) is missing: a DOOR32.SYS has 11 lines"},
      {"unknown comm type", door32("3", "0"),
       "line 1 (comm type) is 3, not 0 (local), 1 (serial) or 2 (telnet)"},
      {"a serial port", door32("1", "1"),
       "comm type 1 (a serial port) is not served; the door needs 2 (telnet) or 0 (local)"},
      {"a handle that is not open", door32("2", closed),
       "line 2 (comm handle): " + closed + " is not an open socket"},
      {"a handle that is no socket", door32("2", std::to_string(pipe_ends[1])),
       "line 2 (comm handle): " + std::to_string(pipe_ends[1]) + " is not an open socket"},
      {"a handle of none", door32("2", " -1"), "line 2 (comm handle): -1 is not an open socket"},
      {"a sign alone", door32("2", "-"), "line 2 (comm handle) is '-', not a number"},
      {"a handle that is no number", door32("2", "COM1"),
       "line 2 (comm handle) is 'COM1', not a number"},
      {"minutes that are no number", door32("2", socket_handle(), "-5"),
       "line 9 (minutes left) is '-5', not a number"},
      {"an emulation not known", door32("2", socket_handle(), "5", "9"),
       "line 10 (emulation) is 9, not 0 (ASCII) to 4"},
      {"a number too large", door32("2", "99999999999"),
       "line 2 (comm handle) is '99999999999', not a number"},
      {"not a drop file at all", std::string(5000, 'x'),
       "is longer than 4096 bytes, which no DOOR32.SYS is"},
  };
  for (const Case& c : cases) {
    write(c.text);
    DoorFile door{};
    DoorFileError error{};
    // False here: with true, the handles of a pipe and of -1 would be accepted as a local caller,
    // as the good files show.
    EXPECT_FALSE(read_door_file(path.c_str(), false, door, error)) << c.what;
    EXPECT_EQ(std::string(error.text), c.error) << c.what;
  }
  DoorFile door{};
  DoorFileError error{};
  // A file that cannot be opened has no line to blame, so the error gives the system's reason
  // instead.
  EXPECT_FALSE(read_door_file((path + ".missing").c_str(), false, door, error));
  EXPECT_EQ(std::string(error.text), "cannot be read: No such file or directory");
}

// What is not a regular file is refused at once: a FIFO that no one writes
// would otherwise hold the door before it starts.
TEST_F(DoorFileTest, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  const std::string fifo = path + ".fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A folder and a device join the FIFO, and all three must give the same error. The flag is true,
  // so the fallback to a local caller must not let them through either.
  for (const std::string& not_a_file : {fifo, ::testing::TempDir(), std::string("/dev/null")}) {
    DoorFile door{};
    DoorFileError error{};
    EXPECT_FALSE(read_door_file(not_a_file.c_str(), true, door, error)) << not_a_file;
    EXPECT_EQ(std::string(error.text), "is not a regular file") << not_a_file;
  }
  // TearDown removes `path` alone, so the FIFO has to go here.
  std::remove(fifo.c_str());
}

}  // namespace
}  // namespace host::launch
