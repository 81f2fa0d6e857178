#!/bin/bash
# The terminal host in a real terminal: picture, colours, keys, fades, the
# end of a run in both end-screen modes, signals, suspend, resize, and the
# terminal's modes after every way out.
set -u
ulimit -c 0  # the crash cases must leave no core files behind
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
probe=${E2E_BIN_tty_probe:?the probe program}

expect_status() {
  [[ $E2E_STATUS == "$1" ]] || e2e_fail "exit status $E2E_STATUS, expected $1 ($2)"
}

# -- Picture, colours, keys, and the kept last screen -------------------------
e2e_start -- "$probe"
e2e_wait_for READY
e2e_expect_line 1 "TTY PROBE"
e2e_expect_line 2 "Box: ╔═╦╗░▒▓█☺♥⌂"
e2e_expect_line 5 "STDOUT console"
e2e_expect_line 25 "Bottom right corner:"
[[ "$(e2e_line 25)" == *"#" ]] || e2e_fail "the bottom-right cell is not drawn"
colour="$(e2e_screen_colour)"
[[ $colour == *"38;2;255;255;255"*"48;2;0;0;170"*"TTY PROBE"* ||
   $colour == *"48;2;0;0;170"*"38;2;255;255;255"*"TTY PROBE"* ]] \
  || e2e_fail "the title is not bright white on blue in 24-bit colour"
[[ $colour == *"38;2;170;85;0"* ]] || e2e_fail "brown (palette register 14h) is not shown"

e2e_keys Up Down Left Right Home End PPage NPage IC DC
e2e_wait_for "COUNT 10"
e2e_expect_line 8 "KEYS 4800 5000 4B00 4D00 4700 4F00 4900 5100 5200 5300"
e2e_keys F1 F11 F12 Enter Tab BTab BSpace
e2e_keys Escape
e2e_wait_for "COUNT 18"
e2e_keys M-q M-n C-a a Z 5
e2e_keys -l 'é€'
e2e_wait_for "COUNT 25"
# é, which a terminal whose Alt sets the top bit sends for Alt+I, has that key's scan code too.
e2e_expect_line 8 "8500 8600 1C0D 0F09 0F00 0E08 011B 1000 3100 1E01 1E61 2C5A 0635 1782"
e2e_keys C-Up S-F1 C-Left
e2e_wait_for "COUNT 28"
[[ "$(e2e_line 8)" == *"8D00 5400 7300" ]] || e2e_fail "modified keys: $(e2e_line 8)"

# A pasted text arrives as typed keys.
e2e_keys -l 'xy'
_e2e_tmux set-buffer -- $'pa\nz'
_e2e_tmux paste-buffer -p -t "$E2E_TARGET"
e2e_wait_for "COUNT 34"
[[ "$(e2e_line 8)" == *"2D78 1579 1970 1E61 1C0D 2C7A" ]] || e2e_fail "paste: $(e2e_line 8)"

# A fade to black hides everything; the next key fades back in.
e2e_keys f
e2e_wait_gone "TTY PROBE"
[[ -z "$(e2e_screen | tr -d ' \n')" ]] || e2e_fail "text left on a black palette"
e2e_keys g
e2e_wait_for "TTY PROBE"

e2e_keys F10
e2e_wait_exit
expect_status 3 "F10"
e2e_expect_tty_restored
e2e_expect_line 1 "TTY PROBE"
e2e_expect_line 4 "BLINK"
# The program left its cursor at the start of row 9; the prompt comes there.
e2e_expect_line 9 'e2e$'
read -r _ cursor_row cursor_visible <<<"$(e2e_cursor)"
[[ $cursor_row == 8 && $cursor_visible == 1 ]] || e2e_fail "cursor after the end: $(e2e_cursor)"

# -- The user's screen back, in the restore mode ------------------------------
e2e_start -- bash -c 'echo "USER SCREEN LINE"; exec "$0" restore' "$probe"
e2e_wait_for READY
e2e_keys F10
e2e_wait_exit
expect_status 3 "restore mode"
e2e_expect_tty_restored
e2e_wait_for "USER SCREEN LINE"
screen="$(e2e_screen)"
[[ $screen != *"TTY PROBE"* ]] || e2e_fail "the probe's screen was left in restore mode"

