#!/usr/bin/env bash
# Both programs as doors of ENiGMA½, a real BBS, on 127.0.0.1, called from
# SyncTERM by telnet; a new user applies and opens the doors, which ENiGMA½
# runs on a terminal of its own with the DOOR32.SYS it writes (comm type 2,
# handle -1), as the README's entry has them:
#   screens  the viewer's prompt, both menus, a piece and the credits, cell
#            for cell the PC's; a form typed through the board, saved byte
#            for byte as its fixture
#   limits   the caller's time (--time), the idle limit and the call dropped
#            in a piece: each gives the caller back to the board, or ends the
#            call, and leaves no door running
# Usage: enigma_e2e.sh SYNCTERM ENIGMA_DIR screens|limits
set -uo pipefail
source "$E2E_LIB"
source "$(dirname "$E2E_LIB")/syncterm.sh"
# The board answers slowly on a busy machine of two cores, each of its
# screens a round of Node's modules: its waits are four times the harness's.
E2E_WAIT=120

syncterm=$1 enigma=$2 part=$3
litview=$E2E_BIN_litview appform=$E2E_BIN_appform
pack=$LITPACK_SOURCE_DIR/pack
fixtures=$LITPACK_SOURCE_DIR/tests/appform/fixtures

if [[ ! -e $enigma/built ]]; then
  echo "skipped: ENiGMA½ could not be built in $enigma: $(tail -3 "$enigma/build.log" 2>/dev/null)"
  exit 77
fi

board=$E2E_DIR/board
apps=$E2E_DIR/apps
mkdir -p "$board" "$apps"
board_pid="" relay_pid=""

# The board's configuration of this run, in its own directory: the telnet
# port, its database, logs and drop files there, and the doors, each entry as
# the README gives it (LIT and APP as the part wants them; DROP the viewer).
configure_board() {  # port
  rm -rf "$board/config" && cp -r "$enigma/enigma/config" "$board/config"
  local lit=("$pack") app=(--applications "$apps")
  [[ $part == limits ]] && lit=(--time 1 --idle 0 "$pack") app=(--idle 1 --applications "$apps")
  python3 - "$board" "$1" "$litview" "$appform" "$pack" "${#lit[@]}" "${lit[@]}" "${app[@]}" <<'PYTHON'
import json, re, sys
board, port, litview, appform, pack, count = sys.argv[1:7]
lit = sys.argv[7:7 + int(count)]
app = sys.argv[7 + int(count):]
config = f"{board}/config/config.hjson"
text = open(config).read()
text = re.sub(r"(telnet: \{[^}]*?port: )\d+", lambda m: m.group(1) + port, text, count=1)
text = re.sub(r"menuFile: .*/menus/", f"menuFile: {board}/config/menus/", text)
text = re.sub(r"\n(\s*)logs: .*", lambda m: "".join(
    f"\n{m.group(1)}{key}: {board}/{path}/" for key, path in
    (("logs", "logs"), ("db", "db"), ("modsDb", "db/mods"), ("dropFiles", "drop"))), text, count=1)
open(config, "w").write(text)
doors = {"LIT": [litview] + lit, "APP": [appform] + app, "DROP": [litview, pack]}
menus = f"{board}/config/menus/new_enigma_bbs-doors.hjson"
text = open(menus).read()
items = "".join(f'\n{{\nvalue: {{ command: "{word}" }}\naction: @menu:door_{word}\n}}' for word in doors)
text = text.replace("submit: [", "submit: [" + items, 1)
entries = "".join(f"""
door_{word}: {{
    desc: {word}
    module: abracadabra
    config: {{
        name: {word}
        dropFileType: DOOR32
        cmd: {command[0]}
        args: {json.dumps(["--door", "{dropFilePath}"] + command[1:])}
        io: stdio
        nodeMax: 4
    }}
}}""" for word, command in doors.items())
text = text.replace("doorAbracadabraExample: {", entries + "\ndoorAbracadabraExample: {", 1)
open(menus, "w").write(text)
PYTHON
}

end_board() {
  [[ -n $relay_pid ]] && kill "$relay_pid" 2>/dev/null
  [[ -n $board_pid ]] && kill "$board_pid" 2>/dev/null
  _e2e_cleanup
}
trap end_board EXIT

_board_started() { grep -q "System started!" "$board/out" || ! kill -0 "$board_pid" 2>/dev/null; }

