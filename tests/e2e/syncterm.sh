# SyncTERM, the BBS terminal, in the harness's window (source lib.sh first):
# its curses mode, headless in tmux, in a window of 80x26, whose first 25 rows
# are the BBS screen and the last SyncTERM's status line.
#
#   st_shell SYNCTERM [-C dir] [-e VAR=value]... -- command [args...]
#       SyncTERM's "Shell" connection running the command on a pseudo-terminal;
#       the command's exit status is kept for st_wait_exit
#   st_telnet SYNCTERM PORT   SyncTERM calling 127.0.0.1:PORT by telnet
#   st_wait_exit [timeout_s]  waits for the shell's command to end, sets ST_STATUS
#   st_capture              the BBS screen's 25 rows with their colours (capture-pane -e)
#
# and, for a test that sets `pack` (the pack) and `fixtures` (the form
# generator's), with pc_screen at E2E_BIN_pc_screen:
#
#   expect_pc_screen litview|appform DIR MS:KEY...  waits until SyncTERM's
#       screen is the PC's after the keys, character and colour
#   fill_form FILE          types each value of a .fields file, Tab after each
#   viewer_run [all]        the viewer from its prompt to its credits
#   appform_run DIR         a writer's form typed, saved in DIR, and the run left
#
# SyncTERM keeps its settings in HOME, a scratch directory here, and the
# command is run without tmux's variables, which it would otherwise see.

ST_STATUS=""

_st_start() {  # syncterm target
  mkdir -p "$E2E_DIR/syncterm-home"
  E2E_SIZE=80x26 E2E_PROMPT="" E2E_COLORTERM="" \
    e2e_start -e "HOME=$E2E_DIR/syncterm-home" -- "$1" -iC "$2"
}

st_shell() {
  local syncterm=$1 dir=$PWD
  shift
  local -a envs=()
  while (($#)); do
    case $1 in
      -C) dir=$2; shift 2 ;;
      -e) envs+=("$2"); shift 2 ;;
      --) shift; break ;;
      *) break ;;
    esac
  done
  # SyncTERM cuts a long shell command short: a script of a short name runs it.
  local script="$E2E_DIR/st"
  {
    echo '#!/bin/bash'
    echo 'unset TMUX TMUX_PANE TERM_PROGRAM TERM_PROGRAM_VERSION COLORTERM'
    printf 'cd %q || exit 1\n' "$dir"
    local e
    for e in "${envs[@]}"; do printf 'export %q\n' "$e"; done
    printf '%q ' "$@"
    echo
    printf 'echo $? > %q.tmp && mv %q.tmp %q\n' "$E2E_DIR/st.status" "$E2E_DIR/st.status" \
      "$E2E_DIR/st.status"
  } >"$script"
  chmod +x "$script"
  rm -f "$E2E_DIR/st.status"
  ST_STATUS=""
  _st_start "$syncterm" "shell:$script"
}

st_telnet() {
  _st_start "$1" "telnet://127.0.0.1:$2"
}

_st_ended() { [[ -s $E2E_DIR/st.status ]]; }

st_wait_exit() {
  _e2e_until "${1:-$E2E_WAIT}" "the program in SyncTERM to end" _st_ended
  ST_STATUS=$(cat "$E2E_DIR/st.status")
}

st_capture() {
  _e2e_tmux capture-pane -p -e -t "$E2E_TARGET" -S 0 -E 24
}

# Waits until SyncTERM's screen is the PC's after the keys (pc_screen's
# MS:KEY), character and colour, or fails showing where they differ.
_shows_pc_screen() {
  st_capture | "$E2E_BIN_pc_screen" check "$@" >"$E2E_DIR/differences"
}

expect_pc_screen() {
  _shows_pc_screen "$@" && return
  ( _e2e_until "$E2E_WAIT" "the PC's screen" _shows_pc_screen "$@" ) \
    || e2e_fail "SyncTERM does not show the PC's screen:
$(cat "$E2E_DIR/differences")"
}

# Types each value of a .fields file with Tab after it.
fill_form() {
  local value
  tail -n +2 "$1" | while IFS= read -r value; do
    [[ -n $value ]] && e2e_keys -l -- "$value"
    e2e_keys Tab
  done
}

# The viewer from its prompt: the menu, the bar moved, a piece read, the menu
# again, and out through the credits; with `all`, the prompt, the piece, the
# second menu and the credits held against the PC's too.
viewer_run() {
  local all=${1-}
  e2e_wait_for "Choose menu interface :"
  [[ -n $all ]] && expect_pc_screen litview "$pack"
  e2e_keys 1
  e2e_wait_for "Filename"
  expect_pc_screen litview "$pack" 0:1
  e2e_keys Down Down
  expect_pc_screen litview "$pack" 0:1 3000:down 3500:down
  e2e_keys Enter
  e2e_wait_for "[[ Press Any Key ]]"
  [[ -n $all ]] && expect_pc_screen litview "$pack" 0:1 3000:down 3500:down 4000:enter
  e2e_keys Space
  e2e_wait_for "Filename"
  expect_pc_screen litview "$pack" 0:1 3000:down 3500:down 4000:enter 600000:space
  if [[ -n $all ]]; then
    e2e_keys S
    expect_pc_screen litview "$pack" 0:1 3000:down 3500:down 4000:enter 600000:space 603000:S
    e2e_keys Escape
    expect_pc_screen litview "$pack" 0:1 3000:down 3500:down 4000:enter 600000:space 603000:S \
      606000:esc
  else
    e2e_keys Escape
  fi
  e2e_wait_for "Viewer programmed by : Tarn Vesk [Morvane]"
}

# The form generator: a writer's form typed in SyncTERM (its "café" comes as
# code page 437's 130), saved, and the run left.
appform_run() {
  local dir=$1
  e2e_wait_for "Apply for position of: Writer"
  expect_pc_screen appform "$dir"
  e2e_keys Enter
  e2e_wait_for "Morvane Writer Application"
  fill_form "$fixtures/writer_sample.fields"
  e2e_keys F10
  e2e_wait_for "Apply for position of: Dist Site"
  cmp "$dir/Ni-MORV.APP" "$fixtures/writer_sample.app" \
    || e2e_fail "the application saved differs from its fixture: $(ls "$dir")"
  e2e_keys Escape
  e2e_wait_for "Thank you for your interest in Morvane."
  e2e_keys Enter
  e2e_wait_for "Please upload this .ZIP file to:"
  e2e_keys Enter
}
