#!/usr/bin/env bash
# Both programs as doors, with the tests' own BBS side (door_listener):
#   limits  a caller who never reads, on a socket and on a terminal of the
#           BBS's own: the caller's time, the idle limit and the stall limit
#           each end the run, and the BBS's hang-up ends it at once while
#           its write waits; and a call gone before the door starts (hung
#           up, reset, a socket that listens or never connected) ends it
#           with 129 at once
#   vterm   a call over telnet from libvterm reading code page 437
#           (door_caller): the viewer's screens and a form saved, as the PC
#           has them
# Usage: door_e2e.sh limits|vterm
set -uo pipefail
source "$E2E_LIB"

part=$1
litview=$E2E_BIN_litview appform=$E2E_BIN_appform listener=$E2E_BIN_door_listener
pack=$LITPACK_SOURCE_DIR/pack
fixtures=$LITPACK_SOURCE_DIR/tests/appform/fixtures

# The listener's run of a door in `dir`; its `ended` holds how it ended.
door_dirs=()
door_run() {  # dir listener-arguments...
  local dir=$1
  shift
  rm -rf "$dir" && mkdir -p "$dir"
  door_dirs+=("$dir")
  "$listener" "$@" >/dev/null 2>"$dir/stderr" &
}

# No door outlives the test, whatever ends it.
end_doors() {
  local dir
  for dir in "${door_dirs[@]}"; do
    [[ -s $dir/door_pid && ! -s $dir/ended ]] && kill -KILL "$(cat "$dir/door_pid")" 2>/dev/null
  done
  _e2e_cleanup
}
trap end_doors EXIT

ended_status() {  # dir
  read -r status _ <"$1/ended"
  echo "$status"
}

expect_ended() {  # dir status [stderr]
  e2e_wait_until "the door in $1 to end" test -s "$1/ended"
  local status
  status=$(ended_status "$1")
  [[ $status == "$2" ]] || e2e_fail "$(basename "$1"): the door ended with $status, expected $2: $(cat "$1/stderr")"
  [[ $(cat "$1/stderr") == "${3-}" ]] || e2e_fail "$(basename "$1"): the door said: $(cat "$1/stderr")"
}

# The call from door_caller, to the listener's port in `dir`.
call_door() {  # dir
  e2e_wait_until "the listener to listen" test -s "$1/port"
  coproc CALLER { "$E2E_BIN_door_caller" "$(cat "$1/port")"; }
  # Kept on descriptors of their own, which pipelines and subshells inherit.
  exec {to_caller}>&"${CALLER[1]}" {from_caller}<&"${CALLER[0]}"
}

hang_up() {
  echo "hang up" >&"$to_caller"
  exec {to_caller}>&- {from_caller}<&-
}

# The caller's screen, as tmux would capture it.
caller_screen() {
  local line
  echo screen >&"$to_caller"
  while IFS= read -r line <&"$from_caller" && [[ $line != . ]]; do
    printf '%s\n' "$line"
  done
}

caller_keys() { echo "keys $1" >&"$to_caller"; }

_caller_shows() { caller_screen | sed 's/\x1b\[[0-9;]*m//g' | grep -qF -- "$1"; }
caller_wait_for() { e2e_wait_until "the caller's screen to show '$1'" _caller_shows "$1"; }

_caller_shows_pc_screen() { caller_screen | "$E2E_BIN_pc_screen" check "$@" >"$E2E_DIR/differences"; }
expect_pc_screen() {
  ( _e2e_until "$E2E_WAIT" "the PC's screen" _caller_shows_pc_screen "$@" ) \
    || e2e_fail "the caller does not see the PC's screen:
$(cat "$E2E_DIR/differences")"
}

