// Terminal input to BIOS key values. Bytes from the terminal arrive in pieces
// of any size; the decoder keeps what a sequence has so far, turns complete
// keys into key values (scan code high, character low) and reports the few
// things that are not keys: the signal keys, and the terminal's replies to the
// host's own queries, which must never reach the program as typing.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "host/tty/input/terminal_charset.h"
#include "host/tty/output/terminal_palette.h"

namespace host::tty {

enum class InputKind {
  key,                // a key, its BIOS key value in `key`
  interrupt,          // Ctrl+C
  suspend,            // Ctrl+Z
  quit,               // Ctrl+Backslash
  sync_supported,     // the terminal knows synchronized output
  sync_unsupported,   // it answered that it does not
  kitty_keyboard,     // the terminal speaks the kitty keyboard protocol
  meta_sends_8bit,    // xterm's Alt+key comes as one 8-bit character unless it is told otherwise
  device_attributes,  // the reply to the primary device attributes query
  cterm_attributes,   // that reply from CTerm, SyncTERM's terminal, which reads code page 437
  palette_colour,     // the reply for one of the terminal's sixteen colours
  cursor_position,    // a cursor position report, of a row other than the first
};

// Where a cursor position report puts the cursor, from 1.
struct CursorReport {
  std::uint16_t row = 0;
  std::uint16_t column = 0;
};

// What was decoded; of the rest, only what its kind names is set.
struct DecodedInput {
  InputKind kind;
  std::uint16_t key = 0;   // key: the BIOS key value
  int colour_index = 0;    // palette_colour: which of the sixteen,
  PaletteColour colour{};  // and what it is
  CursorReport cursor{};   // cursor_position
};

// Where the decoder hands what it decodes: any callable that takes a
// DecodedInput (a lambda, as a rule), borrowed for one call of the decoder.
class InputSink {
 public:
  template <typename Callable>
  requires std::invocable<Callable&, DecodedInput> &&
      (!std::same_as<std::remove_cvref_t<Callable>, InputSink>)
          InputSink(Callable&& callable)  // implicit, so that a lambda is passed as it is
      : target_(&callable), take_([](void* target, DecodedInput input) {
          (*static_cast<std::remove_reference_t<Callable>*>(target))(input);
        }) {}

  void operator()(DecodedInput input) const { take_(target_, input); }

 private:
  void* target_;
  void (*take_)(void* target, DecodedInput input);
};

// How long a lone ESC may wait for the rest of a sequence before it is taken
// as the ESC key, while nothing is known of the link; also how long a cut-off
// sequence is kept before it is dropped.
inline constexpr std::uint32_t lone_escape_ms = 50;

// The longest that held bytes wait: a lone ESC on the slowest link, and the
// rest of a string the terminal began, which only an answer begins.
inline constexpr std::uint32_t longest_wait_ms = 1000;

// The wait for a link whose answers stray `jitter_us` from when they are due
// and whose rate is `bytes_per_s` (0: not known, taken as quick). The bytes
// of one key leave the terminal together and cross a steady link together,
// however long it is, so the wait need only cover the link's jitter, the
// time the longest sequence's bytes take at its rate, and 10 ms for the two
// ends' scheduling: about 10 ms on a local terminal. At most the longest wait.
std::uint32_t escape_wait_for_link(std::uint64_t jitter_us, std::uint64_t bytes_per_s);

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
  // The bytes of a CSI after "ESC [", or the SS3 final; or a string's
  // introducer and the start of the string.
  std::uint8_t sequence[48];
  std::uint64_t pending_since_ms;
  std::uint32_t escape_wait_ms;
  Charset charset;  // what typed characters come in
};

// Empty, with the wait for an unknown link, reading UTF-8.
void decoder_reset(KeyDecoder& decoder);

// What typed characters come in from now on.
void decoder_set_charset(KeyDecoder& decoder, Charset charset);

// How long held bytes wait for the rest of their sequence from now on.
void decoder_set_escape_wait(KeyDecoder& decoder, std::uint32_t wait_ms);

// Takes bytes that arrived at `now_ms`.
void decoder_feed(KeyDecoder& decoder, std::span<const std::uint8_t> bytes, std::uint64_t now_ms,
                  InputSink sink);

// Milliseconds from `now_ms` until held bytes must be decided by
// decoder_expire(), or -1 when nothing is held.
int decoder_timeout_ms(const KeyDecoder& decoder, std::uint64_t now_ms);

// Decides held bytes whose time is up: a lone ESC becomes the ESC key, a
// cut-off sequence is dropped.
void decoder_expire(KeyDecoder& decoder, std::uint64_t now_ms, InputSink sink);

}  // namespace host::tty
