#!/usr/bin/env bash
# The programs as installed, in a scratch root: `install` lays them out with
# cmake --install and DESTDIR under /usr/local, `package` builds the Debian
# package and unpacks it. Then the layout, the installed --version, and the
# viewer's pack lookup from directories that have nothing to do with the
# pack: the current directory's pieces first, a directory given on the
# command line, else the installed pack. Last, for the install, its uninstall.
# Usage: installed_e2e.sh install|package cmake cpack version
set -uo pipefail
source "$E2E_LIB"
mode=$1 cmake=$2 cpack=$3 version=$4
root=$E2E_DIR/root
catalogue=$LITPACK_SOURCE_DIR/data/catalogue/catalogue.txt
first_piece=$(grep -v '^#' "$catalogue" | grep -v '^[[:space:]]*$' | head -n 1 | cut -f1).lit

case $mode in
  install)
    prefix=/usr/local
    DESTDIR=$root "$cmake" --install "$LITPACK_BIN_DIR" --prefix "$prefix" >/dev/null \
      || e2e_fail "cmake --install failed"
    ;;
  package)
    prefix=/usr
    "$cpack" --config "$LITPACK_BIN_DIR/CPackConfig.cmake" -B "$E2E_DIR/deb" >"$E2E_DIR/cpack.log" 2>&1 \
      || e2e_fail "cpack failed: $(cat "$E2E_DIR/cpack.log")"
    deb=$(echo "$E2E_DIR"/deb/*.deb)
    [[ -f $deb ]] || e2e_fail "no package was built"
    [[ $(dpkg-deb -f "$deb" Package Version) == "Package: litpack"*"Version: $version" ]] \
      || e2e_fail "package control: $(dpkg-deb -f "$deb")"
    dpkg-deb -x "$deb" "$root" || e2e_fail "dpkg-deb -x failed"
    ;;
  *) e2e_fail "unknown mode $mode" ;;
esac

# ---- the layout
installed=$root$prefix
shipped=(bin/litview bin/appform share/man/man1/litview.1.gz share/man/man1/appform.1.gz
  share/doc/litpack/copyright share/doc/litpack/changelog.gz share/doc/litpack/README.md.gz
  share/doc/litpack/NEWS.gz)
for file in "${shipped[@]}"; do
  [[ -f $installed/$file ]] || e2e_fail "not installed: $prefix/$file"
done
[[ -x $installed/bin/litview && -x $installed/bin/appform ]] || e2e_fail "programs not executable"
pieces=$(cd "$LITPACK_SOURCE_DIR/pack" && ls ./*.lit | wc -l)
[[ $(ls "$installed"/share/litpack/pack/*.lit | wc -l) == "$pieces" ]] \
  || e2e_fail "the pack's $pieces pieces are not all in $prefix/share/litpack/pack"
unexpected=$(cd "$installed" && find . -type f | grep -Ev '^\./(bin/(litview|appform)|share/litpack/pack/[^/]+\.lit|share/man/man1/(litview|appform)\.1\.gz|share/doc/litpack/(copyright|changelog\.gz|README\.md\.gz|NEWS\.gz))$')
[[ -z $unexpected ]] || e2e_fail "installed beyond the layout: $unexpected"

# ---- the installed programs from an unrelated directory
elsewhere=$E2E_DIR/elsewhere
mkdir -p "$elsewhere"
for program in litview appform; do
  answer=$(cd "$elsewhere" && "$installed/bin/$program" --version)
  [[ $answer == "$program (litpack) $version" ]] || e2e_fail "$program --version: $answer"
done

# read_first_piece dir args...: starts the installed viewer in `dir` with
# `args`, picks design 1 and reads the first piece of the list; the screen
# is then left in $screen.
read_first_piece() {
  local dir=$1
  shift
  e2e_start -C "$dir" -- "$installed/bin/litview" "$@"
  e2e_wait_for "Choose menu interface :"
  e2e_keys 1
  e2e_wait_for "Filename"
  e2e_keys Enter
  e2e_wait_for "[[ Press Any Key ]]" 60
  screen=$(e2e_screen)
  e2e_stop
}

# A pack of one piece, told from the installed one by its text.
own=$E2E_DIR/own-pack
mkdir -p "$own"
printf 'THIS PIECE COMES FROM THE OWN PACK\r\n' >"$own/$first_piece"

read_first_piece "$elsewhere"
[[ $screen != *"File Not Found."* && $screen != *"OWN PACK"* ]] \
  || e2e_fail "the installed pack was not read from an unrelated directory"

read_first_piece "$own"
[[ $screen == *"THIS PIECE COMES FROM THE OWN PACK"* ]] \
  || e2e_fail "the pieces of the current directory were not read first"

read_first_piece "$elsewhere" "$own"
[[ $screen == *"THIS PIECE COMES FROM THE OWN PACK"* ]] \
  || e2e_fail "the pack directory given on the command line was not read"

# ---- the uninstall, under the same DESTDIR: what the install put there goes,
# with the directories of its own; what it did not put there stays.
if [[ $mode == install ]]; then
  mine=$installed/share/litpack/pack/MINE.lit
  touch "$installed/bin/mine" "$mine"
  DESTDIR=$root "$cmake" --build "$LITPACK_BIN_DIR" --target uninstall >"$E2E_DIR/uninstall.log" 2>&1 \
    || e2e_fail "uninstall failed: $(cat "$E2E_DIR/uninstall.log")"
  left=$(cd "$root" && find . -type f | sort | tr '\n' ' ')
  [[ $left == "./usr/local/bin/mine ./usr/local/share/litpack/pack/MINE.lit " ]] \
    || e2e_fail "after the uninstall, left: $left"
  rm "$mine"
  DESTDIR=$root "$cmake" --build "$LITPACK_BIN_DIR" --target uninstall >"$E2E_DIR/uninstall.log" 2>&1 \
    || e2e_fail "a second uninstall failed: $(cat "$E2E_DIR/uninstall.log")"
  [[ ! -e $installed/share/litpack && ! -e $installed/share/doc/litpack ]] \
    || e2e_fail "the install's own directories are left: $(cd "$root" && find . -path '*litpack*')"
fi

echo "installed_e2e $mode: ok"
