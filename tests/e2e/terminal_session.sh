#!/usr/bin/env bash
# The shell in the terminal under test of terminals_e2e.sh. It writes the
# name of its terminal into DIR/tty and waits for the grid of 25 by 80 there
# (which the test tells where it never comes), sets the user's sixteen
# colours (RRGGBB each, terminal colour 0 first), marks the
# grid's corners in colour 1, and then for each line "PROGRAM DIR" read from
# DIR/steps: sets the colours again, runs the program in DIR on a cleared
# screen (its process id in DIR/pid), draws the sixteen colours in row 1, a
# cell each, and keeps in DIR/status the exit status and the count of bytes
# left unread in the terminal's input (answers the program left for the
# shell), as the tool TTY_QUEUE counts them.
# Usage: terminal_session.sh DIR TTY_QUEUE COLOUR...
dir=$1 tty_queue=$2
shift 2
palette=("$@")

set_user_palette() {
  local i c
  for i in {0..15}; do
    c=${palette[i]}
    printf '\e]4;%d;rgb:%s/%s/%s\e\\' "$i" "${c:0:2}" "${c:2:2}" "${c:4:2}"
  done
}

tty >"$dir/tty.tmp" && mv "$dir/tty.tmp" "$dir/tty"
until [[ $(stty size) == "25 80" ]]; do
  sleep 0.05
done
set_user_palette
printf '\e[?25l\e[H\e[2J\e[41m \e[25;80H \e[m'
while read -r program workdir <"$dir/steps"; do
  set_user_palette
  printf '\e[?25h\e[m\e[H\e[2J'
  (cd "$workdir" && exec bash -c 'echo $$ >"$0.tmp" && mv "$0.tmp" "$0" && exec "$1"' \
    "$dir/pid" "$program")
  status=$?
  # (In canonical mode the count is of whole lines only.)
  stty -icanon
  left=$("$tty_queue" "$(tty)")
  stty icanon
  printf '\e[?25l\e[m\e[H'
  for i in {0..15}; do printf '\e[%dm ' $((i < 8 ? 40 + i : 92 + i)); done
  printf '\e[m'
  echo "$status $left" >"$dir/status.tmp" && mv "$dir/status.tmp" "$dir/status"
done
