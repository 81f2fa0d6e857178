// The viewer's start: its command line, then the pack: the built-in one's
// directory as the current one, or another pack opened; then the program on
// the terminal.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "catalogue_entries.h"
#include "host/launch/command_line.h"
#include "host/launch/pack_directory.h"
#include "host/launch/put.h"
#include "host/tty/session/tty_host.h"
#include "pack/pack_source.h"
#include "pack_menu.h"
#include "pack_viewer.h"
#include "packs_viewer.h"
#include "pc/dos.h"
#include "piece_display.h"
#include "reader/piece_reader.h"
#include "viewer_driver.h"

namespace {

constexpr host::launch::CommandLine command_line{
    .program = "litview",
    .operand = "PACK",
    .help =
        "Shows the pieces of a literature pack on an 80x25 text screen.\n"
        "\n"
        "PACK is a pack's directory, or its archive (zip, LHA, RAR, 7z, CAB, tar).\n"
        "Without it, the current directory when it holds any of the built-in\n"
        "pack's pieces, else the pack installed with litview. Another pack than\n"
        "the built-in one is listed by its pieces' SAUCE records, in a menu of its\n"
        "own; letters jump to the next name that starts with them. A folder of\n"
        "packs' archives lists its packs first.\n"
        "\n"
        "Keys: 1 or 2 picks a menu design, ESC leaves the prompt. In the menu the up\n"
        "and down arrows (or 8 and 2) move the bar, Enter reads the piece (a key\n"
        "stops it), S switches the design, ESC leaves through the credits.\n"
        "Ctrl+C or Ctrl+\\ ends the run at once, Ctrl+Z suspends it.\n"
        "\n"
        "Reads the pieces in the pack (never extracted) and writes no files.\n"
        "The screen and the keys are the terminal's (/dev/tty); the menus and\n"
        "pieces go to standard output, which may be redirected.\n"
        "\n"
        "As a BBS door, the screen and the keys are the caller's, over the\n"
        "socket or the terminal that the BBS's DOOR32.SYS names.\n"
        "\n"
        "  -h, --help            show this help\n"
        "      --version         show the version\n"
        "      --door FILE       run as a BBS door, FILE the BBS's DOOR32.SYS\n"
        "      --charset=SET     the terminal reads SET: cp437 or utf-8\n"
        "      --idle MINUTES    end the run after MINUTES idle (door: 5; 0: never)\n"
        "      --baud RATE       another pack's pieces come in at RATE bits a second\n"
        "                        (300 to 115200, 0: at once) instead of a line each 50 ms\n"
        "      --time MINUTES    as a door, stay at most MINUTES\n"
        "\n"
        "See litview(1).\n",
    .applications = false,
    .baud = true};

// True when the current directory holds any of the catalogue's pieces, as
// the viewer looks for them.
bool holds_a_piece() {
  for (const catalogue_data::Entry& entry : catalogue_data::entries) {
    char name[32];
    const int length = std::snprintf(name, sizeof name, "%s%.*s", entry.base_name,
                                     static_cast<int>(viewer::piece_extension.size()),
                                     viewer::piece_extension.data());
    if (length < static_cast<int>(sizeof name) && pc::dos::file_exists(name))
      return true;
  }
  return false;
}

bool is_directory(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Opens another pack than the built-in one; false after a one-line error.
bool open_other_pack(const char* path, const char* shown) {
  pack::Problem problem{};
  if (pack::open_pack(path, problem)) {
    viewer::packs::set_pack_name(shown);
    return true;
  }
  host::launch::put(STDERR_FILENO, {command_line.program, ": ", shown, ": ", problem.text, "\n"});
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const host::launch::Request request = host::launch::read_command_line(command_line, argc, argv);
  if (!request.run)
    return request.exit_code;
  if (request.baud >= 0)
    viewer::reader::set_piece_pace(request.baud);
  const char* const named = request.operand;
  if (named != nullptr && !is_directory(named)) {
    if (!open_other_pack(named, named))
      return host::launch::exit_no_pack;
    return host::tty::run(viewer::packs::run_pack_viewer, host::tty::EndScreen::keep, request);
  }
  if (!host::launch::enter_pack_directory(command_line.program, named, holds_a_piece))
    return host::launch::exit_no_pack;
  // A folder that holds none of the built-in pack's pieces is a folder of
  // packs when it holds archives, else another pack.
  if (named != nullptr && !holds_a_piece() && viewer::packs::holds_packs(".")) {
    viewer::packs::set_packs_folder(".", named);
    return host::tty::run(viewer::packs::run_packs_viewer, host::tty::EndScreen::keep, request);
  }
  if (named != nullptr && !holds_a_piece()) {
    if (!open_other_pack(".", named))
      return host::launch::exit_no_pack;
    return host::tty::run(viewer::packs::run_pack_viewer, host::tty::EndScreen::keep, request);
  }
  return host::tty::run(viewer::run_viewer, host::tty::EndScreen::keep, request);
}
