// The whole run of the form generator: the kind selection screen, a form of
// the chosen kind, its save, and the closing panels.
#pragma once

#include <cstdint>

#include "appform/form_model.h"

namespace appform {

struct RunState {
  std::uint8_t saved_flag;        // 1 after any successful save
  std::uint8_t write_error_flag;  // 1 once a save failed
  std::uint16_t file_handle;      // handle of the file being or last written; 0 before any
  std::uint8_t file_open;         // 1 while the save in progress holds its file open
};

extern RunState run_state;

// The program: never returns, ends through DOS with return code 0, or 1
// after a save that failed.
void entry();

// The kind under the bar on Enter; false when the applicant leaves.
bool choose_kind(Kind& kind);
void set_up_form(Kind kind);
[[noreturn]] void end_run();

}  // namespace appform
