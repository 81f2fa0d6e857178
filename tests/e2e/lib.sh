# End-to-end test harness: runs a real program in a private tmux server whose
# window is exactly 80x25 (or E2E_SIZE), types on it and reads its screen back.
#
# Use from a test script (bash):
#
#   source "$E2E_LIB"                  # set by litpack_e2e_test(); or a path to this file
#   e2e_start -C "$workdir" -- "$LITPACK_BIN_DIR/litview"
#   e2e_wait_for "Press any key"
#   e2e_keys Enter
#   e2e_wait_exit 10 && [[ $E2E_STATUS == 0 ]] || e2e_fail "bad exit status"
#
# Every function that checks something ends the test with a failure (exit 1)
# and shows the screen when the check fails; the server is killed on exit.
#
# Environment (read at e2e_start):
#   E2E_TERM       TERM for the program            (default tmux-256color)
#   E2E_COLORTERM  COLORTERM for the program       (default truecolor; empty to unset)
#   E2E_PROMPT     printed after the program ends, like a shell's prompt
#                  (default "e2e$ "; empty for none)
#   E2E_SIZE       the window, COLUMNSxROWS (default 80x25). The screen that the
#                  reading functions below read is the view in which the terminal
#                  host shows the PC: centred in a bigger window, the rest cut
#                  away; in a window of 24 rows, 24 of the PC's 25 rows, one of
#                  them left out, so that a row counted by the PC is the view's
#                  row or the one above it. Waiting for a text looks at the
#                  whole window.
#
# Functions:
#   e2e_start [-C dir] [-e VAR=value]... [--] command [args...]
#       Starts the command in the window, in `dir` (default: the current
#       directory), with the extra environment given. Only one command per test
#       script at a time; e2e_start again after e2e_stop for another run.
#   e2e_keys args...        tmux send-keys arguments: e2e_keys Enter; e2e_keys -l 'text';
#                           e2e_keys Escape; e2e_keys F1; e2e_keys M-q; e2e_keys C-c
#                           A lone ESC is told from Alt+key by a pause of 50 ms: when the
#                           last argument is Escape, e2e_keys waits 0.15 s after sending it,
#                           and a key sent right after ESC in one call reads as Alt+key.
#   e2e_wait_for text [timeout_s=10]      waits until `text` (fixed string) is in the window
#   e2e_wait_gone text [timeout_s=10]     waits until `text` is no longer in the window
#   e2e_wait_screen pattern [timeout_s=10]  waits until the screen matches a grep -E pattern
#   e2e_screen              prints the screen as plain text (25 lines; 24 in a 24-row window)
#   e2e_screen_colour       prints the screen's rows with their SGR colour sequences
#                           (capture-pane -e), the whole width of the window
#   e2e_window              prints the whole window as plain text
#   e2e_line row            prints one screen line, rows counted from 1
#   e2e_cursor              prints "column row visible" of the cursor in the window:
#                           0-based, visible 1/0
#   e2e_expect_line row text  fails unless line `row` (from 1) contains `text`
#   e2e_wait_line row text [timeout_s=10]  waits until line `row` contains `text`
#                           (blinking text is there only half the time)
#   e2e_expect_window_line row text  the same for the whole width of the window, where
#                           the shell's prompt comes after a run
#   e2e_resize cols rows    resizes the window (the program gets SIGWINCH); the screen
#                           read is then the view in the new size
#   e2e_pid                 prints the program's process id (valid while it runs)
#   e2e_pane_tty            prints the terminal device of the window (for stty -g < it)
#   e2e_signal SIG          sends a signal (TERM, HUP, ...) to the program itself
#   e2e_running             succeeds while the program has not ended
#   e2e_wait_exit [timeout_s=10]
#       Waits for the program to end; sets E2E_STATUS to its exit status (128+n
#       after signal n, as a shell reports it). Fails on time-out.
#   e2e_stty_before / e2e_stty_after
#       Print `stty -g` of the terminal just before the program started and just
#       after it ended (after e2e_wait_exit).
#   e2e_expect_tty_restored fails unless the two are the same and the terminal has
#                           autowrap on, the cursor shown and the main screen
#   e2e_record_output file  from now on, appends what the program writes to the terminal
#   e2e_fail message        ends the test with a failure, showing the screen
#   e2e_stop                kills the tmux server (also done on exit)
#
# Variables: E2E_DIR (a private scratch directory, removed on exit), E2E_STATUS.
# When tmux is not installed the test fails with a message saying so.

if ! command -v tmux >/dev/null 2>&1; then
  echo "e2e: tmux is not installed; the end-to-end tests need it (apt-get install tmux)" >&2
  exit 1
fi

unset TMUX TMUX_PANE
E2E_SOCKET="litpack-e2e-$$-${RANDOM}${RANDOM}"
E2E_DIR="$(mktemp -d "${TMPDIR:-/tmp}/litpack-e2e.XXXXXX")"
E2E_TARGET="e2e:0.0"
E2E_STATUS=""
E2E_STARTED=0
E2E_COLUMNS=80
E2E_ROWS=25

