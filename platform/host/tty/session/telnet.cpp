/*
 * Handles the telnet layer of a door's connection in both directions, keeping all its memory in
 * the caller's Telnet. telnet_open resets that state and must come first; it marks what it
 * requests as asked, so that replies are told from fresh requests. telnet_receive then runs each
 * incoming byte through a state machine that survives between calls, so a command may be split
 * across reads. The option states settled there decide how telnet_escape sends a CR.
 */
#include "host/tty/session/telnet.h"

namespace host::tty {
namespace {

using Option = Telnet::Option;
using State = Telnet::State;

constexpr std::uint8_t iac = 255;
constexpr std::uint8_t dont = 254;
constexpr std::uint8_t do_ = 253;
constexpr std::uint8_t wont = 252;
constexpr std::uint8_t will = 251;
constexpr std::uint8_t sb = 250;
constexpr std::uint8_t se = 240;

constexpr std::uint8_t binary = 0;
constexpr std::uint8_t echo = 1;
constexpr std::uint8_t suppress_go_ahead = 3;

// The options the door takes, by their codes, in the order of its tables;
// the caller may only binary and suppress go-ahead, as its echo would show
// each key twice.
constexpr std::uint8_t option_codes[Telnet::options] = {binary, echo, suppress_go_ahead};
constexpr bool caller_may[Telnet::options] = {true, false, true};

int option_index(std::uint8_t code) {
  for (int i = 0; i < Telnet::options; ++i) {
    if (option_codes[i] == code)
      return i;
  }
  return -1;
}

// Has no bounds check: each send adds three bytes, so the buffer must be sized for the worst case
// beforehand.
struct Answers {
  std::uint8_t* out;
  std::size_t size;
  void send(std::uint8_t verb, std::uint8_t option) {
    out[size++] = iac;
    out[size++] = verb;
    out[size++] = option;
  }
};

// A request to turn an option on (`on`) or off, for the side whose state is
// `state`, answered with `yes` or `no`; only a change is answered, so that
// the two ends never answer each other's answers for ever.
void take_request(Option* state, bool allowed, bool on, std::uint8_t yes, std::uint8_t no,
                  std::uint8_t option, Answers& answers) {
  if (state == nullptr || !allowed) {
    // A refused option counts as off already, so a request to turn it off needs no reply.
    if (on)
      answers.send(no, option);
    return;
  }
  const Option was = *state;
  *state = on ? Option::on : Option::off;
  // From asked, either reply settles the state silently, since it answers the door's own request.
  if (was == Option::off && on)
    answers.send(yes, option);
  else if (was == Option::on && !on)
    answers.send(no, option);
}

void take_option(Telnet& telnet, std::uint8_t option, Answers& answers) {
  const int i = option_index(option);
  // DO and DONT concern the door's side, WILL and WONT the caller's. WILL 31, an option not in the
  // table, gives index -1 and is answered DONT 31.
  const bool ours = telnet.verb == do_ || telnet.verb == dont;
  const bool on = telnet.verb == do_ || telnet.verb == will;
  Option* state = i < 0 ? nullptr : ours ? &telnet.ours[i] : &telnet.theirs[i];
  const bool allowed = i >= 0 && (ours || caller_may[i]);
  if (ours)
    take_request(state, allowed, on, will, wont, option, answers);
  else
    take_request(state, allowed, on, do_, dont, option, answers);
}

}  // namespace

std::size_t telnet_open(Telnet& telnet, std::uint8_t* out) {
  telnet = Telnet{};
  Answers requests{out, 0};
  // Five requests of three bytes, 15 in all, which must fit telnet_opening_capacity.
  for (int i = 0; i < Telnet::options; ++i) {
    telnet.ours[i] = Option::asked;
    requests.send(will, option_codes[i]);
    if (caller_may[i]) {
      telnet.theirs[i] = Option::asked;
      requests.send(do_, option_codes[i]);
    }
  }
  return requests.size;
}

std::size_t telnet_receive(Telnet& telnet, const std::uint8_t* in, std::size_t count,
                           std::uint8_t* data, std::uint8_t* answers_out,
                           std::size_t& answers_size) {
  Answers answers{answers_out, 0};
  std::size_t size = 0;
  for (std::size_t k = 0; k < count; ++k) {
    // Copied before any write; at most one byte is stored per byte read, so decoding in place
    // never overtakes the input.
    const std::uint8_t b = in[k];
    switch (telnet.state) {
      case State::after_cr:
        telnet.state = State::data;
        if (b == 0 || b == '\n')
          break;
        // Any other byte after the CR is ordinary input, and may itself be IAC.
        [[fallthrough]];
      case State::data:
        if (b == iac) {
          telnet.state = State::command;
        } else {
          data[size++] = b;
          if (b == '\r')
            telnet.state = State::after_cr;
        }
        break;
      case State::command:
        if (b == iac) {
          data[size++] = b;
          telnet.state = State::data;
        } else if (b >= will) {
          telnet.verb = b;
          telnet.state = State::option;
        } else {
          telnet.state = b == sb ? State::subnegotiation : State::data;
        }
        break;
      case State::option:
        take_option(telnet, b, answers);
        telnet.state = State::data;
        break;
      case State::subnegotiation:
        if (b == iac)
          telnet.state = State::subnegotiation_command;
        break;
      case State::subnegotiation_command:
        // A doubled IAC is data within the subnegotiation, so only SE ends it.
        telnet.state = b == se ? State::data : State::subnegotiation;
        break;
    }
  }
  answers_size = answers.size;
  return size;
}

std::size_t telnet_escape(const Telnet& telnet, const char* in, std::size_t count, char* out) {
  // While binary is still asked, CR goes out bare; only off adds the NUL.
  const bool plain_text = telnet.ours[option_index(binary)] == Option::off;
  std::size_t size = 0;
  for (std::size_t k = 0; k < count; ++k) {
    out[size++] = in[k];
    if (static_cast<std::uint8_t>(in[k]) == iac)
      out[size++] = static_cast<char>(iac);
    else if (in[k] == '\r' && plain_text)
      out[size++] = '\0';
  }
  return size;
}

}  // namespace host::tty
