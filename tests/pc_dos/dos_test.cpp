#include "pc/dos.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "pc/byte_view.h"

namespace {

namespace fs = std::filesystem;
using namespace pc::dos;

// Each test runs in a fresh temporary directory that is its current directory.
class DosFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "pc_dos_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
    reset();
  }

  void TearDown() override {
    reset();
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  static void put_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
  }

  static std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // A file "outside" of `mode` beside the test's directory, where a link may lead.
  static std::string make_outside_file(const char* stem, mode_t mode) {
    const std::string path =
        (fs::temp_directory_path() / (stem + std::to_string(::getpid()))).string();
    put_file(path, "outside");
    ::chmod(path.c_str(), mode);
    return path;
  }

  static mode_t mode_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }

  // Creates `name` through the DOS layer with `content`, closing it again.
  static void make_file(const char* name, const std::string& content,
                        std::uint16_t attributes = attribute_archive) {
    std::uint16_t handle = 0;
    ASSERT_EQ(create_new(name, attributes, handle), error_none) << name;
    std::uint16_t done = 0;
    ASSERT_EQ(pc::dos::write(handle, pc::bytes_of(content), done), error_none);
    ASSERT_EQ(done, content.size());
    ASSERT_EQ(close(handle), error_none);
  }

  // The whole content of `name` read through the DOS layer in small pieces.
  static std::string read_all(const char* name) {
    std::uint16_t handle = 0;
    const std::uint16_t error = open_read(name, handle);
    if (error != error_none)
      return "error " + std::to_string(error);
    std::string content;
    std::uint8_t buffer[7];
    for (;;) {
      std::uint16_t done = 0;
      EXPECT_EQ(pc::dos::read(handle, buffer, done), error_none);
      if (done == 0)
        break;
      content.append(reinterpret_cast<const char*>(buffer), done);
    }
    EXPECT_EQ(close(handle), error_none);
    return content;
  }

  fs::path previous_;
  fs::path dir_;
};

TEST_F(DosFiles, ReadOnlyFileRefusesDeleteUntilItsAttributesAreReset) {
  make_file("OLD.APP", "old contents", attribute_read_only | attribute_archive);
  EXPECT_EQ(mode_of("OLD.APP") & 0222, 0u);

  EXPECT_EQ(delete_file("OLD.APP"), error_access_denied);
  EXPECT_EQ(file_text("OLD.APP"), "old contents");
  std::uint16_t handle = 0;
  EXPECT_EQ(create_new("OLD.APP", attribute_archive, handle), error_file_exists);

  EXPECT_EQ(set_attributes("old.app", attribute_archive), error_none);
  EXPECT_NE(mode_of("OLD.APP") & S_IWUSR, 0u);
  EXPECT_EQ(delete_file("old.app"), error_none);
  EXPECT_FALSE(fs::exists("OLD.APP"));
  EXPECT_EQ(delete_file("OLD.APP"), error_file_not_found);
}

TEST_F(DosFiles, SettingReadOnlyTakesEveryWriteBitAway) {
  put_file("plain.txt", "x");
  ::chmod("plain.txt", 0666);
  EXPECT_EQ(set_attributes("PLAIN.TXT", attribute_read_only), error_none);
  EXPECT_EQ(mode_of("plain.txt"), 0444u);
  EXPECT_EQ(delete_file("PLAIN.TXT"), error_access_denied);
  EXPECT_EQ(set_attributes("PLAIN.TXT", 0), error_none);
  EXPECT_EQ(mode_of("plain.txt"), 0644u);
}

TEST_F(DosFiles, RefusalsOfDeleteAndSetAttributes) {
  fs::create_directory("folder");
  put_file("file.txt", "x");
  struct Case {
    const char* name;
    std::uint16_t delete_error;
    std::uint16_t attributes_error;
  };
  const Case cases[] = {
      {"MISSING.TXT", error_file_not_found, error_file_not_found},
      {"NODIR\\FILE.TXT", error_path_not_found, error_path_not_found},
      {"FILE.TXT\\INNER", error_path_not_found, error_path_not_found},
      {"FOLDER", error_access_denied, error_none},
      {"C:FILE.TXT", error_path_not_found, error_path_not_found},
      {"FILE\x01.TXT", error_path_not_found, error_path_not_found},
      {"", error_path_not_found, error_path_not_found},
      {"FOLDER\\\\FILE.TXT", error_path_not_found, error_path_not_found},
      {"FOLDER\\", error_path_not_found, error_path_not_found},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(delete_file(c.name), c.delete_error) << c.name;
    EXPECT_EQ(set_attributes(c.name, attribute_archive), c.attributes_error) << c.name;
  }
  EXPECT_TRUE(fs::is_directory("folder"));
  EXPECT_EQ(file_text("file.txt"), "x");
  // A directory keeps its mode: a read-only DOS directory still takes files.
  const mode_t folder_mode = mode_of("folder");
  EXPECT_EQ(set_attributes("FOLDER", attribute_read_only), error_none);
  EXPECT_EQ(mode_of("folder"), folder_mode);
  EXPECT_EQ(set_attributes("FILE.TXT", attribute_directory), error_access_denied);
  EXPECT_EQ(set_attributes("FILE.TXT", attribute_volume), error_access_denied);
}

