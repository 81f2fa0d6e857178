# A pack of the tests' own for the end-to-end runs of the viewer on other
# packs (source after lib.sh): pieces with their SAUCE records, zipped by
# Debian's zip, and the walk through a folder of such packs.

# sauce_piece FILE BODY TITLE AUTHOR GROUP: BODY, an EOF byte and a SAUCE
# record of character data, ANSI, 80 by 25, iCE colours.
sauce_piece() {
  {
    printf '%b' "$2"
    printf '\032SAUCE00%-35s%-20s%-20s20270104' "$3" "$4" "$5"
    printf '\0\0\0\0\001\001\120\0\031\0\0\0\0\0\0\001'
    printf 'IBM VGA\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0'
  } >"$1"
}

# make_tide_pack DIR: DIR/src holds the pieces and DIR/folder/TIDE.ZIP their
# zip; exits 77 (skipped) where Debian's zip is missing.
make_tide_pack() {
  command -v zip >/dev/null || { echo "skipped: needs Debian's zip"; exit 77; }
  mkdir -p "$1/src/ART" "$1/folder"
  sauce_piece "$1/src/HARBOUR.ANS" '\033[1;36mthe harbour at dawn\r\n' "Harbour at Dawn" "Gull" "Tide"
  sauce_piece "$1/src/ART/KILN.ANS" '\033[1;31mthe kiln\r\n' "Kiln" "" "Tide"
  printf 'A TEST PACK OF THE E2E RUN\r\n' >"$1/src/FILE_ID.DIZ"
  (cd "$1/src" && zip -qr "$1/folder/TIDE.ZIP" .) || e2e_fail "zip failed"
}

# On the list of packs: TIDE.ZIP opened to its list, a piece read whole,
# back to the packs, and out.
walk_tide_packs() {
  e2e_wait_for "TIDE.ZIP"
  e2e_keys Enter
  e2e_wait_for "Harbour at Dawn"
  e2e_keys h Enter
  e2e_wait_for "the harbour at dawn"
  e2e_keys Enter
  e2e_wait_for "Harbour at Dawn"
  e2e_keys Escape
  e2e_wait_gone "Harbour at Dawn"
  e2e_wait_for "TIDE.ZIP"
  e2e_keys Escape
  e2e_wait_for "Viewer programmed by : Tarn Vesk [Morvane]"
}
