#include "host/tty/link/frame_pacing.h"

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
  std::uint64_t burst_us = 1;          // the answers come together, this often
  std::uint64_t overhead_bytes = 0;    // carried with each frame, as ssh's packets are

  void send(std::uint64_t bytes, std::uint64_t now, bool query) {
    const std::uint64_t start = free_us > now ? free_us : now;
    if (start - now > longest_queue_us)
      longest_queue_us = start - now;
    free_us = start + (bytes + overhead_bytes) * 1'000'000 / bytes_per_s;
    if (query)
      answers_us.push_back((free_us + round_trip_us + burst_us - 1) / burst_us * burst_us);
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
      pacing.answered(now);
    }
    if (now < end && (now - start_us) % step_us == 0)
      held = true;  // a new screen
    if (held && pacing.ready(now)) {
      const bool query = pacing.wants_query(now);
      const std::uint64_t size = bytes + (query ? attributes_query_size : 0);
      link.send(size, now, query);
      pacing.sent(size, query, now);
      held = false;
      ++run.frames_sent;
      run.queries += query ? 1 : 0;
      run.last_sent_us = now;
    }
  }
  return run;
}

FramePacing answering(std::uint64_t round_trip_us,
                      std::uint64_t query_bytes = attributes_query_size) {
  FramePacing pacing;
  pacing.start(round_trip_us, query_bytes, round_trip_us);
  return pacing;
}