TEST_F(DosFiles, CreateNewRefusesANameThatExistsInAnyCase) {
  put_file("report.app", "kept");
  for (const char* name : {"report.app", "REPORT.APP", "Report.App"}) {
    std::uint16_t handle = 0;
    EXPECT_EQ(create_new(name, attribute_archive, handle), error_file_exists) << name;
  }
  EXPECT_EQ(file_text("report.app"), "kept");
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

// A replacement is refused what a new file is refused.
TEST_F(DosFiles, CreateNewAndReplacementRefusals) {
  fs::create_directory("folder");
  struct Case {
    const char* name;
    std::uint16_t attributes;
    std::uint16_t error;
  };
  const Case cases[] = {
      {"NODIR\\NEW.TXT", attribute_archive, error_path_not_found},
      {"FOLDER", attribute_archive, error_access_denied},
      {"NEW\x1b.TXT", attribute_archive, error_path_not_found},
      {"A:NEW.TXT", attribute_archive, error_path_not_found},
      {"LABEL", attribute_volume, error_access_denied},
      {"SUBDIR", attribute_directory, error_access_denied},
  };
  for (const Case& c : cases) {
    std::uint16_t handle = 0;
    EXPECT_EQ(create_new(c.name, c.attributes, handle), c.error) << c.name;
    EXPECT_EQ(create_replacement(c.name, c.attributes, handle), c.error) << c.name;
  }
  // Names longer than DOS could pass, and components longer than the host takes.
  const std::string long_name(300, 'A');
  const std::string long_component(150, '\x81');
  for (const std::string& name : {long_name, long_component}) {
    std::uint16_t handle = 0;
    EXPECT_EQ(create_new(name.c_str(), attribute_archive, handle), error_path_not_found);
    EXPECT_EQ(create_replacement(name.c_str(), attribute_archive, handle), error_path_not_found);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST_F(DosFiles, NewFilesGetTheirNameAsGivenAndTheUsualMode) {
  const mode_t mask = ::umask(022);
  make_file("MiXeD.App", "");
  ::umask(mask);
  EXPECT_TRUE(fs::exists("MiXeD.App"));
  EXPECT_EQ(mode_of("MiXeD.App"), 0644u);
}

TEST_F(DosFiles, ExistingNamesAreFoundWhateverTheirCase) {
  put_file("Piece.LIT", "piece");
  fs::create_directory("Sub");
  put_file("Sub/Inner.txt", "inner");

  EXPECT_EQ(read_all("PIECE.LIT"), "piece");
  EXPECT_EQ(read_all("piece.lit"), "piece");
  EXPECT_EQ(read_all("sub\\INNER.TXT"), "inner");
  EXPECT_EQ(read_all("SUB/inner.txt"), "inner");
  EXPECT_EQ(read_all(".\\SUB\\..\\piece.lit"), "piece");
  EXPECT_TRUE(file_exists("PIECE.LIT"));
  EXPECT_TRUE(file_exists("sub\\inner.TXT"));
  EXPECT_FALSE(file_exists("SUB"));
  EXPECT_FALSE(file_exists("PIECES.LIT"));

  // A new file in a directory found by another case goes into that directory.
  make_file("SUB\\NEW.TXT", "new");
  EXPECT_EQ(file_text("Sub/NEW.TXT"), "new");
  EXPECT_EQ(delete_file("sub\\new.txt"), error_none);
  EXPECT_FALSE(fs::exists("Sub/NEW.TXT"));
}

TEST_F(DosFiles, TheExactCaseWinsWhenNamesDifferOnlyInCase) {
  put_file("ab.txt", "lower");
  put_file("AB.TXT", "upper");
  EXPECT_EQ(read_all("ab.txt"), "lower");
  EXPECT_EQ(read_all("AB.TXT"), "upper");
  // Neither matches exactly: the same one is taken every time.
  const std::string first = read_all("Ab.Txt");
  EXPECT_TRUE(first == "lower" || first == "upper") << first;
  EXPECT_EQ(read_all("aB.tXT"), first);
}

TEST_F(DosFiles, AFileDoesNotStandInForADirectoryOfTheSameNameInAnotherCase) {
  // The file's name sorts first, so only its not being a directory passes it over.
  put_file("DATA", "a file");
  fs::create_directory("data");
  put_file("data/x.txt", "inside");
  EXPECT_EQ(read_all("Data\\X.TXT"), "inside");
  EXPECT_EQ(read_all("DATA"), "a file");
}

TEST_F(DosFiles, CodePage437NamesAreUtf8OnTheHost) {
  make_file(
      "\x81"
      "BER.TXT",
      "umlaut");
  EXPECT_EQ(file_text("\xC3\xBC"
                      "BER.TXT"),
            "umlaut");  // "ü" in UTF-8
  // ASCII letters fold; characters 128 to 255 compare exactly (0x9A is "Ü").
  EXPECT_EQ(read_all("\x81"
                     "ber.txt"),
            "umlaut");
  EXPECT_EQ(read_all("\x9A"
                     "BER.TXT"),
            "error 2");
  make_file("\xE1.TXT", "");  // beta
  EXPECT_TRUE(fs::exists("\xC3\x9F.TXT"));
}

TEST_F(DosFiles, WrittenBytesReadBackAndHandlesKeepTheirDirection) {
  std::uint16_t out = 0;
  ASSERT_EQ(create_new("DATA.BIN", attribute_archive, out), error_none);
  EXPECT_GE(out, 5);
  std::vector<std::uint8_t> bytes(3000);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 7);
  std::uint16_t done = 99;
  EXPECT_EQ(pc::dos::write(out, {bytes.data(), 1000}, done), error_none);
  EXPECT_EQ(done, 1000);
  EXPECT_EQ(pc::dos::write(out, {bytes.data() + 1000, 0}, done), error_none);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(pc::dos::write(out, {bytes.data() + 1000, 2000}, done), error_none);
  EXPECT_EQ(done, 2000);
  std::uint8_t scratch[4];
  EXPECT_EQ(pc::dos::read(out, scratch, done), error_access_denied);
  ASSERT_EQ(close(out), error_none);

  std::uint16_t in = 0;
  ASSERT_EQ(open_read("data.bin", in), error_none);
  EXPECT_EQ(pc::dos::write(in, {bytes.data(), 1}, done), error_access_denied);
  std::vector<std::uint8_t> back(4000);
  EXPECT_EQ(pc::dos::read(in, back, done), error_none);
  EXPECT_EQ(done, 3000);
  back.resize(done);
  EXPECT_EQ(back, bytes);
  EXPECT_EQ(pc::dos::read(in, scratch, done), error_none);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(close(in), error_none);
}

TEST_F(DosFiles, OpenReadRefusesWhatIsNoPlainFileWithoutWaiting) {
  fs::create_directory("folder");
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  std::uint16_t handle = 0;
  EXPECT_EQ(open_read("FOLDER", handle), error_access_denied);
  ::alarm(10);  // an open that waits for a writer ends the test instead of hanging it
  EXPECT_EQ(open_read("PIPE", handle), error_access_denied);
  ::alarm(0);
  EXPECT_EQ(open_read("NONE", handle), error_file_not_found);
  EXPECT_EQ(open_read("NONE\\NONE", handle), error_path_not_found);
  EXPECT_FALSE(file_exists("PIPE"));
}

// A size limit stands for a full disk: the write answers the bytes that fit
// and no error, as DOS does. Run in a child so the limit stays there.
TEST_F(DosFiles, AWriteBeyondTheSizeLimitAnswersAShortCountAndNoError) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
      ::_exit(10);
    std::uint16_t handle = 0;
    if (create_new("BIG.APP", attribute_archive, handle) != error_none)
      ::_exit(11);
    std::uint8_t bytes[300] = {};
    std::uint16_t done = 0;
    if (pc::dos::write(handle, bytes, done) != error_none)
      ::_exit(12);
    if (done != 100)
      ::_exit(13);
    if (pc::dos::write(handle, bytes, done) != error_none || done != 0)
      ::_exit(14);
    if (close(handle) != error_none)
      ::_exit(15);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(fs::file_size("BIG.APP"), 100u);
}

TEST_F(DosFiles, TheFileTableHoldsFifteenFilesAndResetEmptiesIt) {
  std::vector<std::uint16_t> handles;
  for (int i = 0; i < 15; ++i) {
    const std::string name = "F" + std::to_string(i);
    std::uint16_t handle = 0;
    ASSERT_EQ(create_new(name.c_str(), attribute_archive, handle), error_none) << name;
    handles.push_back(handle);
  }
  EXPECT_EQ(handles.front(), 5);
  EXPECT_EQ(handles.back(), 19);
  std::uint16_t handle = 0;
  EXPECT_EQ(create_new("ONE.MORE", attribute_archive, handle), error_too_many_open_files);
  EXPECT_FALSE(fs::exists("ONE.MORE"));
  EXPECT_EQ(open_read("F0", handle), error_too_many_open_files);

  ASSERT_EQ(close(handles[3]), error_none);
  EXPECT_EQ(open_read("F0", handle), error_none);
  EXPECT_EQ(handle, handles[3]);

  reset();
  EXPECT_EQ(close(handles[0]), error_invalid_handle);
  for (int i = 0; i < 15; ++i)
    ASSERT_EQ(open_read("F1", handle), error_none) << i;
}

TEST_F(DosFiles, BadHandlesAreRefused) {
  std::uint16_t handle = 0;
  ASSERT_EQ(create_new("ONE", attribute_archive, handle), error_none);
  ASSERT_EQ(close(handle), error_none);
  std::uint8_t byte = 0;
  std::uint16_t done = 0;
  for (std::uint16_t bad : {handle, std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{4},
                            std::uint16_t{20}, std::uint16_t{0xFFFF}}) {
    EXPECT_EQ(close(bad), error_invalid_handle) << bad;
    EXPECT_EQ(pc::dos::read(bad, {&byte, 1}, done), error_invalid_handle) << bad;
    EXPECT_EQ(pc::dos::write(bad, {&byte, 1}, done), error_invalid_handle) << bad;
    EXPECT_EQ(done, 0);
  }
}

TEST_F(DosFiles, ALeadingBackslashIsTheRootOfTheHost) {
  const std::string here = fs::current_path().string();
  if (here.find('\\') != std::string::npos ||
      here.find_first_not_of(
          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/_-.") !=
          std::string::npos)
    GTEST_SKIP() << "temporary directory has no plain DOS form: " << here;
  std::string dos_here = here;
  for (char& c : dos_here) {
    if (c == '/')
      c = '\\';
  }
  put_file("file.txt", "rooted");

  EXPECT_FALSE(file_exists("\\"));
  EXPECT_FALSE(file_exists(dos_here.c_str()));
  const std::string dos_file = dos_here + "\\FILE.TXT";
  EXPECT_TRUE(file_exists(dos_file.c_str()));
  EXPECT_EQ(read_all(dos_file.c_str()), "rooted");
  std::uint16_t handle = 0;
  EXPECT_EQ(open_read("\\", handle), error_access_denied);
  EXPECT_EQ(delete_file("\\"), error_access_denied);

  // The same place reached from the root by ".." still counts.
  const std::string via_parent =
      dos_here + "\\..\\" + fs::path(here).filename().string() + "\\file.txt";
  EXPECT_EQ(read_all(via_parent.c_str()), "rooted");
}

// A link is followed only as far as the current directory reaches: one that
// leads out of it, by any way, stands for no file.
TEST_F(DosFiles, LinksAreFollowedOnlyWithinTheCurrentDirectory) {
  const std::string outside = make_outside_file("pc_dos_secret_", 0600);
  const fs::path outside_directory = fs::path(outside + "_dir");
  fs::create_directory(outside_directory);
  put_file((outside_directory / "file.lit").string(), "outside");
  fs::create_directory("Sub");
  put_file("Plain.lit", "inside");
  put_file("Sub/Deep.lit", "deep");
  const std::string here = fs::current_path().string();
  const std::string outside_name = fs::path(outside).filename().string();
  struct Case {
    const char* link;  // made in the current directory, to `target`
    std::string target;
    const char* dos_name;
    std::string content;  // read through the link; empty: not found
  } cases[] = {
      {"Same.lit", "Plain.lit", "SAME.LIT", "inside"},
      {"Down.lit", "Sub/Deep.lit", "DOWN.LIT", "deep"},
      {"Absolute.lit", here + "/Plain.lit", "ABSOLUTE.LIT", "inside"},
      {"Chain.lit", "Same.lit", "CHAIN.LIT", "inside"},
      {"Sub/Back.lit", "../Plain.lit", "SUB\\BACK.LIT", "inside"},
      {"Out.lit", outside, "OUT.LIT", ""},
      {"Up.lit", "../" + outside_name, "UP.LIT", ""},
      {"Sub/Up.lit", "../../" + outside_name, "SUB\\UP.LIT", ""},
      {"Via.lit", "Sub/Up.lit", "VIA.LIT", ""},
      {"Dir", outside_directory.string(), "DIR\\FILE.LIT", ""},
  };
  for (const Case& c : cases)
    ASSERT_EQ(::symlink(c.target.c_str(), c.link), 0) << c.link;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos_name);
    EXPECT_EQ(file_exists(c.dos_name), !c.content.empty());
    EXPECT_EQ(read_all(c.dos_name),
              c.content.empty() ? "error " + std::to_string(error_file_not_found) : c.content);
  }
  // Nor is a file outside reached by its own name.
  std::string dos_outside = outside;
  for (char& c : dos_outside) {
    if (c == '/')
      c = '\\';
  }
  EXPECT_FALSE(file_exists(dos_outside.c_str()));
  EXPECT_EQ(read_all(dos_outside.c_str()), "error " + std::to_string(error_file_not_found));
  EXPECT_EQ(read_all(("..\\" + outside_name).c_str()),
            "error " + std::to_string(error_file_not_found));
  fs::remove_all(outside_directory);
  fs::remove(outside);
}