# Where the terminal host's view of the PC stands in a window of E2E_COLUMNS by
# E2E_ROWS: its first row and column (from 0) and its height.
_e2e_view() {
  _e2e_view_rows=$((E2E_ROWS >= 25 ? 25 : 24))
  _e2e_view_top=$(((E2E_ROWS - _e2e_view_rows) / 2))
  _e2e_view_left=$((E2E_COLUMNS > 80 ? (E2E_COLUMNS - 80) / 2 : 0))
}

_e2e_tmux() {
  tmux -L "$E2E_SOCKET" -f /dev/null "$@"
}

e2e_stop() {
  if [[ $E2E_STARTED == 1 ]]; then
    _e2e_tmux kill-server >/dev/null 2>&1 || true
    E2E_STARTED=0
  fi
}

_e2e_cleanup() {
  e2e_stop
  [[ -n $E2E_DIR && -d $E2E_DIR ]] && rm -rf "$E2E_DIR"
}
trap _e2e_cleanup EXIT

e2e_fail() {
  echo "e2e FAIL: $*" >&2
  if [[ $E2E_STARTED == 1 ]]; then
    echo "---- screen ----" >&2
    e2e_window >&2 || true
    echo "----------------" >&2
  fi
  exit 1
}

e2e_start() {
  local dir="$PWD"
  local -a envs=()
  while (($#)); do
    case $1 in
      -C) dir=$2; shift 2 ;;
      -e) envs+=("$2"); shift 2 ;;
      --) shift; break ;;
      *) break ;;
    esac
  done
  (($#)) || e2e_fail "e2e_start: no command"
  e2e_stop
  local size=${E2E_SIZE:-80x25}
  E2E_COLUMNS=${size%x*}
  E2E_ROWS=${size#*x}
  rm -f "$E2E_DIR"/status "$E2E_DIR"/pid "$E2E_DIR"/stty.before "$E2E_DIR"/stty.after
  E2E_STATUS=""

  # The wrapper records the terminal's modes around the run and the exit
  # status, then keeps the pane (and so the last screen) until the server goes.
  local wrapper="$E2E_DIR/run.sh"
  {
    echo '#!/bin/bash'
    printf 'cd %q || exit 1\n' "$dir"
    printf 'export TERM=%q\n' "${E2E_TERM:-tmux-256color}"
    if [[ -n ${E2E_COLORTERM-truecolor} ]]; then
      printf 'export COLORTERM=%q\n' "${E2E_COLORTERM-truecolor}"
    else
      echo 'unset COLORTERM'
    fi
    local e
    for e in "${envs[@]}"; do printf 'export %q\n' "$e"; done
    printf 'stty -g > %q\n' "$E2E_DIR/stty.before"
    printf 'bash -c '\''echo $$ > "$0.tmp" && mv "$0.tmp" "$0" && exec "$@"'\'' %q' \
      "$E2E_DIR/pid"
    printf ' %q' "$@"
    echo
    echo 'status=$?'
    printf 'stty -g > %q\n' "$E2E_DIR/stty.after"
    printf 'printf %%s %q\n' "${E2E_PROMPT-e2e\$ }"
    printf 'echo "$status" > %q.tmp && mv %q.tmp %q\n' \
      "$E2E_DIR/status" "$E2E_DIR/status" "$E2E_DIR/status"
    echo 'exec sleep 86400'
  } >"$wrapper"
  chmod +x "$wrapper"

  # The session is made with a placeholder so that the options are in place
  # before the program's window exists at its size.
  _e2e_tmux new-session -d -s e2e -x "$E2E_COLUMNS" -y "$E2E_ROWS" -n hold 'exec sleep 86400' \
    || e2e_fail "could not start tmux"
  E2E_STARTED=1
  _e2e_tmux set-option -g status off \; \
    set-option -g escape-time 0 \; \
    set-option -g default-size "${E2E_COLUMNS}x$E2E_ROWS" \; \
    set-option -g window-size manual \; \
    set-option -g default-terminal "${E2E_TERM:-tmux-256color}" \; \
    set-option -g history-limit 0 >/dev/null \
    || e2e_fail "could not set tmux options"
  _e2e_tmux respawn-pane -k -t "$E2E_TARGET" "$wrapper" || e2e_fail "could not start $1"
  _e2e_tmux resize-window -t e2e:0 -x "$E2E_COLUMNS" -y "$E2E_ROWS" >/dev/null 2>&1 || true
  local i
  for ((i = 0; i < 200; i++)); do
    [[ -s $E2E_DIR/pid ]] && break
    sleep 0.02
  done
  [[ -s $E2E_DIR/pid ]] || e2e_fail "the program did not start: $*"
}

e2e_keys() {
  _e2e_tmux send-keys -t "$E2E_TARGET" "$@" || e2e_fail "send-keys $*"
  case ${!#} in
    Escape | Esc) sleep 0.15 ;;
  esac
}

e2e_pane_tty() {
  _e2e_tmux display-message -p -t "$E2E_TARGET" '#{pane_tty}'
}

e2e_window() {
  _e2e_tmux capture-pane -p -t "$E2E_TARGET"
}

e2e_screen() {
  local LC_ALL=C.UTF-8 line i=0
  _e2e_view
  e2e_window | while IFS= read -r line; do
    if ((i >= _e2e_view_top && i < _e2e_view_top + _e2e_view_rows)); then
      printf '%s\n' "${line:_e2e_view_left:80}"
    fi
    i=$((i + 1))
  done
}

e2e_screen_colour() {
  _e2e_view
  _e2e_tmux capture-pane -p -e -t "$E2E_TARGET" \
    -S "$_e2e_view_top" -E "$((_e2e_view_top + _e2e_view_rows - 1))"
}

e2e_line() {
  e2e_screen | sed -n "${1}p"
}

e2e_cursor() {
  _e2e_tmux display-message -p -t "$E2E_TARGET" '#{cursor_x} #{cursor_y} #{cursor_flag}'
}

# Succeeds when `text` is in line `row` of `lines`, or in the line above
# where the view leaves a row out.
_e2e_row_holds() {  # lines row text
  local line above
  _e2e_view
  line="$(sed -n "${2}p" <<<"$1")"
  [[ $line == *"$3"* ]] && return 0
  ((_e2e_view_rows < 25 && $2 > 1)) || return 1
  above="$(sed -n "$(($2 - 1))p" <<<"$1")"
  [[ $above == *"$3"* ]]
}

e2e_expect_line() {
  _e2e_row_holds "$(e2e_screen)" "$1" "$2" \
    || e2e_fail "line $1 is '$(e2e_line "$1")', expected it to contain '$2'"
}

e2e_wait_line() {
  local deadline=$((SECONDS + ${3:-10}))
  until _e2e_row_holds "$(e2e_screen)" "$1" "$2"; do
    ((SECONDS >= deadline)) && e2e_fail "timed out waiting for line $1 to contain '$2'"
    sleep 0.05
  done
}

e2e_expect_window_line() {
  _e2e_view
  _e2e_row_holds "$(e2e_window | tail -n +$((_e2e_view_top + 1)))" "$1" "$2" \
    || e2e_fail "window line $1 of the view does not contain '$2'"
}

_e2e_wait() {  # kind text timeout
  local kind=$1 text=$2 timeout=${3:-10}
  local deadline=$((SECONDS + timeout)) screen
  while :; do
    case $kind in
      for) [[ $(e2e_window) == *"$text"* ]] && return 0 ;;
      gone) [[ $(e2e_window) != *"$text"* ]] && return 0 ;;
      match) grep -Eq -- "$text" <<<"$(e2e_screen)" && return 0 ;;
    esac
    ((SECONDS >= deadline)) && e2e_fail "timed out after ${timeout}s waiting ($kind) for '$text'"
    sleep 0.05
  done
}

