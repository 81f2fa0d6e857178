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

const FramePacing::Sent& oldest(const FramePacing& pacing) {
  return pacing.sent[pacing.first];
}

const FramePacing::Sent& awaited(const FramePacing& pacing, int k) {
  return pacing.sent[(pacing.first + k) % FramePacing::capacity];
}

bool is_local(const FramePacing& pacing) {
  return pacing.last_answer_us < local_answer_us;
}

// Whether a frame's answer on an idle link tells the rate by itself, its
// time on the link being what the answer took beyond the round trip. The
// round trip the start's first answer told may include the crossing of every
// byte written before it, as a link that carries writes in packets of its
// own (ssh) may carry those bytes and the first query in one: until the
// rate is known, only a frame of at least twice as many bytes tells it
// alone, and smaller ones only by the times between their answers, as they
// queue one behind another.
bool tells_rate_alone(const FramePacing& pacing, std::uint64_t bytes) {
  return pacing.bytes_per_s != 0 || bytes >= 2 * pacing.start_bytes;
}

// The rate the link is taken to have: as measured, or while that is not
// known, the quickest or the slowest it can be.
std::uint64_t rate_taken(const FramePacing& pacing) {
  if (pacing.bytes_per_s != 0)
    return pacing.bytes_per_s;
  return is_local(pacing) ? local_bytes_per_s : pacing.least_rate;
}

std::uint64_t transfer_us(std::uint64_t bytes, std::uint64_t bytes_per_s) {
  return bytes * 1'000'000 / bytes_per_s;
}

std::uint64_t overhead_bytes(const FramePacing& pacing) {
  return pacing.overhead_eighths / 8;
}

// A frame's time on the link, its overhead included, at `bytes_per_s`.
std::uint64_t frame_us(const FramePacing& pacing, std::uint64_t bytes, std::uint64_t bytes_per_s) {
  return transfer_us(bytes + overhead_bytes(pacing), bytes_per_s);
}

// When the frame awaited as the k-th will have left the link at the rate
// taken, with those before it, the first of them starting once the terminal
// took the one before, at `taken_us`.
std::uint64_t left_link_at(const FramePacing& pacing, int k, std::uint64_t taken_us) {
  const std::uint64_t rate = rate_taken(pacing);
  std::uint64_t t = taken_us;
  for (int j = 0; j <= k; ++j)
    t = (awaited(pacing, j).at_us > t ? awaited(pacing, j).at_us : t) +
        frame_us(pacing, awaited(pacing, j).bytes, rate);
  return t;
}

// When the answer awaited as the k-th is overdue: it is due a round trip
// after its frame left the link, and overdue once as late again, and the margin.
std::uint64_t overdue_at(const FramePacing& pacing, int k) {
  const std::uint64_t at = awaited(pacing, k).at_us;
  const std::uint64_t due = left_link_at(pacing, k, pacing.last_taken_us) + pacing.round_trip_us;
  return due + (due - at) + answer_margin_us;
}

std::uint64_t unanswered_bytes(const FramePacing& pacing) {
  std::uint64_t bytes = pacing.unqueried_bytes;
  for (int k = 0; k < pacing.count; ++k)
    bytes += awaited(pacing, k).bytes;
  return bytes;
}

// When the frames still awaited, and those sent after them with no query,
// will have left the link, the first of them starting once the terminal took
// the one before, at `taken_us`.
std::uint64_t link_free_after(const FramePacing& pacing, std::uint64_t taken_us) {
  std::uint64_t t = pacing.count > 0 ? left_link_at(pacing, pacing.count - 1, taken_us) : taken_us;
  if (pacing.unqueried_bytes > 0)
    t = (pacing.unqueried_us > t ? pacing.unqueried_us : t) +
        frame_us(pacing, pacing.unqueried_bytes, pacing.bytes_per_s);
  return t;
}

// Whether the frames sent have left the link by `now_us`, at the rate measured.
bool link_free_by(const FramePacing& pacing, std::uint64_t now_us) {
  return pacing.bytes_per_s == 0 || now_us >= pacing.link_free_us;
}

}  // namespace

void pacing_reset(FramePacing& pacing) {
  pacing = FramePacing{};
  pacing.unknown_rate_window = unknown_rate_bytes;
}

void pacing_start(FramePacing& pacing, std::uint64_t round_trip_us, std::uint64_t query_bytes,
                  std::uint64_t answered_us) {
  pacing.answers = true;
  pacing.start_bytes += query_bytes;
  pacing.round_trip_us = round_trip_us;
  pacing.last_answer_us = round_trip_us;
  // The queries' bytes crossed the link by the time they were answered.
  const std::uint64_t shown = query_bytes * 1'000'000 / (answered_us > 0 ? answered_us : 1);
  pacing.least_rate = shown > slowest_bytes_per_s ? shown : slowest_bytes_per_s;
  pacing.jitter_us = round_trip_us < first_jitter_us ? round_trip_us : first_jitter_us;
}

