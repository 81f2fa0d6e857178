// The application file: each kind byte for byte as the fixtures hold it, its
// name, the replacing of an older file, and saves that fail.
#include "appform/application_file.h"

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstring>
#include <initializer_list>
#include <utility>

#include "appform/application_driver.h"
#include "appform/form_editor.h"
#include "appform_test_support.h"
#include "pc/dos.h"

namespace appform_test {
namespace {

using host::scripted::run;

// Fills and saves the form of `fixture` and leaves through both panels.
void save_and_leave(KeyScript& script, const FilledForm& form) {
  choose(script, form.kind);
  fill(script, form);
  script.key(f10);
}

void leave_after_save(KeyScript& script) {
  script.keys({escape, enter, enter});
}

struct FixtureCase {
  const char* fixture;
  const char* file_name;  // as it lies on the host
  std::size_t size;
};

class ApplicationFileBytes : public InTemporaryDirectory,
                             public ::testing::WithParamInterface<FixtureCase> {};

TEST_P(ApplicationFileBytes, MatchesFixture) {
  const FixtureCase& c = GetParam();
  const FilledForm form = read_fields(c.fixture);
  KeyScript script;
  save_and_leave(script, form);
  leave_after_save(script);
  const auto outcome = run(program);
  EXPECT_EQ(outcome.exit_code, 0);
  ASSERT_EQ(files(), std::vector<std::string>{c.file_name});
  const std::string written = read_file(c.file_name);
  const std::string expected = read_fixture(std::string(c.fixture) + ".app");
  EXPECT_EQ(written.size(), c.size);
  EXPECT_EQ(written, expected);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, ApplicationFileBytes,
                         ::testing::Values(
                             // One character in each generic field, everything else empty.
                             FixtureCase{"writer_one_char", "A-MORV.APP", 801},
                             FixtureCase{"courier_one_char", "A-MORV.APP", 740},
                             FixtureCase{"dist_site_one_char", "A-MORV.APP", 898},
                             // Every field at its maximum length.
                             FixtureCase{"writer_full", "Bc-MORV.APP", 1332},
                             FixtureCase{"courier_full", "Bc-MORV.APP", 1261},
                             FixtureCase{"dist_site_full", "Bc-MORV.APP", 1649},
                             // Characters 128 to 255, an empty why line, a 25-character Voice
                             // Phone, the typed new-user password behind its asterisks.
                             FixtureCase{"dist_site_mixed",
                                         "\xC3\x87"
                                         "a-MORV.APP",
                                         1218},
                             FixtureCase{"writer_sample", "Ni-MORV.APP", 1087},
                             FixtureCase{"courier_sample", "Re-MORV.APP", 943},
                             FixtureCase{"dist_site_sample", "Sy-MORV.APP", 1132}),
                         [](const auto& test) { return std::string(test.param.fixture); });

TEST(BuildFileName, TakesTwoCharactersAndReplacesWhatDosRefuses) {
  struct Case {
    std::string handle;
    std::string name;
  };
  const Case cases[] = {
      {"Zed", "Ze-MORV.APP"},
      {"Q", "Q-MORV.APP"},
      {"J R", "J^-MORV.APP"},
      {"A:\\x", "A^-MORV.APP"},
      {"\"*", "^^-MORV.APP"},
      {"+,", "^^-MORV.APP"},
      {"./", "^^-MORV.APP"},
      {":;", "^^-MORV.APP"},
      {"<=", "^^-MORV.APP"},
      {">?", "^^-MORV.APP"},
      {"[\\", "^^-MORV.APP"},
      {"]|", "^^-MORV.APP"},
      {"\x80\xFF", "\x80\xFF-MORV.APP"},
      {"-_", "-_-MORV.APP"},
      {"a^", "a^-MORV.APP"},
  };
  for (const Case& c : cases) {
    appform::reset_form_editor();
    appform::reset_application_file();
    appform::FieldSlot& handle = appform::field_slot(1);
    std::memcpy(handle.field_buffer, c.handle.data(), c.handle.size());
    handle.committed_length = static_cast<std::uint8_t>(c.handle.size());
    appform::build_file_name();
    EXPECT_EQ(std::string(appform::file_name()), c.name) << "handle " << c.handle;
  }
}

class ApplicationFileReplacing : public InTemporaryDirectory {};

TEST_F(ApplicationFileReplacing, AnOlderFileOfTheNameWhateverItsCase) {
  write_file("ze-morv.app", "an older application");
  const FilledForm form = read_fields("writer_one_char");
  FilledForm zed = form;
  zed.values[0] = "Zed";
  KeyScript script;
  save_and_leave(script, zed);
  leave_after_save(script);
  run(program);
  const auto names = files();
  ASSERT_EQ(names.size(), 1u);
  const std::string written = read_file(names[0]);
  EXPECT_EQ(written.size(), 801u);  // the Handle's line keeps its length
  EXPECT_NE(written.find("Handle: Zed"), std::string::npos);
}

TEST_F(ApplicationFileReplacing, AReadOnlyFileIsReplacedByTheFirstSave) {
  write_file("Ze-MORV.APP", "an older application");
  ASSERT_EQ(chmod("Ze-MORV.APP", 0444), 0);
  FilledForm zed = read_fields("writer_one_char");
  zed.values[0] = "Zed";
  KeyScript script;
  save_and_leave(script, zed);
  const std::size_t first_panel_key = script.next();
  leave_after_save(script);
  run(program);
  // Thanked, not refused.
  EXPECT_EQ(text_at(KeyScript::screen_before(first_panel_key + 1), 14, 12, 11), "Thank you f");
  ASSERT_EQ(files(), std::vector<std::string>{"Ze-MORV.APP"});
  EXPECT_NE(read_file("Ze-MORV.APP").find("Handle: Zed"), std::string::npos);
}

TEST_F(ApplicationFileReplacing, ASecondSaveOfTheSameRunWithTheSameStart) {
  FilledForm first = read_fields("courier_one_char");
  first.values[0] = "Zed";
  FilledForm second = read_fields("dist_site_one_char");
  second.values[0] = "Zebra";
  KeyScript script;
  save_and_leave(script, first);
  save_and_leave(script, second);
  leave_after_save(script);
  EXPECT_EQ(run(program).exit_code, 0);
  ASSERT_EQ(files(), std::vector<std::string>{"Ze-MORV.APP"});
  const std::string written = read_file("Ze-MORV.APP");
  EXPECT_NE(written.find("Dist Site Application"), std::string::npos);
  EXPECT_NE(written.find("Handle: Zebra"), std::string::npos);
}

// The write-error panel as the applicant sees it over the form.
void expect_write_error_panel_over_form(const host::scripted::Frame& screen) {
  EXPECT_EQ(char_at(screen, 13, 9), 201);
  EXPECT_EQ(char_at(screen, 22, 9), 200);
  EXPECT_EQ(text_at(screen, 14, 15, 51), "I'm sorry to report that an error has occurred when");
  // The form stays visible around the panel.
  EXPECT_EQ(text_at(screen, 3, 10, 7), "Handle:");
  EXPECT_EQ(text_at(screen, 23, 3, 1), "B");  // the third why line's first character
  EXPECT_EQ(char_at(screen, 25, 1), 196);
  EXPECT_EQ(text_at(screen, 12, 5, 4), "What");
}

class ApplicationFileFailing : public InTemporaryDirectory {};

// Saves each of `forms` in turn and leaves, Enter taken by the panel the last
// save shows: the run's exit status, and that panel.
std::pair<int, host::scripted::Frame> saved_in_turn(std::initializer_list<FilledForm> forms) {
  KeyScript script;
  for (const FilledForm& form : forms)
    save_and_leave(script, form);
  const std::size_t panel_key = script.key(enter);
  const int exit_code = run(program).exit_code;
  return {exit_code, KeyScript::screen_before(panel_key)};
}

TEST_F(ApplicationFileFailing, CreateRefusedShowsTheWriteErrorPanelOverTheForm) {
  ASSERT_EQ(mkdir("A-MORV.APP", 0755), 0);  // a directory where the file should go
  FilledForm form = read_fields("writer_one_char");
  form.values[18] = "Because";  // why line 3
  const auto [exit_code, panel] = saved_in_turn({form});
  EXPECT_EQ(exit_code, 1);
  expect_write_error_panel_over_form(panel);
  EXPECT_TRUE(shows_user_screen(host::scripted::last_frame()));
  EXPECT_TRUE(std::filesystem::is_directory("A-MORV.APP"));
  EXPECT_EQ(files(), std::vector<std::string>{"A-MORV.APP"});
}

// The superuser gives the working directory to nobody and becomes nobody, so
// that its permissions bind as they bind an applicant.
bool become_unprivileged() {
  constexpr uid_t nobody = 65534;
  if (lchown(".", nobody, nobody) != 0)
    return false;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (lchown(entry.path().c_str(), nobody, nobody) != 0)
      return false;
  }
  return setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0;
}

// Runs `body` in a child, unprivileged, whose files may grow to `limit`
// bytes, so that a write beyond it comes back short as on a full disk. The
// child answers through its exit status: 0 when every check held.
template <typename Body>
int in_applicants_child(rlim_t limit, Body body) {
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit size{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &size) != 0)
      _exit(100);
    if (geteuid() == 0 && !become_unprivileged())
      _exit(101);
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

// A writer form whose save fails: the write-error panel over the form, the
// user's screen back, exit status 1. The fixtures are read here, before the
// child becomes an applicant, who may not be let read them.
auto first_save_fails() {
  FilledForm form = read_fields("writer_one_char");
  form.values[18] = "Because";
  return [form] {
    const auto [exit_code, panel] = saved_in_turn({form});
    if (exit_code != 1)
      return 1;
    if (char_at(panel, 13, 9) != 201 || text_at(panel, 14, 15, 11) != "I'm sorry t")
      return 2;
    if (text_at(panel, 3, 10, 7) != "Handle:")
      return 3;
    if (!shows_user_screen(host::scripted::last_frame()))
      return 4;
    return 0;
  };
}

TEST_F(ApplicationFileFailing, DiskFullMidwayLeavesNoPartialFile) {
  EXPECT_EQ(in_applicants_child(400, first_save_fails()), 0);
  EXPECT_TRUE(files().empty());
}

auto disk_fills_during_second_save() {
  FilledForm first = read_fields("writer_one_char");
  first.values[0] = "Ab";
  const FilledForm second = read_fields("dist_site_full");
  // The earlier application as saved: the one-character fixture with Handle "Ab".
  std::string expected = read_fixture("writer_one_char.app");
  expected.replace(expected.find("Handle: A") + 9, 1, "b");
  return [first, second, expected] {
    const auto [exit_code, panel] = saved_in_turn({first, second});
    if (exit_code != 1)
      return 1;
    // Not thanked for an application that was not written.
    if (text_at(panel, 14, 15, 11) != "I'm sorry t")
      return 2;
    if (std::filesystem::exists("Bc-MORV.APP"))
      return 3;
    if (read_file("Ab-MORV.APP") != expected)
      return 4;
    return 0;
  };
}

TEST_F(ApplicationFileFailing, DiskFullAfterAnEarlierSaveStillReportsTheFailure) {
  EXPECT_EQ(in_applicants_child(1000, disk_fills_during_second_save()), 0);
  EXPECT_EQ(files(), std::vector<std::string>{"Ab-MORV.APP"});
}

mode_t mode_of(const char* path) {
  struct stat st {};
  EXPECT_EQ(lstat(path, &st), 0) << path;
  return st.st_mode & 07777;
}

struct FailingSave {
  const char* name;
  rlim_t file_size_limit;
  mode_t older_mode;
  mode_t directory_mode;
};

void PrintTo(const FailingSave& c, std::ostream* out) {
  *out << c.name;
}

class OlderApplicationSurvives : public InTemporaryDirectory,
                                 public ::testing::WithParamInterface<FailingSave> {};

TEST_P(OlderApplicationSurvives, ASaveThatFails) {
  const FailingSave& c = GetParam();
  const std::string older = read_fixture("courier_one_char.app");
  write_file("A-MORV.APP", older);
  ASSERT_EQ(chmod("A-MORV.APP", c.older_mode), 0);
  ASSERT_EQ(chmod(".", c.directory_mode), 0);
  EXPECT_EQ(in_applicants_child(c.file_size_limit, first_save_fails()), 0);
  ASSERT_EQ(chmod(".", 0755), 0);
  EXPECT_EQ(files(), std::vector<std::string>{"A-MORV.APP"});  // and no temporary file
  EXPECT_EQ(read_file("A-MORV.APP"), older);
  EXPECT_EQ(mode_of("A-MORV.APP"), c.older_mode);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, OlderApplicationSurvives,
    ::testing::Values(FailingSave{"disk_full", 400, 0644, 0755},
                      FailingSave{"disk_full_read_only_older_file", 400, 0444, 0755},
                      FailingSave{"read_only_directory", RLIM_INFINITY, 0644, 0555},
                      FailingSave{"read_only_directory_and_older_file", RLIM_INFINITY, 0444, 0555}),
    [](const auto& test) { return std::string(test.param.name); });

// An older file that is a link to a read-only file elsewhere: the link gives
// way to the new file, and what it led to keeps its bytes and its mode.
TEST_F(ApplicationFileReplacing, ALinkIsReplacedAndWhatItLedToIsLeftAlone) {
  char pattern[] = "/tmp/appform_elsewhere_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string elsewhere = std::string(pattern) + "/kept.app";
  write_file(elsewhere, "kept elsewhere");
  ASSERT_EQ(chmod(elsewhere.c_str(), 0444), 0);
  ASSERT_EQ(symlink(elsewhere.c_str(), "A-MORV.APP"), 0);
  KeyScript script;
  save_and_leave(script, read_fields("writer_one_char"));
  leave_after_save(script);
  EXPECT_EQ(run(program).exit_code, 0);
  EXPECT_EQ(mode_of(elsewhere.c_str()), 0444u);
  EXPECT_EQ(read_file(elsewhere), "kept elsewhere");
  ASSERT_EQ(files(), std::vector<std::string>{"A-MORV.APP"});
  struct stat st {};
  ASSERT_EQ(lstat("A-MORV.APP", &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(read_file("A-MORV.APP"), read_fixture("writer_one_char.app"));
  std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace appform_test
