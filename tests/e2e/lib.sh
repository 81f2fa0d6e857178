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
# Time: every wait below polls for what it waits for and gives up after its
# deadline, in seconds (fractions allowed; 30 unless given), times
# LITPACK_TEST_TIME_SCALE (default 1): LITPACK_TEST_TIME_SCALE=3 on a machine
# three times as slow. The deadlines are generous; a test on a loaded machine
# only waits longer, it does not fail.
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
#   e2e_start [-C dir] [-e VAR=value]... [-o file] [--] command [args...]
#       Starts the command in the window, in `dir` (default: the current
#       directory), with the extra environment given, once the window is
#       ready; with -o, what it writes to the terminal is recorded in `file`
#       from its first byte. Only one command per test script at a time;
#       e2e_start again after e2e_stop for another run.
#   e2e_release             lets the command go on past a `read -r _ <"$E2E_HOLD"` of its
#                           own, where it waits for the test (e.g. to read the screen first)
#   e2e_keys args...        tmux send-keys arguments: e2e_keys Enter; e2e_keys -l 'text';
#                           e2e_keys Escape; e2e_keys F1; e2e_keys M-q; e2e_keys C-c
#                           A lone ESC is told from Alt+key by a pause of 50 ms: when the
#                           last argument is Escape, e2e_keys waits 0.15 s (scaled) after
#                           sending it, and a key sent right after ESC in one call reads as
#                           Alt+key.
#   e2e_wait_for text [timeout_s]      waits until `text` (fixed string) is in the window
#   e2e_wait_gone text [timeout_s]     waits until `text` is no longer in the window
#   e2e_wait_screen pattern [timeout_s]  waits until the screen matches a grep -E pattern
#   e2e_screen              prints the screen as plain text (25 lines; 24 in a 24-row window)
#   e2e_screen_colour       prints the screen's rows with their SGR colour sequences
#                           (capture-pane -e), the whole width of the window
#   e2e_window              prints the whole window as plain text
#   e2e_line row            prints one screen line, rows counted from 1
#   e2e_cursor              prints "column row visible" of the cursor in the window:
#                           0-based, visible 1/0
#   e2e_expect_line row text  fails unless line `row` (from 1) contains `text`
#   e2e_wait_line row text [timeout_s]  waits until line `row` contains `text`
#                           (blinking text is there only half the time)
#   e2e_expect_window_line row text  the same for the whole width of the window, where
#                           the shell's prompt comes after a run
#   e2e_resize cols rows    resizes the window (the program gets SIGWINCH); the screen
#                           read is then the view in the new size
#   e2e_pid                 prints the program's process id (valid while it runs)
#   e2e_pane_tty            prints the terminal device of the window (for stty -g < it)
#   e2e_signal SIG          sends a signal (TERM, HUP, ...) to the program itself
#   e2e_running             succeeds while the program has not ended
#   e2e_wait_stopped [pid] [timeout_s]  waits until the program (or `pid`) is stopped
#   e2e_reads [pid]         prints how many bytes the program (or `pid`) has read so far,
#                           from the terminal and from files
#   e2e_wait_reads count [pid] [timeout_s]  waits until e2e_reads reaches `count`
#   e2e_wait_idle [pid] [timeout_s]  waits until the program (or `pid`) sleeps, waiting
#                           again: after e2e_wait_reads, done with what it read
#   e2e_wait_until what command [args...]  runs the command until it succeeds, as the
#                           waits above do; on time-out fails, saying it waited for `what`
#   e2e_wait_queued count [timeout_s]  waits until `count` typed bytes wait unread in the
#                           window's terminal (for a program that is stopped), as the
#                           tty_queue tool at E2E_TTY_QUEUE counts them
#   e2e_wait_exit [timeout_s]
#       Waits for the program to end; sets E2E_STATUS to its exit status (128+n
#       after signal n, as a shell reports it). Fails on time-out.
#   e2e_stty_before / e2e_stty_after
#       Print `stty -g` of the terminal just before the program started and just
#       after it ended (after e2e_wait_exit).
#   e2e_expect_tty_restored fails unless the two are the same and the terminal has
#                           autowrap on, the cursor shown and the main screen
#   e2e_record_output file  from now on, appends what the program writes to the terminal
#   e2e_fail message        ends the test with a failure, showing the screen
#   e2e_stop                kills the tmux server and waits for its end (also done on exit)
#
# Variables: E2E_DIR (a private scratch directory, removed on exit), E2E_STATUS;
# for the command, E2E_HOLD.
# When tmux is not installed the test fails with a message saying so.

