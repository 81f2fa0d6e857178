#include "appform/application_driver.h"

#include "appform/application_file.h"
#include "appform/form_editor.h"
#include "appform/screen_primitives.h"
#include "closing_panels.h"
#include "host/host.h"
#include "pc/byte_view.h"
#include "pc/interrupts.h"
#include "pc/key_table.h"
#include "pc/keyboard.h"
#include "selection_screen_image.h"

namespace appform {
namespace {

struct RunState {
  std::uint8_t saved_flag;        // 1 after any successful save
  std::uint8_t write_error_flag;  // 1 once a save failed
};

RunState run_state;

constexpr std::uint8_t first_option_row = 16;
constexpr std::uint8_t last_option_row = 18;
constexpr std::uint8_t bar_column = 25;
constexpr std::uint16_t bar_width = 32;

void paint_bar_row(std::uint8_t row, std::uint8_t attribute) {
  set_position(row, bar_column);
  paint_attributes(bar_width, attribute);
}

void move_bar_up() {
  const std::uint8_t row = current_row();
  paint_bar_row(row, option_attribute);
  paint_bar_row(row == first_option_row ? last_option_row : static_cast<std::uint8_t>(row - 1),
                bar_attribute);
}

void move_bar_down() {
  const std::uint8_t row = current_row();
  paint_bar_row(row, option_attribute);
  paint_bar_row(row == last_option_row ? first_option_row : static_cast<std::uint8_t>(row + 1),
                bar_attribute);
}

// A panel is its byte count, low byte first, and then its cells.
void show_panel(const std::uint8_t* panel, std::uint8_t first_row) {
  const auto count = static_cast<std::uint16_t>(panel[0] | (panel[1] << 8));
  set_position(first_row, 1);
  copy_cells({panel + 2, count});
  read_key();
}

void dos(pc::Registers& regs) {
  pc::call_interrupt(0x21, regs);
}

// A failed save ends the run with 1, so that whoever started it can tell.
[[noreturn]] void end_program(std::uint8_t return_code) {
  pc::Registers regs{};
  regs.ax = 0x4C00;
  regs.set_al(return_code);
  dos(regs);
  // Terminate does not come back; should it ever, end the same way.
  host::terminate(return_code);
}

void reset_run_state() {
  run_state = RunState{};
  reset_screen_primitives();
  reset_form_editor();
  reset_application_file();
}

}  // namespace

bool choose_kind(Kind& kind) {
  clear_screen();
  copy_cells(appform_data::selection_screen_image);
  paint_bar_row(first_option_row, bar_attribute);
  for (;;) {
    // The kind selection takes no text: a character that may have been an
    // Alt key is that key, so that Alt+Q leaves whatever the terminal sent.
    const std::uint16_t key = pc::alt_reading(read_key());
    const std::uint8_t character = pc::character_of(key);
    if (character == pc::character_of(pc::key::enter)) {
      const std::uint8_t row = current_row();
      kind = row == first_option_row       ? Kind::writer
             : row == first_option_row + 1 ? Kind::courier
                                           : Kind::dist_site;
      return true;
    }
    if (character == pc::character_of(pc::key::escape) || key == pc::alt_key('q'))
      return false;
    if (key == pc::key::up) {
      move_bar_up();
    } else if (key == pc::key::down) {
      move_bar_down();
    } else if (character == '8') {
      move_bar_up();
    } else if (character == '2') {
      move_bar_down();
    }
  }
}

void set_up_form(Kind kind) {
  const KindForm& form = kind_form(kind);
  cancelled_flag = 0;
  clear_screen();
  set_position(1, 1);
  write_text({form.title_line, line_length}, frame_attribute);
  set_position(2, 1);
  write_text({rule_line, line_length}, frame_attribute);
  draw_generic_labels();
  for (int i = 0; i < form.question_count; ++i) {
    const Label& question = form.questions[i];
    set_position(question.row, question.column);
    write_text(pc::bytes_of(question.text), label_attribute);
  }
  paint_column(form.colon_column.first_row, form.colon_column.column, form.colon_column.rows);
  set_position(20, 1);
  write_text({form.why_header, line_length}, frame_attribute);
  draw_prompt_line();
  field_count = form.field_count;
  masked_slot = form.masked_slot;
  for (int number = first_kind_slot; number <= form.field_count; ++number) {
    const Place& place = form.places[number - first_kind_slot];
    FieldSlot& slot = field_slot(number);
    slot.row = place.row;
    slot.column = place.column;
    slot.maximum_length = place.maximum_length;
  }
}

void end_run() {
  // A failed save ends the run whatever came before it: the applicant
  // learns that this application was not written.
  if (run_state.write_error_flag == 1) {
    show_panel(appform_data::write_error_panel, 13);
  } else if (run_state.saved_flag == 1) {
    show_panel(appform_data::thank_you_panel, 13);
    show_panel(appform_data::upload_panel, 12);
  } else {
    show_panel(appform_data::no_applications_panel, 13);
  }
  restore_console();
  end_program(run_state.write_error_flag);
}

void entry() {
  reset_run_state();
  save_console();
  hide_cursor();
  for (;;) {
    Kind kind;
    if (!choose_kind(kind))
      end_run();
    set_up_form(kind);
    edit_form();
    if (cancelled_flag == 1)
      continue;  // shredded: nothing is written
    if (!save_application(kind)) {
      run_state.write_error_flag = 1;
      end_run();
    }
    run_state.saved_flag = 1;
  }
}

}  // namespace appform
