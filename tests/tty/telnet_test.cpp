/*
 * Checks the door's side of a Telnet connection: the requests it opens with, the typing left once
 * commands are taken out, its answers to the caller's requests, and the escaping of output. Each
 * test drives a Link, which opens the connection and then feeds it bytes, collecting typing and
 * answers apart. One Telnet state runs through all of these calls, so what the caller agreed to or
 * refused changes later answers and output.
 */
#include "host/tty/session/telnet.h"

#include <gtest/gtest.h>

#include <string>

namespace host::tty {
namespace {

const std::string iac = "\xff";
const std::string will = "\xfb", wont = "\xfc", do_ = "\xfd", dont = "\xfe";
// Binary is option 0, so its string is built by count: from the literal "\0" it would come out
// empty.
const std::string binary(1, '\0'), echo = "\x01", sga = "\x03", naws = "\x1f", ttype = "\x18";

struct Link {
  Telnet telnet{};
  std::string opening;
  std::string answers;
  Link() {
    std::uint8_t out[telnet_opening_capacity];
    // Opening leaves the door's requests outstanding, so a caller's first DO or WILL for one of
    // them counts as a reply, not as a new request.
    opening.assign(reinterpret_cast<char*>(out), telnet_open(telnet, out));
  }
  // The caller's typing in `bytes`, given in pieces of `piece` bytes.
  std::string receive(const std::string& bytes, std::size_t piece = 4096) {
    std::string data;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      const std::string part = bytes.substr(at, piece);
      std::uint8_t typed[4096], answered[4096];
      // Starts at zero for each piece; the answers of all pieces are joined in `answers`, while
      // the typing is returned per call.
      std::size_t answered_size = 0;
      const std::size_t n =
          telnet_receive(telnet, reinterpret_cast<const std::uint8_t*>(part.data()), part.size(),
                         typed, answered, answered_size);
      data.append(reinterpret_cast<char*>(typed), n);
      answers.append(reinterpret_cast<char*>(answered), answered_size);
    }
    return data;
  }
  std::string escape(const std::string& bytes) {
    char out[64];
    // The length returned is needed, as the escaped bytes may hold a NUL. With 64 bytes of room
    // and 255s doubled, `bytes` has to stay short.
    return {out, telnet_escape(telnet, bytes.data(), bytes.size(), out)};
  }
};

TEST(Telnet, TheDoorAsksToEchoGoAheadFreelyAndSendBinary) {
  EXPECT_EQ(Link().opening, iac + will + binary + iac + do_ + binary + iac + will + echo + iac +
                                will + sga + iac + do_ + sga);
}

TEST(Telnet, TypingComesThroughWithTheCommandsTakenOut) {
  struct Case {
    const char* what;
    std::string in;
    std::string typed;
  } cases[] = {
      {"plain typing", "abc\x1b[A", "abc\x1b[A"},
      {"code page 437 bytes", "\x82\x9c", "\x82\x9c"},
      {"a doubled 255 is one", "a" + iac + iac + "b",
       "a\xff"
       "b"},
      {"two-byte commands: NOP, go-ahead, are-you-there",
       iac + "\xf1" + "a" + iac + "\xf9" + iac + "\xf6" + "b", "ab"},
      {"a subnegotiation, with a 255 and an SE inside",
       "a" + iac + "\xfa" + naws + "\x00\x50" + iac + iac + "\xf0\x19" + iac + "\xf0" + "b", "ab"},
      {"CR NUL and CR LF are Enter", "a\r" + std::string(1, '\0') + "b\r\nc\rd", "a\rb\rc\rd"},
      {"a CR, then a command", "\r" + iac + "\xf1" + "\n", "\r\n"},
  };
  for (const Case& c : cases) {
    // One byte at a time splits every command and CR pair between calls, so the state must
    // remember where it stopped. In the last case the command parts the CR from the LF, and both
    // come through.
    for (std::size_t piece : {std::size_t{4096}, std::size_t{1}}) {
      Link link;
      EXPECT_EQ(link.receive(c.in, piece), c.typed) << c.what << ", in pieces of " << piece;
    }
  }
}

TEST(Telnet, RequestsAreAnsweredOnlyWhenTheyChangeSomething) {
  struct Case {
    const char* what;
    std::string in;
    std::string answers;
  } cases[] = {
      {"agreeing to what the door asked",
       iac + do_ + echo + iac + will + binary + iac + do_ + binary + iac + do_ + sga + iac + will +
           sga,
       ""},
      {"asking it again once agreed",
       iac + do_ + echo + iac + do_ + echo + iac + will + sga + iac + will + sga, ""},
      {"options the door does not take", iac + do_ + naws + iac + will + ttype + iac + dont + naws,
       iac + wont + naws + iac + dont + ttype},
      {"the caller may not echo", iac + will + echo, iac + dont + echo},
      {"a refusal of what the door asked", iac + dont + echo + iac + wont + sga, ""},
      {"turned off once on", iac + do_ + echo + iac + dont + echo + iac + do_ + echo,
       iac + wont + echo + iac + will + echo},
  };
  // Answering a mere confirmation could set both sides replying to each other without end. In the
  // last case the first DO echo confirms the door's offer and gets nothing; DONT then gets WONT,
  // and the second DO gets WILL.
  for (const Case& c : cases) {
    for (std::size_t piece : {std::size_t{4096}, std::size_t{1}}) {
      Link link;
      EXPECT_EQ(link.receive(c.in, piece), "") << c.what << ", in pieces of " << piece;
      EXPECT_EQ(link.answers, c.answers) << c.what << ", in pieces of " << piece;
    }
  }
}

TEST(Telnet, OutputDoublesItsIacAndEndsBareCrsOnlyWhileBinaryIsRefused) {
  Link link;
  EXPECT_EQ(link.escape("a\xff\r\n\r"), "a\xff\xff\r\n\r");
  link.receive(iac + do_ + binary);
  EXPECT_EQ(link.escape("\r\x1b[5C"), "\r\x1b[5C");
  link.receive(iac + dont + binary);
  // `answers` holds everything since the opening, so this also shows that the DO before it went
  // unanswered.
  EXPECT_EQ(link.answers, iac + wont + binary);
  // `binary` serves here as a plain NUL byte. Every CR gets one after it, even the CR before a LF,
  // while the LF itself is left alone.
  EXPECT_EQ(link.escape("\r\x1b[5C\r\n"), "\r" + binary + "\x1b[5C\r" + binary + "\n");
}

}  // namespace
}  // namespace host::tty
