#!/usr/bin/env bash
# `make package` in two fresh clones of the source tree's last commit, in
# directories of different names and depths, under different umasks and time
# zones, with the tests off: the two packages are the same bytes. The first
# is kept in OUT for package_lintian.
# Usage: package_reproducible.sh source_dir cxx out_dir
set -uo pipefail
source=$1 cxx=$2 out=$3
rm -rf "$out"
. "$(dirname "$0")/from_commit.sh"
from_commit package_reproducible "$source"

# pack dir umask tz: clones the source into dir and packs it there; the
# package's path is then in $deb.
pack() {
  local dir=$1
  git clone -q "$source" "$dir" || { echo "FAIL: git clone into $dir" >&2; exit 1; }
  (umask "$2" && cd "$dir" && TZ=$3 make package BUILD=build CXX="$cxx" CMAKE_FLAGS=-DBUILD_TESTING=OFF) \
    >"$scratch/make.log" 2>&1
  local status=$?
  deb=$(echo "$dir"/build/litpack_*.deb)
  if [[ $status != 0 || ! -f $deb ]]; then
    echo "FAIL: make package in $dir (status $status, package $deb):" >&2
    tail -n 30 "$scratch/make.log" >&2
    exit 1
  fi
}
pack "$scratch/a" 022 UTC
first=$deb
pack "$scratch/second/clone-b" 002 Pacific/Kiritimati
second=$deb

if ! cmp "$first" "$second"; then
  echo "FAIL: the two clones' packages differ:" >&2
  diff <(dpkg-deb -I "$first"; dpkg-deb -c "$first") <(dpkg-deb -I "$second"; dpkg-deb -c "$second") >&2
  exit 1
fi
mkdir -p "$out" && cp "$first" "$out/"
echo "package_reproducible: $(basename "$first") the same from both clones"