bool pacing_ready(FramePacing& pacing, std::uint64_t now_us) {
  if (!pacing.answers || (pacing.count == 0 && !pacing.silent))
    return true;
  if (pacing.silent)
    return link_free_by(pacing, now_us);
  if (now_us >= overdue_at(pacing, 0)) {
    // The answers awaited are taken as lost; a query now and then finds
    // out whether the terminal answers again.
    pacing.silent = true;
    pacing.count = 0;
    pacing.unqueried_bytes = 0;
    return link_free_by(pacing, now_us);
  }
  if (pacing.count == FramePacing::capacity)
    return false;
  // Until the rate is known, frames go while the bytes on their way are
  // fewer than the window, and then wait for the answers, which tell the rate.
  if (pacing.bytes_per_s == 0)
    return unanswered_bytes(pacing) < pacing.unknown_rate_window;
  return link_free_by(pacing, now_us);
}

bool pacing_wants_query(const FramePacing& pacing, std::uint64_t now_us) {
  if (!pacing.answers || pacing.count == FramePacing::capacity)
    return false;
  const bool probe = now_us - pacing.last_query_us >= probe_interval_us;
  if (pacing.silent)
    return probe;
  return !is_local(pacing) || (pacing.count == 0 && probe);
}

void pacing_resume(FramePacing& pacing) {
  pacing.silent = false;
  pacing.count = 0;
  pacing.unqueried_bytes = 0;
  pacing.link_free_us = 0;
}

void pacing_sent(FramePacing& pacing, std::uint64_t bytes, bool queried, std::uint64_t now_us) {
  if (!pacing.answers) {
    pacing.start_bytes += bytes;
    return;
  }
  if (pacing.bytes_per_s == 0) {
    pacing.link_free_us = pacing.silent ? now_us : never;
  } else {
    const std::uint64_t start = pacing.link_free_us > now_us ? pacing.link_free_us : now_us;
    pacing.link_free_us = start + frame_us(pacing, bytes, pacing.bytes_per_s);
  }
  if (pacing.silent) {
    if (!queried)
      return;
    // Only the newest probe of a silent terminal is awaited.
    pacing.count = 0;
    pacing.unqueried_bytes = 0;
  }
  // Frames without a query are taken with the next that has one.
  if (pacing.unqueried_bytes == 0)
    pacing.unqueried_us = now_us;
  pacing.unqueried_bytes += bytes;
  if (!queried)
    return;
  pacing.sent[(pacing.first + pacing.count) % FramePacing::capacity] = {pacing.unqueried_us,
                                                                        pacing.unqueried_bytes};
  ++pacing.count;
  pacing.unqueried_bytes = 0;
  pacing.last_query_us = now_us;
}

