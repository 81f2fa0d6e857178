#!/usr/bin/env bash
# litview on packs the test makes itself: pieces with their SAUCE records
# zipped by Debian's zip, opened in the terminal; then a folder of such packs
# as a door, the list of packs first, then a pack's list.
set -uo pipefail
source "$E2E_LIB"

command -v zip >/dev/null || { echo "skipped: needs Debian's zip"; exit 77; }
litview=$E2E_BIN_litview
work=$E2E_DIR/packs
mkdir -p "$work/src/ART" "$work/folder"

# piece FILE BODY TITLE AUTHOR GROUP: BODY, an EOF byte and a SAUCE record.
piece() {
  {
    printf '%b' "$2"
    printf '\032SAUCE00%-35s%-20s%-20s20270104' "$3" "$4" "$5"
    printf '\0\0\0\0\001\001\120\0\031\0\0\0\0\0\0\001'
    printf 'IBM VGA\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0'
  } >"$1"
}
piece "$work/src/HARBOUR.ANS" '\033[1;36mthe harbour at dawn\r\n' "Harbour at Dawn" "Gull" "Tide"
piece "$work/src/ART/KILN.ANS" '\033[1;31mthe kiln\r\n' "Kiln" "" "Tide"
printf 'A TEST PACK OF THE E2E RUN\r\n' >"$work/src/FILE_ID.DIZ"
(cd "$work/src" && zip -qr "$work/folder/TIDE.ZIP" .) || e2e_fail "zip failed"

e2e_start -C "$work" -- "$litview" "$work/folder/TIDE.ZIP"
e2e_wait_for "A TEST PACK OF THE E2E RUN"
e2e_wait_for "Harbour at Dawn"
e2e_wait_for "Gull"
e2e_expect_line 12 "KILN"
e2e_expect_line 12 "Tide"
e2e_keys h
e2e_wait_line 21 "HARBOUR.ANS"
e2e_keys Enter
e2e_wait_for "the harbour at dawn"
e2e_keys Enter
e2e_wait_for "Harbour at Dawn"
e2e_keys Escape
e2e_wait_exit
[[ $E2E_STATUS == 0 ]] || e2e_fail "exit status $E2E_STATUS, expected 0"
e2e_stop

door=$work/DOOR32.SYS
printf '%s\r\n' 0 0 38400 "A BBS" 1 "Real Name" Handle 10 60 1 1 >"$door"
e2e_start -C "$work" -- "$litview" --door "$door" "$work/folder"
e2e_wait_for "TIDE.ZIP"
e2e_keys Enter
e2e_wait_for "Harbour at Dawn"
e2e_keys Escape
e2e_wait_gone "Harbour at Dawn"
e2e_wait_for "TIDE.ZIP"
e2e_keys Escape
e2e_wait_exit
[[ $E2E_STATUS == 0 ]] || e2e_fail "door exit status $E2E_STATUS, expected 0"
echo "pack e2e: ok"
