# Sourced by the tests that work from the source tree's last commit:
# from_commit TEST SOURCE skips TEST (status 0, "skipped") where SOURCE is no
# git checkout, else sets `scratch`, a directory of its own that goes at the
# end, and leaves the make that runs the tests out (its MAKEFLAGS, its BUILD).
from_commit() {
  if ! command -v git >/dev/null; then
    echo "$1 skipped: no git"
    exit 0
  elif ! git -C "$2" rev-parse -q --verify HEAD >/dev/null; then
    echo "$1 skipped: $2 is not a git checkout"
    exit 0
  fi
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/litpack-$1.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  unset MAKEFLAGS MFLAGS MAKELEVEL
}