if ! command -v tmux >/dev/null 2>&1; then
  echo "e2e: tmux is not installed; the end-to-end tests need it (apt-get install tmux)" >&2
  exit 1
fi

E2E_TIME_SCALE=${LITPACK_TEST_TIME_SCALE:-1}
if [[ ! $E2E_TIME_SCALE =~ ^[0-9]*\.?[0-9]+$ || $E2E_TIME_SCALE =~ ^[0.]+$ ]]; then
  echo "e2e: LITPACK_TEST_TIME_SCALE is '$E2E_TIME_SCALE', not a number above 0" >&2
  exit 1
fi
if [[ -z ${EPOCHREALTIME-} ]]; then
  echo "e2e: the tests need bash 5 or later (EPOCHREALTIME)" >&2
  exit 1
fi
E2E_WAIT=30  # seconds, before the time scale

# Sets _e2e_millionths to a decimal number ("2", "0.15") in millionths.
_e2e_in_millionths() {
  local whole=${1%%.*} fraction=
  [[ $1 == *.* ]] && fraction=${1#*.}
  fraction=${fraction}000000
  _e2e_millionths=$((10#${whole:-0} * 1000000 + 10#${fraction:0:6}))
}

# Sets _e2e_scaled_us to `seconds` times the time scale, in microseconds.
_e2e_scaled() {  # seconds
  [[ $1 =~ ^[0-9]*\.?[0-9]+$ ]] || e2e_fail "not a time in seconds: '$1'"
  _e2e_in_millionths "$1"
  local us=$_e2e_millionths
  _e2e_in_millionths "$E2E_TIME_SCALE"
  _e2e_scaled_us=$((us * _e2e_millionths / 1000000))
}

# Sleeps for `seconds` times the time scale.
_e2e_pause() {  # seconds
  _e2e_scaled "$1"
  sleep "$((_e2e_scaled_us / 1000000)).$(printf '%06d' $((_e2e_scaled_us % 1000000)))"
}

# Runs `check args...` until it succeeds, every 50 ms; fails the test,
# naming `what`, once `seconds` times the time scale have gone by.
_e2e_until() {  # seconds what check args...
  local seconds=$1 what=$2 due now
  shift 2
  _e2e_scaled "$seconds"
  now=$EPOCHREALTIME
  due=$((${now/[.,]/} + _e2e_scaled_us))
  until "$@"; do
    now=$EPOCHREALTIME
    ((${now/[.,]/} < due)) \
      || e2e_fail "timed out after ${seconds}s (time scale $E2E_TIME_SCALE) waiting for $what"
    sleep 0.05
  done
}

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

# The server answers kill-server before it has gone, and a client that
# comes to its socket meanwhile meets it going ("server exited
# unexpectedly"): so the stop waits for its end.
e2e_stop() {
  if [[ $E2E_STARTED == 1 ]]; then
    local server
    server=$(_e2e_tmux display-message -p '#{pid}' 2>/dev/null)
    _e2e_tmux kill-server >/dev/null 2>&1 || true
    E2E_STARTED=0
    [[ -z $server ]] || _e2e_until "$E2E_WAIT" "the tmux server to end" _e2e_ended "$server"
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
  local dir="$PWD" record=""
  local -a envs=()
  while (($#)); do
    case $1 in
      -C) dir=$2; shift 2 ;;
      -e) envs+=("$2"); shift 2 ;;
      -o) record=$2; shift 2 ;;
      --) shift; break ;;
      *) break ;;
    esac
  done
  (($#)) || e2e_fail "e2e_start: no command"
  e2e_stop
  local size=${E2E_SIZE:-80x25}
  E2E_COLUMNS=${size%x*}
  E2E_ROWS=${size#*x}
  rm -f "$E2E_DIR"/status "$E2E_DIR"/pid "$E2E_DIR"/stty.before "$E2E_DIR"/stty.after \
    "$E2E_DIR"/hold
  mkfifo "$E2E_DIR/hold" || e2e_fail "could not make $E2E_DIR/hold"
  E2E_STATUS=""

  # The wrapper waits until the window is ready, records the terminal's
  # modes around the run and the exit status, then keeps the pane (and so
  # the last screen) until the server goes.
  local wrapper="$E2E_DIR/run.sh"
  {
    echo '#!/bin/bash'
    printf 'read -r _ <%q\n' "$E2E_DIR/hold"
    printf 'export E2E_HOLD=%q\n' "$E2E_DIR/hold"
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
  [[ -n $record ]] && e2e_record_output "$record"
  e2e_release
  _e2e_until "$E2E_WAIT" "the program to start: $*" test -s "$E2E_DIR/pid"
}

# Opening the hold for writing waits for its reader, the wrapper or the
# command; closing it ends the reader's read.
e2e_release() {
  : >"$E2E_DIR/hold" || e2e_fail "could not release the command"
}

e2e_keys() {
  _e2e_tmux send-keys -t "$E2E_TARGET" "$@" || e2e_fail "send-keys $*"
  case ${!#} in
    Escape | Esc) _e2e_pause 0.15 ;;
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

_e2e_line_holds() {  # row text
  _e2e_row_holds "$(e2e_screen)" "$1" "$2"
}

e2e_wait_line() {
  _e2e_until "${3:-$E2E_WAIT}" "line $1 to contain '$2'" _e2e_line_holds "$1" "$2"
}

e2e_expect_window_line() {
  _e2e_view
  _e2e_row_holds "$(e2e_window | tail -n +$((_e2e_view_top + 1)))" "$1" "$2" \
    || e2e_fail "window line $1 of the view does not contain '$2'"
}

_e2e_window_has() { [[ $(e2e_window) == *"$1"* ]]; }
_e2e_window_lacks() { [[ $(e2e_window) != *"$1"* ]]; }
_e2e_screen_matches() { grep -Eq -- "$1" <<<"$(e2e_screen)"; }

e2e_wait_for() { _e2e_until "${2:-$E2E_WAIT}" "'$1' in the window" _e2e_window_has "$1"; }
e2e_wait_gone() { _e2e_until "${2:-$E2E_WAIT}" "'$1' to go" _e2e_window_lacks "$1"; }
e2e_wait_screen() {
  _e2e_until "${2:-$E2E_WAIT}" "the screen to match '$1'" _e2e_screen_matches "$1"
}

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

e2e_wait_until() {
  local what=$1
  shift
  _e2e_until "$E2E_WAIT" "$what" "$@"
}

# Sets _e2e_state to the state of process `pid` (R, S, T, Z, ...); fails
# when there is no such process.
_e2e_process_state() {  # pid
  local stat
  stat=$(<"/proc/$1/stat") 2>/dev/null || return 1
  stat=${stat##*) }
  _e2e_state=${stat:0:1}
}

# Succeeds when process `pid` is in one of the states given.
_e2e_in_state() {  # pid states
  _e2e_process_state "$1" || e2e_fail "process $1 is gone"
  [[ $2 == *"$_e2e_state"* ]]
}

# Succeeds once process `pid` has ended: gone, or a zombie.
_e2e_ended() {  # pid
  ! _e2e_process_state "$1" || [[ $_e2e_state == [ZX] ]]
}

e2e_wait_stopped() {
  local pid=${1:-$(e2e_pid)}
  _e2e_until "${2:-$E2E_WAIT}" "process $pid to stop" _e2e_in_state "$pid" Tt
}

e2e_wait_idle() {
  local pid=${1:-$(e2e_pid)}
  _e2e_until "${2:-$E2E_WAIT}" "process $pid to wait again" _e2e_in_state "$pid" S
}

# Sets _e2e_read to the bytes that process `pid` has read so far.
_e2e_count_reads() {  # pid
  local key value
  while read -r key value; do
    [[ $key == rchar: ]] && _e2e_read=$value && return 0
  done 2>/dev/null <"/proc/$1/io"
  e2e_fail "no count of the reads of process $1"
}

e2e_reads() {
  _e2e_count_reads "${1:-$(e2e_pid)}"
  echo "$_e2e_read"
}

_e2e_read_at_least() {  # count pid
  _e2e_count_reads "$2"
  ((_e2e_read >= $1))
}

e2e_wait_reads() {
  local pid=${2:-$(e2e_pid)}
  _e2e_until "${3:-$E2E_WAIT}" "process $pid to read $1 bytes" _e2e_read_at_least "$1" "$pid"
}

_e2e_queued_at_least() {  # count tty
  local queued
  queued=$("${E2E_TTY_QUEUE:?the tty_queue program}" "$2") || e2e_fail "tty_queue $2 failed"
  ((queued >= $1))
}

e2e_wait_queued() {
  _e2e_until "${2:-$E2E_WAIT}" "$1 bytes typed and unread" \
    _e2e_queued_at_least "$1" "$(e2e_pane_tty)"
}

e2e_wait_exit() {
  _e2e_until "${1:-$E2E_WAIT}" "the program to end" test -s "$E2E_DIR/status"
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
