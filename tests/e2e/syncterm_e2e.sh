#!/usr/bin/env bash
# Both programs in SyncTERM, the BBS terminal, which reads code page 437.
#   shell  over its Shell connection (TERM=syncterm): the viewer's menu cell
#          for cell and colour for colour the PC's, arrows, a piece, ESC; the
#          same found by SyncTERM's answer alone; a form filled in and saved,
#          byte for byte its fixture
#   door   as a door over its telnet connection, by a listener of the test's
#          own: the same screens, the applications where the sysop says, the
#          call dropped in the middle of a piece and of a save
#   time   the caller's time running out
#   idle   the idle limit
#   packs  as a door on a folder of packs' zips: the packs, a pack's list by
#          its SAUCE titles, a piece read whole, back to the packs
# Usage: syncterm_e2e.sh SYNCTERM shell|door|time|idle|packs
set -uo pipefail
source "$E2E_LIB"
source "$(dirname "$E2E_LIB")/syncterm.sh"
source "$(dirname "$E2E_LIB")/packs.sh"

syncterm=$1 part=$2
litview=$E2E_BIN_litview appform=$E2E_BIN_appform
listener=$E2E_BIN_door_listener
pack=$LITPACK_SOURCE_DIR/pack
fixtures=$LITPACK_SOURCE_DIR/tests/appform/fixtures

# A door run: the listener (with the options in `listener_options`) waits
# for a call and runs the program in `dir` with a DOOR32.SYS of `minutes`
# left; `ended` holds how it ended. door_start has SyncTERM call.
listener_options=()
door_listen() {
  local dir=$1 minutes=$2
  shift 2
  door_dir=$E2E_DIR/door
  rm -rf "$door_dir"
  mkdir -p "$door_dir"
  _e2e_scaled "$E2E_WAIT"
  (cd "$dir" && exec "$listener" --wait-ms $((_e2e_scaled_us / 1000)) "${listener_options[@]}" \
    "$door_dir" "$minutes" "$@" \
    2>"$door_dir/stderr") &
  e2e_wait_until "the listener to listen" test -s "$door_dir/port"
}

door_start() {
  door_listen "$@"
  st_telnet "$syncterm" "$(cat "$door_dir/port")"
}

door_wait_end() {
  e2e_wait_until "the door to end" test -s "$door_dir/ended"
  read -r door_status door_cpu_ms door_ended_ns <"$door_dir/ended"
}

expect_door_status() {
  [[ $door_status == "$1" ]] \
    || e2e_fail "the door ended with $door_status, expected $1: $(cat "$door_dir/stderr")"
}

# Drops the call from SyncTERM's end; says how long the door took to end,
# and fails if it did not, or spun meanwhile.
drop_call() {
  local dropped_ns
  dropped_ns=$(date +%s%N)
  kill -KILL "$(e2e_pid)"
  door_wait_end
  echo "$1: the door ended $(((door_ended_ns - dropped_ns) / 1000000)) ms after the call was dropped, status $door_status, ${door_cpu_ms} ms of CPU in all"
  expect_door_status 129
  ((door_cpu_ms < 5000)) || e2e_fail "$1: the door used ${door_cpu_ms} ms of CPU"
}

