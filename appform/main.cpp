// The form generator's start: its command line, then the program on the
// terminal.
#include "appform/application_driver.h"
#include "host/launch/command_line.h"
#include "host/tty/tty_host.h"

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
        "Writes each application to the current directory as XX-MORV.APP, XX the\n"
        "first two characters of the handle; reads no files. The screen and the\n"
        "keys are the terminal's (/dev/tty); the terminal's screen comes back at\n"
        "the end.\n"
        "\n"
        "  -h, --help     show this help\n"
        "      --version  show the version\n"
        "\n"
        "See appform(1).\n"};

}  // namespace

int main(int argc, char** argv) {
  const host::launch::Request request = host::launch::read_command_line(command_line, argc, argv);
  if (!request.run)
    return request.exit_code;
  return host::tty::run(appform::entry, host::tty::EndScreen::restore);
}
