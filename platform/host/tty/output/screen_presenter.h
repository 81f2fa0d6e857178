// The PC's screen shown in the terminal: each time the program waits, the
// image as it stands is drawn, only what changed, in the view that the
// terminal's size gives, or a notice while the terminal is too small for it.
#pragma once

#include <cstdint>

#include "host/tty/link/fade_ends.h"
#include "host/tty/link/fade_steps.h"
#include "host/tty/link/frame_pacing.h"
#include "host/tty/output/renderer.h"
#include "host/tty/output/screen_view.h"
#include "host/tty/output/terminal_palette.h"
#include "host/tty/session/palette_restore.h"
#include "host/tty/session/terminal_device.h"
#include "host/tty/session/terminal_kind.h"
#include "host/tty/session/terminal_modes.h"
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
  FadeSteps fade_steps;
  ScreenImage step_image;          // the screen as sent with the oldest step kept
  std::uint64_t step_bytes = 0;    // the last frame that changed the palette alone, query and all
  std::uint64_t last_step_us = 0;  // when the program last changed the palette alone
  // Kept steps that go in one write, with room for the query after them.
  char steps_out[fade_steps_per_write_most * palette_capacity + frame_suffix];
  // The last picture drawn again in colours of its own, to see whether the
  // link takes it in time.
  Renderer end_renderer;
};

// Ready to draw on a terminal of `kind`.
void start_presenter(ScreenPresenter& presenter, const TerminalKind& kind);

// Measures the terminal and draws the next frame whole; the picture's last
// row goes to the modes, for the cursor's place after the run.
void measure_terminal(ScreenPresenter& presenter, const TerminalDevice& device,
                      TerminalModes& modes);

// What is drawn, as the terminal's answers tell what it can do.
const TerminalTraits& presenter_traits(const ScreenPresenter& presenter);
// The terminal reads `kind`'s character set, and draws as such a terminal
// does; the next frame is drawn whole.
void presenter_use_charset(ScreenPresenter& presenter, const TerminalKind& kind);
void presenter_use_bright_backgrounds(ScreenPresenter& presenter);
void presenter_use_synchronized_output(ScreenPresenter& presenter);
void presenter_use_repeat(ScreenPresenter& presenter);
// The terminal answered for all of its sixteen colours and takes them set
// in `form`: the cells are drawn in them from the next frame on, and the
// PC's palette set in them. False, and nothing changed, for a BBS terminal.
bool presenter_use_palette(ScreenPresenter& presenter, PaletteForm form);

// The link as the answers time it, for the frames' pace: the start's first
// answer took `round_trip_us`, its second `took_us` after `asked_bytes`
// went; a frame's query was answered at `now_us`.
void presenter_link_timed(ScreenPresenter& presenter, std::uint64_t round_trip_us,
                          std::uint64_t asked_bytes, std::uint64_t took_us);
void presenter_frame_answered(ScreenPresenter& presenter, std::uint64_t now_us);
// How long a lone ESC waits for the rest of a key on this link.
std::uint32_t presenter_escape_wait_ms(const ScreenPresenter& presenter);

// Tells every way out of the run the answers the frames' queries still
// await, after the pacing took one.
void publish_answers_awaited(const ScreenPresenter& presenter);

// After a stop, the terminal taken again: the answers awaited were taken in
// as it was given back; the screen is measured and drawn whole.
void presenter_resume(ScreenPresenter& presenter, const TerminalDevice& device,
                      TerminalModes& modes);

// Measures the terminal again after a resize the signals reported.
void follow_resize(ScreenPresenter& presenter, const TerminalDevice& device, TerminalModes& modes);

// Whether the too-small notice stands in for the screen.
bool screen_hidden(const ScreenPresenter& presenter);

// Shows the image as it stands, the colours a frame sets added to
// `palette`, which gives them back, before it goes; the final frame shows
// blinking text visible, as it stays after the run, and goes at once, with
// no query after it, in colours of its own where the run keeps its last
// picture.
void present(ScreenPresenter& presenter, const TerminalDevice& device, TerminalModes& modes,
             PaletteRestore& palette, bool final_frame = false);

// The last picture shown drawn again in colours of its own, as the final
// frame is, for a run that ends at once: only where the link takes it in a
// tenth of a second.
void show_end_in_own_colours(ScreenPresenter& presenter, const TerminalDevice& device,
                             const TerminalModes& modes);

// Milliseconds from `now` to the next frame that time alone brings, or -1.
int presenter_timeout_ms(const ScreenPresenter& presenter, std::uint64_t now);

// The terminal row (from 1) that shows the PC's cursor.
int terminal_row_of_pc_cursor(const ScreenPresenter& presenter);

}  // namespace host::tty
