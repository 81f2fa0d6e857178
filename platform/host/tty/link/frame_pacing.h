// When the next frame may go to the terminal. Each frame is followed by a
// device attributes query; the terminal answers it once it has taken every
// byte before it, so the answers tell how far behind it is, whatever lies
// between (a pseudo-terminal, ssh, a slow line). From their times the link's
// round trip and rate are known, and a frame goes out once the frames before
// it have left the link: on a slow link the screen then skips states rather
// than falling behind, while a local terminal, which answers at once, gets
// every frame; as long as it answers within a few milliseconds, only a frame
// now and then carries the query. A terminal that never answered is written
// to as fast as the program draws, and one that stops answering is waited
// for only so long.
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

// The pacing of the frames: what the answers told of the link, the frames
// whose answers are awaited, and from these when the next frame may go.
class FramePacing {
 public:
  // Frames whose answers may be awaited at once.
  static constexpr int capacity = 256;

  // A terminal not known to answer: every frame goes at once, with no query.
  FramePacing() { reset(); }
  void reset();

  // The terminal answered the start-up queries, of `query_bytes`,
  // `answered_us` after they were asked, the first of them, alone,
  // `round_trip_us` after; until frames' answers tell the link's jitter, it
  // is taken as the first jitter or the round trip, whichever is less.
  void start(std::uint64_t round_trip_us, std::uint64_t query_bytes, std::uint64_t answered_us);

  // Whether a frame may be sent at `now_us`; a frame that is overdue makes
  // the terminal silent until it answers again: frames then go as the link's
  // rate lets them, or as they come while it is not known, one in each probe
  // interval with the query.
  bool ready(std::uint64_t now_us);

  // Whether the frame about to be sent at `now_us` is to be followed by the query.
  bool wants_query(std::uint64_t now_us) const;

  // The terminal was given back and taken again (a suspend): the answers
  // awaited were taken in meanwhile, and the link is idle.
  void resume();

  // A frame of `bytes` bytes, its query included when `queried`, was written at `now_us`.
  void sent(std::uint64_t bytes, bool queried, std::uint64_t now_us);

  // The answer to a frame's query came at `now_us`.
  void answered(std::uint64_t now_us);

  // How many answers are awaited, and the time at which the last of them is
  // overdue (0 when none is): every way out of the run takes them in before
  // the terminal is given back, as they would otherwise reach the shell as
  // typing. A silent terminal's are not waited for.
  int answers_awaited() const;
  std::uint64_t answers_overdue_at() const;

  // How long a frame of `bytes` takes on the link: 0 on a local terminal; on a
  // remote one whose rate is not known, as long as the slowest rate it can have.
  std::uint64_t transfer_us(std::uint64_t bytes) const;

  // Microseconds from `now_us` until a frame held back may be sent even if no
  // answer comes first (0: it may go now).
  std::uint64_t wait_us(std::uint64_t now_us) const;

  // What the answers told of the link: the quickest answer seen; how far
  // answers stray from when they are due, smoothed; the rate, 0 while not known.
  std::uint64_t round_trip_us() const { return link_.round_trip_us; }
  std::uint64_t jitter_us() const { return link_.jitter_us; }
  std::uint64_t bytes_per_s() const { return link_.bytes_per_s; }

  // Takes the link's rate and the bytes it adds to each write as told, as a
  // run's answers would tell them, for a link known beforehand.
  void take_link(std::uint64_t bytes_per_s, std::uint64_t overhead_bytes);

 private:
  struct Sent {
    std::uint64_t at_us;
    std::uint64_t bytes;
  };
  // What the answers told of the link.
  struct Link {
    std::uint64_t round_trip_us;
    std::uint64_t jitter_us;
    std::uint64_t bytes_per_s;  // 0 while not known
    std::uint64_t least_rate;   // the slowest rate the start-up query's answer allows
    // The bytes the link carries for each frame beyond its own, as a link
    // that carries writes in packets of its own adds (ssh: some 40), told by
    // small frames that queued one behind another; in eighths, smoothed.
    std::uint64_t overhead_eighths;
  };
  // The rate as it is being measured.
  struct Measure {
    std::uint64_t bytes;  // of the recent frames, on the link for `us`, decaying
    std::uint64_t us;
    std::uint64_t gathered_bytes;  // answered since the last measure, in a queue or slow to cross
    std::uint64_t gathered_us;
    bool from_large;                  // the rate is told by large measures, no longer by small ones
    bool from_frame;                  // a large frame told it: small ones tell the overhead
    std::uint64_t small_frame_bytes;  // the last that told the overhead
  };

  const Sent& awaited(int k) const { return sent_[(first_ + k) % capacity]; }
  bool is_local() const { return last_answer_us_ < local_answer_us; }
  bool tells_rate_alone(std::uint64_t bytes) const;
  std::uint64_t rate_taken() const;
  std::uint64_t overhead_bytes() const { return link_.overhead_eighths / 8; }
  std::uint64_t frame_us(std::uint64_t bytes, std::uint64_t bytes_per_s) const;
  std::uint64_t left_link_at(int k, std::uint64_t taken_us) const;
  std::uint64_t overdue_at(int k) const;
  std::uint64_t unanswered_bytes() const;
  std::uint64_t link_free_after(std::uint64_t taken_us) const;
  bool link_free_by(std::uint64_t now_us) const;
  void take_round_trip(std::uint64_t answer_us);
  void take_jitter(const Sent& s, std::uint64_t answer_us, bool queued);
  void take_time_on_link(const Sent& s, std::uint64_t answer_us, bool queued,
                         std::uint64_t on_link_us);
  void take_measure(const Sent& s);
  void take_measured_rate();

  bool answers_;  // the terminal answered the start-up query
  bool silent_;   // a frame's answer is overdue: frames go without waiting
  Link link_;
  Measure measure_;
  std::uint64_t last_answer_us_;  // how long the last answer took
  std::uint64_t last_query_us_;   // when the last query went
  std::uint64_t link_free_us_;    // when the frames sent will have left the link
  std::uint64_t last_taken_us_;   // when the terminal took the last answered frame
  // The bytes that crossed with the start's first query, where its answers came together.
  std::uint64_t start_bytes_;
  std::uint64_t unknown_rate_window_;  // may be on their way while the rate is not known
  std::uint64_t unqueried_bytes_;      // sent since the last query, with no query of their own
  std::uint64_t unqueried_us_;         // when the first of them went
  Sent sent_[capacity];  // the frames whose answers are awaited, oldest first from `first_`
  int first_;
  int count_;
};

}  // namespace host::tty
