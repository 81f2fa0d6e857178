#!/bin/bash
# The harness itself: size, typing, screen reading, colours, exit status,
# signals and the terminal-mode record, on plain shell commands.
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"

e2e_start -C "$E2E_DIR" -e GREETING=hello -- bash -c '
  stty size; printf "%s %s\n" "$GREETING" "$TERM"; pwd
  printf "\033[38;2;1;2;3mRGB\033[0m\n"
  read -r line; echo "got:$line"; exit 7'
e2e_wait_for "hello tmux-256color"
e2e_expect_line 1 "25 80"
e2e_expect_line 3 "$E2E_DIR"
e2e_screen_colour | grep -q $'\e\\[38;2;1;2;3mRGB' || e2e_fail "24-bit colour not captured"
e2e_keys -l 'abc'
e2e_keys Enter
e2e_wait_for "got:abc"
e2e_wait_exit 5
[[ $E2E_STATUS == 7 ]] || e2e_fail "exit status $E2E_STATUS, expected 7"
e2e_wait_for 'e2e$'
e2e_expect_tty_restored

# A program that changes the modes and is killed is seen as such.
e2e_start -- bash -c 'stty raw -echo; exec sleep 30'
e2e_running || e2e_fail "should be running"
e2e_signal TERM
e2e_wait_exit 5
[[ $E2E_STATUS == 143 ]] || e2e_fail "exit status $E2E_STATUS after SIGTERM, expected 143"
[[ "$(e2e_stty_before)" != "$(e2e_stty_after)" ]] || e2e_fail "mode change not seen"

# Resizing reaches the program.
e2e_start -- bash -c 'trap "stty size; exit 0" WINCH; while :; do sleep 0.05; done'
e2e_resize 100 30
e2e_wait_for "30 100"
e2e_wait_exit 5
echo "e2e harness: ok"