case $part in
  limits)
    # The viewer, past its prompt, draws its title and menu to a caller who
    # reads none of it; but for the idle limit, the caller types on, so that
    # the viewer goes on drawing pieces and menus until what waits for the
    # caller fills the BBS's terminal too. The limits come at a minute, after
    # which the harness's deadline is waited.
    E2E_WAIT=150
    stalled="litview: the caller has read nothing for 60 seconds: the call is taken as dropped"
    for link in socket pty; do
      for limit in time idle stall; do
        dir=$E2E_DIR/$link-$limit
        case $limit in
          time) options=(--keeps-typing $'\r' "$dir" 1 "$litview" --idle 0) ;;
          idle) options=("$dir" 30 "$litview" --idle 1) ;;
          stall) options=(--keeps-typing $'\r' "$dir" 30 "$litview" --idle 0) ;;
        esac
        door_run "$dir" --caller "silent-$link" --types 1 "${options[@]}" "$pack"
      done
    done
    # Meanwhile: the BBS ends a door whose write waits on the caller at once,
    # as the call drops, however long the stall limit: the door's one ppoll()
    # of a single descriptor is that wait (x86-64's call 271, arm64's 73).
    for link in socket pty; do
      dir=$E2E_DIR/$link-hangup
      door_run "$dir" --caller "silent-$link" --types 1 --keeps-typing $'\r' "$dir" 30 "$litview" \
        --idle 0 "$pack"
      e2e_wait_until "the door to run" test -s "$dir/door_pid"
      e2e_wait_until "the door to wait on its caller" \
        grep -qE '^(271|73) 0x[0-9a-f]+ 0x1 ' "/proc/$(cat "$dir/door_pid")/syscall"
      kill -HUP "$(cat "$dir/door_pid")"
      E2E_WAIT=5 expect_ended "$dir" 129
    done
    # Gone before the first byte: both programs end as a call that drops.
    for program in "$litview" "$appform"; do
      for gone in gone reset listening unconnected; do
        dir=$E2E_DIR/$(basename "$program")-$gone
        operands=("$pack")
        [[ $program == "$appform" ]] && operands=(--applications "$E2E_DIR")
        door_run "$dir" --caller "$gone" "$dir" 30 "$program" "${operands[@]}"
        expect_ended "$dir" 129
      done
    done
    for link in socket pty; do
      expect_ended "$E2E_DIR/$link-time" 0
      expect_ended "$E2E_DIR/$link-idle" 0
    done
    # On the BBS's terminal, standard error is the caller's too: the line is
    # not said there, where it could wait for ever.
    expect_ended "$E2E_DIR/socket-stall" 129 "$stalled"
    expect_ended "$E2E_DIR/pty-stall" 129
    ;;
  vterm)
    dir=$E2E_DIR/viewer
    door_run "$dir" "$dir" 30 "$litview" "$pack"
    call_door "$dir"
    caller_wait_for "Choose menu interface :"
    expect_pc_screen litview "$pack"
    caller_keys 1
    caller_wait_for "Filename"
    expect_pc_screen litview "$pack" 0:1
    caller_keys '\e[B\e[B'
    expect_pc_screen litview "$pack" 0:1 3000:down 3500:down
    caller_keys '\r'
    caller_wait_for "[[ Press Any Key ]]"
    expect_pc_screen litview "$pack" 0:1 3000:down 3500:down 4000:enter
    caller_keys ' '
    caller_wait_for "Filename"
    caller_keys S
    expect_pc_screen litview "$pack" 0:1 3000:down 3500:down 4000:enter 600000:space 603000:S
    caller_keys '\e'
    expect_ended "$dir" 0
    expect_pc_screen litview "$pack" 0:1 3000:down 3500:down 4000:enter 600000:space 603000:S \
      606000:esc
    hang_up
    # A form typed by the caller is saved as typed.
    dir=$E2E_DIR/appform
    mkdir -p "$E2E_DIR/apps"
    door_run "$dir" "$dir" 30 "$appform" --applications "$E2E_DIR/apps"
    call_door "$dir"
    caller_wait_for "Apply for position of: Writer"
    expect_pc_screen appform "$E2E_DIR/apps"
    caller_keys '\r'
    caller_wait_for "Morvane Writer Application"
    tail -n +2 "$fixtures/writer_sample.fields" | while IFS= read -r value; do
      caller_keys "$value\t"
    done
    caller_keys '\e[21~'
    caller_wait_for "Apply for position of: Dist Site"
    cmp "$E2E_DIR/apps/Ni-MORV.APP" "$fixtures/writer_sample.app" \
      || e2e_fail "the application saved differs from its fixture"
    caller_keys '\e'
    caller_wait_for "Thank you for your interest in Morvane."
    caller_keys '\r'
    caller_wait_for "Please upload this .ZIP file to:"
    caller_keys '\r'
    expect_ended "$dir" 0
    hang_up
    ;;
  *)
    e2e_fail "no part $part"
    ;;
esac
echo "door e2e $part: ok"