case $part in
  shell)
    st_shell "$syncterm" -C "$pack" -- "$litview"
    viewer_run
    st_wait_exit
    [[ $ST_STATUS == 0 ]] || e2e_fail "litview in SyncTERM ended with $ST_STATUS"
    # A SyncTERM whose environment says nothing of it: its answer to the
    # device attributes query tells.
    st_shell "$syncterm" -C "$pack" -e TERM=xterm-256color -e MM_CHARSET= -- "$litview"
    e2e_wait_for "Choose menu interface :"
    e2e_keys 1
    e2e_wait_for "Filename"
    expect_pc_screen litview "$pack" 0:1
    e2e_keys Escape
    st_wait_exit
    mkdir -p "$E2E_DIR/apps"
    st_shell "$syncterm" -C "$E2E_DIR/apps" -- "$appform"
    appform_run "$E2E_DIR/apps"
    st_wait_exit
    [[ $ST_STATUS == 0 ]] || e2e_fail "appform in SyncTERM ended with $ST_STATUS"
    ;;
  door)
    door_start "$pack" 30 "$litview"
    viewer_run
    door_wait_end
    expect_door_status 0
    # Where the sysop says, whatever the door's own directory.
    mkdir -p "$E2E_DIR/apps"
    door_start "$E2E_DIR" 30 "$appform" --applications "$E2E_DIR/apps"
    appform_run "$E2E_DIR/apps"
    door_wait_end
    expect_door_status 0
    [[ $(ls -A "$E2E_DIR/apps") == "Ni-MORV.APP" ]] \
      || e2e_fail "files in the applications directory: $(ls -A "$E2E_DIR/apps")"
    # The call dropped while a piece is read.
    door_start "$pack" 30 "$litview"
    e2e_wait_for "Choose menu interface :"
    e2e_keys 1
    e2e_wait_for "Filename"
    e2e_keys Enter
    e2e_wait_gone "Filename"  # the list cleared for the piece
    drop_call "in a piece"
    # The call dropped in the middle of a save: the save is whole or not at
    # all, and no file of its own is left.
    rm -rf "$E2E_DIR/apps" && mkdir -p "$E2E_DIR/apps"
    door_start "$E2E_DIR" 30 /usr/bin/env LD_PRELOAD="$E2E_BIN_signal_at_write" LITPACK_DROP_AT_WRITE=10 \
      "$appform" --applications "$E2E_DIR/apps"
    e2e_wait_for "Apply for position of: Writer"
    e2e_keys Enter
    e2e_wait_for "Morvane Writer Application"
    fill_form "$fixtures/writer_one_char.fields"
    e2e_keys F10
    door_wait_end
    expect_door_status 129
    files=$(ls -A "$E2E_DIR/apps")
    [[ -z $files ]] || { [[ $files == "A-MORV.APP" ]] &&
      cmp -s "$E2E_DIR/apps/A-MORV.APP" "$fixtures/writer_one_char.app"; } \
      || e2e_fail "after a call dropped in a save: $files"
    # A BBS that hands the door its caller on standard input and output.
    listener_options=(--stdio)
    door_start "$pack" 30 "$litview"
    viewer_run
    door_wait_end
    expect_door_status 0
    # A caller whose terminal is plain ASCII gets the telnet options asked
    # and a line of plain text; a drop file that will not do, one line for
    # the sysop and nothing for the caller. The caller is bash, to see every byte.
    telnet_opening='\377\373\000\377\375\000\377\373\001\377\373\003\377\375\003'
    for case in ascii bad_file; do
      if [[ $case == ascii ]]; then
        listener_options=(--emulation 0)
        door_listen "$pack" 30 "$litview"
        expected="${telnet_opening}This door needs an ANSI terminal.\r\n"
      else
        listener_options=()
        door_listen "$pack" 4x "$litview"
        expected=""
      fi
      exec 3<>"/dev/tcp/127.0.0.1/$(cat "$door_dir/port")" || e2e_fail "cannot call the listener"
      door_wait_end
      expect_door_status 1
      received=$(timeout 5 cat <&3 | od -An -tx1)
      exec 3<&-
      [[ $received == "$(printf "$expected" | od -An -tx1)" ]] \
        || e2e_fail "$case: the caller got $received"
    done
    [[ $(cat "$door_dir/stderr") == "litview: $door_dir/DOOR32.SYS: line 9 (minutes left) is '4x', not a number" ]] \
      || e2e_fail "a bad drop file said: $(cat "$door_dir/stderr")"
    ;;
  time)
    door_start "$pack" 1 "$litview"
    e2e_wait_for "Choose menu interface :"
    e2e_keys 1
    e2e_wait_for "Filename"
    e2e_keys Down
    e2e_wait_for "Your time is up." 90
    door_wait_end
    expect_door_status 0
    ;;
  idle)
    mkdir -p "$E2E_DIR/apps"
    door_start "$E2E_DIR" 30 "$appform" --idle 1 --applications "$E2E_DIR/apps"
    e2e_wait_for "Apply for position of: Writer"
    e2e_keys Enter
    e2e_wait_for "Morvane Writer Application"
    e2e_keys -l Nightjar
    e2e_wait_for "No key for 1 minute" 90
    door_wait_end
    expect_door_status 0
    [[ -z $(ls -A "$E2E_DIR/apps") ]] || e2e_fail "an idle run left $(ls -A "$E2E_DIR/apps")"
    ;;
  packs)
    make_tide_pack "$E2E_DIR/tide"
    door_start "$E2E_DIR" 30 "$litview" "$E2E_DIR/tide/folder"
    walk_tide_packs
    door_wait_end
    expect_door_status 0
    ;;
  *)
    e2e_fail "no part $part"
    ;;
esac
echo "syncterm e2e $part: ok"