# The board on a free port of 127.0.0.1: one that another took first is tried again.
start_board() {
  local tries
  for tries in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 40000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && continue
    configure_board "$port"
    (cd "$enigma/enigma" && exec node main.js --config "$board/config/") >"$board/out" 2>&1 &
    board_pid=$!
    e2e_wait_until "the board to start" _board_started
    kill -0 "$board_pid" 2>/dev/null && return
  done
  e2e_fail "the board did not start: $(tail -5 "$board/out")"
}

# SyncTERM calls the board through the relay, which holds what the board
# writes once a door has ended (it first sets the terminal's scrolling again
# and scrolls the door's last screen away, then draws its menu) until the
# test has read the door's last screen and lets the board go on.
board_after_door=$'\e[22;0m\e[25;80H\e[r\e[25;0H\r\n\r\n'
_relay_listening() { [[ -s $relay/port ]] || ! kill -0 "$relay_pid" 2>/dev/null; }
start_relay() {
  relay=$E2E_DIR/relay
  mkdir -p "$relay" && mkfifo "$relay/in"
  "$E2E_BIN_board_relay" "$relay" "$port" "$board_after_door" <"$relay/in" 2>"$relay/stderr" &
  relay_pid=$!
  exec {relay_in}>"$relay/in"
  e2e_wait_until "the relay to listen" _relay_listening
  [[ -s $relay/port ]] || e2e_fail "the relay did not listen: $(cat "$relay/stderr")"
}

_relay_held() { (($(cat "$relay/held" 2>/dev/null | wc -l) >= $1)); }
doors_ended=0
# Waits until the board has ended the next door, its writes since held; the
# door's last screen stands until board_goes_on.
door_left() {
  doors_ended=$((doors_ended + 1))
  e2e_wait_until "the board's writes after door $doors_ended" _relay_held "$doors_ended"
}
board_goes_on() { echo >&"$relay_in"; }

# The doors the board runs now, as its children.
doors_running() { ps -o args= --ppid "$board_pid" | grep -F -e "$litview" -e "$appform"; }
_no_door_running() { ! doors_running >/dev/null; }
expect_no_door() {
  e2e_wait_until "no door running under the board" _no_door_running
}

# Waits until the screen is no longer `text`.
_screen_changed() { [[ $(e2e_window) != "$1" ]]; }

# Enter on each of the board's screens that waits for a key (its news, the
# oneliners' question, an achievement over the menu), until one that
# `pattern` matches waits for none; each decided from one look at the screen.
waits_for_key="smash your keyboard|add a oneliner\?"
enter_until() {  # pattern
  local screen
  for (( ; ; )); do
    e2e_wait_screen "$1|$waits_for_key"
    screen=$(e2e_window)
    grep -qE "$waits_for_key" <<<"$screen" || return 0
    e2e_keys Enter
    e2e_wait_until "the board's next screen" _screen_changed "$screen"
  done
}

