#include "host/tty/key_decoder.h"

#include "pc/cp437.h"
#include "pc/key_table.h"
#include "pc/keyboard.h"

namespace host::tty {
namespace {

using pc::key_value;
using pc::Modifier::alt;
using pc::Modifier::ctrl;
using pc::Modifier::shift;
using Named = pc::NamedKey;

struct ScanTable {
  std::uint8_t scan[128];
};

constexpr ScanTable make_scan_table() {
  ScanTable table{};
  for (int c = 0x20; c < 0x7F; ++c)
    table.scan[c] = pc::scan_code_of_character(static_cast<char>(c));
  return table;
}

constexpr ScanTable scans = make_scan_table();

struct Emitter {
  InputSink sink;
  void* context;
  void key(std::uint16_t value) const { sink(context, {InputKind::key, value}); }
  void event(InputKind kind) const { sink(context, {kind, 0}); }
};

void emit_named(const Emitter& out, Named key, unsigned mods) {
  out.key(pc::named_key_value(key, mods));
}

// A character key, given as the Unicode character of its unshifted key (kitty)
// or as typed, with the modifiers held. Ctrl with C, Z or backslash are the
// terminal's signal keys.
void emit_character(const Emitter& out, char32_t c, unsigned mods) {
  if ((mods & (ctrl | alt)) == ctrl) {
    switch (c) {
      case 'c':
      case 'C':
        out.event(InputKind::interrupt);
        return;
      case 'z':
      case 'Z':
        out.event(InputKind::suspend);
        return;
      case '\\':
      case '|':
        out.event(InputKind::quit);
        return;
      default:
        break;
    }
  }
  const std::uint16_t value = pc::character_key_value(c, mods);
  if (value != 0)
    out.key(value);
}

// A byte outside any sequence: the C0 controls as a PC keyboard gives them.
void emit_plain_byte(const Emitter& out, std::uint8_t b) {
  switch (b) {
    case 0x00:
      out.key(0x0300);
      return;
    case 0x03:
      out.event(InputKind::interrupt);
      return;
    case 0x08:
      out.key(pc::key::backspace);
      return;
    case 0x09:
      out.key(pc::key::tab);
      return;
    case 0x0D:
      out.key(pc::key::enter);
      return;
    case 0x1A:
      out.event(InputKind::suspend);
      return;
    case 0x1C:
      out.event(InputKind::quit);
      return;
    case 0x1D:
      out.key(0x1B1D);
      return;
    case 0x1E:
      out.key(0x071E);
      return;
    case 0x1F:
      out.key(0x0C1F);
      return;
    case 0x7F:
      out.key(pc::key::backspace);
      return;
    default:
      break;
  }
  if (b >= 0x01 && b <= 0x1A) {
    out.key(key_value(scans.scan['a' + b - 1], b));
    return;
  }
  if (b >= 0x20 && b < 0x7F)
    out.key(key_value(scans.scan[b], b));
}

// ESC then one byte that starts no sequence: Alt held with that key.
void emit_alt_byte(const Emitter& out, std::uint8_t b) {
  if (b == 0x7F || b == 0x08)
    out.key(0x0E00);
  else if (b == 0x0D)
    out.key(0x1C00);
  else if (b == 0x09)
    out.key(0xA500);
  else if (b >= 0x20 && b < 0x7F)
    emit_character(out, b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b, alt);
}

// Parameters of a CSI: up to four, each with up to three colon-separated parts.
struct Params {
  unsigned value[4][3];
  int count;
  char marker;        // '<', '=', '>' or '?' before the parameters, else 0
  char intermediate;  // the last byte 20h to 2Fh, else 0
  char final;
  bool broken;

