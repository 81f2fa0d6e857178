// The application file: the accepted form as 24 lines of text in the current
// directory, written piece by piece through the DOS file services.
#pragma once

#include <cstdint>

#include "appform/form_model.h"

namespace appform {

// "XY-MORV.APP" and a zero byte: room for the longest name.
inline constexpr int file_name_size = 12;

// The name built by the last save, zero terminated.
const char* file_name();

void build_file_name();
// True when the whole file is written and has taken the place of any older
// file of its name; on failure nothing of it is left.
bool save_application(Kind kind);
bool write_generic_block();
bool write_spaces(int count);
bool write_line_end();

// The file name and handle as at load time.
void reset_application_file();

}  // namespace appform