# Where the board's field after `label` (its first "label...:" in the
# window) begins: sets field_row and field_column (from 0, as the cursor's)
# and field_line, the line it is on.
_field_place() {  # label
  local LC_ALL=C.UTF-8 line row=0 before rest
  while IFS= read -r line; do
    if [[ $line == *"$1"*:* ]]; then
      before=${line%%"$1"*}
      rest=${line:${#before}}
      rest=${rest%%:*}
      field_row=$row field_column=$((${#before} + ${#rest} + 2)) field_line=$line
      return 0
    fi
    row=$((row + 1))
  done <<<"$(e2e_window)"
  return 1
}

# Whether the cursor stands in the field after `label`: the board has
# given it the focus, and takes keys there.
_in_field() {  # label
  local LC_ALL=C.UTF-8 x y
  _field_place "$1" || return 1
  read -r x y _ <<<"$(e2e_cursor)"
  ((y == field_row && x >= field_column)) && [[ ${field_line:field_column:x-field_column} != *:* ]]
}

# What the field after `label` shows (up to the gap before what stands
# next on its line), and where the cursor is: a space typed shows only so.
_field_state() {  # label
  local LC_ALL=C.UTF-8 rest
  _field_place "$1" || return 1
  rest=${field_line:field_column}
  printf '%s|%s' "${rest%%"  "*}" "$(e2e_cursor)"
}
_field_changed() { [[ $(_field_state "$1") != "$2" ]]; }

# Whether the board has settled: its screen and cursor the same over a
# fifth of a second, so that no drawing passes the cursor by the field.
_board_settled() {
  local before
  before="$(e2e_window)$(e2e_cursor)"
  _e2e_pause 0.2
  [[ $(e2e_window)$(e2e_cursor) == "$before" ]]
}

# Types `text` into the board's field after `label` once the cursor stands
# there and the board has settled, a key at a time, each once the field
# shows the one before (as itself, or as a password's mask): a busy board
# drops keys typed before its form or menu has the field's focus.
type_into() {  # label text
  local i shown
  e2e_wait_until "the board's field '$1'" _in_field "$1"
  e2e_wait_until "the board to settle" _board_settled
  for ((i = 0; i < ${#2}; i++)); do
    shown=$(_field_state "$1")
    e2e_keys -l -- "${2:i:1}"
    e2e_wait_until "the board's field '$1' to show a key typed" _field_changed "$1" "$shown"
  done
}

# A field of the new user's form: `text` typed, then what the field shows,
# where it is given, must stand on the screen; then Tab once the cursor has
# moved on.
_cursor_moved() { [[ $(e2e_cursor) != "$1" ]]; }
type_field() {  # label text [shown]
  local cursor
  type_into "$1" "$2"
  [[ -n ${3-} ]] && e2e_wait_for ": $3"
  cursor=$(e2e_cursor)
  e2e_keys Tab
  e2e_wait_until "the board's next field" _cursor_moved "$cursor"
}

# A command typed at a menu of the board, and Enter.
menu_command() {  # word
  type_into cmd "$1"
  e2e_keys Enter
}

# The new user's application, and on through the board's news to its doors.
apply_and_log_in() {
  e2e_wait_for "apply"
  e2e_keys Down Enter
  enter_until "NEW USER APPLICATION"
  type_field username nightjar nightjar
  type_field "real name" "Mara Quill" "Mara Quill"
  type_field "birth date" 19900101 1990/01/01
  type_field sex F F
  type_field location Town Town
  type_field affils Group Group
  type_field email mara@example.org mara@example.org
  type_field www ""
  type_field password secret12
  type_field confirm secret12
  e2e_keys Enter
  enter_until "Main Menu"
  menu_command d
  enter_until "Doors Menu"
}

# How the board says its doors ended: "exitCode signal" a line, from its log.
door_ends() { grep -h '"msg":"Door exited"' "$board"/logs/*.log 2>/dev/null | sed 's/.*"exitCode":\([0-9]*\),"signal":\([0-9]*\).*/\1 \2/'; }
_doors_ended() { (($(door_ends | wc -l) >= $1)); }
# Waits for the board's `count`th door to end, which must have ended as `how`.
expect_door_end() {  # count how
  e2e_wait_until "the board's door $1 to end" _doors_ended "$1"
  [[ $(door_ends | sed -n "$1p") == "$2" ]] || e2e_fail "the board's door $1 ended as $(door_ends | sed -n "$1p"), not $2"
}

back_at_the_board() {
  door_left
  board_goes_on
  enter_until "Doors Menu"
  expect_no_door
}

start_board
start_relay
st_telnet "$syncterm" "$(cat "$relay/port")"
apply_and_log_in
case $part in
  screens)
    menu_command LIT
    viewer_run all
    back_at_the_board
    menu_command APP
    appform_run "$apps"
    back_at_the_board
    [[ $(ls -A "$apps") == "Ni-MORV.APP" ]] || e2e_fail "files in the applications directory: $(ls -A "$apps")"
    ;;
  limits)
    # Each limit ends its door with a line to the caller and the status 0
    # (no key ends either run), as the board's log tells.
    menu_command LIT
    e2e_wait_for "Choose menu interface :"
    e2e_keys 1
    e2e_wait_for "Filename"
    e2e_wait_for "Your time is up."
    expect_door_end 1 "0 0"
    back_at_the_board
    menu_command APP
    e2e_wait_for "Apply for position of: Writer"
    e2e_keys Enter
    e2e_wait_for "Morvane Writer Application"
    e2e_keys -l Nightjar
    e2e_wait_for "No key for 1 minute"
    expect_door_end 2 "0 0"
    back_at_the_board
    [[ -z $(ls -A "$apps") ]] || e2e_fail "an idle run left $(ls -A "$apps")"
    # The caller drops in the middle of a piece: the board ends the door.
    menu_command DROP
    e2e_wait_for "Choose menu interface :"
    e2e_keys 1
    e2e_wait_for "Filename"
    e2e_keys Enter
    e2e_wait_gone "Filename"
    kill -KILL "$(e2e_pid)"
    expect_door_end 3 "0 1"  # SIGHUP, as the board ends a door
    expect_no_door
    grep -q "User has disconnected; Killing door process." "$board"/logs/*.log \
      || e2e_fail "the board did not say it ended the door"
    ;;
  *)
    e2e_fail "no part $part"
    ;;
esac
echo "enigma e2e $part: ok"
