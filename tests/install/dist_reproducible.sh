#!/usr/bin/env bash
# The release tarball: made twice from the source tree's last commit, under
# different umasks and time zones, it is the same bytes, its checksum file
# holds, and it has the commit's files and nothing else. Unpacked in an
# empty directory, a tree without git, it builds, its unit tests pass, and
# its package is dated by the changelog's latest entry.
# Usage: dist_reproducible.sh source_dir cxx cmake name
set -uo pipefail
source=$1 cxx=$2 cmake=$3 name=$4
. "$(dirname "$0")/from_commit.sh"
from_commit dist_reproducible "$source"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# dist dir umask tz: the tarball made into dir, from elsewhere.
dist() {
  (umask "$2" && cd / && TZ=$3 "$cmake" -DSOURCE="$source" -DNAME="$name" -DOUT="$1" \
    -P "$source/cmake/dist.cmake") >"$scratch/dist.log" 2>&1 \
    || { cat "$scratch/dist.log" >&2; fail "making the tarball into $1"; }
}
dist "$scratch/one" 022 UTC
dist "$scratch/two" 077 Pacific/Kiritimati
tarball=$scratch/one/$name.tar.gz
cmp "$tarball" "$scratch/two/$name.tar.gz" || fail "the two tarballs differ"
(cd "$scratch/one" && sha256sum --check --quiet "$name.tar.gz.sha256") || fail "its checksum"
diff <(git -C "$source" ls-tree -r --name-only HEAD | sort) \
  <(tar -tzf "$tarball" | grep -v '/$' | sed -n "s|^$name/||p" | sort) >&2 \
  || fail "the tarball's files are not the commit's"
tar -tvzf "$tarball" | awk '$2 != "root/root" { bad = 1; print } END { exit bad }' >&2 \
  || fail "files in the tarball not owned by root"

# Readable by all, as the unit tests' fixtures must be to the user that a
# superuser's tests become.
chmod 755 "$scratch"
mkdir "$scratch/empty"
tar -xzf "$tarball" -C "$scratch/empty" || fail "unpacking the tarball"
tree=$scratch/empty/$name
(cd "$tree" && make package BUILD=build CXX="$cxx" JOBS=4 \
  && ctest --test-dir build -R '_test\.' --no-tests=error -j 4) >"$scratch/build.log" 2>&1 \
  || { tail -n 40 "$scratch/build.log" >&2; fail "building and testing the unpacked tarball"; }
epoch=$(dpkg-parsechangelog -l "$tree/packaging/changelog" -S Timestamp)
dated=$(TZ=UTC date -d "@$epoch" '+%F %T')
deb=$(echo "$tree"/build/litpack_*.deb)
dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -tv --full-time \
  | awk -v dated="$dated" '$4 " " $5 != dated { bad = 1; print } END { exit bad }' >&2 \
  || fail "the unpacked tarball's package is not dated by its changelog ($dated)"
echo "dist_reproducible: $name.tar.gz the same twice; built, tested and packed without git"
