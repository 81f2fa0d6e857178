#!/usr/bin/env bash
# Both programs' command lines, run with no terminal at all: whatever they
# answer here they answer before touching the terminal, since a program that
# went on to run would stop at "needs a terminal". Then the viewer's refusals
# of a pack directory it cannot use.
# Usage: command_line.sh litview appform version
set -uo pipefail
litview=$(realpath "$1") appform=$(realpath "$2") version=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/litpack-command-line.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failed=0

# check program status stdout stderr args...: runs `program args...` in the
# scratch directory, without a controlling terminal, and compares its exit
# status and outputs; an expected output ending in '*' is a prefix.
check() {
  local program=$1 status=$2 out=$3 err=$4
  shift 4
  (cd "$scratch/cwd" && setsid -w "$program" "$@" </dev/null >"$scratch/out" 2>"$scratch/err")
  local got=$? got_out got_err
  got_out=$(<"$scratch/out") got_err=$(<"$scratch/err")
  [[ $out == *'*' ]] && got_out=${got_out:0:${#out}-1}*
  if [[ $got != "$status" || $got_out != "$out" || $got_err != "$err" ]]; then
    printf 'FAIL: %s %s\n  status %s, expected %s\n  stdout: %s\n  stderr: %s\n' \
      "$(basename "$program")" "$*" "$got" "$status" "$got_out" "$got_err" >&2
    failed=1
  fi
}

mkdir "$scratch/cwd"
nl=$'\n'
for program in "$litview" "$appform"; do
  name=$(basename "$program")
  usage="usage: $name [-h | --help | --version] [OPTION]..."
  [[ $name == litview ]] && usage+=" [PACK]"
  check "$program" 0 "$usage$nl$nl*" "" --help
  grep -q "^Keys: " "$scratch/out" || { echo "FAIL: $name --help names no keys" >&2; failed=1; }
  check "$program" 0 "$usage$nl*" "" -h
  check "$program" 0 "$name (litpack) $version" "" --version
  check "$program" 0 "$name (litpack) $version" "" --version --bogus
  check "$program" 2 "" "$name: unknown option '--bogus'$nl$usage" --bogus
  check "$program" 2 "" "$name: unknown option '-x'$nl$usage" -x --help
  check "$program" 2 "" "$name: unknown option '--help=x'$nl$usage" --help=x
  # A help or version that cannot be written is a failure, and says so.
  for option in --help --version; do
    error=$(cd "$scratch/cwd" && "$program" $option 2>&1 >/dev/full)
    [[ $? == 1 && $error == "$name: cannot write to standard output: No space left on device" ]] ||
      { echo "FAIL: $name $option >/dev/full: status not 1 or said '$error'" >&2; failed=1; }
  done
done
check "$appform" 2 "" "appform: unexpected argument 'form'${nl}usage: appform [-h | --help | --version] [OPTION]..." form
check "$litview" 2 "" "litview: unexpected argument 'two'${nl}usage: litview [-h | --help | --version] [OPTION]... [PACK]" one two

# The options of a run, refused when their values will not do.
for program in "$litview" "$appform"; do
  name=$(basename "$program")
  usage="usage: $name [-h | --help | --version] [OPTION]..."
  [[ $name == litview ]] && usage+=" [PACK]"
  check "$program" 2 "" "$name: unknown character set 'latin1'$nl$usage" --charset=latin1
  check "$program" 2 "" "$name: unknown character set 'x'$nl$usage" --charset x
  check "$program" 2 "" "$name: idle limit not in minutes from 0 to 1440 '1441'$nl$usage" --idle 1441
  check "$program" 2 "" "$name: idle limit not in minutes from 0 to 1440 '-1'$nl$usage" --idle=-1
  check "$program" 2 "" "$name: time limit not in minutes from 1 to 1440 '0'$nl$usage" --time 0
  check "$program" 2 "" "$name: a value is missing after '--door'$nl$usage" --door
done
check "$litview" 2 "" "litview: unknown option '--applications'${nl}usage: litview [-h | --help | --version] [OPTION]... [PACK]" --applications x
for rate in 299 115201 x ''; do
  check "$litview" 2 "" "litview: rate not 0 or bits a second from 300 to 115200 '$rate'${nl}usage: litview [-h | --help | --version] [OPTION]... [PACK]" --baud "$rate"
done
check "$appform" 2 "" "appform: unknown option '--baud'${nl}usage: appform [-h | --help | --version] [OPTION]..." --baud 2400
check "$appform" 1 "" "appform: cannot use the applications directory nowhere: No such file or directory" \
  --applications nowhere

# A drop file that will not do is said in one line, before anything is sent.
door() { printf '%s\r\n' "$@" >"$scratch/door.sys"; }
door_error() {  # what the drop file's error says
  check "$appform" 1 "" "appform: $scratch/door.sys: $1" --door "$scratch/door.sys"
}
door 2 38400 "A BBS" 1 "Real Name" Handle 10 60 1 1
door_error "line 11 (node) is missing: a DOOR32.SYS has 11 lines"
door 5 0 38400 "A BBS" 1 "Real Name" Handle 10 60 1 1
door_error "line 1 (comm type) is 5, not 0 (local), 1 (serial) or 2 (telnet)"
door 1 1 38400 "A BBS" 1 "Real Name" Handle 10 60 1 1
door_error "comm type 1 (a serial port) is not served; the door needs 2 (telnet) or 0 (local)"
door 2 97 38400 "A BBS" 1 "Real Name" Handle 10 60 1 1
door_error "line 2 (comm handle): 97 is not an open socket"
# As a BBS that runs doors on a terminal of its own writes it, with no caller there.
door 2 -1 115200 X 1 A b 10 546 1 1
door_error "line 2 (comm handle): -1 is not an open socket"
# A FIFO that no one writes is refused at once, not waited on.
rm "$scratch/door.sys" && mkfifo "$scratch/door.sys"
door_error "is not a regular file"
rm "$scratch/door.sys"
check "$litview" 1 "" "litview: $scratch/none.sys: cannot be read: No such file or directory" \
  --door "$scratch/none.sys" "$scratch"

# A directory is taken, after "--" too, and the run goes on to the terminal.
no_terminal="litview: needs a terminal, and /dev/tty cannot be opened"
mkdir "$scratch/cwd/-pack"
check "$litview" 1 "" "$no_terminal" "$scratch"
check "$litview" 1 "" "$no_terminal" -- -pack
# A pack that is no folder is an archive, or is said to be none in one line.
check "$litview" 1 "" "litview: nowhere: cannot be read: No such file or directory" nowhere
touch "$scratch/file"
check "$litview" 1 "" \
  "litview: $scratch/file: is not an archive litview reads (zip, LHA, RAR, 7z, CAB, tar): Unrecognized archive format" \
  "$scratch/file"

# No pack in the current directory and none installed beside the program.
mkdir -p "$scratch/prefix/bin"
cp "$litview" "$scratch/prefix/bin/litview"
check "$scratch/prefix/bin/litview" 1 "" \
  "litview: no pack in the current directory, nor in $scratch/prefix/bin/../share/litpack/pack: No such file or directory"
# An installed pack directory without the pieces is no pack either.
mkdir -p "$scratch/prefix/share/litpack/pack"
check "$scratch/prefix/bin/litview" 1 "" \
  "litview: no pack in the current directory, nor in $scratch/prefix/bin/../share/litpack/pack"

exit $failed