  unsigned get(int i, unsigned fallback) const {
    return i < count && i < 4 && value[i][0] != 0 ? value[i][0] : fallback;
  }
  unsigned sub(int i, int j, unsigned fallback) const {
    return i < count && i < 4 && value[i][j] != 0 ? value[i][j] : fallback;
  }
};

Params parse_params(const std::uint8_t* bytes, int length) {
  Params p{};
  int i = 0;
  if (length > 0 && bytes[0] >= '<' && bytes[0] <= '?') {
    p.marker = static_cast<char>(bytes[0]);
    i = 1;
  }
  p.final = length > 0 ? static_cast<char>(bytes[length - 1]) : 0;
  int part = 0;
  for (; i < length - 1; ++i) {
    const std::uint8_t b = bytes[i];
    if (b >= '0' && b <= '9') {
      if (p.count == 0)
        p.count = 1;
      if (p.count <= 4 && part < 3) {
        unsigned& v = p.value[p.count - 1][part];
        if (v < 1000000)
          v = v * 10 + (b - '0');
      }
    } else if (b == ';') {
      if (p.count == 0)
        p.count = 1;
      ++p.count;
      part = 0;
    } else if (b == ':') {
      if (p.count == 0)
        p.count = 1;
      ++part;
    } else if (b >= 0x20 && b <= 0x2F) {
      p.intermediate = static_cast<char>(b);
    } else {
      p.broken = true;
    }
  }
  return p;  // parameters past the fourth are counted, not kept
}

unsigned modifiers_of(unsigned param) {
  return param > 1 ? (param - 1) & (shift | alt | ctrl) : 0;
}

bool named_of_final(char final, Named& key) {
  switch (final) {
    case 'A':
      key = Named::up;
      return true;
    case 'B':
      key = Named::down;
      return true;
    case 'C':
      key = Named::right;
      return true;
    case 'D':
      key = Named::left;
      return true;
    case 'H':
      key = Named::home;
      return true;
    case 'F':
      key = Named::end;
      return true;
    case 'P':
      key = Named::f1;
      return true;
    case 'Q':
      key = Named::f2;
      return true;
    case 'R':
      key = Named::f3;
      return true;
    case 'S':
      key = Named::f4;
      return true;
    default:
      return false;
  }
}

bool named_of_tilde(unsigned n, Named& key) {
  switch (n) {
    case 1:
    case 7:
      key = Named::home;
      return true;
    case 2:
      key = Named::insert;
      return true;
    case 3:
      key = Named::del;
      return true;
    case 4:
    case 8:
      key = Named::end;
      return true;
    case 5:
      key = Named::page_up;
      return true;
    case 6:
      key = Named::page_down;
      return true;
    case 11:
      key = Named::f1;
      return true;
    case 12:
      key = Named::f2;
      return true;
    case 13:
      key = Named::f3;
      return true;
    case 14:
      key = Named::f4;
      return true;
    case 15:
      key = Named::f5;
      return true;
    case 17:
      key = Named::f6;
      return true;
    case 18:
      key = Named::f7;
      return true;
    case 19:
      key = Named::f8;
      return true;
    case 20:
      key = Named::f9;
      return true;
    case 21:
      key = Named::f10;
      return true;
    case 23:
      key = Named::f11;
      return true;
    case 24:
      key = Named::f12;
      return true;
    default:
      return false;
  }
}

// A key of the kitty protocol's CSI u form (also tmux's and xterm's
// modifyOtherKeys forms), by its code.
void emit_coded_key(const Emitter& out, unsigned code, unsigned mods) {
  if (code >= 57399 && code <= 57408) {  // the keypad's digits
    const std::uint16_t value = pc::keypad_digit_value(static_cast<int>(code - 57399), mods);
    if (value != 0)
      out.key(value);
    return;
  }
  switch (code) {
    case 27:
      emit_named(out, Named::escape, mods);
      return;
    case 13:
    case 57414:
      emit_named(out, Named::enter, mods);
      return;
    case 9:
      emit_named(out, Named::tab, mods);
      return;
    case 127:
    case 8:
      emit_named(out, Named::backspace, mods);
      return;
    case 57409:
      out.key(pc::keypad_operator_value('.'));
      return;
    case 57410:
      out.key(pc::keypad_operator_value('/'));
      return;
    case 57411:
      out.key(pc::keypad_operator_value('*'));
      return;
    case 57412:
      out.key(pc::keypad_operator_value('-'));
      return;
    case 57413:
      out.key(pc::keypad_operator_value('+'));
      return;
    case 57417:
      emit_named(out, Named::left, mods);
      return;
    case 57418:
      emit_named(out, Named::right, mods);
      return;
    case 57419:
      emit_named(out, Named::up, mods);
      return;
    case 57420:
      emit_named(out, Named::down, mods);
      return;
    case 57421:
      emit_named(out, Named::page_up, mods);
      return;
    case 57422:
      emit_named(out, Named::page_down, mods);
      return;
    case 57423:
      emit_named(out, Named::home, mods);
      return;
    case 57424:
      emit_named(out, Named::end, mods);
      return;
    case 57425:
      emit_named(out, Named::insert, mods);
      return;
    case 57426:
      emit_named(out, Named::del, mods);
      return;
    default:
      break;
  }
  if (code >= 0xE000 && code <= 0xF8FF)  // the protocol's own private keys
    return;
  if (code == 0 || code > 0x10FFFF)
    return;
  emit_character(out, static_cast<char32_t>(code), mods);
}

void finish_csi(KeyDecoder& d, const Emitter& out, bool alt_held) {
  const unsigned extra = alt_held ? unsigned{alt} : 0u;
  // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
  if (d.length == 2 && d.sequence[0] == '[') {
    const std::uint8_t f = d.sequence[1];
    if (f >= 'A' && f <= 'E')
      emit_named(out, static_cast<Named>(static_cast<int>(Named::f1) + (f - 'A')), extra);
    return;
  }
  const Params p = parse_params(d.sequence, d.length);
  if (p.broken)
    return;
  if (p.marker != 0) {
    if (p.marker == '?' && p.final == 'y' && p.intermediate == '$' && p.get(0, 0) == 2026) {
      const unsigned state = p.get(1, 0);
      out.event(state >= 1 && state <= 3 ? InputKind::sync_supported : InputKind::sync_unsupported);
    } else if (p.marker == '?' && p.final == 'y' && p.intermediate == '$' && p.get(0, 0) == 1036) {
      if (p.get(1, 0) == 2)  // the mode is known and off
        out.event(InputKind::meta_sends_8bit);
    } else if (p.marker == '?' && p.final == 'u' && p.intermediate == 0) {
      out.event(InputKind::kitty_keyboard);
    } else if (p.marker == '?' && p.final == 'c' && p.intermediate == 0) {
      out.event(InputKind::device_attributes);
    }
    return;
  }
  if (p.intermediate != 0)
    return;
  const unsigned mods = extra | modifiers_of(p.sub(1, 0, 1));
  const unsigned event = p.sub(1, 1, 1);
  if (event == 3)  // a key release
    return;
  Named key;
  switch (p.final) {
    case '~': {
      const unsigned n = p.get(0, 0);
      if (n == 200) {
        d.in_paste = true;
        d.paste_match = 0;
        d.paste_cr = false;
      } else if (n == 27 && p.count == 3) {
        emit_coded_key(out, p.get(2, 0), extra | modifiers_of(p.get(1, 1)));
      } else if (p.count <= 2 && named_of_tilde(n, key)) {
        emit_named(out, key, mods);
      }
      return;
    }
    case 'u':
      if (p.count >= 1 && p.count <= 3)
        emit_coded_key(out, p.sub(0, 0, 0), mods);
      return;
    case 'Z':
      if (p.count <= 2)
        out.key(pc::key::shift_tab);
      return;
    default:
      break;
  }
  if (!named_of_final(p.final, key))
    return;
  // With parameters, only "1;modifiers" is a key; a cursor position report
  // (row;column R) is a reply nobody asked for here.
  if (p.count >= 1 && (p.count > 2 || p.get(0, 1) != 1))
    return;
  emit_named(out, key, mods);
}

void finish_ss3(KeyDecoder& d, const Emitter& out, bool alt_held) {
  const Params p = parse_params(d.sequence, d.length);
  if (p.broken || p.marker != 0 || p.intermediate != 0)
    return;
  const unsigned mods =
      (alt_held ? unsigned{alt} : 0u) | modifiers_of(p.count >= 2 ? p.get(1, 1) : p.get(0, 1));
  const char f = p.final;
  Named key;
  if (named_of_final(f, key)) {
    emit_named(out, key, mods);
    return;
  }
  // The keypad in application mode.
  if (f == 'M') {
    emit_named(out, Named::enter, mods);
  } else if (f >= 'p' && f <= 'y') {
    emit_coded_key(out, 57399u + static_cast<unsigned>(f - 'p'), mods);
  } else if (f >= 'j' && f <= 'o') {  // the operators, each as its character + 40h
    const std::uint16_t value = pc::keypad_operator_value(static_cast<char>(f - 0x40));
    if (value != 0)
      out.key(value);
  }
}

void go_ground(KeyDecoder& d) {
  d.state = KeyDecoder::State::ground;
  d.alt_prefix = false;
  d.overflow = false;
  d.utf8_drop = false;
  d.length = 0;
}

void emit_utf8(KeyDecoder& d, const Emitter& out) {
  const std::uint32_t v = d.utf8_value;
  if (v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF))
    emit_character(out, v, 0);
}

// A byte of pasted text: typed as it stands, line ends as Enter, other
// controls left out so that a paste can never act as a sequence.
void paste_byte(KeyDecoder& d, const Emitter& out, std::uint8_t b) {
  const bool after_cr = d.paste_cr;
  d.paste_cr = b == 0x0D;
  if (b == 0x0D || (b == 0x0A && !after_cr))
    out.key(pc::key::enter);
  else if (b == 0x09)
    out.key(pc::key::tab);
  else if (b >= 0x20 && b < 0x7F)
    emit_plain_byte(out, b);
}

void start_utf8(KeyDecoder& d, std::uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) {
    d.utf8_left = 1;
    d.utf8_value = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    d.utf8_left = 2;
    d.utf8_value = b & 0x0Fu;
  } else if (b >= 0xF0 && b <= 0xF4) {
    d.utf8_left = 3;
    d.utf8_value = b & 0x07u;
  } else {
    return;  // not a lead byte: dropped
  }
  d.length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;  // the whole sequence's size
  d.state = KeyDecoder::State::utf8;
}

