#!/usr/bin/env bash
# litview on packs the test makes itself: pieces with their SAUCE records
# zipped by Debian's zip, opened in the terminal; then a folder of such packs
# as a door, the list of packs first, then a pack's list.
set -uo pipefail
source "$E2E_LIB"
source "$(dirname "$E2E_LIB")/packs.sh"

litview=$E2E_BIN_litview
work=$E2E_DIR/packs
make_tide_pack "$work"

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
walk_tide_packs
e2e_wait_exit
[[ $E2E_STATUS == 0 ]] || e2e_fail "door exit status $E2E_STATUS, expected 0"
echo "pack e2e: ok"
