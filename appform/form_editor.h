// The form editor: the applicant fills the form one field at a time and ends
// it with F10 (accepted once the generic data are complete) or ESC.
#pragma once

#include <cstdint>

#include "appform/form_model.h"

namespace appform {

// Slots 1 to 25.
FieldSlot& field_slot(int number);

// Number of the last slot in use, set by the driver for each form.
extern std::uint8_t field_count;
// The slot whose cells show asterisks for what is typed; 0 for none.
extern std::uint8_t masked_slot;
// 1 once the applicant pressed ESC; the driver clears it before each form.
extern std::uint8_t cancelled_flag;

void draw_generic_labels();
void draw_prompt_line();
void edit_form();

// The editor's state and the slots as at load time.
void reset_form_editor();

}  // namespace appform
