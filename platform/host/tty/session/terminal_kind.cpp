#include "host/tty/session/terminal_kind.h"

#include <strings.h>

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

// The terminal descriptions without ANSI cursor addressing: the dumb one, the
// names of a line whose terminal is not known, printing and glass teletypes,
// and the VT52, whose addressing is its own.
constexpr const char* terms_without_cursor_addressing[] = {
    "dumb",    "unknown", "dialup", "network", "glasstty", "lpr",
    "printer", "tty33",   "tty37",  "tty43",   "vt52"};

// DEC's video terminals and their variants (vt100-am, vt220-8bit): cursor
// addressing but no colour. They ignore the sixteen colours' parameters, but
// would read those of 256 or 24-bit colour as blink, underline and the like.
constexpr const char* dec_vt_prefixes[] = {"vt100", "vt102", "vt220", "vt320",
                                           "vt420", "vt510", "vt520"};

bool is_dec_vt(const char* term) {
  for (const char* prefix : dec_vt_prefixes) {
    if (starts_with(term, prefix))
      return true;
  }
  return false;
}

bool places_cursor(const char* term) {
  for (const char* name : terms_without_cursor_addressing) {
    if (equals(term, name))
      return false;
  }
  return true;
}

// BBS terminals, which read code page 437: SyncTERM and the ANSI-BBS and
// PC ANSI descriptions; or any that names that character set.
bool reads_cp437(const TerminalEnvironment& env) {
  constexpr const char* cp437_terms[] = {"syncterm", "ansi-bbs", "pcansi"};
  for (const char* name : cp437_terms) {
    if (starts_with(env.term, name))
      return true;
  }
  return env.mm_charset != nullptr &&
         (strcasecmp(env.mm_charset, "CP437") == 0 || strcasecmp(env.mm_charset, "IBM437") == 0);
}

// GNU screen leaves erased cells in the default colour unless told
// otherwise; tmux, which may also call itself "screen", paints them.
bool is_gnu_screen(const TerminalEnvironment& env) {
  return has(env.screen_session) || (starts_with(env.term, "screen") && !has(env.tmux));
}

ColourDepth depth_of(const TerminalEnvironment& env) {
  if (is_dec_vt(env.term))
    return ColourDepth::ansi16;
  // Inside GNU screen the outer terminal's COLORTERM, VTE_VERSION and the
  // like are still set, but screen itself garbles 24-bit colour sequences.
  if (is_gnu_screen(env))
    return contains(env.term, "256color") ? ColourDepth::indexed256 : ColourDepth::ansi16;
  if (equals(env.colorterm, "truecolor") || equals(env.colorterm, "24bit"))
    return ColourDepth::direct;
  if (equals(env.term, "linux"))
    return ColourDepth::ansi16;
  // Terminals known to take 24-bit colour whatever they call themselves;
  // mlterm and st leave COLORTERM empty. st is "st", "st-256color" and the like.
  constexpr const char* direct_terms[] = {"direct",  "kitty",   "alacritty", "foot",
                                          "wezterm", "contour", "ghostty",   "mlterm"};
  for (const char* name : direct_terms) {
    if (contains(env.term, name))
      return ColourDepth::direct;
  }
  if (equals(env.term, "st") || starts_with(env.term, "st-") || starts_with(env.term, "stterm"))
    return ColourDepth::direct;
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

TerminalKind with_charset(TerminalKind kind, Charset charset) {
  kind.charset = charset;
  if (charset == Charset::cp437) {
    // The PC's sixteen colours, whatever COLORTERM the terminal it runs in
    // passed on.
    kind.depth = ColourDepth::ansi_bbs;
    kind.asks_modes = false;
    kind.line_feed_keeps_column = false;
    kind.erase_keeps_cursor = false;
  }
  return kind;
}

TerminalKind terminal_kind(const TerminalEnvironment& env, std::optional<Charset> charset) {
  const TerminalKind kind{places_cursor(env.term), depth_of(env), !is_gnu_screen(env),
                          !is_dec_vt(env.term), Charset::utf8};
  return with_charset(kind, charset.value_or(reads_cp437(env) ? Charset::cp437 : Charset::utf8));
}

TerminalKind door_caller_kind(Charset charset) {
  TerminalKind kind = with_charset({true, ColourDepth::ansi16, true, true, Charset::utf8}, charset);
  kind.line_feed_keeps_column = false;
  kind.erase_keeps_cursor = false;
  return kind;
}

TerminalKind terminal_kind_from_environment(std::optional<Charset> charset) {
  const TerminalEnvironment env{std::getenv("TERM"),         std::getenv("COLORTERM"),
                                std::getenv("TMUX"),         std::getenv("STY"),
                                std::getenv("VTE_VERSION"),  std::getenv("KONSOLE_VERSION"),
                                std::getenv("TERM_PROGRAM"), std::getenv("MM_CHARSET")};
  return terminal_kind(env, charset);
}

}  // namespace host::tty
