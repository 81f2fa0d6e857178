// The form generator's start: its command line, then the program on the
// terminal.
#include "appform/application_driver.h"
#include "host/launch/command_line.h"
#include "host/launch/pack_directory.h"
#include "host/tty/session/tty_host.h"

namespace {

constexpr host::launch::CommandLine command_line{
    .program = "appform",
    .operand = nullptr,
    .help =
        "Fills in an application to join the group, as a writer, a courier or a\n"
        "dist site, on an 80x25 text screen.\n"
        "\n"
        "Keys: up and down arrows (or 8 and 2) and Enter pick the kind, ESC leaves.\n"
        "In the form Tab, Enter and the down arrow go to the next field, Shift+Tab\n"
        "and the up arrow to the one before, Backspace takes back a character,\n"
        "F10 saves the application, ESC drops it.\n"
        "Ctrl+C or Ctrl+\\ ends the run at once, Ctrl+Z suspends it.\n"
        "\n"
        "Writes each application to the current directory, or the one --applications\n"
        "names, as XX-MORV.APP, XX the first two characters of the handle; reads no\n"
        "files. The screen and the keys are the terminal's (/dev/tty); the terminal's\n"
        "screen comes back at the end. As a BBS door, they are the caller's, over\n"
        "the socket or the terminal that the BBS's DOOR32.SYS names.\n"
        "\n"
        "  -h, --help              show this help\n"
        "      --version           show the version\n"
        "      --door FILE         run as a BBS door, FILE the BBS's DOOR32.SYS\n"
        "      --charset=SET       the terminal reads SET: cp437 or utf-8\n"
        "      --idle MINUTES      end the run after MINUTES idle (door: 5; 0: never)\n"
        "      --time MINUTES      as a door, stay at most MINUTES\n"
        "      --applications DIR  write the applications into DIR\n"
        "\n"
        "See appform(1).\n",
    .applications = true};

}  // namespace

int main(int argc, char** argv) {
  const host::launch::Request request = host::launch::read_command_line(command_line, argc, argv);
  if (!request.run)
    return request.exit_code;
  if (request.applications != nullptr &&
      !host::launch::enter_named_directory(command_line.program, "applications",
                                           request.applications))
    return host::launch::exit_no_directory;
  return host::tty::run(appform::entry, host::tty::EndScreen::restore, request);
}
