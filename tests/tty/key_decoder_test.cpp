#include "host/tty/input/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/byte_view.h"
#include "pc/cp437.h"
#include "pc/key_table.h"
#include "pc/keyboard.h"

namespace host::tty {
namespace {

// What came out of the decoder, as text: keys as four hex digits, the rest by name.
struct Collected {
  std::vector<std::string> items;
};

void collect(Collected& collected, DecodedInput input) {
  auto& out = collected.items;
  char text[16];
  switch (input.kind) {
    case InputKind::key:
      std::snprintf(text, sizeof text, "%04X", input.key);
      out.emplace_back(text);
      return;
    case InputKind::interrupt:
      out.emplace_back("interrupt");
      return;
    case InputKind::suspend:
      out.emplace_back("suspend");
      return;
    case InputKind::quit:
      out.emplace_back("quit");
      return;
    case InputKind::sync_supported:
      out.emplace_back("sync");
      return;
    case InputKind::sync_unsupported:
      out.emplace_back("no-sync");
      return;
    case InputKind::kitty_keyboard:
      out.emplace_back("kitty");
      return;
    case InputKind::device_attributes:
      out.emplace_back("da1");
      return;
    case InputKind::cterm_attributes:
      out.emplace_back("cterm");
      return;
    case InputKind::meta_sends_8bit:
      out.emplace_back("meta-8bit");
      return;
    case InputKind::palette_colour:
      std::snprintf(text, sizeof text, "c%d:%x", input.colour_index, input.colour.value[0]);
      out.emplace_back(text);
      return;
    case InputKind::cursor_position:
      std::snprintf(text, sizeof text, "at%d;%d", input.cursor.row, input.cursor.column);
      out.emplace_back(text);
      return;
  }
}

std::string join(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items)
    text += (text.empty() ? "" : " ") + item;
  return text;
}

struct Decoder {
  KeyDecoder state{};
  Collected out;
  Decoder() { decoder_reset(state); }
  void feed(const std::string& bytes, std::uint64_t at_ms = 0) {
    decoder_feed(state, pc::bytes_of(bytes), at_ms, [this](DecodedInput in) { collect(out, in); });
  }
  void expire(std::uint64_t at_ms) {
    decoder_expire(state, at_ms, [this](DecodedInput in) { collect(out, in); });
  }
  std::string take() {
    std::string text = join(out.items);
    out.items.clear();
    return text;
  }
};

struct Case {
  const char* what;
  std::string bytes;
  const char* expected;
};

// Each sequence is followed by "z" in the tests, which must come out as the
// key z after it: a sequence that swallowed or leaked bytes shows there.
const Case cases[] = {
    {"letters and digits", "aA1! ", "1E61 1E41 0231 0221 3920"},
    {"symbols on their keys", "-=[];'`\\,./~|",
     "0C2D 0D3D 1A5B 1B5D 273B 2827 2960 2B5C 332C 342E 352F 297E 2B7C"},
    {"Enter, Tab, both backspaces", "\r\t\x7f\x08", "1C0D 0F09 0E08 0E08"},
    {"Ctrl+letters", "\x01\x11\x0e\x0d", "1E01 1011 310E 1C0D"},
    {"Ctrl+Space, Ctrl+]", std::string("\0\x1d", 2), "0300 1B1D"},
    {"arrows, normal cursor keys", "\x1b[A\x1b[B\x1b[D\x1b[C", "4800 5000 4B00 4D00"},
    {"arrows, application cursor keys", "\x1bOA\x1bOB\x1bOD\x1bOC", "4800 5000 4B00 4D00"},
    {"Home and End, every form", "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
     "4700 4F00 4700 4F00 4700 4F00 4700 4F00"},
    {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "5200 5300 4900 5100"},
    {"End Ins PgUp PgDn as a BBS terminal sends them", "\x1b[K\x1b[@\x1b[V\x1b[U",
     "4F00 5200 4900 5100"},
    {"F1-F4, SS3 and CSI forms", "\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[11~\x1b[14~",
     "3B00 3C00 3D00 3E00 3B00 3E00"},
    {"F1-F5 of the Linux console", "\x1b[[A\x1b[[B\x1b[[E", "3B00 3C00 3F00"},
    {"F5-F12", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
     "3F00 4000 4100 4200 4300 4400 8500 8600"},
    {"modified arrows", "\x1b[1;5A\x1b[1;3D\x1b[1;2C\x1b[1;5C", "8D00 9B00 4D00 7400"},
    {"modified editing keys", "\x1b[3;5~\x1b[5;5~\x1b[1;5H\x1b[1;3F", "9300 8400 7700 9F00"},
    {"modified function keys", "\x1b[1;2P\x1b[1;5P\x1bO2P\x1b[15;2~\x1b[24;3~\x1b[1;2R",
     "5400 5E00 5400 5800 8C00 5600"},
    {"Shift+Tab", "\x1b[Z", "0F00"},
    {"Alt+letters as ESC prefix", "\x1bq\x1bn\x1bm\x1bQ", "1000 3100 3200 1000"},
    {"Alt+digits and Alt+Backspace",
     "\x1b"
     "1\x1b"
     "0\x1b\x7f",
     "7800 8100 0E00"},
    {"Alt+arrow after ESC ESC", "\x1b\x1b[A", "9800"},
    {"kitty: ESC, Alt+Q, Ctrl+A, Ctrl+Enter", "\x1b[27u\x1b[113;3u\x1b[97;5u\x1b[13;5u",
     "011B 1000 1E01 1C0A"},
    {"kitty: Shift+Tab, Backspace, Num Lock ignored", "\x1b[9;2u\x1b[127u\x1b[97;129u",
     "0F00 0E08 1E61"},
    {"kitty: keypad digits with their scan codes", "\x1b[57407u\x1b[57401u\x1b[57399u",
     "4838 5032 5230"},
    {"kitty: keypad arrows", "\x1b[57419u\x1b[57420u", "4800 5000"},
    {"kitty: a key release gives nothing", "\x1b[97;1:3u", ""},
    {"kitty: Alt+Shift+letter", "\x1b[97;4u", "1E00"},
    {"modifyOtherKeys form", "\x1b[27;5;97~", "1E01"},
    // é and £ may also be xterm's Alt+i and Alt+#: their Alt keys' scan codes come along.
    {"UTF-8 in code page 437", "é£░", "1782 049C 00B0"},
    {"8-bit Alt: Alt+q, Alt+m, Alt+1, Alt+'", "ñí±§", "10A4 32A1 78F1 2815"},
    {"8-bit Alt where code page 437 has no such character", "ø", "2D00"},
    {"the top-bit space is no Alt key", "\u00a0", "00FF"},
    {"pasted, such a character is text alone", "\x1b[200~ñ\x1b[201~", "00A4"},
    {"UTF-8 outside code page 437 is dropped", "€😀", ""},
    {"broken UTF-8 is dropped",
     "\xc3"
     "a\xe2\x94"
     "b\xff\x80",
     "1E61 3062"},
    {"overlong UTF-8 is dropped", "\xc0\xaf\xe0\x80\xaf", ""},
    {"Alt with a stray byte leaves the next character alone", "\x1b\x80\xc3\xa9", "1782"},
    {"Ctrl+C, Ctrl+Z, Ctrl+\\", "\x03\x1a\x1c", "interrupt suspend quit"},
    {"kitty Ctrl+C, Ctrl+Z", "\x1b[99;5u\x1b[122;5u", "interrupt suspend"},
    {"synchronized output replies", "\x1b[?2026;2$y\x1b[?2026;1$y\x1b[?2026;0$y",
     "sync sync no-sync"},
    {"Alt as ESC prefix: off, on, unknown to the terminal",
     "\x1b[?1036;2$y\x1b[?1036;1$y\x1b[?1036;0$y\x1b[?1036;4$y", "meta-8bit"},
    {"kitty flags and device attributes replies", "\x1b[?1u\x1b[?62;22c", "kitty da1"},
    {"a long device attributes reply", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", "da1"},
    {"the ESC key, then a reply in the same read",
     "\x1b\x1b[=67;84;101;114;109;1;332c\x1b\x1b[?62c", "011B cterm 011B da1"},
    {"CTerm's device attributes, and another's in its form",
     "\x1b[=67;84;101;114;109;1;332c\x1b[=67;84;101;114c\x1b[=1c", "cterm da1 da1"},
    {"kitty key with text and many parameters", "\x1b[97;1;97u\x1b[97;1;97;5;6u", "1E61"},
    {"other replies are dropped", "\x1b[>1;10;0c\x1b[?1;2$y", ""},
    // Row 1's reports are also F3 with Shift or Alt, which they stay.
    {"cursor position reports, and keys of their form",
     "\x1b[2;3R\x1b[2;2R\x1b[12;40R\x1b[1;2R\x1b[1;3R", "at2;3 at2;2 at12;40 5600 6A00"},
    {"the ESC key, then a cursor position report in the same read", "\x1b\x1b[2;3R", "011B at2;3"},
    {"colour replies, ended by ST, BEL or the next sequence; too long or not of the sixteen, "
     "dropped",
     "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\\x1b]4;15;rgb:f/f/f\x07\x1b]4;12;rgb:5c/5c/ff\x1b[A"
     "\x1b]4;3;rgb:" +
         std::string(60, '0') + "/0/0\x07\x1b]4;200;rgb:0/0/0\x07",
     "c1:cdcd c15:f c12:5c 4800"},
    // urxvt's own bytes: no ESC of theirs is the ESC key.
    {"colour replies each ended by a lone ESC",
     "\x1b]4;0;rgb:0000/0000/0000\x1b\x1b]4;1;rgb:1200/3400/5600\x1b\x1b[2;2R\x1b[?62;22c",
     "c0:0 c1:1200 at2;2 da1"},
    {"string replies are dropped",
     "\x1b]11;rgb:0/0/0\x1b\\\x1b]10;x\x07\x1bP1$r0m\x1b\\\x1b_a\x1b\\", ""},
    {"unknown sequences are dropped whole", "\x1b[99x\x1b[1;2;3;4;5;6A\x1b[<0;10;5M\x1b[I\x1b[O",
     ""},
    {"a sequence cut by another", "\x1b[1\x1b[B", "5000"},
    {"an overlong sequence is dropped", "\x1b[" + std::string(100, '1') + "A", ""},
    {"bracketed paste: typed, controls left out", "\x1b[200~a\x1b[Ab\r\n\x1b\x03\x1b[201~c",
     "1E61 1A5B 1E41 3062 1C0D 2E63"},
    {"pasted LF alone is Enter", "\x1b[200~x\ny\x1b[201~", "2D78 1C0D 1579"},
};

TEST(KeyDecoder, SequencesGiveTheirKeysAndNothingElse) {
  for (const Case& c : cases) {
    Decoder d;
    d.feed(c.bytes + "z");
    const std::string expected = std::string(c.expected) + (*c.expected ? " " : "") + "2C7A";
    EXPECT_EQ(d.take(), expected) << c.what;
  }
}

TEST(KeyDecoder, ByteByByteReadsGiveTheSameKeys) {
  for (const Case& c : cases) {
    Decoder d;
    for (char b : c.bytes + "z")
      d.feed(std::string(1, b), 0);
    const std::string expected = std::string(c.expected) + (*c.expected ? " " : "") + "2C7A";
    EXPECT_EQ(d.take(), expected) << c.what;
  }
}

// Every key that xterm's Alt sends as its character with the top bit set
// reads as the same Alt key as its ESC-prefixed form where no text is taken,
// and as that character where text is.
TEST(KeyDecoder, ACharacterThatMayBeAnAltKeyReadsAsEither) {
  for (char32_t c = '!'; c <= '~'; ++c) {
    SCOPED_TRACE(static_cast<int>(c));
    const char32_t top_bit = c | 0x80;
    const std::string eight_bit = {static_cast<char>(0xC0 | top_bit >> 6),
                                   static_cast<char>(0x80 | (top_bit & 0x3F))};
    Decoder d;
    d.feed(eight_bit + "\x1b" + static_cast<char>(c), 0);
    d.expire(lone_escape_ms);  // ESC [, ESC O, ESC P and the like wait to be told from a sequence
    const std::string keys = d.take();
    ASSERT_EQ(keys.size(), 9u) << keys;
    const auto as_typed = static_cast<std::uint16_t>(std::stoul(keys.substr(0, 4), nullptr, 16));
    const auto with_escape = static_cast<std::uint16_t>(std::stoul(keys.substr(5), nullptr, 16));
    EXPECT_EQ(pc::alt_reading(as_typed), with_escape);
    EXPECT_EQ(pc::alt_reading(with_escape), with_escape);
    const int code = pc::unicode_to_cp437(top_bit);
    EXPECT_EQ(pc::character_of(as_typed), code < 0 ? 0 : code);
  }
  // Other keys read as themselves.
  for (std::uint16_t key :
       {pc::typed_key('q'), pc::key::enter, pc::key::f10, std::uint16_t{0x00A4}})
    EXPECT_EQ(pc::alt_reading(key), key);
}

TEST(KeyDecoder, CodePage437TerminalsTypeItsBytes) {
  const Case cp437_cases[] = {
      {"letters with accents", "\x82\x9c\x81", "0082 009C 0081"},
      {"block and line characters", "\xdb\xb0\xc4", "00DB 00B0 00C4"},
      {"Alt with a character that has no key", "\x1b\x82", ""},
      {"UTF-8 bytes are characters of their own", "\xc3\xa9", "00C3 00A9"},
      {"in a paste too", "\x1b[200~\x82\r\x1b[201~", "0082 1C0D"},
  };
  for (const Case& c : cp437_cases) {
    Decoder d;
    decoder_set_charset(d.state, Charset::cp437);
    d.feed(c.bytes + "z");
    const std::string expected = std::string(c.expected) + (*c.expected ? " " : "") + "2C7A";
    EXPECT_EQ(d.take(), expected) << c.what;
  }
}

TEST(KeyDecoder, LoneEscapeIsDecidedAfterFiftyMilliseconds) {
  Decoder d;
  d.feed("\x1b", 1000);
  EXPECT_EQ(decoder_timeout_ms(d.state, 1010), 40);
  d.expire(1049);
  EXPECT_EQ(d.take(), "");
  d.expire(1050);
  EXPECT_EQ(d.take(), "011B");
  EXPECT_EQ(decoder_timeout_ms(d.state, 1050), -1);
  d.feed("a", 1060);
  EXPECT_EQ(d.take(), "1E61");
}

TEST(KeyDecoder, LoneEscapeWaitsForTheLinksJitterAndRateNotItsLength) {
  // A local terminal: answers on time to the microsecond, at no rate known.
  EXPECT_EQ(escape_wait_for_link(50, 0), 11u);
  struct Link {
    std::uint64_t jitter_us;
    std::uint64_t bytes_per_s;
    std::uint32_t wait_ms;
  };
  // A steady link at 9600 bit/s: the scheduling, and 16 bytes at its rate;
  // one that strays by 20 ms; a megabit a second; a link that strays by seconds.
  for (const Link link : {Link{0, 1200, 24}, Link{20'000, 1200, 44}, Link{2000, 125'000, 13},
                          Link{5'000'000, 1200, 1000}}) {
    SCOPED_TRACE(link.jitter_us);
    const std::uint32_t wait = escape_wait_for_link(link.jitter_us, link.bytes_per_s);
    EXPECT_EQ(wait, link.wait_ms);
    Decoder d;
    decoder_set_escape_wait(d.state, wait);
    // An arrow split across reads, the rest coming within the wait, is one key.
    d.feed("\x1b", 0);
    d.feed("[", wait - 1);
    d.expire(2 * wait - 2);
    d.feed("A", 2 * wait - 2);
    EXPECT_EQ(d.take(), "4800");
    // So is one whose second piece strays by most of the link's jitter (up to
    // the second the wait is at most), later than a steady link would wait.
    const std::uint64_t stray_us = std::min<std::uint64_t>(link.jitter_us, 1'000'000) * 4 / 5;
    const auto late =
        escape_wait_for_link(0, link.bytes_per_s) - 1 + static_cast<std::uint32_t>(stray_us / 1000);
    d.feed("\x1b", 1000);
    d.expire(1000 + late);
    d.feed("[A", 1000 + late);
    EXPECT_EQ(d.take(), "4800");
    // A lone ESC is the key once the wait is over, not before.
    d.feed("\x1b", 10'000);
    EXPECT_EQ(decoder_timeout_ms(d.state, 10'000), static_cast<int>(wait));
    d.expire(10'000 + wait - 1);
    EXPECT_EQ(d.take(), "");
    d.expire(10'000 + wait);
    EXPECT_EQ(d.take(), "011B");
  }
}

TEST(KeyDecoder, HeldBytesDecideOnTimeOut) {
  struct Held {
    const char* bytes;
    const char* expected;
  } held[] = {
      {"\x1b\x1b", "011B 011B"},               // two ESC presses
      {"\x1b[", "1A00"},                       // Alt+[
      {"\x1bO", "1800"},                       // Alt+O
      {"\x1bP", "1900"},                       // Alt+Shift+P, which also starts a device string
      {"\x1bX", "2D00"},                       // Alt+Shift+X
      {"\x1b]", "1B00"},                       // Alt+], which also starts an OSC string
      {"\x1b]4;7;rgb:e5/e5/e5\x1b", "c7:e5"},  // a reply ended by a lone ESC, as urxvt ends it
      {"\x1b[1;", ""},                         // a cut-off sequence
      {"\xe2\x94", ""},                        // a cut-off character
  };
  for (const Held& h : held) {
    Decoder d;
    d.feed(h.bytes, 0);
    EXPECT_EQ(d.take(), "") << h.bytes;
    d.expire(lone_escape_ms);
    EXPECT_EQ(d.take(), h.expected) << h.bytes;
    d.feed("a", 100);
    EXPECT_EQ(d.take(), "1E61") << h.bytes;
  }
}

// Only an answer begins a string, so its rest is waited for as long as a
// slow link may take to bring it, never typed; one cut off for good is
// dropped.
TEST(KeyDecoder, AStringWaitsTheLongestForItsRest) {
  Decoder d;
  d.feed("\x1b]4;2;rgb:00", 0);
  d.expire(longest_wait_ms - 1);
  d.feed("/cd/00\x07", longest_wait_ms - 1);
  EXPECT_EQ(d.take(), "c2:0");
  d.feed("\x1b]11;rgb", 0);
  d.expire(longest_wait_ms);
  d.feed("a", longest_wait_ms);
  EXPECT_EQ(d.take(), "1E61");
}

TEST(KeyDecoder, SequenceSplitAcrossReadsWithinTheWaitIsOneKey) {
  Decoder d;
  d.feed("\x1b", 0);
  d.feed("[", 30);
  d.expire(60);  // 30 ms after the last byte: still waiting
  d.feed("A", 70);
  EXPECT_EQ(d.take(), "4800");
}

TEST(KeyDecoder, EscapeThenKeyInOneReadIsAlt) {
  Decoder d;
  d.feed("\x1bx");
  EXPECT_EQ(d.take(), "2D00");
  d.feed("\x1b\x1bx");  // ESC, then Alt+X
  EXPECT_EQ(d.take(), "011B 2D00");
}

}  // namespace
}  // namespace host::tty
