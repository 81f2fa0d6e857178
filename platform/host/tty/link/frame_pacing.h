// When the next frame may go to the terminal. Each frame is followed by a
// device attributes query; the terminal answers it once it has taken every
// byte before it, so the answers tell how far behind it is, whatever lies
// between (a pseudo-terminal, ssh, a slow line). From their times the link's
// round trip and rate are known, and a frame goes out once the frames before
// it have left the link: on a slow link the screen then skips states rather
// than falling behind, while a local terminal, which answers at once, gets
// every frame; as long as it answers within a few milliseconds, only a frame
// now and then carries the query. A terminal that never answered is written to as fast as the
// program draws, and one that stops answering is waited for only so long.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host::tty {

// The query after each frame, and the last one at the start: primary device
// attributes, which every terminal answers and the key decoder knows as an
// answer, not as a key.
inline constexpr char attributes_query[] = "\x1b[c";
inline constexpr std::size_t attributes_query_size = sizeof attributes_query - 1;

// A terminal that answers a frame's query within this time is as good as
// local: a query goes with one frame in each probe interval only.
inline constexpr std::uint64_t local_answer_us = 2000;
inline constexpr std::uint64_t probe_interval_us = 50'000;

// A frame's answer is overdue, and the terminal taken as silent, once it is
// late by as long again as it should take at the link's rate, and this
// margin for a terminal busy drawing. While the rate is not known, a local
// terminal is taken to be as quick as a pseudo-terminal and a remote one as
// slow as a 2400 bit/s modem, or as slow as the start-up query's round trip
// allows where that is quicker: a terminal that took the query's bytes in a
// few milliseconds, as a busy machine's own terminal may, is no modem.
inline constexpr std::uint64_t answer_margin_us = 1'000'000;
inline constexpr std::uint64_t local_bytes_per_s = 10'000'000;
inline constexpr std::uint64_t slowest_bytes_per_s = 240;

// The jitter a remote link is taken to have until its answers tell.
inline constexpr std::uint64_t first_jitter_us = 20'000;

struct FramePacing {
  struct Sent {
    std::uint64_t at_us;
    std::uint64_t bytes;
  };
  static constexpr int capacity = 256;
  bool answers = false;              // the terminal answered the start-up query
  bool silent = false;               // a frame's answer is overdue: frames go without waiting
  std::uint64_t round_trip_us = 0;   // the quickest answer seen
  std::uint64_t jitter_us = 0;       // how far answers stray from when they are due, smoothed
  std::uint64_t last_answer_us = 0;  // how long the last answer took
  std::uint64_t last_query_us = 0;   // when the last query went
  std::uint64_t bytes_per_s = 0;     // the link's rate as the answers show it, 0 while not known
  std::uint64_t least_rate = 0;      // the slowest rate the start-up query's answer allows
  std::uint64_t link_free_us = 0;    // when the frames sent will have left the link
  std::uint64_t last_taken_us = 0;   // when the terminal took the last answered frame
  std::uint64_t measured_bytes = 0;  // bytes and time on the link of the recent frames, decaying
  std::uint64_t measured_us = 0;
  bool rate_from_large = false;  // the rate is told by large measures, no longer by small ones
  bool rate_from_frame = false;  // a large frame told it: small ones tell the overhead
  // The bytes the link carries for each frame beyond its own, as a link that
  // carries writes in packets of its own adds (ssh: some 40), told by small
  // frames that queued one behind another; in eighths, smoothed.
  std::uint64_t overhead_eighths = 0;
  std::uint64_t small_frame_bytes = 0;  // the last that told it
  std::uint64_t gathered_bytes = 0;  // answered since the last measure, in a queue or slow to cross
  std::uint64_t gathered_us = 0;
  std::uint64_t start_bytes = 0;  // written before the start's first answer, queries and all
  std::uint64_t unknown_rate_window = 0;  // may be on their way while the rate is not known
  std::uint64_t unqueried_bytes = 0;      // sent since the last query, with no query of their own
  std::uint64_t unqueried_us = 0;         // when the first of them went
  Sent sent[capacity];  // the frames whose answers are awaited, oldest first from `first`
  int first = 0;
  int count = 0;
};

// A terminal not known to answer: every frame goes at once, with no query.
void pacing_reset(FramePacing& pacing);

// The terminal answered the start-up queries, of `query_bytes`, `answered_us`
// after they were asked, the first of them, alone, `round_trip_us` after;
// until frames' answers tell the link's jitter, it is taken as the first
// jitter or the round trip, whichever is less.
void pacing_start(FramePacing& pacing, std::uint64_t round_trip_us, std::uint64_t query_bytes,
                  std::uint64_t answered_us);

// Whether a frame may be sent at `now_us`; a frame that is overdue makes the
// terminal silent until it answers again: frames then go as the link's rate
// lets them, or as they come while it is not known, one in each probe
// interval with the query.
bool pacing_ready(FramePacing& pacing, std::uint64_t now_us);

// Whether the frame about to be sent at `now_us` is to be followed by the query.
bool pacing_wants_query(const FramePacing& pacing, std::uint64_t now_us);

// The terminal was given back and taken again (a suspend): the answers
// awaited were taken in meanwhile, and the link is idle.
void pacing_resume(FramePacing& pacing);

// A frame of `bytes` bytes, its query included when `queried`, was written at `now_us`.
void pacing_sent(FramePacing& pacing, std::uint64_t bytes, bool queried, std::uint64_t now_us);

// The answer to a frame's query came at `now_us`.
void pacing_answered(FramePacing& pacing, std::uint64_t now_us);

// How many answers are awaited, and the time at which the last of them is
// overdue (0 when none is): every way out of the run takes them in before
// the terminal is given back, as they would otherwise reach the shell as
// typing. A silent terminal's are not waited for.
int pacing_answers_awaited(const FramePacing& pacing);
std::uint64_t pacing_answers_overdue_at(const FramePacing& pacing);

// How long a frame of `bytes` takes on the link: 0 on a local terminal; on a
// remote one whose rate is not known, as long as the slowest rate it can have.
std::uint64_t pacing_transfer_us(const FramePacing& pacing, std::uint64_t bytes);

// Microseconds from `now_us` until a frame held back may be sent even if no
// answer comes first (0: it may go now).
std::uint64_t pacing_wait_us(const FramePacing& pacing, std::uint64_t now_us);

}  // namespace host::tty
