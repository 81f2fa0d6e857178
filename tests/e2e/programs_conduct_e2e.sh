#!/usr/bin/env bash
# Both programs at the edges of a run, in a real terminal: the keys that end
# or suspend it, terminals that cannot be drawn on, answer nothing or have
# no colour, and a runtime error where standard output is not the screen.
set -uo pipefail
ulimit -c 0  # Ctrl+\ ends a run as SIGQUIT does, which leaves a core file
source "$E2E_LIB"

pack=$LITPACK_SOURCE_DIR/pack
declare -A binary=([litview]=$E2E_BIN_litview [appform]=$E2E_BIN_appform)
# What each program shows once it waits for its first key.
declare -A ready=([litview]="Choose menu interface :" [appform]="Apply for position of: Writer")

expect_status() {
  [[ $E2E_STATUS == "$1" ]] || e2e_fail "exit status $E2E_STATUS, expected $1 ($2)"
}

# The terminal as the shell had it, while the program is still there.
expect_modes_now() {
  [[ "$(stty -g <"$(e2e_pane_tty)")" == "$(e2e_stty_before)" ]] \
    || e2e_fail "$1: the terminal's modes are not the shell's"
  local modes
  modes="$(_e2e_tmux display-message -p -t "$E2E_TARGET" \
    'wrap=#{wrap_flag} cursor=#{cursor_flag} alternate=#{alternate_on}')"
  [[ $modes == "wrap=1 cursor=1 alternate=0" ]] || e2e_fail "$1: terminal left with $modes"
}

# Starts `program` in the pack behind a line of the user's own: litview on its
# first screen, appform on into the writer's form.
start_program() {  # program
  e2e_start -C "$pack" -- bash -c 'echo "USER LINE"; exec "$0"' "${binary[$1]}"
  e2e_wait_for "${ready[$1]}"
  if [[ $1 == appform ]]; then
    e2e_keys Enter
    e2e_wait_for "Morvane Writer Application"
  fi
}

# What the window must show after a run ended by a key: litview's last screen
# stays; appform gives the user's screen back, without its closing panels.
expect_end_screen() {  # program what
  local window
  window="$(e2e_window)"
  if [[ $1 == litview ]]; then
    # (The shell's word on SIGQUIT may have scrolled its first lines away.)
    [[ $window == *"[S] will switch menu interfaces in viewer."* ]] \
      || e2e_fail "$2: litview's last screen is gone"
  else
    [[ $window == *"USER LINE"* && $window != *"Morvane Writer Application"* &&
       $window != *"Thank you"* && $window != *"Why run the damn generator"* ]] \
      || e2e_fail "$2: not the user's screen back without the panels"
  fi
}

# -- Ctrl+C and Ctrl+\ end either program at once -----------------------------
for case in 'litview C-c 130' 'litview C-\ 131' 'appform C-c 130' 'appform C-\ 131'; do
  read -r program key status <<<"$case"
  start_program "$program"
  e2e_keys "$key"
  e2e_wait_exit
  expect_status "$status" "$program $key"
  e2e_expect_tty_restored
  expect_end_screen "$program" "$program $key"
done

# -- Ctrl+Z suspends; fg resumes with the screen drawn again --------------------
declare -A leave_keys=([litview]="Escape" [appform]="M-q")
declare -A left_text=([litview]="Viewer programmed by" [appform]="Why run the damn generator")
for program in litview appform; do
  e2e_start -C "$pack" -- bash -c 'set -m; "$0"; echo "STOPPED $?"; read -r; fg' \
    "${binary[$program]}"
  e2e_wait_for "${ready[$program]}"
  e2e_keys C-z
  e2e_wait_for "STOPPED 148"
  expect_modes_now "$program suspended"
  e2e_keys Enter
  e2e_wait_for "${ready[$program]}"
  e2e_wait_gone "STOPPED 148"
  e2e_keys "${leave_keys[$program]}"
  e2e_wait_for "${left_text[$program]}"
  [[ $program == appform ]] && e2e_keys Space
  e2e_wait_exit
  expect_status 0 "$program after a suspend"
  e2e_expect_tty_restored
done

# -- A terminal that cannot place the cursor: one line, status 1, nothing drawn
for program in litview appform; do
  err=$E2E_DIR/dumb.err
  E2E_PROMPT="" E2E_TERM=dumb e2e_start -C "$pack" -o "$E2E_DIR/dumb.out" -- \
    bash -c 'exec "$0" 2>"$1"' "${binary[$program]}" "$err"
  e2e_wait_exit
  expect_status 1 "$program on TERM=dumb"
  [[ "$(wc -l <"$err")" == 1 && "$(cat "$err")" == "$program: "*"TERM=dumb"* ]] \
    || e2e_fail "$program on TERM=dumb said: '$(cat "$err")'"
  [[ ! -s $E2E_DIR/dumb.out ]] \
    || e2e_fail "$program drew on TERM=dumb: $(cat -v "$E2E_DIR/dumb.out")"
  e2e_expect_tty_restored
