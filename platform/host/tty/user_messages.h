// What the terminal host tells the user on standard error, a line each that
// starts with the program's name: why a run cannot start, and a report that
// standard output did not bring to the screen, once the run is over.
#pragma once

#include <string_view>

namespace host::tty {

void say_no_terminal();
void say_cannot_place_cursor(const char* term);

// Keeps a line (without its line end) to be said when the run ends; a
// second one takes the place of the first.
void keep_report(std::string_view line);

// Says the kept line, if any, with the terminal already given back: on
// standard error, or on the terminal where standard error is the file that
// standard output is, which gets no more than the program wrote.
void say_kept_report();

}  // namespace host::tty
