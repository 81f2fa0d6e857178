#!/bin/bash
# The harness itself: size, typing, screen reading, colours, exit status,
# signals, the terminal-mode record and the deadlines, on plain shell commands.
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
e2e_wait_exit
[[ $E2E_STATUS == 7 ]] || e2e_fail "exit status $E2E_STATUS, expected 7"
e2e_wait_for 'e2e$'
e2e_expect_tty_restored

# A program that changes the modes and is killed is seen as such.
e2e_start -- bash -c 'stty raw -echo; echo RAW; exec sleep 30'
e2e_wait_for RAW
e2e_running || e2e_fail "should be running"
e2e_signal TERM
e2e_wait_exit
[[ $E2E_STATUS == 143 ]] || e2e_fail "exit status $E2E_STATUS after SIGTERM, expected 143"
[[ "$(e2e_stty_before)" != "$(e2e_stty_after)" ]] || e2e_fail "mode change not seen"

# Resizing reaches the program.
e2e_start -- bash -c 'trap "stty size; exit 0" WINCH; echo TRAPPED; while :; do sleep 0.05; done'
e2e_wait_for TRAPPED
e2e_resize 100 30
e2e_wait_for "30 100"
e2e_wait_exit

# The output is recorded from the first byte, and a command waits at its
# hold until the test lets it go.
e2e_start -o "$E2E_DIR/out" -- bash -c 'printf FIRST; read -r _ <"$E2E_HOLD"; echo " SECOND"'
e2e_wait_for FIRST
[[ $(e2e_window) != *SECOND* ]] || e2e_fail "the command went past its hold"
e2e_release
e2e_wait_for "FIRST SECOND"
e2e_wait_exit
[[ $(<"$E2E_DIR/out") == FIRST* ]] || e2e_fail "output recorded: '$(cat -v "$E2E_DIR/out")'"

# A stopped program's keys wait in the terminal; it reads them once it goes on.
e2e_start -- bash -c 'stty raw -echo; echo READY; read -r -n 3 _; echo READ; exec sleep 30'
e2e_wait_for READY
e2e_signal STOP
e2e_wait_stopped
e2e_keys -l 'xyz'
e2e_wait_queued 3
reads=$(e2e_reads)
e2e_signal CONT
e2e_wait_reads $((reads + 3))
e2e_wait_for READ
e2e_wait_idle

# A wait that cannot succeed gives up after its deadline times the time
# scale, and not before.
started=$EPOCHREALTIME
(E2E_TIME_SCALE=3 e2e_wait_for "never shown" 0.1) 2>/dev/null && e2e_fail "a wait for nothing succeeded"
ended=$EPOCHREALTIME
((${ended/[.,]/} - ${started/[.,]/} >= 300000)) || e2e_fail "the wait gave up before 0.3 s"
echo "e2e harness: ok"
