// A fade's last step is shown even when a slow link skips the steps before
// it: the image at which the palette stops moving one way, brighter or
// darker, is kept while the frame before it is still on its way, and sent
// before any later one.
#pragma once

#include "host/tty/output/renderer.h"

namespace host::tty {

struct FadeEnds {
  static constexpr int capacity = 4;  // more ends waiting than this: the later ones are lost
  ScreenImage kept[capacity];         // oldest first
  int count;
  ScreenImage seen;  // the image taken last, once one was
  bool seen_any;
  int trend;  // whether it was brighter (1) or darker (-1) than the one before, or 0
};

void fade_ends_reset(FadeEnds& ends);

// Takes the image `next` as the program now shows it, with `sent`, the last
// image sent to the terminal.
void fade_ends_take(FadeEnds& ends, const ScreenImage& next, const ScreenImage& sent);

// The oldest end kept, or null; and dropping it once sent.
const ScreenImage* fade_end_waiting(const FadeEnds& ends);
void fade_end_sent(FadeEnds& ends);

}  // namespace host::tty
