#!/usr/bin/env bash
# build_enigma.sh SOURCE DIR: ENiGMA½ built by its build.sh into DIR/enigma,
# once per build tree, for the tests. DIR/attempted is written either way;
# DIR/built only once it runs, else DIR/build.log says why, and the tests
# that need it are skipped with that.
set -uo pipefail
source=$1 dir=$2
mkdir -p "$dir"
rm -f "$dir/built" "$dir/attempted"
# The port is the test's, set in its own copy of the board's configuration.
if bash "$source/build.sh" "$dir" 0 >"$dir/build.log" 2>&1; then
  touch "$dir/built"
else
  echo "ENiGMA½ could not be built (see $dir/build.log); its tests will be skipped" >&2
fi
touch "$dir/attempted"
