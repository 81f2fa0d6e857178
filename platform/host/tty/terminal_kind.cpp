#include "host/tty/terminal_kind.h"

#include <cstdlib>
#include <cstring>

namespace host::tty {
namespace {

bool has(const char* text) {
  return text != nullptr && *text != 0;
}

bool contains(const char* text, const char* part) {
  return text != nullptr && std::strstr(text, part) != nullptr;
}

bool starts_with(const char* text, const char* prefix) {
  return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool equals(const char* text, const char* other) {
  return text != nullptr && std::strcmp(text, other) == 0;
}

// GNU screen leaves erased cells in the default colour unless told
// otherwise; tmux, which may also call itself "screen", paints them.
bool is_gnu_screen(const TerminalEnvironment& env) {
  return has(env.screen_session) || (starts_with(env.term, "screen") && !has(env.tmux));
}

ColourDepth depth_of(const TerminalEnvironment& env) {
  // Inside GNU screen the outer terminal's COLORTERM, VTE_VERSION and the
  // like are still set, but screen itself garbles 24-bit colour sequences.
  if (is_gnu_screen(env))
    return contains(env.term, "256color") ? ColourDepth::indexed256 : ColourDepth::ansi16;
  if (equals(env.colorterm, "truecolor") || equals(env.colorterm, "24bit"))
    return ColourDepth::direct;
  if (equals(env.term, "linux") || equals(env.term, "dumb") || equals(env.term, "vt100") ||
      equals(env.term, "vt220"))
    return ColourDepth::ansi16;
  // Terminals known to take 24-bit colour whatever they call themselves.
  constexpr const char* direct_terms[] = {"direct",  "kitty",   "alacritty", "foot",
                                          "wezterm", "contour", "ghostty"};
  for (const char* name : direct_terms) {
    if (contains(env.term, name))
      return ColourDepth::direct;
  }
  if (has(env.vte_version) && std::atoi(env.vte_version) >= 3600)
    return ColourDepth::direct;
  if (has(env.konsole_version))
    return ColourDepth::direct;
  if (equals(env.term_program, "iTerm.app") || equals(env.term_program, "WezTerm") ||
      equals(env.term_program, "vscode"))
    return ColourDepth::direct;
  if (contains(env.term, "256color") || starts_with(env.term, "xterm"))
    return ColourDepth::indexed256;
  return ColourDepth::ansi16;
}

}  // namespace

TerminalKind terminal_kind(const TerminalEnvironment& env) {
  return TerminalKind{depth_of(env), !is_gnu_screen(env)};
}

TerminalKind terminal_kind_from_environment() {
  const TerminalEnvironment env{std::getenv("TERM"),        std::getenv("COLORTERM"),
                                std::getenv("TMUX"),        std::getenv("STY"),
                                std::getenv("VTE_VERSION"), std::getenv("KONSOLE_VERSION"),
                                std::getenv("TERM_PROGRAM")};
  return terminal_kind(env);
}

}  // namespace host::tty
