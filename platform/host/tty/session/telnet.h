// Telnet on a door's socket. What comes in is the caller's typing with the
// protocol's commands among it: they are taken out, and the caller's
// requests answered. What goes out has its 255 bytes doubled. The door asks,
// as a BBS does, that it echo (so the caller's terminal does not), that both
// sides go ahead without waiting for a go-ahead, and that both send binary,
// since code page 437 bytes of 128 and up go out; a BBS that passes the door
// its caller will mostly have agreed all of it already.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host::tty {

struct Telnet {
  enum class State : std::uint8_t {
    data,
    command,                 // after IAC
    option,                  // after IAC and WILL, WONT, DO or DONT
    subnegotiation,          // after IAC SB, up to IAC SE
    subnegotiation_command,  // after an IAC in a subnegotiation
    after_cr,                // after CR, whose NUL or LF goes with it
  };
  enum class Option : std::uint8_t { off, asked, on };
  static constexpr int options = 3;  // binary, echo, suppress go-ahead
  State state;
  std::uint8_t verb;       // WILL, WONT, DO or DONT, while its option is awaited
  Option ours[options];    // what the door does
  Option theirs[options];  // what the caller does
};

// The longest opening.
inline constexpr std::size_t telnet_opening_capacity = 16;

// Nothing agreed yet. Writes the door's requests into `out` and answers their size.
std::size_t telnet_open(Telnet& telnet, std::uint8_t* out);

// Takes `count` bytes from the caller. Its typing among them goes to `data`,
// at most `count` bytes (`data` may be `in`), and the answers to its requests
// to `answers`, at most `count` + telnet_answers_extra bytes, as a request
// begun in the bytes before may end here; answers the size of the typing,
// with `answers_size` set.
inline constexpr std::size_t telnet_answers_extra = 2;
std::size_t telnet_receive(Telnet& telnet, const std::uint8_t* in, std::size_t count,
                           std::uint8_t* data, std::uint8_t* answers, std::size_t& answers_size);

// Writes `count` bytes for the caller into `out`, which holds twice that;
// answers the size written. While the caller refuses binary, a CR goes as
// CR NUL, as the protocol's plain text asks.
std::size_t telnet_escape(const Telnet& telnet, const char* in, std::size_t count, char* out);

}  // namespace host::tty