// Any bytes at all make a name that is refused or looked up, never a crash.
// Only lookups here, so that a random name cannot touch files outside.
TEST_F(DosFiles, ArbitraryBytesAreOnlyEverRefusedOrLookedUp) {
  fs::create_directory("Dir");
  put_file("Dir/a", "a");
  std::mt19937 random(1234);
  const char pieces[] = {'\\', '/', '.', 'a', 'A', 'd', 'D', 'i', 'R', ':', '\x81', '\x01', '\xFF'};
  for (int round = 0; round < 3000; ++round) {
    std::string name(random() % 300, '\0');
    for (char& c : name)
      c = random() % 2 != 0 ? pieces[random() % sizeof pieces]
                            : static_cast<char>(random() % 255 + 1);
    (void)file_exists(name.c_str());
    std::uint16_t handle = 0;
    const std::uint16_t error = open_read(name.c_str(), handle);
    if (error == error_none) {
      EXPECT_EQ(close(handle), error_none) << name;
    } else {
      EXPECT_TRUE(error == error_file_not_found || error == error_path_not_found ||
                  error == error_access_denied)
          << error;
    }
  }
  EXPECT_TRUE(file_exists("dir\\A"));
}

// What stands at a name before a replacement of it is committed.
enum class Older { none, same_case, other_case, read_only, link_outside, dangling_link };