e2e_wait_for() { _e2e_wait for "$1" "${2:-10}"; }
e2e_wait_gone() { _e2e_wait gone "$1" "${2:-10}"; }
e2e_wait_screen() { _e2e_wait match "$1" "${2:-10}"; }

e2e_resize() {
  _e2e_tmux resize-window -t e2e:0 -x "$1" -y "$2" || e2e_fail "resize to $1x$2"
  E2E_COLUMNS=$1
  E2E_ROWS=$2
}

e2e_pid() {
  cat "$E2E_DIR/pid" 2>/dev/null
}

e2e_running() {
  [[ ! -e $E2E_DIR/status ]]
}

e2e_signal() {
  local pid
  pid="$(e2e_pid)"
  [[ -n $pid ]] || e2e_fail "e2e_signal: no program"
  kill -s "$1" "$pid" || e2e_fail "could not send SIG$1 to $pid"
}

e2e_wait_exit() {
  local timeout=${1:-10}
  local deadline=$((SECONDS + timeout))
  while [[ ! -s $E2E_DIR/status ]]; do
    ((SECONDS >= deadline)) && e2e_fail "the program did not end within ${timeout}s"
    sleep 0.05
  done
  E2E_STATUS="$(cat "$E2E_DIR/status")"
}

e2e_stty_before() { cat "$E2E_DIR/stty.before"; }
e2e_stty_after() { cat "$E2E_DIR/stty.after"; }

e2e_expect_tty_restored() {
  local before after modes
  before="$(e2e_stty_before)"
  after="$(e2e_stty_after)"
  [[ -n $before && $before == "$after" ]] \
    || e2e_fail "terminal modes changed: before '$before' after '$after'"
  # What escape sequences set: autowrap, the cursor shown, the main screen.
  modes="$(_e2e_tmux display-message -p -t "$E2E_TARGET" \
    'wrap=#{wrap_flag} cursor=#{cursor_flag} alternate=#{alternate_on}')"
  [[ $modes == "wrap=1 cursor=1 alternate=0" ]] || e2e_fail "terminal left with $modes"
}

# Copies what the program writes to the terminal from now on into a file.
e2e_record_output() {
  : >"$1"
  _e2e_tmux pipe-pane -O -t "$E2E_TARGET" "cat >> $(printf %q "$1")" \
    || e2e_fail "could not record the output"
}
