// The steps of a fade that the program shows while the link is still busy
// with a frame before them, as the steps right after a new picture are:
// rather than skipped, they are kept and shown once the link is free, each
// at least half as long after the one before as the program took between
// them, until the screen has caught up. Only where the link carries the
// steps about as fast as they come, and the screen falls no further behind
// than a fifth of a second; else steps are skipped. Where a link adds
// bytes of its own to each write (ssh's packet), that would take a small
// step longer than the time between steps, a few kept steps share a write.
#pragma once

#include <cstdint>

#include "host/tty/link/frame_pacing.h"
#include "host/tty/output/renderer.h"

namespace host::tty {

inline constexpr std::uint64_t fade_steps_lag_us = 200'000;
inline constexpr int fade_steps_per_write_most = 4;
// The steps of a whole fade: the PC's colours have 64 levels, a step each.
inline constexpr std::uint64_t fade_steps_whole_fade = 64;
// A program sets a step's colours in several writes (the PC's palette
// writes take about a millisecond each): changes this soon after a step
// kept are part of it.
inline constexpr std::uint64_t fade_step_writes_us = 2000;

struct FadeSteps {
  static constexpr int capacity = 32;
  std::uint8_t rgb[capacity][16][3];  // the palette of each step kept, oldest first from `first`
  std::uint64_t at_us[capacity];      // when the program showed it
  int first;
  int count;
  std::uint64_t sent_us;     // when the last step kept went
  std::uint64_t sent_at_us;  // when the program had shown it
};

void fade_steps_reset(FadeSteps& steps);

// Keeps the palette `rgb` the program showed at `now_us`; where that would
// put the screen too far behind, or no more fit, the steps kept are dropped
// instead and false answered.
bool fade_steps_keep(FadeSteps& steps, const std::uint8_t (&rgb)[16][3], std::uint64_t now_us);

// The newest step kept takes `rgb` instead, as the rest of its writes;
// false where none is kept.
bool fade_steps_amend_newest(FadeSteps& steps, const std::uint8_t (&rgb)[16][3]);

// The newest palette kept, or null.
const std::uint8_t (*fade_steps_newest(const FadeSteps& steps))[3];

// The oldest palette kept, or null; when it may go; and dropping it once
// sent at `now_us`.
const std::uint8_t (*fade_steps_oldest(const FadeSteps& steps))[3];
std::uint64_t fade_steps_due_us(const FadeSteps& steps);
void fade_steps_sent(FadeSteps& steps, std::uint64_t now_us);

// The time a step of `bytes` takes on the link where `shared` steps go in
// one write, what the link adds to the write shared among them.
std::uint64_t fade_step_link_us(const FramePacing& pacing, std::uint64_t bytes, int shared);

// Whether the link carries steps of `bytes`, shown `between_us` apart, as
// they come, the most sharing a write: in less time a step, or slower by so
// little that a whole fade's steps fall no further behind than the lag
// allows (where ssh's packet makes each step take a little longer than the
// program takes between them, they are kept rather than skipped).
bool fade_steps_carried(const FramePacing& pacing, std::uint64_t bytes, std::uint64_t between_us);

// How many of the oldest steps kept go in the next write: the fewest that
// the link carries in less time a step than the program took between the
// steps kept, each of `step_bytes`; at most as many as are kept.
int fade_steps_per_write(const FadeSteps& steps, const FramePacing& pacing,
                         std::uint64_t step_bytes);

}  // namespace host::tty
