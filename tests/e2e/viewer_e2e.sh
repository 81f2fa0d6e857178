#!/usr/bin/env bash
# litview in a real terminal on the shipped pack: choose a design, move the
# bar, open a piece, come back, switch the design, leave through the credits;
# then once more with standard output redirected to a file, which must hold
# the menu streams byte for byte.
set -uo pipefail
source "$E2E_LIB"

litview=$E2E_BIN_litview
dump=$E2E_BIN_menu_stream_dump
pack=$LITPACK_SOURCE_DIR/pack
catalogue=$LITPACK_SOURCE_DIR/data/catalogue/catalogue.txt

# Field k (1 base name, 2 title, 3 author) of catalogue entry n.
entry() { grep -v '^#' "$catalogue" | grep -v '^[[:space:]]*$' | sed -n "${1}p" | cut -f"$2"; }

# The screen line (from 1) of list row r (1 to 8).
list_line() { echo $(($1 + 11)); }

# Succeeds when line `row` of the coloured screen matches `pattern`.
colour_line_matches() {  # row pattern
  e2e_screen_colour | sed -n "${1}p" | grep -Eq "$2"
}

# Waits for line `row` of the coloured screen to show a background of blue
# (design 1's bar) or red (design 2's), in 24-bit or 16-colour form; fails if
# it does not.
expect_bar_on() {
  local row=$1 colour=$2 pattern
  case $colour in
    blue) pattern='48;2;0;0;170|(\[|;)44(m|;)' ;;
    red) pattern='48;2;170;0;0|(\[|;)41(m|;)' ;;
  esac
  e2e_wait_until "a $colour bar on line $row" colour_line_matches "$row" "$pattern"
}

# The last line of a piece with some plain words, as the screen shows it.
plain_line_of() {
  awk 'BEGIN{RS="\r\n"} /\x1a/{sub(/\x1a.*/,""); print; exit} {print}' "$1" |
    sed 's/\x1b\[[0-9;]*[A-Za-z]//g' | iconv -f CP437 -t UTF-8 |
    grep -E '^[[:space:]]*[A-Za-z][A-Za-z ,.]{12,}$' | tail -n 1 |
    sed 's/^[[:space:]]*//;s/[[:space:]]*$//' | cut -c1-30
}

[[ -d $pack ]] || e2e_fail "the pack is missing: $pack"

# ---- a whole run on the console
e2e_start -C "$pack" -- "$litview"
e2e_wait_for "Choose menu interface :"
e2e_expect_line 3 " 1] Hollow-Fenix [Morvane]"
e2e_expect_line 4 " 2] Quillon [KRiX]"
e2e_expect_line 6 " Selection >"
e2e_expect_line 8 "[S] will switch menu interfaces in viewer."
reads=$(e2e_reads)
e2e_keys x Enter
e2e_wait_reads $((reads + 2))
e2e_wait_idle
[[ $(e2e_line 6) == " Selection >" || $(e2e_line 6) == " Selection > " ]] \
  || e2e_fail "a dropped key was echoed: '$(e2e_line 6)'"

e2e_keys 1
e2e_wait_for "What is Morvane?"
e2e_wait_for "Filename"
e2e_wait_for "$(entry 1 2)"
e2e_expect_line 10 "LIT Artist"
e2e_expect_line 21 "Viewer coded by TarnVesk [Morvane]"
e2e_expect_line "$(list_line 1)" "$(entry 1 1)"
expect_bar_on "$(list_line 1)" blue

e2e_keys Down Down
expect_bar_on "$(list_line 3)" blue
e2e_keys Enter
e2e_wait_for "[[ Press Any Key ]]" 60
[[ $(e2e_screen) != *"File Not Found."* ]] || e2e_fail "the shipped piece was not found"
piece_text=$(plain_line_of "$pack/$(entry 3 1).lit")
if [[ -n $piece_text ]]; then
  e2e_wait_for "$piece_text"
fi
e2e_keys Space
e2e_wait_for "Filename"
e2e_wait_for "$(entry 3 2)"
expect_bar_on "$(list_line 3)" blue

e2e_keys s
e2e_wait_for "File Name"
e2e_wait_for "Writer"
e2e_wait_gone "LIT Artist"
e2e_expect_line 22 "ANSi Menu: Quillon [KRiX'94]"
expect_bar_on "$(list_line 3)" red

e2e_keys Escape
e2e_wait_for "Viewer programmed by : Tarn Vesk [Morvane]"
e2e_wait_exit
[[ $E2E_STATUS == 0 ]] || e2e_fail "exit status $E2E_STATUS, expected 0"
e2e_expect_line 13 "ANSI by : Quillon [KRiX], Hollow-Fenix [Morvane]"
# The credits stay; the shell's prompt starts on row 22, where they left the cursor.
e2e_expect_window_line 22 'e2e$'
e2e_expect_tty_restored

# ---- standard output to a file
out=$E2E_DIR/menus.out
e2e_start -C "$pack" -- bash -c 'exec "$0" >"$1"' "$litview" "$out"
e2e_wait_for "Choose menu interface :"
e2e_keys 1
# The picture goes to the file; the list is still painted on the screen, in
# the columns of the design.
e2e_wait_screen "^.{12}$(entry 1 1)"
e2e_keys s
e2e_wait_screen "^.{9}$(entry 1 1)"
e2e_keys Escape
e2e_wait_for "Viewer programmed by : Tarn Vesk [Morvane]"
e2e_wait_exit
[[ $E2E_STATUS == 0 ]] || e2e_fail "exit status $E2E_STATUS with output to a file, expected 0"
{ "$dump" 1 && "$dump" 2; } >"$E2E_DIR/menus.expected" || e2e_fail "could not dump the menu streams"
cmp "$out" "$E2E_DIR/menus.expected" \
  || e2e_fail "the redirected output is not the two menu streams ($(wc -c <"$out") bytes)"
echo "viewer e2e: ok"
