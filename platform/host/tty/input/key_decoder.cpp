#include "host/tty/input/key_decoder.h"

#include "pc/cp437.h"
#include "pc/key_table.h"
#include "pc/keyboard.h"

namespace host::tty {
namespace {

using pc::NamedKey;
using State = KeyDecoder::State;
namespace modifier = pc::modifier;

// A key a terminal names by a number: a final byte, the number before `~`,
// a kitty key code.
struct CodedKey {
  unsigned code;
  NamedKey key;
};

// Cursor and function keys by the final byte of their CSI or SS3 form; End,
// Page Up, Page Down and Insert also as BBS terminals send them.
constexpr CodedKey final_byte_keys[] = {
    {'A', NamedKey::up},        {'B', NamedKey::down},   {'C', NamedKey::right},
    {'D', NamedKey::left},      {'H', NamedKey::home},   {'F', NamedKey::end},
    {'P', NamedKey::f1},        {'Q', NamedKey::f2},     {'R', NamedKey::f3},
    {'S', NamedKey::f4},        {'K', NamedKey::end},    {'V', NamedKey::page_up},
    {'U', NamedKey::page_down}, {'@', NamedKey::insert},
};

// The keypad in application mode, by the final byte of its SS3 form.
constexpr CodedKey keypad_final_byte_keys[] = {
    {'M', NamedKey::enter},        {'j', NamedKey::keypad_multiply}, {'k', NamedKey::keypad_plus},
    {'m', NamedKey::keypad_minus}, {'n', NamedKey::keypad_decimal},  {'o', NamedKey::keypad_divide},
    {'p', NamedKey::keypad_0},     {'q', NamedKey::keypad_1},        {'r', NamedKey::keypad_2},
    {'s', NamedKey::keypad_3},     {'t', NamedKey::keypad_4},        {'u', NamedKey::keypad_5},
    {'v', NamedKey::keypad_6},     {'w', NamedKey::keypad_7},        {'x', NamedKey::keypad_8},
    {'y', NamedKey::keypad_9},
};

// Editing and function keys by the number of their "CSI n ~" form.
constexpr CodedKey tilde_keys[] = {
    {1, NamedKey::home},    {2, NamedKey::insert},    {3, NamedKey::del},  {4, NamedKey::end},
    {5, NamedKey::page_up}, {6, NamedKey::page_down}, {7, NamedKey::home}, {8, NamedKey::end},
    {11, NamedKey::f1},     {12, NamedKey::f2},       {13, NamedKey::f3},  {14, NamedKey::f4},
    {15, NamedKey::f5},     {17, NamedKey::f6},       {18, NamedKey::f7},  {19, NamedKey::f8},
    {20, NamedKey::f9},     {21, NamedKey::f10},      {23, NamedKey::f11}, {24, NamedKey::f12},
};

// Keys of the kitty protocol's "CSI code u" form (also tmux's and xterm's
// modifyOtherKeys forms) that are not characters, by their code.
constexpr CodedKey kitty_keys[] = {
    {8, NamedKey::backspace},
    {9, NamedKey::tab},
    {13, NamedKey::enter},
    {27, NamedKey::escape},
    {127, NamedKey::backspace},
    {57399, NamedKey::keypad_0},
    {57400, NamedKey::keypad_1},
    {57401, NamedKey::keypad_2},
    {57402, NamedKey::keypad_3},
    {57403, NamedKey::keypad_4},
    {57404, NamedKey::keypad_5},
    {57405, NamedKey::keypad_6},
    {57406, NamedKey::keypad_7},
    {57407, NamedKey::keypad_8},
    {57408, NamedKey::keypad_9},
    {57409, NamedKey::keypad_decimal},
    {57410, NamedKey::keypad_divide},
    {57411, NamedKey::keypad_multiply},
    {57412, NamedKey::keypad_minus},
    {57413, NamedKey::keypad_plus},
    {57414, NamedKey::enter},
    {57417, NamedKey::left},
    {57418, NamedKey::right},
    {57419, NamedKey::up},
    {57420, NamedKey::down},
    {57421, NamedKey::page_up},
    {57422, NamedKey::page_down},
    {57423, NamedKey::home},
    {57424, NamedKey::end},
    {57425, NamedKey::insert},
    {57426, NamedKey::del},
};

template <std::size_t n>
const NamedKey* find_key(const CodedKey (&table)[n], unsigned code) {
  for (const CodedKey& entry : table) {
    if (entry.code == code)
      return &entry.key;
  }
  return nullptr;
}

// The kitty protocol's own keys with no meaning on a PC (media keys, lone
// modifiers and the like) have codes in Unicode's private use area.
constexpr bool is_private_key_code(unsigned code) {
  return code >= 0xE000 && code <= 0xF8FF;
}

// The character a control byte stands for when typed with Ctrl.
constexpr char control_characters[] = "@abcdefghijklmnopqrstuvwxyz[\\]^_";

constexpr std::uint8_t paste_end_marker[] = {0x1B, '[', '2', '0', '1', '~'};

struct Emitter {
  InputSink sink;
  void key(std::uint16_t value) const {
    if (value != 0)
      sink({.kind = InputKind::key, .key = value});
  }
  void event(InputKind kind) const { sink({.kind = kind}); }
  void cursor_position(unsigned row, unsigned column) const {
    constexpr unsigned most = 0xFFFF;
    sink({.kind = InputKind::cursor_position,
          .cursor = {static_cast<std::uint16_t>(row < most ? row : most),
                     static_cast<std::uint16_t>(column < most ? column : most)}});
  }
};

// A character key with the modifiers held; Ctrl with C, Z and Backslash are
// the terminal's signal keys.
void emit_character(const Emitter& out, char32_t c, unsigned modifiers) {
  if ((modifiers & (modifier::ctrl | modifier::alt)) == modifier::ctrl && c >= 0x20 && c < 0x7F) {
    switch (pc::unshifted_character(static_cast<char>(c))) {
      case 'c':
        out.event(InputKind::interrupt);
        return;
      case 'z':
        out.event(InputKind::suspend);
        return;
      case '\\':
        out.event(InputKind::quit);
        return;
      default:
        break;
    }
  }
  out.key(pc::character_key_value(c, modifiers));
}

// A byte outside any sequence: a character, or a control as a PC keyboard
// gives it.
void emit_plain_byte(const Emitter& out, std::uint8_t b) {
  switch (b) {
    case 0x08:
    case 0x7F:
      out.key(pc::key::backspace);
      return;
    case 0x09:
      out.key(pc::key::tab);
      return;
    case 0x0D:
      out.key(pc::key::enter);
      return;
    default:
      break;
  }
  if (b < 0x20)
    emit_character(out, static_cast<unsigned char>(control_characters[b]), modifier::ctrl);
  else if (b < 0x80)
    emit_character(out, b, 0);
}

// ESC then one byte that starts no sequence: Alt held with that key.
void emit_alt_byte(const Emitter& out, std::uint8_t b) {
  if (b == 0x7F || b == 0x08)
    out.key(pc::named_key_value(NamedKey::backspace, modifier::alt));
  else if (b == 0x0D)
    out.key(pc::named_key_value(NamedKey::enter, modifier::alt));
  else if (b == 0x09)
    out.key(pc::named_key_value(NamedKey::tab, modifier::alt));
  else if (b >= 0x20 && b < 0x7F)
    emit_character(out, b, modifier::alt);
}

// Parameters of a CSI: up to five, each with up to three colon-separated parts.
constexpr int kept_params = 5;

struct Params {
  unsigned value[kept_params][3];
  int count;
  char marker;        // '<', '=', '>' or '?' before the parameters, else 0
  char intermediate;  // the last byte 20h to 2Fh, else 0
  char final;
  bool broken;

