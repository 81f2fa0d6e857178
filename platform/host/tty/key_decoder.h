// Terminal input to BIOS key values. Bytes from the terminal arrive in pieces
// of any size; the decoder keeps what a sequence has so far, turns complete
// keys into key values (scan code high, character low) and reports the few
// things that are not keys: the signal keys, and the terminal's replies to the
// host's own queries, which must never reach the program as typing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host::tty {

enum class InputKind {
  key,                // `key` holds the BIOS key value
  interrupt,          // Ctrl+C
  suspend,            // Ctrl+Z
  quit,               // Ctrl+Backslash
  sync_supported,     // the terminal knows synchronized output
  sync_unsupported,   // it answered that it does not
  kitty_keyboard,     // the terminal speaks the kitty keyboard protocol
  meta_sends_8bit,    // xterm's Alt+key comes as one 8-bit character unless it is told otherwise
  device_attributes,  // the reply to the primary device attributes query
};

struct DecodedInput {
  InputKind kind;
  std::uint16_t key;
};

using InputSink = void (*)(void* context, DecodedInput input);

// How long a lone ESC may wait for the rest of a sequence before it is taken
// as the ESC key, while nothing is known of the link; also how long a cut-off
// sequence is kept before it is dropped.
inline constexpr std::uint32_t lone_escape_ms = 50;

// The wait for a link on which the terminal answered a query `round_trip_us`
// after it was asked. The pieces of one sequence come at most about a round
// trip apart, so the wait is the round trip, a quarter more for the link's
// jitter, and 10 ms for the two ends' scheduling: about 10 ms on a local
// terminal, which answers in well under a millisecond. At most a second.
std::uint32_t escape_wait_for_round_trip(std::uint64_t round_trip_us);

struct KeyDecoder {
  enum class State : std::uint8_t {
    ground,
    escape,         // after ESC
    csi,            // after ESC [
    ss3,            // after ESC O
    string,         // a device control, OSC, APC, PM or SOS string
    string_escape,  // an ESC inside a string, which may end it
    utf8,           // inside a multi-byte character
    paste,          // between the bracketed paste markers
    paste_end,      // pasted bytes that may be the end marker
    paste_utf8,     // inside a pasted multi-byte character
  };
  State state;
  bool alt_prefix;  // ESC ESC: the sequence that follows had Alt held
  bool paste_cr;    // the last pasted byte was CR, so a following LF is the same line end
  bool overflow;    // the sequence outgrew `sequence` and is being dropped
  bool utf8_drop;   // the character being read is dropped (Alt with a non-ASCII key)
  std::uint8_t utf8_left;
  std::uint32_t utf8_value;
  // Bytes of the sequence so far: of a CSI after "ESC [", of the SS3 final,
  // of a string, of a character, or of the paste end marker matched.
  std::uint8_t length;
  std::uint8_t sequence[48];  // the bytes of a CSI after "ESC [", or the SS3 final
  std::uint64_t pending_since_ms;
  std::uint32_t escape_wait_ms;
};

// Empty, with the wait for an unknown link.
void decoder_reset(KeyDecoder& decoder);

// How long held bytes wait for the rest of their sequence from now on.
void decoder_set_escape_wait(KeyDecoder& decoder, std::uint32_t wait_ms);

// Takes `count` bytes that arrived at `now_ms`.
void decoder_feed(KeyDecoder& decoder, const std::uint8_t* bytes, std::size_t count,
                  std::uint64_t now_ms, InputSink sink, void* context);

// Milliseconds from `now_ms` until held bytes must be decided by
// decoder_expire(), or -1 when nothing is held.
int decoder_timeout_ms(const KeyDecoder& decoder, std::uint64_t now_ms);

// Decides held bytes whose time is up: a lone ESC becomes the ESC key, a
// cut-off sequence is dropped.
void decoder_expire(KeyDecoder& decoder, std::uint64_t now_ms, InputSink sink, void* context);

}  // namespace host::tty
