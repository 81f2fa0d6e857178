#!/usr/bin/env bash
# appform in a real terminal, in a scratch directory: a form of each kind
# filled and saved, the run left through the thank-you and upload panels, the
# file compared with its fixture and the terminal's screen with what it showed
# before the start; then a run that saves nothing and leaves at once; then
# saves ended by a signal half-way, which leave the older file as it was.
set -uo pipefail
source "$E2E_LIB"

appform=$E2E_BIN_appform
fixtures=$LITPACK_SOURCE_DIR/tests/appform/fixtures
export E2E_PROMPT=""  # nothing after the program: the screen must be the one before it

# Starts appform in `dir` behind two lines of the user's own, and keeps the
# screen as it was just before the program took the terminal.
start_after_user_lines() {
  local dir=$1
  e2e_start -C "$dir" -- bash -c \
    'printf "%s\n" "user screen: first line" "user screen: ready"; read -r _ <"$E2E_HOLD"
     exec "$0"' "$appform"
  e2e_wait_for "user screen: ready"
  before_screen=$(e2e_window)
  e2e_release
  e2e_wait_for "Apply for position of: Writer"
}

expect_user_screen_back() {
  e2e_wait_exit
  [[ $E2E_STATUS == 0 ]] || e2e_fail "exit status $E2E_STATUS, expected 0"
  local after
  after=$(e2e_window)
  [[ $after == "$before_screen" ]] \
    || e2e_fail "the screen after the run differs from the one before it:
$(diff <(echo "$before_screen") <(echo "$after"))"
  e2e_expect_tty_restored
}

# Types each value of a .fields file with Tab after it.
fill_form() {
  local fields=$1 value
  tail -n +2 "$fields" | while IFS= read -r value; do
    [[ -n $value ]] && e2e_keys -l -- "$value"
    e2e_keys Tab
  done
}

declare -A title=([writer]="Morvane Writer Application" [courier]="Morvane Courier Application"
                  [dist_site]="Morvane Dist Site Application")
declare -A keys=([writer]="" [courier]="Down" [dist_site]="Up")
declare -A file=([writer]="Ni-MORV.APP" [courier]="Re-MORV.APP" [dist_site]="Sy-MORV.APP")

for kind in writer courier dist_site; do
  dir="$E2E_DIR/$kind"
  mkdir -p "$dir"
  start_after_user_lines "$dir"
  [[ -n ${keys[$kind]} ]] && e2e_keys "${keys[$kind]}"
  e2e_keys Enter
  e2e_wait_for "${title[$kind]}"
  e2e_expect_line 25 "Press F10 to save application, <ESC> to shred it"
  if [[ $kind == writer ]]; then  # saved too soon: the message, on the prompt's row, for a key
    e2e_keys F10
    e2e_wait_line 25 "You MUST fill out ALL the Generic Data!"
    e2e_expect_line 1 "${title[$kind]}"
    e2e_keys Space
    e2e_wait_for "Press F10 to save application"
  fi
  fill_form "$fixtures/${kind}_sample.fields"
  e2e_keys F10
  e2e_wait_for "Apply for position of: Dist Site"
  cmp "$dir/${file[$kind]}" "$fixtures/${kind}_sample.app" \
    || e2e_fail "$kind: ${file[$kind]} differs from its fixture"
  e2e_keys Escape
  e2e_wait_for "Thank you for your interest in Morvane."
  e2e_keys Enter
  e2e_wait_for "Please upload this .ZIP file to:"
  e2e_expect_line 17 "Morvane World HeadQuarters"
  e2e_keys Enter
  expect_user_screen_back
  [[ $(ls "$dir") == "${file[$kind]}" ]] || e2e_fail "$kind: files left: $(ls "$dir")"
done

# Nothing saved: the no-applications panel, Alt+Q to leave.
dir="$E2E_DIR/none"
mkdir -p "$dir"
start_after_user_lines "$dir"
e2e_keys M-q
e2e_wait_for "Why run the damn generator if you don't make any apps?!?"
e2e_keys Space
expect_user_screen_back
[[ -z $(ls "$dir") ]] || e2e_fail "files written by a run that saved nothing: $(ls "$dir")"

# Alt+Q as a terminal whose Alt sets the top bit sends it through a
# multiplexer, as "ñ": typed in a form, and on the kind selection it leaves.
dir="$E2E_DIR/eight_bit_alt"
mkdir -p "$dir"
start_after_user_lines "$dir"
e2e_keys Enter
e2e_wait_for "Morvane Writer Application"
e2e_keys -l "ñ"
e2e_wait_screen "Handle: +ñ"
e2e_keys Escape
e2e_wait_for "Apply for position of: Writer"
e2e_keys -l "ñ"
e2e_wait_for "Why run the damn generator if you don't make any apps?!?"
e2e_keys Space
expect_user_screen_back
# A signal in the middle of the save's writes ends the run: the terminal is
# given back, the older application is still there, whole, and nothing else.
older=$fixtures/courier_one_char.app
for signal in TERM HUP INT; do
  dir="$E2E_DIR/signal_$signal"
  mkdir -p "$dir"
  cp "$older" "$dir/A-MORV.APP"
  number=$(kill -l "$signal")
  e2e_start -C "$dir" -- env LD_PRELOAD="$E2E_BIN_signal_at_write" \
    LITPACK_SIGNAL_AT_WRITE="$number:20" "$appform"
  e2e_wait_for "Apply for position of: Writer"
  e2e_keys Enter
  e2e_wait_for "Morvane Writer Application"
  fill_form "$fixtures/writer_one_char.fields"
  e2e_keys F10
  e2e_wait_exit
  [[ $E2E_STATUS == $((128 + number)) ]] || e2e_fail "SIG$signal: exit status $E2E_STATUS"
  e2e_expect_tty_restored
  [[ $(ls -A "$dir") == A-MORV.APP ]] || e2e_fail "SIG$signal: files left: $(ls -A "$dir")"
  cmp "$dir/A-MORV.APP" "$older" || e2e_fail "SIG$signal: the older application changed"
done
echo "appform e2e: all runs passed"