void feed_byte(KeyDecoder& d, const Emitter& out, std::uint8_t b, std::uint64_t now_ms);

void ground_byte(KeyDecoder& d, const Emitter& out, std::uint8_t b, std::uint64_t now_ms) {
  if (d.in_paste) {
    constexpr std::uint8_t end_marker[] = {0x1B, '[', '2', '0', '1', '~'};
    if (b == end_marker[d.paste_match]) {
      if (++d.paste_match == sizeof end_marker) {
        d.in_paste = false;
        d.paste_match = 0;
      }
      return;
    }
    if (d.paste_match > 0) {
      // Not the end after all: what matched so far was pasted text, ESC and all.
      const std::uint8_t matched = d.paste_match;
      d.paste_match = 0;
      for (std::uint8_t i = 1; i < matched; ++i)
        paste_byte(d, out, end_marker[i]);
      ground_byte(d, out, b, now_ms);
      return;
    }
    if (b >= 0xC0) {
      start_utf8(d, b);
      return;
    }
    paste_byte(d, out, b);
    return;
  }
  if (b == 0x1B) {
    d.state = KeyDecoder::State::escape;
    d.alt_prefix = false;
    d.length = 0;
    d.pending_since_ms = now_ms;
    return;
  }
  if (b >= 0x80) {
    start_utf8(d, b);
    d.pending_since_ms = now_ms;
    return;
  }
  emit_plain_byte(out, b);
}