# -- Ctrl+C, SIGTERM, SIGHUP, SIGQUIT, a crash: the terminal as it was, the signal's status
for case in "C-c 130" "TERM 143" "HUP 129" "QUIT 131" "SEGV 139" "ABRT 134" "TRAP 133" \
  "XCPU 152" "o 139"; do
  read -r how status <<<"$case"
  e2e_start -- "$probe" restore
  e2e_wait_for READY
  if [[ $how == C-c || $how == o ]]; then  # o: a real crash, by stack overflow
    e2e_keys "$how"
  else
    e2e_signal "$how"
  fi
  e2e_wait_exit
  expect_status "$status" "$how"
  e2e_expect_tty_restored
  [[ "$(e2e_screen)" != *"TTY PROBE"* ]] || e2e_fail "$how left the probe's screen"
done

# -- Input the program never read is not left for the shell ------------------
e2e_start -- bash -c '"$0" restore & echo $! >"$1"; wait $!; echo "STATUS $?"
  read -r -t 1 -n 3 left; echo "LEFT[$left]"' "$probe" "$E2E_DIR/probe.pid"
e2e_wait_for READY
probe_pid="$(cat "$E2E_DIR/probe.pid")"
kill -STOP "$probe_pid"
e2e_wait_stopped "$probe_pid"
e2e_keys -l 'abc'
e2e_wait_queued 3
kill -TERM "$probe_pid"
kill -CONT "$probe_pid"
e2e_wait_for "STATUS 143"
e2e_wait_exit
e2e_expect_tty_restored
e2e_expect_line 2 "LEFT[]"

# -- A stop that cannot be caught: the modes are not entered a second time ---
e2e_start -- "$probe" restore
e2e_wait_for READY
e2e_record_output "$E2E_DIR/after_stop.out"
e2e_signal STOP
e2e_wait_stopped
e2e_signal CONT
e2e_keys a
e2e_wait_for "LAST 1E61 COUNT 1"
e2e_keys F10
e2e_wait_exit
expect_status 3 "after SIGSTOP and SIGCONT"
e2e_expect_tty_restored
[[ "$(grep -aoF $'\e[?1049h' "$E2E_DIR/after_stop.out" | wc -l)" == 0 ]] \
  || e2e_fail "the alternate screen was entered again after SIGCONT"
[[ "$(grep -aoF $'\e[?1049l' "$E2E_DIR/after_stop.out" | wc -l)" == 1 ]] \
  || e2e_fail "the alternate screen was not left once"

# -- One bell per tone ---------------------------------------------------------
e2e_start -- "$probe" restore
e2e_wait_for READY
e2e_record_output "$E2E_DIR/bell.out"
e2e_keys b
e2e_wait_for "LAST 3062 COUNT 1"
e2e_keys b
e2e_wait_for "LAST 3062 COUNT 2"
e2e_keys F10
e2e_wait_exit
[[ "$(tr -cd '\a' <"$E2E_DIR/bell.out" | wc -c)" == 2 ]] \
  || e2e_fail "two tones gave $(tr -cd '\a' <"$E2E_DIR/bell.out" | wc -c) bells"

# -- The kitty keyboard protocol: asked for, taken up when the terminal has it, undone
e2e_start -o "$E2E_DIR/kitty.out" -- "$probe"
e2e_wait_for READY
e2e_keys -l $'\e[?1u'  # the terminal's answer: it speaks the protocol
e2e_keys -l $'\e[27u' $'\e[113;3u'
e2e_wait_for "LAST 1000 COUNT 2"
e2e_expect_line 8 "011B 1000"
e2e_keys -l $'\e[99;5u'  # Ctrl+C as the protocol sends it
e2e_wait_exit
expect_status 130 "Ctrl+C in the kitty protocol"
e2e_expect_tty_restored
kitty_out="$(cat -v "$E2E_DIR/kitty.out")"
[[ $kitty_out == *'^[[?u'*'^[[>1u'*'^[[<u'* ]] \
  || e2e_fail "the protocol was not asked for, taken up and undone in that order"
[[ "$(grep -aoF $'\e[>1u' "$E2E_DIR/kitty.out" | wc -l)" == 1 &&
   "$(grep -aoF $'\e[<u' "$E2E_DIR/kitty.out" | wc -l)" == 1 ]] \
  || e2e_fail "the protocol was not taken up and undone once each"

# -- xterm's Alt as an 8-bit character: the ESC prefix asked for, and undone --
e2e_start -o "$E2E_DIR/meta.out" -- "$probe"
e2e_wait_for READY
e2e_keys -l $'\e[?1036;2$y'  # xterm's answer: the mode is off
e2e_keys M-n
e2e_wait_for "LAST 3100 COUNT 1"
e2e_keys F10
e2e_wait_exit
expect_status 3 "Alt as an ESC prefix"
meta_out="$(cat -v "$E2E_DIR/meta.out")"
[[ $meta_out == *'^[[?1036$p'*'^[[?1036h'*'^[[?1036l'* ]] \
  || e2e_fail "the ESC prefix for Alt was not asked about, set and undone in that order"

