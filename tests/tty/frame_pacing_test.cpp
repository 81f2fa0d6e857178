#include "host/tty/frame_pacing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>

namespace host::tty {
namespace {

// A terminal behind a link of a round trip and a rate: bytes leave one
// frame after another, the terminal answers a frame's query once all of it
// has arrived, and the answer takes the rest of the round trip.
struct Link {
  Link(std::uint64_t round_trip, std::uint64_t rate)
      : round_trip_us(round_trip), bytes_per_s(rate) {}
  std::uint64_t round_trip_us;
  std::uint64_t bytes_per_s;
  std::uint64_t free_us = 0;
  std::deque<std::uint64_t> answers_us;
  std::uint64_t longest_queue_us = 0;  // the longest a frame waited behind others

  void send(std::uint64_t bytes, std::uint64_t now, bool query) {
    const std::uint64_t start = free_us > now ? free_us : now;
    if (start - now > longest_queue_us)
      longest_queue_us = start - now;
    free_us = start + bytes * 1'000'000 / bytes_per_s;
    if (query)
      answers_us.push_back(free_us + round_trip_us);
  }
};

// The program shows a new screen of `bytes` every `step_us` for `steps`
// steps from `start_us`; the host sends what the pacing lets go: how many
// frames went, and when the last did.
struct FadeRun {
  int frames_sent = 0;
  int queries = 0;
  std::uint64_t last_sent_us = 0;
};

FadeRun run_fade(FramePacing& pacing, Link& link, std::uint64_t bytes, std::uint64_t step_us,
                 int steps, std::uint64_t start_us = 0) {
  FadeRun run;
  bool held = false;
  const std::uint64_t end = start_us + step_us * static_cast<std::uint64_t>(steps);
  for (std::uint64_t now = start_us; now < end + 2'000'000; now += 100) {
    while (!link.answers_us.empty() && link.answers_us.front() <= now) {
      link.answers_us.pop_front();
      pacing_answered(pacing, now);
    }
    if (now < end && (now - start_us) % step_us == 0)
      held = true;  // a new screen
    if (held && pacing_ready(pacing, now)) {
      const bool query = pacing_wants_query(pacing, now);
      const std::uint64_t size = bytes + (query ? attributes_query_size : 0);
      link.send(size, now, query);
      pacing_sent(pacing, size, query, now);
      held = false;
      ++run.frames_sent;
      run.queries += query ? 1 : 0;
      run.last_sent_us = now;
    }
  }
  return run;
}

FramePacing answering(std::uint64_t round_trip_us) {
  FramePacing pacing;
  pacing_reset(pacing);
  pacing_start(pacing, round_trip_us);
  return pacing;
}

TEST(FramePacing, ATerminalThatNeverAnsweredGetsEveryFrameAtOnceAndNoQuery) {
  FramePacing pacing;
  pacing_reset(pacing);
  for (std::uint64_t now : {0u, 1u, 2u, 5'000'000u}) {
    EXPECT_TRUE(pacing_ready(pacing, now));
    EXPECT_FALSE(pacing_wants_query(pacing, now));
    pacing_sent(pacing, 4000, false, now);
  }
  EXPECT_EQ(pacing_answers_due_us(pacing, 5'000'000), 0u);
}

TEST(FramePacing, ALocalTerminalGetsEveryStepOfAFadeAndAQueryNowAndThen) {
  FramePacing pacing = answering(50);
  Link link{50, 500'000'000};
  // 63 steps of a whole screen in 24-bit colour, 1 ms apart.
  const FadeRun run = run_fade(pacing, link, 4000, 1000, 63);
  EXPECT_EQ(run.frames_sent, 63);
  EXPECT_EQ(run.queries, 2);  // at the start, and a probe interval later
}

TEST(FramePacing, ASlowLinkGetsFewerStepsWithoutAQueueAndTheLastOnTime) {
  struct Case {
    std::uint64_t round_trip_us;
    std::uint64_t bytes_per_s;
    std::uint64_t bytes;
    std::uint64_t step_us;
  };
  for (const Case c : {Case{160'000, 32'000, 4000, 11'000}, Case{100'000, 125'000, 4000, 11'000},
                       Case{160'000, 32'000, 40, 1'000}}) {
    SCOPED_TRACE(c.bytes_per_s);
    FramePacing pacing = answering(c.round_trip_us);
    Link link{c.round_trip_us, c.bytes_per_s};
    // The first fade teaches the link's rate; the second is measured.
    run_fade(pacing, link, c.bytes, c.step_us, 63);
    link.longest_queue_us = 0;
    const std::uint64_t start = 10'000'000;
    const FadeRun run = run_fade(pacing, link, c.bytes, c.step_us, 63, start);
    const std::uint64_t frame_us = (c.bytes + attributes_query_size) * 1'000'000 / c.bytes_per_s;
    const std::uint64_t fade_us = 63 * c.step_us;
    // Fewer steps than the fade has, but as many as the link carries.
    EXPECT_LT(run.frames_sent, 63);
    EXPECT_GE(run.frames_sent, static_cast<int>(fade_us / frame_us / 2));
    // Once the rate is known, no frame waits long behind another, and the
    // last step goes at most about a frame's time after it was drawn.
    EXPECT_LE(link.longest_queue_us, frame_us + frame_us / 2 + 2000);
    EXPECT_LE(run.last_sent_us - start, fade_us - c.step_us + 2 * frame_us + 1000);
  }
}

TEST(FramePacing, ARemoteLinkWithRoomToSpareGetsEveryFrameOnTime) {
  // A piece's lines, 50 ms apart, over a long round trip: nothing waits for
  // the answers, whether the link's rate is known or not.
  FramePacing pacing = answering(160'000);
  Link link{160'000, 32'000};
  const FadeRun run = run_fade(pacing, link, 120, 50'000, 40);
  EXPECT_EQ(run.frames_sent, 40);
  EXPECT_EQ(run.last_sent_us, 39 * 50'000u);
}

TEST(FramePacing, ATerminalThatStopsAnsweringIsWaitedForOnlySoLong) {
  FramePacing pacing = answering(10'000);
  pacing_sent(pacing, 4000, true, 0);
  const std::uint64_t overdue = answer_wait_us + 4 * 10'000;
  EXPECT_FALSE(pacing_ready(pacing, overdue - 1));
  EXPECT_EQ(pacing_wait_us(pacing, 10), overdue - 10);
  EXPECT_EQ(pacing_answers_due_us(pacing, 10), overdue - 10);
  EXPECT_TRUE(pacing_ready(pacing, overdue));
  // Silent: frames go as they come, a query with one in each probe
  // interval only, and the end of the run does not wait for the answers.
  EXPECT_TRUE(pacing_ready(pacing, overdue + 1));
  EXPECT_EQ(pacing_answers_due_us(pacing, overdue + 1), 0u);
  EXPECT_TRUE(pacing_wants_query(pacing, overdue + 1));
  pacing_sent(pacing, 4000, true, overdue + 1);
  EXPECT_TRUE(pacing_ready(pacing, overdue + 2));
  EXPECT_FALSE(pacing_wants_query(pacing, overdue + 2));
  pacing_sent(pacing, 4000, false, overdue + 2);
  // A terminal that answers after all has its frames wait for answers again.
  pacing_answered(pacing, overdue + 20'000);
  EXPECT_TRUE(pacing_wants_query(pacing, overdue + 20'001));
  pacing_sent(pacing, 4000, true, overdue + 20'001);
  EXPECT_FALSE(pacing_ready(pacing, overdue + 20'002));
}

}  // namespace
}  // namespace host::tty