TEST_F(DosFiles, ACommittedReplacementTakesTheOlderFilesPlaceWhateverItIs) {
  const std::string outside = make_outside_file("pc_dos_outside_", 0444);
  struct Case {
    Older older;
    const char* host_name;  // the name the new file has on the host
  } cases[] = {
      {Older::none, "Report.App"},         {Older::same_case, "Report.App"},
      {Older::other_case, "REPORT.app"},   {Older::read_only, "Report.App"},
      {Older::link_outside, "Report.App"}, {Older::dangling_link, "Report.App"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.older));
    switch (c.older) {
      case Older::none:
        break;
      case Older::same_case:
      case Older::other_case:
      case Older::read_only:
        put_file(c.host_name, "older");
        ::chmod(c.host_name, c.older == Older::read_only ? 0444 : 0644);
        break;
      case Older::link_outside:
        ASSERT_EQ(::symlink(outside.c_str(), c.host_name), 0);
        break;
      case Older::dangling_link:
        ASSERT_EQ(::symlink("nowhere", c.host_name), 0);
        break;
    }
    std::uint16_t handle = 0;
    ASSERT_EQ(create_replacement("Report.App", attribute_archive, handle), error_none);
    std::uint16_t done = 0;
    ASSERT_EQ(pc::dos::write(handle, pc::bytes_of("newer"), done), error_none);
    // Nothing at the name has changed yet; the new file stands beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()),
              c.older == Older::none ? 1 : 2);
    EXPECT_EQ(commit_replacement(handle), error_none);
    EXPECT_EQ(close(handle), error_invalid_handle);
    ASSERT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.host_name)));
    EXPECT_EQ(file_text(c.host_name), "newer");
    EXPECT_EQ(file_text(outside), "outside");
    EXPECT_EQ(mode_of(outside), 0444u);
    fs::remove(c.host_name);
  }
  fs::remove(outside);
}

