// The whole run of the form generator: the kind selection screen, a form of
// the chosen kind, its save, and the closing panels.
#pragma once

#include "appform/form_model.h"

namespace appform {

// The program: never returns, ends through DOS with return code 0, or 1
// after a save that failed.
void entry();

// The kind under the bar on Enter; false when the applicant leaves.
bool choose_kind(Kind& kind);
void set_up_form(Kind kind);
[[noreturn]] void end_run();

}  // namespace appform