TEST(FramePacing, ATerminalThatNeverAnsweredGetsEveryFrameAtOnceAndNoQuery) {
  FramePacing pacing;
  for (std::uint64_t now : {0u, 1u, 2u, 5'000'000u}) {
    EXPECT_TRUE(pacing.ready(now));
    EXPECT_FALSE(pacing.wants_query(now));
    pacing.sent(4000, false, now);
  }
  EXPECT_EQ(pacing.answers_awaited(), 0);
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
  // 24-bit redraws at 256 kbit/s and at 1 Mbit/s, small frames; and at 9600
  // bit/s over 300 ms, a fade's palette steps and whole redraws.
  for (const Case c : {Case{160'000, 32'000, 4000, 11'000}, Case{100'000, 125'000, 4000, 11'000},
                       Case{160'000, 32'000, 40, 1'000}, Case{300'000, 1200, 280, 11'000},
                       Case{300'000, 1200, 2500, 11'000}}) {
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

TEST(FramePacing, ALinkOfUnknownRateThatAnswersWithoutDelayTakesABurstWhole) {
  // At 256 kbit/s over 160 ms: a fade's small frames, 11 ms apart, answered
  // as soon as the round trip allows, tell nothing of the rate, but that the
  // link keeps up; a burst after them, 63 frames 1 ms apart, goes whole, and
  // the rate its answers tell is the link's, though they come in bursts of
  // their own, 5 ms apart.
  FramePacing pacing = answering(160'000);
  Link link{160'000, 32'000};
  link.burst_us = 5000;
  EXPECT_EQ(run_fade(pacing, link, 61, 11'000, 63).frames_sent, 63);
  EXPECT_EQ(pacing.bytes_per_s(), 0u);
  const FadeRun burst = run_fade(pacing, link, 24, 1000, 63, 3'000'000);
  EXPECT_EQ(burst.frames_sent, 63);
  EXPECT_LE(link.longest_queue_us, 2000u);
  EXPECT_GT(pacing.bytes_per_s(), 32'000u * 2 / 3);
  EXPECT_LT(pacing.bytes_per_s(), 32'000u * 3 / 2);
}

TEST(FramePacing, AStartThatCrossedInOnePacketFloodsTheLinkWithNoMoreThanTheFirstWindow) {
  // 2400 bit/s over 600 ms, each write carried with 37 bytes more (ssh):
  // the start's queries and a first screen crossed in one packet, so the
  // first answer took 1.44 s. Frames of 243 bytes, 11 ms apart for 3.3 s,
  // follow: the first window goes, and then only as the answers tell the
  // link's rate, not one the long round trip made seem many times faster.
  Link link{600'000, 300};
  link.overhead_bytes = 37;
  FramePacing pacing;
  pacing.sent(280, false, 0);
  pacing.start(1'440'000, 117, 1'440'000);
  run_fade(pacing, link, 243, 11'000, 300, 1'440'000);
  const std::uint64_t frame_us = (243 + attributes_query_size + 37) * 1'000'000 / 300;
  EXPECT_LE(link.longest_queue_us, 1024 * 1'000'000 / 300 + 2 * frame_us);
  EXPECT_LT(pacing.bytes_per_s(), 300u * 3 / 2);
}

TEST(FramePacing, ASmallFramesAnswerTellsTheRateWhereTheStartsAnswersCameApart) {
  // 2400 bit/s over 600 ms: the start's two answers 390 ms apart, as its
  // 117 bytes took, or together, as in one packet with them; a frame of 100
  // bytes then answered 333 ms beyond the round trip tells 300 bytes a
  // second only in the first case.
  struct Case {
    std::uint64_t answered_us;
    std::uint64_t told;
  };
  for (const Case c : {Case{990'000, 300}, Case{600'000, 0}}) {
    SCOPED_TRACE(c.answered_us);
    FramePacing pacing;
    pacing.start(600'000, 117, c.answered_us);
    pacing.sent(100, true, 0);
    pacing.answered(933'333);
    EXPECT_EQ(pacing.bytes_per_s(), c.told);
  }
}

TEST(FramePacing, SmallFramesQueuedOneBehindAnotherCorrectTheTimeALargeOneTold) {
  // A first screen's answer at 9600 bit/s, early by 40 ms, tells 1500 bytes
  // a second; a fade's small steps, which queue on the link one behind
  // another, bring the time a step takes to the link's own.
  FramePacing pacing = answering(300'000);
  pacing.sent(300, true, 0);
  pacing.answered(510'000);
  EXPECT_EQ(pacing.bytes_per_s(), 1428u);
  Link link{300'000, 1200};
  run_fade(pacing, link, 24, 11'000, 63, 1'000'000);
  const std::uint64_t step = 24 + attributes_query_size;
  EXPECT_GT(pacing.transfer_us(step), step * 1'000'000 / 1260);
  EXPECT_LT(pacing.transfer_us(step), step * 1'000'000 / 1150);
}

TEST(FramePacing, ALinkThatCarriesEachFrameInAPacketOfItsOwnIsTakenAtWhatAStepCosts) {
  // 56 kbit/s over 300 ms, each frame carried with 37 bytes more (ssh's
  // packet): a screen tells the rate; a fade's steps, which the overhead
  // makes more than the link carries, soon go no faster than it takes them,
  // and the next fade shows as many as it carries, none waiting long.
  FramePacing pacing = answering(300'000);
  Link link{300'000, 7000};
  link.overhead_bytes = 37;
  link.send(2000, 0, true);
  pacing.sent(2000, true, 0);
  pacing.answered(link.answers_us.front());
  link.answers_us.clear();
  run_fade(pacing, link, 60, 11'000, 63, 1'000'000);
  const std::uint64_t step = 60 + attributes_query_size;
  const std::uint64_t step_us = (step + link.overhead_bytes) * 1'000'000 / link.bytes_per_s;
  EXPECT_GT(pacing.transfer_us(step), step_us * 9 / 10);
  EXPECT_LT(pacing.transfer_us(step), step_us * 11 / 10);
  link.longest_queue_us = 0;
  const FadeRun run = run_fade(pacing, link, 60, 11'000, 63, 5'000'000);
  EXPECT_GE(run.frames_sent, static_cast<int>(63 * 11'000 / step_us * 9 / 10));
  EXPECT_LE(link.longest_queue_us, step_us + step_us / 2 + 2000);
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

// A pacing that has learnt a link of 1200 bytes a second and 300 ms.
FramePacing at_9600_bits() {
  FramePacing pacing = answering(300'000);
  pacing.sent(2400, true, 0);
  pacing.answered(2'300'000);
  EXPECT_EQ(pacing.bytes_per_s(), 1200u);
  return pacing;
}

TEST(FramePacing, AnAnswerIsWaitedForAsLongAsTheLinkTakesForItsFrame) {
  struct Case {
    FramePacing pacing;
    std::uint64_t bytes;
    std::uint64_t overdue_after_us;
  };
  // A local terminal, whose rate is not known; 9600 bit/s, a small frame and
  // a large one: due when it has crossed and the answer come back, overdue
  // once as late again and a margin. A terminal that took the start-up
  // query's 25 bytes in 5 ms, as a busy machine's own may, is taken to have
  // at least 5000 bytes a second, not a modem's 240.
  const std::uint64_t local = 2 * (std::uint64_t{4000} * 1'000'000 / local_bytes_per_s + 50);
  for (Case c : {Case{answering(50), 4000, local + answer_margin_us},
                 Case{answering(5000, 25), 5800, 2 * (1'160'000 + 5000) + answer_margin_us},
                 Case{at_9600_bits(), 120, 2 * 400'000 + answer_margin_us},
                 Case{at_9600_bits(), 2400, 2 * 2'300'000 + answer_margin_us}}) {
    SCOPED_TRACE(c.bytes);
    FramePacing& pacing = c.pacing;
    const std::uint64_t at = 3'000'000;
    pacing.sent(c.bytes, true, at);
    EXPECT_EQ(pacing.answers_awaited(), 1);
    EXPECT_EQ(pacing.answers_overdue_at(), at + c.overdue_after_us);
    pacing.ready(at + c.overdue_after_us - 1);
    EXPECT_EQ(pacing.answers_awaited(), 1);
    // Overdue: the terminal is silent, and the end of the run does not wait for it.
    EXPECT_TRUE(pacing.ready(at + c.overdue_after_us));
    EXPECT_EQ(pacing.answers_awaited(), 0);
  }
  // Before its rate is known, a remote link is taken to be as slow as a
  // modem of 2400 bit/s, so that a first frame at 9600 bit/s is waited for.
  FramePacing remote = answering(300'000);
  remote.sent(2500, true, 0);
  EXPECT_GT(remote.answers_overdue_at(), std::uint64_t{2} * 2500 * 1'000'000 / slowest_bytes_per_s);
}

TEST(FramePacing, ASilentTerminalGetsFramesAsItsLinkTakesThemAndAQueryNowAndThen) {
  FramePacing pacing = at_9600_bits();
  pacing.sent(2400, true, 3'000'000);
  const std::uint64_t overdue = pacing.answers_overdue_at();
  EXPECT_TRUE(pacing.ready(overdue));
  // Silent: frames go as the link's rate lets them, a query with one in each
  // probe interval only.
  EXPECT_TRUE(pacing.wants_query(overdue));
  pacing.sent(1200, true, overdue);
  EXPECT_FALSE(pacing.ready(overdue + 999'999));
  EXPECT_EQ(pacing.wait_us(overdue + 500'000), 500'000u);
  EXPECT_TRUE(pacing.ready(overdue + 1'000'000));
  EXPECT_FALSE(pacing.wants_query(overdue + 1));
  EXPECT_EQ(pacing.answers_awaited(), 0);
  // A terminal that answers after all has its frames wait for answers again.
  pacing.answered(overdue + 1'400'000);
  EXPECT_TRUE(pacing.wants_query(overdue + 1'400'001));
  pacing.sent(1200, true, overdue + 1'400'001);
  EXPECT_EQ(pacing.answers_awaited(), 1);
  EXPECT_FALSE(pacing.ready(overdue + 1'400'002));
}

TEST(FramePacing, ALinksJitterIsHowFarAnswersStrayFromWhenTheyAreDue) {
  // Taken as the round trip until answers tell, or 20 ms where that is more.
  EXPECT_EQ(answering(50).jitter_us(), 50u);
  FramePacing pacing = at_9600_bits();
  // Small frames, 50 ms on the link, answered a round trip after to the
  // microsecond: due then, and the jitter comes down to nothing.
  std::uint64_t now = 3'000'000;
  for (int frame = 0; frame < 40; ++frame, now += 1'000'000) {
    pacing.sent(60, true, now);
    pacing.answered(now + 350'000);
  }
  EXPECT_EQ(pacing.round_trip_us(), 300'000u);
  EXPECT_LT(pacing.jitter_us(), 1000u);
  // Every other one 40 ms late.
  for (int frame = 0; frame < 40; ++frame, now += 1'000'000) {
    pacing.sent(60, true, now);
    pacing.answered(now + 350'000 + (frame % 2) * 40'000);
  }
  EXPECT_GT(pacing.jitter_us(), 10'000u);
  EXPECT_LT(pacing.jitter_us(), 40'000u);
}

}  // namespace
}  // namespace host::tty