// The older file's permission bits pass to the file that replaces it; a
// first file, or one that replaces a link, has the umask's.
TEST_F(DosFiles, AReplacementKeepsTheOlderFilesPermissionBits) {
  const std::string outside = make_outside_file("pc_dos_private_", 0600);
  struct Case {
    const char* what;
    int older_mode;  // -1 none, -2 a link to a private file outside
    std::uint16_t attributes;
    mode_t mask;
    mode_t mode;
  } cases[] = {
      {"private", 0600, attribute_archive, 022, 0600},
      {"group", 0640, attribute_archive, 077, 0640},
      {"read-only", 0444, attribute_archive, 022, 0444},
      {"made read-only", 0640, attribute_read_only, 022, 0440},
      {"set-user-ID dropped", 04755, attribute_archive, 022, 0755},
      {"first, umask 022", -1, attribute_archive, 022, 0644},
      {"first, umask 077", -1, attribute_archive, 077, 0600},
      {"over a link", -2, attribute_archive, 022, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.older_mode >= 0) {
      put_file("A-MORV.APP", "older");
      ASSERT_EQ(::chmod("A-MORV.APP", static_cast<mode_t>(c.older_mode)), 0);
    } else if (c.older_mode == -2) {
      ASSERT_EQ(::symlink(outside.c_str(), "A-MORV.APP"), 0);
    }
    const mode_t mask = ::umask(c.mask);
    std::uint16_t handle = 0;
    const std::uint16_t created = create_replacement("A-MORV.APP", c.attributes, handle);
    ::umask(mask);
    ASSERT_EQ(created, error_none);
    ASSERT_EQ(commit_replacement(handle), error_none);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("A-MORV.APP")));
    EXPECT_EQ(mode_of("A-MORV.APP"), c.mode);
    EXPECT_EQ(mode_of(outside), 0600u);
    fs::remove("A-MORV.APP");
  }
  fs::remove(outside);
}