void feed_byte(KeyDecoder& d, const Emitter& out, std::uint8_t b, std::uint64_t now_ms) {
  using State = KeyDecoder::State;
  switch (d.state) {
    case State::ground:
      ground_byte(d, out, b, now_ms);
      return;
    case State::utf8:
      if (b < 0x80 || b > 0xBF) {
        go_ground(d);  // the cut sequence is dropped; this byte stands alone
        feed_byte(d, out, b, now_ms);
        return;
      }
      d.utf8_value = d.utf8_value << 6 | (b & 0x3Fu);
      if (--d.utf8_left == 0) {
        const std::uint32_t min = d.length == 2 ? 0x80 : d.length == 3 ? 0x800 : 0x10000;
        if (d.utf8_value >= min && !d.utf8_drop)
          emit_utf8(d, out);
        go_ground(d);
      }
      return;
    case State::escape:
      if (b == '[' || b == 'O') {
        d.state = b == '[' ? State::csi : State::ss3;
        d.length = 0;
        return;
      }
      if (b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X') {
        d.state = State::string;
        d.sequence[0] = b;  // the introducer, which alone is Alt with that key
        d.length = 0;       // bytes of the string so far
        return;
      }
      if (b == 0x1B) {
        if (d.alt_prefix) {  // a third ESC: the first one was the key alone
          out.key(pc::key::escape);
        }
        d.alt_prefix = true;
        return;
      }
      if (d.alt_prefix) {  // ESC ESC x: the ESC key, then Alt+x
        out.key(pc::key::escape);
      }
      go_ground(d);
      if (b >= 0x80) {  // Alt with a character that has no key: dropped whole
        start_utf8(d, b);
        d.utf8_drop = true;
        return;
      }
      emit_alt_byte(out, b);
      return;
    case State::csi:
    case State::ss3: {
      if (b == 0x1B) {  // a new sequence cuts the broken one off
        go_ground(d);
        feed_byte(d, out, b, now_ms);
        return;
      }
      if (b < 0x20 || b >= 0x7F) {
        go_ground(d);
        feed_byte(d, out, b, now_ms);
        return;
      }
      const bool linux_function_key =
          d.state == State::csi && d.length == 1 && d.sequence[0] == '[';
      if (d.length < sizeof d.sequence)
        d.sequence[d.length++] = b;
      else
        d.overflow = true;
      const bool first_bracket = d.state == State::csi && d.length == 1 && b == '[';
      if (first_bracket)
        return;
      if ((b >= 0x40 && b <= 0x7E) || linux_function_key) {
        const bool alt_held = d.alt_prefix;
        const bool whole = !d.overflow;
        const State kind = d.state;
        d.state = State::ground;
        if (whole) {
          if (kind == State::csi)
            finish_csi(d, out, alt_held);
          else
            finish_ss3(d, out, alt_held);
        }
        go_ground(d);
      }
      return;
    }
    case State::string:
      if (b == 0x07) {
        go_ground(d);
      } else if (b == 0x1B) {
        d.state = State::string_escape;
      } else if (d.length < 0xFF) {
        ++d.length;
      }
      return;
    case State::string_escape:
      go_ground(d);
      if (b != '\\') {  // the string was cut off; the ESC starts something new
        d.state = State::escape;
        d.pending_since_ms = now_ms;
        feed_byte(d, out, b, now_ms);
      }
      return;
  }
}

}  // namespace