# -- The palette on the wire, and the user's put back on every way out ------
# tmux answers for none of its colours, so the test types what a terminal
# that does answers as the probe starts: colour i is rgb:iiii/0000/ffff, and
# then the colours the start sets to see whether they are taken, as set. The
# probe shows all sixteen, so all are set, and all put back.
palette_answers=""
palette_restore=$'\e]104;0;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15\e\\\e]4;'
for i in $(seq 0 15); do
  h="$(printf %x "$i")"
  palette_answers+=$'\e]4;'"$i;rgb:$h$h$h$h/0000/ffff"$'\e\\'
  palette_restore+="$i;rgb:$h$h/00/ff"
  if ((i == 6 || i == 13)); then  # seven colours a sequence
    palette_restore+=$'\e\\\e]4;'
  elif ((i < 15)); then
    palette_restore+=";"
  fi
done
for set in 0:01/02/03 0:04/05/06 8:07/08/09; do
  palette_answers+=$'\e]4;'"${set%%:*};rgb:${set#*:}"$'\e\\'
done
palette_restore+=$'\e\\'
# The palette was set in the output and then given back, nothing set after.
expect_palette_put_back() {  # output-file what
  local out tail
  out="$(cat "$1")"
  [[ ${out%%$'\e]104'*} == *$'\e]4;'*";rgb:"* ]] || e2e_fail "$2: the palette was not set"
  tail=$'\e]104'"${out##*$'\e]104'}"
  [[ $tail == "$palette_restore"* && ${tail#"$palette_restore"} != *$'\e]4;'* ]] \
    || e2e_fail "$2: the palette was not put back last: $(printf %q "${tail:0:300}")"
}
# The probe starts once the output is recorded and the answers typed: when
# the file `go` is there.
go=$E2E_DIR/go
for case in "F10 3" "C-c 130" "quit 131" "TERM 143" "HUP 129" "o 139"; do
  read -r how status <<<"$case"
  rm -f "$go"
  e2e_start -- bash -c 'until [ -e "$1" ]; do sleep 0.05; done; exec "$0" restore' "$probe" "$go"
  e2e_record_output "$E2E_DIR/palette.out"
  e2e_keys -l "$palette_answers"
  touch "$go"
  e2e_wait_for READY
  if [[ $how == TERM || $how == HUP ]]; then
    e2e_signal "$how"
  elif [[ $how == quit ]]; then
    e2e_keys -l $'\x1c'  # Ctrl+\
  else
    e2e_keys "$how"
  fi
  e2e_wait_exit
  expect_status "$status" "palette, $how"
  e2e_expect_tty_restored
  expect_palette_put_back "$E2E_DIR/palette.out" "$how"
done
# Suspended, the palette is the user's; brought back, the PC's again.
rm -f "$go"
e2e_start -- bash -c 'set -m; until [ -e "$1" ]; do sleep 0.05; done; "$0"; echo "STOPPED $?"; read -r; fg' \
  "$probe" "$go"
e2e_record_output "$E2E_DIR/palette.out"
e2e_keys -l "$palette_answers"
touch "$go"
e2e_wait_for READY
e2e_keys C-z
e2e_wait_for "STOPPED 148"
expect_palette_put_back "$E2E_DIR/palette.out" "suspend"
e2e_record_output "$E2E_DIR/palette.out"
e2e_keys Enter
e2e_wait_for "TTY PROBE"
e2e_keys F10
e2e_wait_exit
expect_palette_put_back "$E2E_DIR/palette.out" "fg and F10"

# -- Suspend and resume (under a shell with job control, as a user has) ------
e2e_start -- bash -c 'set -m; "$0"; echo "STOPPED $?"; read -r; fg' "$probe"
e2e_wait_for READY
pane_tty="$(e2e_pane_tty)"
e2e_keys C-z
e2e_wait_for "STOPPED 148"
[[ "$(stty -g <"$pane_tty")" == "$(e2e_stty_before)" ]] \
  || e2e_fail "the terminal was not restored while suspended"
e2e_keys Enter
e2e_wait_for "TTY PROBE"
e2e_wait_gone "STOPPED 148"
e2e_keys a
e2e_wait_for "LAST 1E61 COUNT 1"

# -- Resize: a notice while too small, the picture again after ----------------
e2e_resize 60 20
e2e_wait_for "Terminal too small."
e2e_wait_for "now 60 x 20."
# Keys typed at the notice are dropped: the screen they would act on is hidden.
# (The probe runs under the shell started above, whose child it is.) The
# screen comes back once the probe has read all eight bytes and waits again.
probe_pid=$(<"/proc/$(e2e_pid)/task/$(e2e_pid)/children")
reads=$(e2e_reads $probe_pid)
e2e_keys Escape
e2e_keys b f F10
e2e_wait_reads $((reads + 8)) $probe_pid
e2e_wait_idle $probe_pid
e2e_resize 80 25
e2e_wait_for "TTY PROBE"
e2e_expect_line 2 "Box: ╔═╦╗░▒▓█☺♥⌂"
e2e_expect_line 7 "LAST 1E61 COUNT 1"
e2e_keys a
e2e_wait_for "LAST 1E61 COUNT 2"
e2e_keys F10
e2e_wait_exit
expect_status 3 "after resize"
e2e_expect_tty_restored

# -- Other windows: centred in a big one, 24 of the 25 rows in 80x24 ---------
E2E_SIZE=120x40 e2e_start -- "$probe"
e2e_wait_for READY
# The view starts on row 8, column 21 of the window; nothing around it.
[[ "$(e2e_window | sed -n 8p)" == "$(printf '%20s' '')TTY PROBE" ]] \
  || e2e_fail "not centred: '$(e2e_window | sed -n 8p)'"
[[ -z "$(e2e_window | sed -n '1,7p;33,40p' | tr -d ' \n')" ]] || e2e_fail "drawn outside the view"
e2e_expect_line 25 "Bottom right corner:"
# A resize is followed at once, whichever way.
e2e_resize 80 24
e2e_wait_screen "^Bottom right corner: +#$"
# Row 25 holds something, row 1 too: the first empty row is left out instead.
e2e_expect_line 6 "READY"
[[ "$(e2e_line 24)" == "Bottom right corner:"*"#" ]] || e2e_fail "row 25 not shown: $(e2e_screen)"
e2e_resize 79 24
e2e_wait_for "Needs 80 x 24,"
e2e_resize 100 30
e2e_wait_screen "^TTY PROBE"
[[ "$(e2e_window | sed -n 3p)" == "$(printf '%10s' '')TTY PROBE" ]] \
  || e2e_fail "not centred after a resize: $(e2e_window | sed -n 3p)"
e2e_keys F10
e2e_wait_exit
expect_status 3 "in a bigger window"
e2e_expect_tty_restored
# The prompt below the picture's last line that the program wrote on, at the window's left.
e2e_expect_window_line 9 'e2e$'

# -- Ctrl+C at the notice still ends the run -------------------------------
e2e_start -- "$probe" restore
e2e_wait_for READY
e2e_resize 60 20
e2e_wait_for "Terminal too small."
e2e_keys C-c
e2e_wait_exit
expect_status 130 "Ctrl+C at the notice"
e2e_expect_tty_restored

# -- Fewer colours -------------------------------------------------------------
E2E_COLORTERM='' E2E_TERM=xterm-256color e2e_start -- "$probe"
e2e_wait_for READY
[[ "$(e2e_screen_colour)" == *"48;5;19"* ]] || e2e_fail "no 256-colour blue background"
e2e_keys F10
e2e_wait_exit
E2E_COLORTERM='' E2E_TERM=screen e2e_start -- "$probe"
e2e_wait_for READY
colour="$(e2e_screen_colour)"
[[ $colour == *$'\e[44m'* || $colour == *"44;"* || $colour == *";44m"* ]] \
  || e2e_fail "no 16-colour blue background"
[[ $colour != *"38;2;"* && $colour != *"38;5;"* ]] || e2e_fail "more than 16 colours sent"
e2e_keys F10
e2e_wait_exit

# -- Standard output to a file -------------------------------------------------
e2e_start -C "$E2E_DIR" -- bash -c 'exec "$0" > out.txt' "$probe"
e2e_wait_for READY
e2e_expect_line 5 "STDOUT file"
e2e_keys F10
e2e_wait_exit
[[ "$(cat "$E2E_DIR/out.txt")" == $'probe output\r' ]] || e2e_fail "standard output: $(cat -v "$E2E_DIR/out.txt")"
e2e_stop

# -- No terminal at all --------------------------------------------------------
setsid -w "$probe" </dev/null >"$E2E_DIR/none.out" 2>"$E2E_DIR/none.err"
status=$?
[[ $status == 1 ]] || e2e_fail "without a terminal: status $status"
[[ "$(wc -l <"$E2E_DIR/none.err")" == 1 && "$(cat "$E2E_DIR/none.err")" == *"/dev/tty"* ]] \
  || e2e_fail "without a terminal: '$(cat "$E2E_DIR/none.err")'"
echo "terminal host end-to-end: ok"