done

# -- A VT100: sixteen colours at most, whatever COLORTERM says, and no questions
# but the device attributes, which every VT answers ----------------------------
E2E_TERM=vt100 e2e_start -C "$pack" -o "$E2E_DIR/vt100.out" -- "${binary[litview]}"
e2e_wait_for "${ready[litview]}"
e2e_keys Escape
e2e_wait_exit
expect_status 0 "litview on a VT100"
vt100_out="$(cat -v "$E2E_DIR/vt100.out")"
[[ $vt100_out == *'^[[c'* ]] || e2e_fail "the device attributes were not asked for"
[[ $vt100_out != *'$p'* && $vt100_out != *'^[[?u'* ]] || e2e_fail "a VT100 was asked xterm's questions"
[[ $vt100_out != *'38;2;'* && $vt100_out != *'38;5;'* && $vt100_out != *'48;2;'* &&
   $vt100_out != *'48;5;'* ]] || e2e_fail "more than sixteen colours sent to a VT100"
[[ $vt100_out == *'[3'[0-7]* || $vt100_out == *';3'[0-7]* ]] || e2e_fail "no colour at all"

# -- A terminal that answers nothing: the first screen comes all the same ------
# script(1) relays the program's output to the window and, its input being
# /dev/null, nothing back.
e2e_start -C "$pack" -- bash -c 'exec script -qec "$0" /dev/null </dev/null' \
  "${binary[litview]}"
e2e_wait_for "${ready[litview]}"
# script(1) outlives the window's end, and the viewer under it waits for a key
# that never comes: it is ended here, so that no run is left behind.
pkill -TERM -P "$(e2e_pid)" || e2e_fail "no viewer under script(1)"
e2e_wait_exit

# -- A runtime error where standard output is not the screen -------------------
# To a full device, with standard error on the terminal: the line comes below
# the last screen, once the terminal is given back.
e2e_start -C "$pack" -- bash -c 'exec "$0" >/dev/full' "${binary[litview]}"
e2e_wait_for "${ready[litview]}"
e2e_keys 1
e2e_wait_exit
expect_status 101 "litview >/dev/full"
e2e_expect_tty_restored
e2e_wait_screen '^litview: Runtime error 101 at 0000:[0-9A-F]{4}\.$'
# Into a pipe that closes early, with standard error to a file: the reader gets
# the first bytes of the menu and no more, standard error the line. The first
# menu fits in the pipe, which its reader holds open until the list is on the
# screen, however slowly the menu is written; the second, after S, finds it
# closed.
e2e_start -C "$pack" -- bash -c \
  'set -o pipefail; "$0" 2>"$1" | { head -c 10 >"$2"; until [ -e "$3" ]; do sleep 0.05; done
     exec <&-; touch "$4"; }' \
  "${binary[litview]}" "$E2E_DIR/pipe.err" "$E2E_DIR/pipe.out" "$E2E_DIR/pipe.close" \
  "$E2E_DIR/pipe.closed"
e2e_wait_for "${ready[litview]}"
e2e_keys 1
e2e_wait_screen '^ {12}[A-Z]{2}-[A-Z]+ '  # the list, in the first design's columns
touch "$E2E_DIR/pipe.close"
e2e_wait_until "the reader to close the pipe" test -e "$E2E_DIR/pipe.closed"
e2e_keys s
e2e_wait_exit
[[ $E2E_STATUS != 0 ]] || e2e_fail "litview | head -c 10 ended as a success"
e2e_expect_tty_restored
[[ "$(cat "$E2E_DIR/pipe.err")" =~ ^litview:\ Runtime\ error\ ([0-9]{3})\ at\ 0000:[0-9A-F]{4}\.$ &&
   $((10#${BASH_REMATCH[1]})) == "$E2E_STATUS" ]] \
  || e2e_fail "litview | head -c 10, status $E2E_STATUS, said: '$(cat "$E2E_DIR/pipe.err")'"
[[ "$(wc -c <"$E2E_DIR/pipe.out")" == 10 ]] || e2e_fail "head got $(wc -c <"$E2E_DIR/pipe.out") bytes"
echo "programs' conduct e2e: ok"