void decoder_reset(KeyDecoder& decoder) {
  decoder = KeyDecoder{};
}

void decoder_feed(KeyDecoder& decoder, const std::uint8_t* bytes, std::size_t count,
                  std::uint64_t now_ms, InputSink sink, void* context) {
  const Emitter out{sink, context};
  for (std::size_t i = 0; i < count; ++i)
    feed_byte(decoder, out, bytes[i], now_ms);
  if (decoder.state != KeyDecoder::State::ground)
    decoder.pending_since_ms = now_ms;
}

int decoder_timeout_ms(const KeyDecoder& decoder, std::uint64_t now_ms) {
  if (decoder.state == KeyDecoder::State::ground)
    return -1;
  const std::uint64_t due = decoder.pending_since_ms + lone_escape_ms;
  return due > now_ms ? static_cast<int>(due - now_ms) : 0;
}

void decoder_expire(KeyDecoder& decoder, std::uint64_t now_ms, InputSink sink, void* context) {
  using State = KeyDecoder::State;
  if (decoder_timeout_ms(decoder, now_ms) != 0)
    return;
  const Emitter out{sink, context};
  switch (decoder.state) {
    case State::escape:
      out.key(pc::key::escape);
      if (decoder.alt_prefix)
        out.key(pc::key::escape);
      break;
    case State::csi:
    case State::ss3:
      // ESC [ or ESC O and nothing after: Alt with that key.
      if (decoder.length == 0 && !decoder.alt_prefix)
        emit_alt_byte(out, decoder.state == State::csi ? '[' : 'o');
      break;
    case State::string:
      // The start of a string and nothing after (ESC P, ESC X, ESC ] ...):
      // the terminal sends none unasked, so it was Alt with that key.
      if (decoder.length == 0) {
        if (decoder.alt_prefix)
          out.key(pc::key::escape);
        emit_alt_byte(out, decoder.sequence[0]);
      }
      break;
    default:
      break;
  }
  go_ground(decoder);
}

}  // namespace host::tty