void pacing_answered(FramePacing& pacing, std::uint64_t now_us) {
  pacing.silent = false;
  if (pacing.count == 0)
    return;
  const FramePacing::Sent s = oldest(pacing);
  pacing.first = (pacing.first + 1) % FramePacing::capacity;
  --pacing.count;
  const std::uint64_t answer_us = now_us > s.at_us ? now_us - s.at_us : 0;
  pacing.last_answer_us = answer_us;
  if (answer_us < pacing.round_trip_us) {
    // The round trip was less than the answers before showed: the frames
    // they measured were on the link for longer than taken. (A link that
    // carries the start's queries in one packet, as ssh does, answers the
    // first of them only once all have crossed.)
    if (pacing.measured_us != 0) {
      pacing.measured_us += pacing.round_trip_us - answer_us;
      const std::uint64_t rate = pacing.measured_bytes * 1'000'000 / pacing.measured_us;
      pacing.bytes_per_s = rate > 0 ? rate : 1;
    }
    pacing.round_trip_us = answer_us;
  }
  const bool queued = pacing.last_taken_us > s.at_us;
  const std::uint64_t crossing =
      pacing.bytes_per_s != 0 ? frame_us(pacing, s.bytes, pacing.bytes_per_s) : 0;
  if (!queued && (pacing.bytes_per_s != 0 || s.bytes < sample_bytes) &&
      2 * crossing <= pacing.round_trip_us) {
    // On an idle link the answer took the frame's time on the link and a
    // round trip; how far it strays from that is the link's jitter, where
    // the frame is small enough that the rate's own error does not count.
    const std::uint64_t due = pacing.round_trip_us + crossing;
    const std::uint64_t stray = answer_us > due ? answer_us - due : due - answer_us;
    pacing.jitter_us = (7 * pacing.jitter_us + stray) / 8;
  }
  // The answer took a round trip after the terminal had taken the frame; the
  // frame was on the link from when it was written, or from when the one
  // before it was taken if it had to wait for that.
  const std::uint64_t taken = now_us - pacing.round_trip_us;
  const std::uint64_t started = queued ? pacing.last_taken_us : s.at_us;
  const std::uint64_t on_link_us = taken > started ? taken - started : 0;
  if (queued && pacing.rate_from_frame && s.bytes < sample_bytes) {
    // Once a large frame told the rate, a small frame right behind another
    // tells the overhead: it took its bytes' time at the rate and the
    // overhead's. Told both by the same frames, the two would drift apart
    // from what large frames take.
    const auto carried = static_cast<std::int64_t>(on_link_us * pacing.bytes_per_s / 1'000'000);
    const auto sample = carried - static_cast<std::int64_t>(s.bytes);
    pacing.small_frame_bytes = s.bytes;
    const auto eighths = static_cast<std::int64_t>(pacing.overhead_eighths) * 7 / 8 + sample;
    pacing.overhead_eighths = eighths > 0 ? static_cast<std::uint64_t>(eighths) : 0;
  } else if (queued || (on_link_us >= idle_sample_us && tells_rate_alone(pacing, s.bytes))) {
    pacing.gathered_bytes += s.bytes + overhead_bytes(pacing);
    pacing.gathered_us += on_link_us;
  } else {
    pacing.gathered_bytes = 0;
    pacing.gathered_us = 0;
    if (pacing.bytes_per_s == 0 && answer_us <= pacing.round_trip_us + pacing.jitter_us + 1000 &&
        pacing.unknown_rate_window < unknown_rate_bytes_limit)
      pacing.unknown_rate_window += s.bytes;
  }
  // A measure spans enough time, a large one less; and once a large one
  // told the rate, it is of as many bytes.
  const bool large = pacing.gathered_bytes >= sample_bytes;
  const bool spans = pacing.gathered_us >= (large ? idle_sample_us : sample_span_us);
  if (spans && (large || !pacing.rate_from_large)) {
    if (large && !pacing.rate_from_large) {  // what the small ones told is dropped
      pacing.rate_from_large = true;
      pacing.measured_bytes = 0;
      pacing.measured_us = 0;
    }
    pacing.rate_from_frame = pacing.rate_from_frame || s.bytes >= sample_bytes;
    const std::uint64_t rate_before = pacing.bytes_per_s;
    // The rate over the recent frames, by bytes rather than by frame, so
    // that a small frame's answer delayed by scheduling counts for little.
    pacing.measured_bytes = pacing.measured_bytes * 7 / 8 + pacing.gathered_bytes;
    pacing.measured_us = pacing.measured_us * 7 / 8 + pacing.gathered_us;
    pacing.bytes_per_s = pacing.measured_bytes * 1'000'000 / pacing.measured_us;
    if (pacing.bytes_per_s == 0)
      pacing.bytes_per_s = 1;
    // The small frames take as long as they were seen to take.
    if (rate_before != 0 && pacing.overhead_eighths != 0) {
      const std::uint64_t small = 8 * pacing.small_frame_bytes;
      const std::uint64_t seen =
          (pacing.overhead_eighths + small) * pacing.bytes_per_s / rate_before;
      pacing.overhead_eighths = seen > small ? seen - small : 0;
    }
    pacing.gathered_bytes = 0;
    pacing.gathered_us = 0;
  }
  pacing.last_taken_us = taken;
  pacing.link_free_us = pacing.bytes_per_s == 0 ? (pacing.count == 0 ? taken : never)
                                                : link_free_after(pacing, taken);
}

int pacing_answers_awaited(const FramePacing& pacing) {
  return pacing.answers && !pacing.silent ? pacing.count : 0;
}

std::uint64_t pacing_answers_overdue_at(const FramePacing& pacing) {
  const int count = pacing_answers_awaited(pacing);
  return count > 0 ? overdue_at(pacing, count - 1) : 0;
}

std::uint64_t pacing_transfer_us(const FramePacing& pacing, std::uint64_t bytes) {
  if (!pacing.answers || is_local(pacing))
    return 0;
  return frame_us(pacing, bytes, rate_taken(pacing));
}

std::uint64_t pacing_wait_us(const FramePacing& pacing, std::uint64_t now_us) {
  std::uint64_t until = pacing.answers && pacing.bytes_per_s != 0 ? pacing.link_free_us : 0;
  if (pacing.answers && !pacing.silent && pacing.count > 0) {
    const std::uint64_t overdue = overdue_at(pacing, 0);
    if (pacing.count == FramePacing::capacity || pacing.link_free_us > overdue)
      until = overdue;
  }
  return until > now_us ? until - now_us : 0;
}

}  // namespace host::tty