// What `command` writes on its standard output, and whether it succeeded.
struct Ran {
  bool ok;
  std::string out;
};

Ran run(const std::string& command) {
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr)
    return {false, ""};
  std::string out;
  char buffer[256];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.append(buffer, n);
  return {::pclose(pipe) == 0, out};
}

// A save of "newer" over A-MORV.APP, made with `attributes`.
void save_newer(std::uint16_t attributes = attribute_archive) {
  std::uint16_t handle = 0;
  ASSERT_EQ(create_replacement("A-MORV.APP", attributes, handle), error_none);
  std::uint16_t done = 0;
  ASSERT_EQ(pc::dos::write(handle, pc::bytes_of("newer"), done), error_none);
  ASSERT_EQ(commit_replacement(handle), error_none);
}

// The older file's ACL and extended attributes pass to the file that
// replaces it, as setfacl and setfattr set them and getfacl and getfattr
// read them; an ACL the directory's default gave the new file does not stay
// where the older file had none.
TEST_F(DosFiles, AReplacementKeepsTheOlderFilesAclAndExtendedAttributes) {
  if (!run("command -v setfacl && command -v setfattr").ok) {
    GTEST_SKIP() << "no setfacl or setfattr (Debian's acl and attr)";
  }
  put_file("probe", "");
  if (!run("setfacl -m u:1234:r probe && setfattr -n user.probe -v 1 probe").ok) {
    GTEST_SKIP() << "the filesystem of " << dir_ << " has no ACLs or user attributes";
  }
  fs::remove("probe");
  struct Case {
    const char* what;
    const char* older;      // what is set on the older file, of mode 0640
    const char* directory;  // the directory's default ACL, or nullptr
    std::uint16_t attributes;
    const char* acl;  // the new file's, as getfacl writes it (and an empty line)
  } cases[] = {
      {"named user", "setfacl -m u:1234:rw-,g::r--,m::rw-", nullptr, attribute_archive,
       "user::rw-\nuser:1234:rw-\ngroup::r--\nmask::rw-\nother::---\n"},
      {"named user, made read-only", "setfacl -m u:1234:rw-,g::r--,m::rw-", nullptr,
       attribute_read_only,
       "user::r--\nuser:1234:rw-\t#effective:r--\ngroup::r--\nmask::r--\nother::---\n"},
      {"attributes", "setfattr -n user.note -v kept", nullptr, attribute_archive,
       "user::rw-\ngroup::r--\nother::---\n"},
      {"no ACL under a directory's default", "true", "setfacl -d -m u:1234:rwx .",
       attribute_archive, "user::rw-\ngroup::r--\nother::---\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put_file("A-MORV.APP", "older");
    ASSERT_EQ(::chmod("A-MORV.APP", 0640), 0);
    ASSERT_TRUE(run(std::string(c.older) + " A-MORV.APP").ok);
    ASSERT_TRUE(run("setfattr -n user.second -v 'two words' A-MORV.APP").ok);
    if (c.directory != nullptr) {
      ASSERT_TRUE(run(c.directory).ok);
    }
    const std::string attributes = run("getfattr -d A-MORV.APP").out;
    save_newer(c.attributes);
    EXPECT_EQ(file_text("A-MORV.APP"), "newer");
    EXPECT_EQ(run("getfacl -c A-MORV.APP").out, std::string(c.acl) + "\n");
    EXPECT_EQ(run("getfattr -d A-MORV.APP").out, attributes);
    EXPECT_NE(attributes.find("user.second=\"two words\""), std::string::npos);
    ASSERT_TRUE(run("setfacl -k .").ok);
    fs::remove("A-MORV.APP");
  }
}

// The older file's owner and group pass on where the process may give
// them: the superuser any, another user a group of its own.
TEST_F(DosFiles, AReplacementKeepsTheOlderFilesOwnerWhereItMayBeGiven) {
  uid_t uid = ::geteuid();
  gid_t gid = 0;
  if (uid == 0) {
    uid = 1234;
    gid = 2345;
  } else {
    gid_t groups[64];
    gid_t* const end = groups + std::max(::getgroups(64, groups), 0);
    const gid_t* other = std::find_if(groups, end, [](gid_t g) { return g != ::getegid(); });
    if (other == end) {
      GTEST_SKIP() << "neither the superuser nor in a second group: no owner to keep";
    }
    gid = *other;
  }
  put_file("A-MORV.APP", "older");
  ASSERT_EQ(::chown("A-MORV.APP", uid, gid), 0);
  save_newer();
  struct stat st {};
  ASSERT_EQ(::stat("A-MORV.APP", &st), 0);
  EXPECT_EQ(st.st_uid, uid);
  EXPECT_EQ(st.st_gid, gid);
  EXPECT_EQ(file_text("A-MORV.APP"), "newer");
}

// A save gives its name a file of its own: another hard link to the older
// file keeps the older text.
TEST_F(DosFiles, AReplacementOfAHardLinkedFileGivesTheNameAFileOfItsOwn) {
  put_file("A-MORV.APP", "older");
  ASSERT_EQ(::link("A-MORV.APP", "OTHER.APP"), 0);
  save_newer();
  EXPECT_EQ(file_text("A-MORV.APP"), "newer");
  EXPECT_EQ(file_text("OTHER.APP"), "older");
  EXPECT_EQ(fs::hard_link_count("A-MORV.APP"), 1u);
  EXPECT_EQ(fs::hard_link_count("OTHER.APP"), 1u);
}

// The names in the current directory.
std::set<std::string> entries() {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator("."))
    names.insert(entry.path().filename().string());
  return names;
}

