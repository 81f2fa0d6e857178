#!/usr/bin/env bash
# `make package` in two fresh clones of the source tree's last commit, in
# directories of different names and depths, under different umasks and time
# zones, with the tests off and an address for bugs given as a release gives
# it: the two packages are the same bytes, and name the address as their
# Homepage, in their README and in the man pages' REPORTING BUGS. The first
# is kept in OUT for package_lintian; each build runs JOBS compiles at once.
# Usage: package_reproducible.sh source_dir cxx out_dir jobs
set -uo pipefail
source=$1 cxx=$2 out=$3 jobs=$4
rm -rf "$out"
. "$(dirname "$0")/from_commit.sh"
from_commit package_reproducible "$source"

# The address a test release gives (example.org: no one's).
bugs=https://bugs.example.org/litpack

# pack dir umask tz: clones the source into dir and packs it there; the
# package's path is then in $deb.
pack() {
  local dir=$1
  git clone -q "$source" "$dir" || { echo "FAIL: git clone into $dir" >&2; exit 1; }
  (umask "$2" && cd "$dir" && TZ=$3 make package BUILD=build JOBS="$jobs" CXX="$cxx" \
    CMAKE_FLAGS="-DBUILD_TESTING=OFF -DLITPACK_BUG_URL=$bugs") \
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
[[ $(dpkg-deb -f "$first" Homepage) == "$bugs" ]] \
  || { echo "FAIL: the package's Homepage: $(dpkg-deb -f "$first")" >&2; exit 1; }
dpkg-deb -x "$first" "$scratch/root"
for document in man/man1/litview.1.gz man/man1/appform.1.gz doc/litpack/README.md.gz; do
  zgrep -q "$bugs" "$scratch/root/usr/share/$document" \
    || { echo "FAIL: $document does not name $bugs" >&2; exit 1; }
done
mkdir -p "$out" && cp "$first" "$out/"
echo "package_reproducible: $(basename "$first") the same from both clones"
