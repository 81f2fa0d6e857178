#include "host/tty/link/frame_pacing.h"

namespace host::tty {
namespace {

constexpr std::uint64_t never = ~std::uint64_t{0};
// The shortest time on an idle link that a frame's answer tells anything of
// its rate by; and the time on the link that a measure spans, gathered over
// frames that queued behind each other, whose answers come as close together
// as the link hands them on, several at once where it goes in bursts. And
// the fewest bytes, as the answers to smaller frames stray by more than
// their bytes take, which makes the link seem slow: those count only until
// a measure of as many has told the rate.
constexpr std::uint64_t idle_sample_us = 5000;
constexpr std::uint64_t sample_span_us = 20'000;
constexpr std::uint64_t sample_bytes = 256;
// The bytes that may be on their way while the link's rate is not known:
// at first a few, and then, as with a TCP's slow start, as many more as
// each answer that came without delay shows to have crossed, up to a limit.
// A few: at 2400 bit/s, with ssh's packet on each frame, some 4 s of the link.
constexpr std::uint64_t unknown_rate_bytes = 1024;
constexpr std::uint64_t unknown_rate_bytes_limit = 65'536;

std::uint64_t time_at(std::uint64_t bytes, std::uint64_t bytes_per_s) {
  return bytes * 1'000'000 / bytes_per_s;
}

}  // namespace

// Whether a frame's answer on an idle link tells the rate by itself, its
// time on the link being what the answer took beyond the round trip. Where
// the start's answers came together, the round trip the first told may
// include the crossing of every byte written before it, as a link that
// carries writes in packets of its own (ssh) may carry those bytes and the
// first query in one: until the rate is known, only a frame of at least
// twice as many bytes tells it alone, and smaller ones only by the times
// between their answers, as they queue one behind another.
bool FramePacing::tells_rate_alone(std::uint64_t bytes) const {
  return link_.bytes_per_s != 0 || bytes >= 2 * start_bytes_;
}

// The rate the link is taken to have: as measured, or while that is not
// known, the quickest or the slowest it can be.
std::uint64_t FramePacing::rate_taken() const {
  if (link_.bytes_per_s != 0)
    return link_.bytes_per_s;
  return is_local() ? local_bytes_per_s : link_.least_rate;
}

// A frame's time on the link, its overhead included, at `bytes_per_s`.
std::uint64_t FramePacing::frame_us(std::uint64_t bytes, std::uint64_t bytes_per_s) const {
  return time_at(bytes + overhead_bytes(), bytes_per_s);
}

// When the frame awaited as the k-th will have left the link at the rate
// taken, with those before it, the first of them starting once the terminal
// took the one before, at `taken_us`.
std::uint64_t FramePacing::left_link_at(int k, std::uint64_t taken_us) const {
  const std::uint64_t rate = rate_taken();
  std::uint64_t t = taken_us;
  for (int j = 0; j <= k; ++j)
    t = (awaited(j).at_us > t ? awaited(j).at_us : t) + frame_us(awaited(j).bytes, rate);
  return t;
}

// When the answer awaited as the k-th is overdue: it is due a round trip
// after its frame left the link, and overdue once as late again, and the margin.
std::uint64_t FramePacing::overdue_at(int k) const {
  const std::uint64_t at = awaited(k).at_us;
  const std::uint64_t due = left_link_at(k, last_taken_us_) + link_.round_trip_us;
  return due + (due - at) + answer_margin_us;
}

std::uint64_t FramePacing::unanswered_bytes() const {
  std::uint64_t bytes = unqueried_bytes_;
  for (int k = 0; k < count_; ++k)
    bytes += awaited(k).bytes;
  return bytes;
}

// When the frames still awaited, and those sent after them with no query,
// will have left the link, the first of them starting once the terminal took
// the one before, at `taken_us`.
std::uint64_t FramePacing::link_free_after(std::uint64_t taken_us) const {
  std::uint64_t t = count_ > 0 ? left_link_at(count_ - 1, taken_us) : taken_us;
  if (unqueried_bytes_ > 0)
    t = (unqueried_us_ > t ? unqueried_us_ : t) + frame_us(unqueried_bytes_, link_.bytes_per_s);
  return t;
}

// Whether the frames sent have left the link by `now_us`, at the rate measured.
bool FramePacing::link_free_by(std::uint64_t now_us) const {
  return link_.bytes_per_s == 0 || now_us >= link_free_us_;
}

void FramePacing::reset() {
  answers_ = false;
  silent_ = false;
  link_ = Link{};
  measure_ = Measure{};
  last_answer_us_ = 0;
  last_query_us_ = 0;
  link_free_us_ = 0;
  last_taken_us_ = 0;
  start_bytes_ = 0;
  unknown_rate_window_ = unknown_rate_bytes;
  unqueried_bytes_ = 0;
  unqueried_us_ = 0;
  first_ = 0;
  count_ = 0;
}

void FramePacing::start(std::uint64_t round_trip_us, std::uint64_t query_bytes,
                        std::uint64_t answered_us) {
  answers_ = true;
  // Answers that came together crossed with the bytes before them in one
  // packet, which their round trip includes; answers that came apart did not.
  start_bytes_ = answered_us - round_trip_us < local_answer_us ? start_bytes_ + query_bytes : 0;
  link_.round_trip_us = round_trip_us;
  last_answer_us_ = round_trip_us;
  // The queries' bytes crossed the link by the time they were answered.
  const std::uint64_t shown = query_bytes * 1'000'000 / (answered_us > 0 ? answered_us : 1);
  link_.least_rate = shown > slowest_bytes_per_s ? shown : slowest_bytes_per_s;
  link_.jitter_us = round_trip_us < first_jitter_us ? round_trip_us : first_jitter_us;
}

bool FramePacing::ready(std::uint64_t now_us) {
  if (!answers_ || (count_ == 0 && !silent_))
    return true;
  if (silent_)
    return link_free_by(now_us);
  if (now_us >= overdue_at(0)) {
    // The answers awaited are taken as lost; a query now and then finds
    // out whether the terminal answers again.
    silent_ = true;
    count_ = 0;
    unqueried_bytes_ = 0;
    return link_free_by(now_us);
  }
  if (count_ == capacity)
    return false;
  // Until the rate is known, frames go while the bytes on their way are
  // fewer than the window, and then wait for the answers, which tell the rate.
  if (link_.bytes_per_s == 0)
    return unanswered_bytes() < unknown_rate_window_;
  return link_free_by(now_us);
}

bool FramePacing::wants_query(std::uint64_t now_us) const {
  if (!answers_ || count_ == capacity)
    return false;
  const bool probe = now_us - last_query_us_ >= probe_interval_us;
  if (silent_)
    return probe;
  return !is_local() || (count_ == 0 && probe);
}

void FramePacing::resume() {
  silent_ = false;
  count_ = 0;
  unqueried_bytes_ = 0;
  link_free_us_ = 0;
}

void FramePacing::sent(std::uint64_t bytes, bool queried, std::uint64_t now_us) {
  if (!answers_) {
    start_bytes_ += bytes;
    return;
  }
  if (link_.bytes_per_s == 0) {
    link_free_us_ = silent_ ? now_us : never;
  } else {
    const std::uint64_t start = link_free_us_ > now_us ? link_free_us_ : now_us;
    link_free_us_ = start + frame_us(bytes, link_.bytes_per_s);
  }
  if (silent_) {
    if (!queried)
      return;
    // Only the newest probe of a silent terminal is awaited.
    count_ = 0;
    unqueried_bytes_ = 0;
  }
  // Frames without a query are taken with the next that has one.
  if (unqueried_bytes_ == 0)
    unqueried_us_ = now_us;
  unqueried_bytes_ += bytes;
  if (!queried)
    return;
  sent_[(first_ + count_) % capacity] = {unqueried_us_, unqueried_bytes_};
  ++count_;
  unqueried_bytes_ = 0;
  last_query_us_ = now_us;
}

// The rate is the measure's, never 0 once measured.
void FramePacing::take_measured_rate() {
  const std::uint64_t rate = measure_.bytes * 1'000'000 / measure_.us;
  link_.bytes_per_s = rate > 0 ? rate : 1;
}

// An answer quicker than the round trip so far: the frames the answers
// before it measured were on the link for longer than taken. (A link that
// carries the start's queries in one packet, as ssh does, answers the
// first of them only once all have crossed.)
void FramePacing::take_round_trip(std::uint64_t answer_us) {
  if (answer_us >= link_.round_trip_us)
    return;
  if (measure_.us != 0) {
    measure_.us += link_.round_trip_us - answer_us;
    take_measured_rate();
  }
  link_.round_trip_us = answer_us;
}

// On an idle link the answer took the frame's time on the link and a round
// trip; how far it strays from that is the link's jitter, where the frame is
// small enough that the rate's own error does not count.
void FramePacing::take_jitter(const Sent& s, std::uint64_t answer_us, bool queued) {
  const std::uint64_t crossing = link_.bytes_per_s != 0 ? frame_us(s.bytes, link_.bytes_per_s) : 0;
  if (queued || (link_.bytes_per_s == 0 && s.bytes >= sample_bytes) ||
      2 * crossing > link_.round_trip_us)
    return;
  const std::uint64_t due = link_.round_trip_us + crossing;
  const std::uint64_t stray = answer_us > due ? answer_us - due : due - answer_us;
  link_.jitter_us = (7 * link_.jitter_us + stray) / 8;
}

// What the frame's time on the link, `on_link_us`, tells: once a large
// frame told the rate, a small frame right behind another tells the
// overhead, as it took its bytes' time at the rate and the overhead's (told
// both by the same frames, the two would drift apart from what large frames
// take); else it is gathered for a measure of the rate where it queued or
// crossed slowly enough to tell, and otherwise the link was idle and quick.
void FramePacing::take_time_on_link(const Sent& s, std::uint64_t answer_us, bool queued,
                                    std::uint64_t on_link_us) {
  if (queued && measure_.from_frame && s.bytes < sample_bytes) {
    const auto carried = static_cast<std::int64_t>(on_link_us * link_.bytes_per_s / 1'000'000);
    const auto sample = carried - static_cast<std::int64_t>(s.bytes);
    measure_.small_frame_bytes = s.bytes;
    const auto eighths = static_cast<std::int64_t>(link_.overhead_eighths) * 7 / 8 + sample;
    link_.overhead_eighths = eighths > 0 ? static_cast<std::uint64_t>(eighths) : 0;
  } else if (queued || (on_link_us >= idle_sample_us && tells_rate_alone(s.bytes))) {
    measure_.gathered_bytes += s.bytes + overhead_bytes();
    measure_.gathered_us += on_link_us;
  } else {
    measure_.gathered_bytes = 0;
    measure_.gathered_us = 0;
    if (link_.bytes_per_s == 0 && answer_us <= link_.round_trip_us + link_.jitter_us + 1000 &&
        unknown_rate_window_ < unknown_rate_bytes_limit)
      unknown_rate_window_ += s.bytes;
  }
}

// A measure spans enough time, a large one less; and once a large one told
// the rate, it is of as many bytes.
void FramePacing::take_measure(const Sent& s) {
  const bool large = measure_.gathered_bytes >= sample_bytes;
  const bool spans = measure_.gathered_us >= (large ? idle_sample_us : sample_span_us);
  if (!spans || (!large && measure_.from_large))
    return;
  if (large && !measure_.from_large) {  // what the small ones told is dropped
    measure_.from_large = true;
    measure_.bytes = 0;
    measure_.us = 0;
  }
  measure_.from_frame = measure_.from_frame || s.bytes >= sample_bytes;
  const std::uint64_t rate_before = link_.bytes_per_s;
  // The rate over the recent frames, by bytes rather than by frame, so
  // that a small frame's answer delayed by scheduling counts for little.
  measure_.bytes = measure_.bytes * 7 / 8 + measure_.gathered_bytes;
  measure_.us = measure_.us * 7 / 8 + measure_.gathered_us;
  take_measured_rate();
  // The small frames take as long as they were seen to take.
  if (rate_before != 0 && link_.overhead_eighths != 0) {
    const std::uint64_t small = 8 * measure_.small_frame_bytes;
    const std::uint64_t seen = (link_.overhead_eighths + small) * link_.bytes_per_s / rate_before;
    link_.overhead_eighths = seen > small ? seen - small : 0;
  }
  measure_.gathered_bytes = 0;
  measure_.gathered_us = 0;
}

void FramePacing::answered(std::uint64_t now_us) {
  silent_ = false;
  if (count_ == 0)
    return;
  const Sent s = awaited(0);
  first_ = (first_ + 1) % capacity;
  --count_;
  const std::uint64_t answer_us = now_us > s.at_us ? now_us - s.at_us : 0;
  last_answer_us_ = answer_us;
  take_round_trip(answer_us);
  const bool queued = last_taken_us_ > s.at_us;
  take_jitter(s, answer_us, queued);
  // The answer took a round trip after the terminal had taken the frame; the
  // frame was on the link from when it was written, or from when the one
  // before it was taken if it had to wait for that.
  const std::uint64_t taken = now_us - link_.round_trip_us;
  const std::uint64_t started = queued ? last_taken_us_ : s.at_us;
  take_time_on_link(s, answer_us, queued, taken > started ? taken - started : 0);
  take_measure(s);
  last_taken_us_ = taken;
  link_free_us_ = link_.bytes_per_s == 0 ? (count_ == 0 ? taken : never) : link_free_after(taken);
}

int FramePacing::answers_awaited() const {
  return answers_ && !silent_ ? count_ : 0;
}

std::uint64_t FramePacing::answers_overdue_at() const {
  const int count = answers_awaited();
  return count > 0 ? overdue_at(count - 1) : 0;
}

std::uint64_t FramePacing::transfer_us(std::uint64_t bytes) const {
  if (!answers_ || is_local())
    return 0;
  return frame_us(bytes, rate_taken());
}

std::uint64_t FramePacing::wait_us(std::uint64_t now_us) const {
  std::uint64_t until = answers_ && link_.bytes_per_s != 0 ? link_free_us_ : 0;
  if (answers_ && !silent_ && count_ > 0) {
    const std::uint64_t overdue = overdue_at(0);
    if (count_ == capacity || link_free_us_ > overdue)
      until = overdue;
  }
  return until > now_us ? until - now_us : 0;
}

void FramePacing::take_link(std::uint64_t bytes_per_s, std::uint64_t overhead_bytes) {
  link_.bytes_per_s = bytes_per_s;
  link_.overhead_eighths = 8 * overhead_bytes;
}

}  // namespace host::tty
