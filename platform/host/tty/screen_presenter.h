// The PC's screen shown in the terminal: each time the program waits, the
// image as it stands is drawn, only what changed, in the view that the
// terminal's size gives, or a notice while the terminal is too small for it.
#pragma once

#include <cstdint>

#include "host/tty/fade_ends.h"
#include "host/tty/frame_pacing.h"
#include "host/tty/renderer.h"
#include "host/tty/screen_view.h"
#include "host/tty/terminal_device.h"
#include "host/tty/terminal_kind.h"
#include "host/tty/terminal_modes.h"
#include "pc/machine.h"

namespace host::tty {

// What the terminal shows and what is to go to it next.
struct ScreenPresenter {
  Renderer renderer;
  ScreenImage image;
  ScreenImage shown_image;  // what the renderer last drew, while renderer.valid
  ScreenImage view_image;   // the image as a 24-row view shows it
  int columns = 0;          // the terminal's size
  int rows = 0;
  ScreenView view{0, 0, pc::screen_rows, true};
  int hidden = pc::screen_rows - 1;  // the row a 24-row view leaves out
  bool notice_shown = false;
  bool blink_active = false;
  FramePacing pacing;
  bool frame_held = false;  // the screen changed while the link was busy
  FadeEnds fade_ends;
};

// Ready to draw on a terminal of `kind`.
void start_presenter(ScreenPresenter& presenter, const TerminalKind& kind);

// Measures the terminal and draws the next frame whole; the picture's last
// row goes to the modes, for the cursor's place after the run.
void measure_terminal(ScreenPresenter& presenter, const TerminalDevice& device,
                      TerminalModes& modes);

// How long a lone ESC waits on the link as its answers show it.
std::uint32_t escape_wait_for_pacing();

// Measures the terminal again after a resize the signals reported.
void follow_resize(ScreenPresenter& presenter, const TerminalDevice& device, TerminalModes& modes);

// Whether the too-small notice stands in for the screen.
bool screen_hidden(const ScreenPresenter& presenter);

// Shows the image as it stands, the terminal taken again first after a stop;
// the final frame shows blinking text visible, as it stays after the run, and
// goes at once, with no query after it.
void present(ScreenPresenter& presenter, const TerminalDevice& device, TerminalModes& modes,
             bool final_frame = false);

// Milliseconds from `now` until the answers to the frames' queries that are
// still on their way are overdue, 0 when none is.
int frame_answers_due_ms(const ScreenPresenter& presenter, std::uint64_t now);

// Milliseconds from `now` to the next frame that time alone brings, or -1.
int presenter_timeout_ms(const ScreenPresenter& presenter, std::uint64_t now);

// The terminal row (from 1) that shows the PC's cursor.
int terminal_row_of_pc_cursor(const ScreenPresenter& presenter);

}  // namespace host::tty
