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