  unsigned get(int i, unsigned fallback) const {
    return i < count && i < kept_params && value[i][0] != 0 ? value[i][0] : fallback;
  }
  unsigned sub(int i, int j, unsigned fallback) const {
    return i < count && i < kept_params && value[i][j] != 0 ? value[i][j] : fallback;
  }
};

Params parse_params(std::span<const std::uint8_t> bytes) {
  const auto length = static_cast<int>(bytes.size());
  Params params{};
  int i = 0;
  if (length > 0 && bytes[0] >= '<' && bytes[0] <= '?') {
    params.marker = static_cast<char>(bytes[0]);
    i = 1;
  }
  params.final = length > 0 ? static_cast<char>(bytes[length - 1]) : 0;
  int part = 0;
  for (; i < length - 1; ++i) {
    const std::uint8_t b = bytes[i];
    if (b >= '0' && b <= '9') {
      if (params.count == 0)
        params.count = 1;
      if (params.count <= kept_params && part < 3) {
        unsigned& v = params.value[params.count - 1][part];
        if (v < 1000000)
          v = v * 10 + (b - '0');
      }
    } else if (b == ';') {
      if (params.count == 0)
        params.count = 1;
      ++params.count;
      part = 0;
    } else if (b == ':') {
      if (params.count == 0)
        params.count = 1;
      ++part;
    } else if (b >= 0x20 && b <= 0x2F) {
      params.intermediate = static_cast<char>(b);
    } else {
      params.broken = true;
    }
  }
  return params;  // parameters past the fifth are counted, not kept
}

unsigned modifiers_of(unsigned param) {
  return param > 1 ? (param - 1) & (modifier::shift | modifier::alt | modifier::ctrl) : 0;
}

// A key of the kitty protocol's CSI u form, by its code.
void emit_coded_key(const Emitter& out, unsigned code, unsigned modifiers) {
  if (const NamedKey* key = find_key(kitty_keys, code))
    out.key(pc::named_key_value(*key, modifiers));
  else if (code != 0 && code <= 0x10FFFF && !is_private_key_code(code))
    emit_character(out, static_cast<char32_t>(code), modifiers);
}

// Whether a device attributes reply "CSI = ... c" spells CTerm's name.
bool names_cterm(const Params& params) {
  constexpr unsigned name[] = {'C', 'T', 'e', 'r', 'm'};
  for (int i = 0; i < kept_params; ++i) {
    if (params.get(i, 0) != name[i])
      return false;
  }
  return true;
}

// The terminal's answers to the host's queries. The device attributes
// answers are also counted, on the way out, by the terminal modes' own
// small reader (take_awaited_answers), which a signal handler may run: a
// form of them taken here is to be taken there too.
void emit_reply(const Emitter& out, const Params& params) {
  if (params.marker == '=' && params.intermediate == 0 && params.final == 'c') {
    out.event(names_cterm(params) ? InputKind::cterm_attributes : InputKind::device_attributes);
    return;
  }
  if (params.marker != '?')
    return;
  if (params.final == 'y' && params.intermediate == '$') {
    const unsigned mode = params.get(0, 0);
    const unsigned state = params.get(1, 0);
    if (mode == 2026)
      out.event(state >= 1 && state <= 3 ? InputKind::sync_supported : InputKind::sync_unsupported);
    else if (mode == 1036 && state == 2)  // the mode is known and off
      out.event(InputKind::meta_sends_8bit);
  } else if (params.intermediate == 0 && params.final == 'u') {
    out.event(InputKind::kitty_keyboard);
  } else if (params.intermediate == 0 && params.final == 'c') {
    out.event(InputKind::device_attributes);
  }
}

// "CSI n ; modifiers ~": an editing or function key, the start of a paste,
// or modifyOtherKeys' "CSI 27 ; modifiers ; code ~". True when a paste starts.
bool finish_tilde(const Emitter& out, const Params& params, unsigned alt_prefix,
                  unsigned modifiers) {
  const unsigned n = params.get(0, 0);
  if (n == 200)
    return true;
  if (n == 27 && params.count == 3) {
    emit_coded_key(out, params.get(2, 0), alt_prefix | modifiers_of(params.get(1, 1)));
  } else if (params.count <= 2) {
    if (const NamedKey* key = find_key(tilde_keys, n))
      out.key(pc::named_key_value(*key, modifiers));
  }
  return false;
}

// A cursor or function key by its final byte. With parameters, only
// "1;modifiers" is a key.
void finish_final_byte_key(const Emitter& out, const Params& params, unsigned modifiers) {
  const NamedKey* key = find_key(final_byte_keys, static_cast<unsigned char>(params.final));
  if (key == nullptr || (params.count >= 1 && (params.count > 2 || params.get(0, 1) != 1)))
    return;
  out.key(pc::named_key_value(*key, modifiers));
}

// A whole CSI, its bytes after "ESC [". True when it starts a paste.
bool finish_csi(const Emitter& out, std::span<const std::uint8_t> bytes, unsigned alt_prefix) {
  // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
  if (bytes.size() == 2 && bytes[0] == '[') {
    if (bytes[1] >= 'A' && bytes[1] <= 'E')
      out.key(pc::named_key_value(pc::function_key(1u + bytes[1] - 'A'), alt_prefix));
    return false;
  }
  const Params params = parse_params(bytes);
  if (params.broken)
    return false;
  if (params.marker != 0) {
    // No terminal sends a reply with Alt held: an ESC before one was the
    // ESC key, pressed as the reply came.
    if (alt_prefix != 0)
      out.key(pc::key::escape);
    emit_reply(out, params);
    return false;
  }
  if (params.intermediate != 0)
    return false;
  // A cursor position report (row;column R) of the first row is also F3 with
  // modifiers, so the host asks for none there; of any other, it is a reply.
  if (params.final == 'R' && params.count == 2 && params.get(0, 1) != 1) {
    if (alt_prefix != 0)
      out.key(pc::key::escape);
    out.cursor_position(params.get(0, 1), params.get(1, 1));
    return false;
  }
  const unsigned modifiers = alt_prefix | modifiers_of(params.sub(1, 0, 1));
  constexpr unsigned key_release = 3;
  if (params.sub(1, 1, 1) == key_release)
    return false;
  switch (params.final) {
    case '~':
      return finish_tilde(out, params, alt_prefix, modifiers);
    case 'u':
      if (params.count >= 1 && params.count <= 3)
        emit_coded_key(out, params.sub(0, 0, 0), modifiers);
      return false;
    case 'Z':
      if (params.count <= 2)
        out.key(pc::key::shift_tab);
      return false;
    default:
      finish_final_byte_key(out, params, modifiers);
      return false;
  }
}

// A whole SS3: its final byte, perhaps after a modifier parameter.
void finish_ss3(const Emitter& out, std::span<const std::uint8_t> bytes, unsigned alt_prefix) {
  const Params params = parse_params(bytes);
  if (params.broken || params.marker != 0 || params.intermediate != 0)
    return;
  const unsigned modifiers =
      alt_prefix | modifiers_of(params.count >= 2 ? params.get(1, 1) : params.get(0, 1));
  const unsigned final = static_cast<unsigned char>(params.final);
  const NamedKey* key = find_key(final_byte_keys, final);
  if (key == nullptr)
    key = find_key(keypad_final_byte_keys, final);
  if (key != nullptr)
    out.key(pc::named_key_value(*key, modifiers));
}

void go_ground(KeyDecoder& decoder) {
  decoder.state = State::ground;
  decoder.alt_prefix = false;
  decoder.overflow = false;
  decoder.utf8_drop = false;
  decoder.length = 0;
}

void start_paste(KeyDecoder& decoder) {
  decoder.state = State::paste;
  decoder.paste_cr = false;
}

// Starts a character of more than one byte, which `after` then reads; a byte
// that starts none is dropped.
void start_utf8(KeyDecoder& decoder, std::uint8_t b, State after) {
  if (b >= 0xC2 && b <= 0xDF) {
    decoder.utf8_left = 1;
    decoder.utf8_value = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    decoder.utf8_left = 2;
    decoder.utf8_value = b & 0x0Fu;
  } else if (b >= 0xF0 && b <= 0xF4) {
    decoder.utf8_left = 3;
    decoder.utf8_value = b & 0x07u;
  } else {
    return;
  }
  decoder.length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;  // the whole sequence's size
  decoder.state = after;
}

// After a character: back to typing, or to the paste it was part of.
void end_utf8(KeyDecoder& decoder) {
  const bool pasting = decoder.state == State::paste_utf8;
  go_ground(decoder);
  if (pasting)
    decoder.state = State::paste;
}

void feed_byte(KeyDecoder& decoder, const Emitter& out, std::uint8_t b);

void ground_byte(KeyDecoder& decoder, const Emitter& out, std::uint8_t b) {
  if (b == 0x1B) {
    decoder.state = State::escape;
    decoder.alt_prefix = false;
    decoder.length = 0;
  } else if (b >= 0x80 && decoder.charset == Charset::cp437) {
    emit_character(out, pc::cp437_to_unicode(b), 0);
  } else if (b >= 0x80) {
    start_utf8(decoder, b, State::utf8);
  } else {
    emit_plain_byte(out, b);
  }
}

void utf8_byte(KeyDecoder& decoder, const Emitter& out, std::uint8_t b) {
  if (b < 0x80 || b > 0xBF) {
    end_utf8(decoder);  // the cut character is dropped; this byte stands alone
    feed_byte(decoder, out, b);
    return;
  }
  decoder.utf8_value = decoder.utf8_value << 6 | (b & 0x3Fu);
  if (--decoder.utf8_left > 0)
    return;
  const std::uint32_t v = decoder.utf8_value;
  const std::uint32_t min = decoder.length == 2 ? 0x80 : decoder.length == 3 ? 0x800 : 0x10000;
  const bool valid = v >= min && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF) && !decoder.utf8_drop;
  if (valid && decoder.state == State::paste_utf8)
    emit_character(out, v, 0);  // pasted, a character is text alone
  else if (valid)
    out.key(pc::typed_character_value(v));
  end_utf8(decoder);
}

void escape_byte(KeyDecoder& decoder, const Emitter& out, std::uint8_t b) {
  if (b == '[' || b == 'O') {
    decoder.state = b == '[' ? State::csi : State::ss3;
    decoder.length = 0;
    return;
  }
  if (b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X') {
    decoder.state = State::string;
    decoder.sequence[0] = b;  // the introducer, which alone is Alt with that key
    decoder.length = 0;       // bytes of the string so far
    return;
  }
  if (b == 0x1B) {
    if (decoder.alt_prefix)  // a third ESC: the first one was the key alone
      out.key(pc::key::escape);
    decoder.alt_prefix = true;
    return;
  }
  if (decoder.alt_prefix)  // ESC ESC x: the ESC key, then Alt+x
    out.key(pc::key::escape);
  go_ground(decoder);
  if (b >= 0x80 && decoder.charset == Charset::cp437)  // Alt with a character that has no key
    return;
  if (b >= 0x80) {  // the same in UTF-8: dropped whole
    start_utf8(decoder, b, State::utf8);
    decoder.utf8_drop = decoder.state == State::utf8;
    return;
  }
  emit_alt_byte(out, b);
}

// A byte of a CSI or SS3; a control byte cuts the sequence off and stands alone.
void sequence_byte(KeyDecoder& decoder, const Emitter& out, std::uint8_t b) {
  if (b < 0x20 || b >= 0x7F) {
    go_ground(decoder);
    feed_byte(decoder, out, b);
    return;
  }
  const bool csi = decoder.state == State::csi;
  const bool linux_function_key = csi && decoder.length == 1 && decoder.sequence[0] == '[';
  if (decoder.length < sizeof decoder.sequence)
    decoder.sequence[decoder.length++] = b;
  else
    decoder.overflow = true;
  if (csi && decoder.length == 1 && b == '[')  // perhaps the Linux console's F1 to F5
    return;
  if ((b < 0x40 || b > 0x7E) && !linux_function_key)
    return;
  const bool whole = !decoder.overflow;
  const unsigned alt_prefix = decoder.alt_prefix ? modifier::alt : 0;
  const std::span<const std::uint8_t> sequence(decoder.sequence, decoder.length);
  go_ground(decoder);
  if (!whole)
    return;
  if (!csi)
    finish_ss3(out, sequence, alt_prefix);
  else if (finish_csi(out, sequence, alt_prefix))
    start_paste(decoder);
}

// A whole string: of those the terminal sends, only an OSC with one of its
// colours is of interest.
void end_string(KeyDecoder& decoder, const Emitter& out) {
  int index = 0;
  PaletteColour colour{};
  const bool whole = decoder.length < sizeof decoder.sequence;
  if (decoder.sequence[0] == ']' && whole &&
      parse_palette_answer(decoder.sequence + 1, decoder.length, index, colour))
    out.sink({.kind = InputKind::palette_colour, .colour_index = index, .colour = colour});
  go_ground(decoder);
}

void string_byte(KeyDecoder& decoder, const Emitter& out, std::uint8_t b) {
  if (b == 0x07) {
    end_string(decoder, out);
  } else if (b == 0x1B) {
    decoder.state = State::string_escape;
  } else if (decoder.length < 0xFF) {
    if (decoder.length + 1u < sizeof decoder.sequence)
      decoder.sequence[1 + decoder.length] = b;
    ++decoder.length;
  }
}

// An ESC in a string ends it, as ST with its backslash, or alone: urxvt ends
// its answers with a lone ESC, and the next sequence's own ESC or nothing
// follows. Where another byte follows, that ESC also began the next sequence.
void string_escape_byte(KeyDecoder& decoder, const Emitter& out, std::uint8_t b) {
  end_string(decoder, out);
  if (b == '\\')
    return;
  decoder.state = State::escape;
  if (b != 0x1B)
    feed_byte(decoder, out, b);
}

// A byte of pasted text: typed as it stands, line ends as Enter, other
// controls left out so that a paste can never act as a sequence.
void paste_text(KeyDecoder& decoder, const Emitter& out, std::uint8_t b) {
  const bool after_cr = decoder.paste_cr;
  decoder.paste_cr = b == 0x0D;
  if (b == 0x0D || (b == 0x0A && !after_cr))
    out.key(pc::key::enter);
  else if (b == 0x09)
    out.key(pc::key::tab);
  else if (b >= 0x20 && b < 0x7F)
    emit_plain_byte(out, b);
}

void paste_byte(KeyDecoder& decoder, const Emitter& out, std::uint8_t b) {
  if (b == paste_end_marker[0]) {
    decoder.state = State::paste_end;
    decoder.length = 1;
  } else if (b >= 0x80 && decoder.charset == Charset::cp437) {
    emit_character(out, pc::cp437_to_unicode(b), 0);
  } else if (b >= 0xC0) {
    start_utf8(decoder, b, State::paste_utf8);
  } else {
    paste_text(decoder, out, b);
  }
}

void paste_end_byte(KeyDecoder& decoder, const Emitter& out, std::uint8_t b) {
  if (b == paste_end_marker[decoder.length]) {
    if (++decoder.length == sizeof paste_end_marker)
      go_ground(decoder);
    return;
  }
  // Not the end after all: what matched so far was pasted text, ESC and all.
  const std::uint8_t matched = decoder.length;
  decoder.state = State::paste;
  decoder.length = 0;
  for (std::uint8_t i = 1; i < matched; ++i)
    paste_text(decoder, out, paste_end_marker[i]);
  paste_byte(decoder, out, b);
}

void feed_byte(KeyDecoder& decoder, const Emitter& out, std::uint8_t b) {
  switch (decoder.state) {
    case State::ground:
      ground_byte(decoder, out, b);
      return;
    case State::utf8:
    case State::paste_utf8:
      utf8_byte(decoder, out, b);
      return;
    case State::escape:
      escape_byte(decoder, out, b);
      return;
    case State::csi:
    case State::ss3:
      sequence_byte(decoder, out, b);
      return;
    case State::string:
      string_byte(decoder, out, b);
      return;
    case State::string_escape:
      string_escape_byte(decoder, out, b);
      return;
    case State::paste:
      paste_byte(decoder, out, b);
      return;
    case State::paste_end:
      paste_end_byte(decoder, out, b);
      return;
  }
}

// Text waits for the rest of itself for as long as it takes; so does a paste.
bool waits_without_end(State state) {
  return state == State::ground || state == State::paste || state == State::paste_end;
}

}  // namespace

