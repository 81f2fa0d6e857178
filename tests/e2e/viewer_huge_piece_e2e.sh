#!/usr/bin/env bash
# litview on a piece far too large to read: one short line, then a sparse
# terabyte of zero bytes with no line end. A key must still stop the display,
# and Ctrl+C must still end the run, while the viewer is deep in that line.
set -uo pipefail
source "$E2E_LIB"

litview=$E2E_BIN_litview
catalogue=$LITPACK_SOURCE_DIR/data/catalogue/catalogue.txt
first_entry=$(grep -v '^#' "$catalogue" | grep -v '^[[:space:]]*$' | head -n 1)
base_name=$(cut -f1 <<<"$first_entry")
title=$(cut -f2 <<<"$first_entry")

pack=$E2E_DIR/pack
mkdir -p "$pack"
piece=$pack/$base_name.lit
printf 'A short first line\r\n' >"$piece"
truncate -s 1T "$piece" || e2e_fail "cannot make a sparse piece here"

# Opens the first piece from the menu and waits until the viewer is well into
# its endless second line: 64 MiB of it read.
open_huge_piece() {
  local reads
  reads=$(e2e_reads)
  e2e_keys Enter
  e2e_wait_for "A short first line"
  e2e_wait_reads $((reads + 64 * 1024 * 1024))
  e2e_running || e2e_fail "the viewer ended on the huge piece"
}

e2e_start -C "$pack" -- "$litview"
e2e_wait_for "Choose menu interface :"
e2e_keys 1
e2e_wait_for "$title"

open_huge_piece
e2e_keys Space
e2e_wait_for "[[ Press Any Key ]]"
e2e_keys Space
e2e_wait_for "$title"

open_huge_piece
e2e_keys C-c
e2e_wait_exit
[[ $E2E_STATUS == 130 ]] || e2e_fail "exit status $E2E_STATUS after Ctrl+C, expected 130"
e2e_expect_tty_restored
echo "viewer huge piece e2e: ok"