// The one name in the current directory that `before` did not have.
std::string new_entry(const std::set<std::string>& before) {
  for (const std::string& name : entries()) {
    if (before.count(name) == 0)
      return name;
  }
  return "";
}

// A save in a child process, written and then killed, or held until `go`
// says on: the temporary file it leaves, and the child.
struct ChildSave {
  pid_t pid;
  std::string temporary;
  int go;  // written to let a held save commit
};

ChildSave start_child_save(const char* name, bool killed) {
  int ready[2];
  int go[2];
  if (::pipe(ready) != 0 || ::pipe(go) != 0)
    return {-1, "", -1};
  const std::set<std::string> before = entries();
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::uint16_t handle = 0;
    std::uint16_t done = 0;
    if (create_replacement(name, attribute_archive, handle) != error_none ||
        pc::dos::write(handle, pc::bytes_of("child"), done) != error_none)
      ::_exit(1);
    if (killed)
      ::raise(SIGKILL);
    char byte = 'r';
    if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1)
      ::_exit(2);
    ::_exit(commit_replacement(handle) == error_none ? 0 : 3);
  }
  ::close(ready[1]);
  ::close(go[0]);
  char byte = 0;
  if (killed)
    ::waitpid(pid, nullptr, 0);
  else if (::read(ready[0], &byte, 1) != 1)
    return {-1, "", go[1]};
  ::close(ready[0]);
  return {pid, new_entry(before), go[1]};
}