std::uint32_t escape_wait_for_link(std::uint64_t jitter_us, std::uint64_t bytes_per_s) {
  constexpr std::uint64_t scheduling_ms = 10;
  // A key with its modifiers in the kitty protocol, "ESC [ 57441 ; 5 u", and more.
  constexpr std::uint64_t longest_key_bytes = 16;
  const std::uint64_t bytes_us = bytes_per_s == 0 ? 0 : longest_key_bytes * 1'000'000 / bytes_per_s;
  const std::uint64_t wait_ms = scheduling_ms + (jitter_us + bytes_us + 999) / 1000;
  return static_cast<std::uint32_t>(wait_ms < longest_wait_ms ? wait_ms : longest_wait_ms);
}

void decoder_reset(KeyDecoder& decoder) {
  decoder = KeyDecoder{};
  decoder.escape_wait_ms = lone_escape_ms;
  decoder.charset = Charset::utf8;
}

void decoder_set_charset(KeyDecoder& decoder, Charset charset) {
  decoder.charset = charset;
}

void decoder_set_escape_wait(KeyDecoder& decoder, std::uint32_t wait_ms) {
  decoder.escape_wait_ms = wait_ms;
}

void decoder_feed(KeyDecoder& decoder, std::span<const std::uint8_t> bytes, std::uint64_t now_ms,
                  InputSink sink) {
  const Emitter out{sink};
  for (const std::uint8_t byte : bytes)
    feed_byte(decoder, out, byte);
  decoder.pending_since_ms = now_ms;
}

int decoder_timeout_ms(const KeyDecoder& decoder, std::uint64_t now_ms) {
  if (waits_without_end(decoder.state))
    return -1;
  // A string under way is an answer, which no typing starts: the rest of
  // it, however late the link brings it, must not be read as keys.
  const bool answer = decoder.state == State::string && decoder.length > 0;
  const std::uint64_t due =
      decoder.pending_since_ms + (answer ? longest_wait_ms : decoder.escape_wait_ms);
  return due > now_ms ? static_cast<int>(due - now_ms) : 0;
}

void decoder_expire(KeyDecoder& decoder, std::uint64_t now_ms, InputSink sink) {
  if (decoder_timeout_ms(decoder, now_ms) != 0)
    return;
  const Emitter out{sink};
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
    case State::string_escape:
      end_string(decoder, out);
      return;
    case State::utf8:
    case State::paste_utf8:
      end_utf8(decoder);
      return;
    default:
      break;
  }
  go_ground(decoder);
}

}  // namespace host::tty