// A save removes the temporary files that saves killed half-way left in its
// directory, and nothing else: not the file of a save still running, not a
// name of another form, a directory, a link or what it leads to, nor
// anything in another directory.
TEST_F(DosFiles, ASaveRemovesTheTemporaryFilesThatKilledSavesLeftAndNothingElse) {
  const std::string outside = make_outside_file("pc_dos_target_", 0644);
  fs::create_directory("Sub");
  enum class Kind { file, directory, link, dangling_link, fifo, other_users_file };
  struct Case {
    std::string name;
    Kind kind;
    bool removed;
  } cases[] = {
      {"~0000001.TMP", Kind::file, true},           {"~ABCDEF9.TMP", Kind::file, true},
      {"~0000002.tmp", Kind::file, false},          {"~000000a.TMP", Kind::file, false},
      {"~00000003.TMP", Kind::file, false},         {"~000004.TMP", Kind::file, false},
      {"X0000005.TMP", Kind::file, false},          {"~0000006.TMP.OLD", Kind::file, false},
      {"~0000007.TMP", Kind::directory, false},     {"~0000008.TMP", Kind::link, false},
      {"~0000009.TMP", Kind::dangling_link, false}, {"~000000A.TMP", Kind::fifo, false},
      {"Sub/~000000B.TMP", Kind::file, false},      {"~000000C.TMP", Kind::other_users_file, false},
  };
  for (const Case& c : cases) {
    switch (c.kind) {
      case Kind::file:
        put_file(c.name, "left");
        break;
      case Kind::directory:
        fs::create_directory(c.name);
        put_file(c.name + "/inside", "inside");
        break;
      case Kind::link:
        ASSERT_EQ(::symlink(outside.c_str(), c.name.c_str()), 0);
        break;
      case Kind::dangling_link:
        ASSERT_EQ(::symlink("nowhere", c.name.c_str()), 0);
        break;
      case Kind::fifo:
        ASSERT_EQ(::mkfifo(c.name.c_str(), 0600), 0);
        break;
      case Kind::other_users_file:
        put_file(c.name, "another's");
        if (::geteuid() != 0 || ::chown(c.name.c_str(), 65534, 65534) != 0)
          fs::remove(c.name);  // only the superuser can make one
        break;
    }
  }
  const ChildSave running = start_child_save("B-MORV.APP", false);
  const ChildSave killed = start_child_save("A-MORV.APP", true);
  ASSERT_GT(running.pid, 0);
  ASSERT_NE(killed.temporary, "");
  ASSERT_NE(running.temporary, "");

  make_file("OTHER.APP", "");  // a plain create: no save, nothing removed
  EXPECT_TRUE(fs::exists(killed.temporary));
  std::uint16_t handle = 0;
  ASSERT_EQ(create_replacement("A-MORV.APP", attribute_archive, handle), error_none);
  ASSERT_EQ(commit_replacement(handle), error_none);

  EXPECT_FALSE(fs::exists(fs::symlink_status(killed.temporary))) << killed.temporary;
  EXPECT_TRUE(fs::exists(running.temporary)) << running.temporary;
  for (const Case& c : cases) {
    if (c.kind == Kind::other_users_file && ::geteuid() != 0)
      continue;
    EXPECT_EQ(!fs::exists(fs::symlink_status(c.name)), c.removed) << c.name;
  }
  EXPECT_EQ(file_text("~0000007.TMP/inside"), "inside");
  EXPECT_EQ(file_text(outside), "outside");

  // The running save goes on to its end.
  ASSERT_EQ(::write(running.go, "g", 1), 1);
  int status = -1;
  ASSERT_EQ(::waitpid(running.pid, &status, 0), running.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(file_text("B-MORV.APP"), "child");
  ::close(running.go);
  ::close(killed.go);
  fs::remove(outside);
}

// Two nodes of a BBS saving the same name at once: each save writes a file
// of its own and both succeed, the later taking the name, whole.
TEST_F(DosFiles, TwoSavesOfOneNameAtOnceBothSucceed) {
  const ChildSave other = start_child_save("N-MORV.APP", false);
  ASSERT_GT(other.pid, 0);
  std::uint16_t handle = 0;
  std::uint16_t done = 0;
  ASSERT_EQ(create_replacement("N-MORV.APP", attribute_archive, handle), error_none);
  ASSERT_EQ(pc::dos::write(handle, pc::bytes_of("parent"), done), error_none);
  ASSERT_EQ(commit_replacement(handle), error_none);
  EXPECT_EQ(file_text("N-MORV.APP"), "parent");
  ASSERT_EQ(::write(other.go, "g", 1), 1);
  int status = -1;
  ASSERT_EQ(::waitpid(other.pid, &status, 0), other.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(file_text("N-MORV.APP"), "child");
  EXPECT_EQ(entries(), std::set<std::string>{"N-MORV.APP"});
  ::close(other.go);
}

TEST_F(DosFiles, AReplacementLeftUncommittedLeavesTheOlderFileAsItWas) {
  fs::create_directory("Sub");
  const std::string older_path = "Sub/OLD.TXT";
  void (*const ways_to_leave[])(std::uint16_t) = {
      [](std::uint16_t handle) { EXPECT_EQ(abandon_replacement(handle), error_none); },
      [](std::uint16_t handle) { EXPECT_EQ(close(handle), error_none); },
      [](std::uint16_t) { remove_replacements(); },
      [](std::uint16_t) { reset(); },
  };
  for (auto leave : ways_to_leave) {
    put_file(older_path, "older");
    std::uint16_t handle = 0;
    ASSERT_EQ(create_replacement("SUB\\old.txt", attribute_archive, handle), error_none);
    std::uint16_t done = 0;
    ASSERT_EQ(pc::dos::write(handle, pc::bytes_of("newer"), done), error_none);
    // The new file is written in the directory of the name it is to take.
    EXPECT_EQ(std::distance(fs::directory_iterator("Sub"), fs::directory_iterator()), 2);
    leave(handle);
    EXPECT_EQ(std::distance(fs::directory_iterator("Sub"), fs::directory_iterator()), 1);
    EXPECT_EQ(file_text(older_path), "older");
    EXPECT_EQ(commit_replacement(handle), error_invalid_handle);
    reset();
  }
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST_F(DosFiles, ACommitThatCannotReplaceLeavesWhatStandsThere) {
  std::uint16_t handle = 0;
  ASSERT_EQ(create_replacement("NAME", attribute_archive, handle), error_none);
  // What stands at the name became a directory with something in it.
  fs::create_directory("NAME");
  put_file("NAME/inside", "inside");
  EXPECT_NE(commit_replacement(handle), error_none);
  EXPECT_EQ(file_text("NAME/inside"), "inside");
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
  EXPECT_EQ(close(handle), error_invalid_handle);
}

// A handle that is no replacement is neither committed nor abandoned.
TEST_F(DosFiles, OnlyAReplacementIsCommittedOrAbandoned) {
  std::uint16_t plain = 0;
  ASSERT_EQ(create_new("PLAIN", attribute_archive, plain), error_none);
  for (std::uint16_t bad : {plain, std::uint16_t{0}, std::uint16_t{20}}) {
    EXPECT_EQ(commit_replacement(bad), error_invalid_handle) << bad;
    EXPECT_EQ(abandon_replacement(bad), error_invalid_handle) << bad;
  }
  EXPECT_EQ(close(plain), error_none);
  EXPECT_TRUE(fs::exists("PLAIN"));
}

}  // namespace
