#!/usr/bin/env bash
# Both programs in a real terminal emulator on a virtual X screen (Xvfb), read
# back by the pixels of known cells: the VGA colours at the viewer's prompt,
# on its menu once the fade-in has ended and on appform's kind selection;
# Alt+Q leaving the kind selection; and after each way out (Esc, Ctrl+C,
# SIGTERM, Alt+Q) the user's own sixteen colours, set to colours of the
# test's own before each run, in a row of cells drawn in them.
# Usage: terminals_e2e.sh xterm|urxvt|mlterm|kitty|lxterminal|st|alacritty
# Exits 77 (skipped) where the terminal or the X tools are not installed.
set -uo pipefail
source "$E2E_LIB"

terminal=$1
cell_pixels=$E2E_BIN_cell_pixels
pack=$LITPACK_SOURCE_DIR/pack

# Each terminal: its program, where the text area's cell (1,1) starts on the
# screen and a cell's width and height in pixels, and the command line that
# gives it an 80x25 grid at the screen's top left in DejaVu Sans Mono of 16
# pixels (12 points at Xvfb's 96 dpi), with no scroll bar and no padding that
# it lets go, followed by the command it runs; `focus` where it takes Alt
# only when its window has the focus (xterm, given the focus without a window
# manager, takes no keys at all; the rest take keys either way).
font="DejaVu Sans Mono"
case $terminal in
  xterm) program=xterm grid="0 0 10 19"  # 800x475
    command=(xterm -geometry 80x25+0+0 -fa "$font:pixelsize=16" -b 0 -bw 0 -e) ;;
  urxvt) program=urxvt grid="0 0 10 19"  # 800x475
    command=(urxvt -geometry 80x25+0+0 -fn "xft:$font:pixelsize=16" -b 0 -bw 0 +sb -e) ;;
  mlterm) program=mlterm grid="0 0 10 19"  # 800x475; its font from ~/.mlterm/aafont
    command=(mlterm -g 80x25+0+0 --type=xft -w 16 --border=0 --sbmod=none -e) ;;
  kitty) program=kitty grid="0 0 10 19"  # 800x475
    command=(kitty --config NONE -o "font_family=$font" -o font_size=12
             -o initial_window_width=80c -o initial_window_height=25c
             -o remember_window_size=no -o window_padding_width=0) ;;
  lxterminal) program=lxterminal grid="1 1 10 19"  # VTE's own padding of 1 pixel; its font from
    command=(lxterminal --no-remote --geometry=80x25 -e) ;;  # ~/.config/lxterminal
  st) program=st grid="2 2 10 19"  # its border of 2 pixels is built in
    command=(st -g 80x25+0+0 -f "$font:pixelsize=16" -e) ;;
  alacritty) program=alacritty grid="0 0 10 19" focus=1  # on Mesa's software OpenGL
    command=(alacritty --config-file /dev/null -o "font.normal.family=$font" -o font.size=12
             -o window.dimensions.columns=80 -o window.dimensions.lines=25
             -o window.padding.x=0 -o window.padding.y=0 -e) ;;
  *) e2e_fail "unknown terminal '$terminal'" ;;
esac

for tool in "$program" Xvfb xdotool xwd; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (tools/install-deps installs it)"
    exit 77
  fi
done

# The VGA's colours as the screen shows them, by name.
black=000000 blue=0000AA cyan=00AAAA light_grey=AAAAAA dark_grey=555555 light_blue=5555FF
white=FFFFFF light_cyan=55FFFF

# The user's colours, terminal colour i the i-th: none of them a VGA colour or
# a terminal's usual one.
user_palette=()
for i in {0..15}; do
  user_palette+=("$(printf '%02X%02X%02X' $((0x21 + 11 * i)) $((0xE7 - 9 * i)) $((0x5A + 5 * i)))")
done

# ---- the X screen and the terminal ------------------------------------------
home=$E2E_DIR/home
mkdir -p "$home/.mlterm" "$home/.config/lxterminal" "$home/runtime" "$E2E_DIR/applications"
chmod 700 "$home/runtime"
echo "DEFAULT=$font" >"$home/.mlterm/aafont"
printf '%s\n' '[general]' "fontname=$font 12" hidescrollbar=true hidemenubar=true \
  hideclosebutton=true >"$home/.config/lxterminal/lxterminal.conf"

xvfb_pid="" terminal_pid=""
cleanup() {
  local status=$?
  [[ -n $terminal_pid ]] && kill "$terminal_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  _e2e_cleanup
  exit "$status"
}
trap cleanup EXIT

Xvfb -displayfd 1 -screen 0 1024x600x24 -dpi 96 -nolisten tcp -noreset >"$E2E_DIR/display" \
  2>"$E2E_DIR/xvfb.log" &
xvfb_pid=$!
e2e_wait_until "Xvfb to take a display" test -s "$E2E_DIR/display"
export DISPLAY=:$(head -n 1 "$E2E_DIR/display")

# As a user's terminal starts: none of this test's terminal in its
# environment, its settings in a home of its own. Its shell is the session
# that runs the programs, one for each line written into `steps`.
mkfifo "$E2E_DIR/steps"
env -u COLORTERM -u TERM -u TMUX -u TMUX_PANE -u WAYLAND_DISPLAY -u VTE_VERSION \
  -u KITTY_WINDOW_ID -u TERM_PROGRAM -u TERM_PROGRAM_VERSION \
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
  XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/runtime" \
  DBUS_SESSION_BUS_ADDRESS=disabled: NO_AT_BRIDGE=1 GDK_BACKEND=x11 GDK_SCALE=1 \
  WINIT_X11_SCALE_FACTOR=1 LIBGL_ALWAYS_SOFTWARE=1 \
  "${command[@]}" bash "$(dirname "$0")/terminal_session.sh" "$E2E_DIR" "$E2E_TTY_QUEUE" \
  "${user_palette[@]}" \
  >"$E2E_DIR/terminal.log" 2>&1 &
terminal_pid=$!

read -r left top width height <<<"$grid"

# Succeeds when each CELL (ROW,COLUMN,BACKGROUND,FOREGROUND, as cell_pixels
# takes it) shows so on the screen; keeps what differs in `differences`.
_cells_show() {
  xwd -root -silent | "$cell_pixels" check "$left" "$top" "$width" "$height" "$@" \
    >"$E2E_DIR/differences" 2>&1
}

# Where the program has ended, says so.
ended() {
  local status left
  [[ -s $E2E_DIR/status ]] && read -r status left <"$E2E_DIR/status" \
    && echo " (the program ended, exit status $status)"
}

expect_cells() {  # what cell...
  local what=$1
  shift
  _cells_show "$@" && return
  (_e2e_until "$E2E_WAIT" "$what" _cells_show "$@") \
    || e2e_fail "$terminal: not $what$(ended):
$(cat "$E2E_DIR/differences")"
}

# The grid, asked of the session's terminal until it is the one asked for:
# VTE starts the shell in rows of its own and takes --geometry a moment
# later, which on a busy machine comes after the shell.
e2e_wait_until "$terminal to start" test -s "$E2E_DIR/tty"
grid() { stty -F "$(cat "$E2E_DIR/tty")" size; }
grid_is() { [[ $(grid) == "$1" ]]; }
(_e2e_until "$E2E_WAIT" "a grid of 25 80" grid_is "25 80") \
  || e2e_fail "$terminal: a grid of $(grid) rows and columns, not 25 80"
mark=${user_palette[1]}
if ! (_e2e_until "$E2E_WAIT" "the grid's corners" _cells_show 1,1,"$mark",- 25,80,"$mark",-); then
  e2e_fail "$terminal: the grid is not where the table says (left top width height: $grid);
its corners are in the box (x y width height) $(xwd -root -silent | "$cell_pixels" box "$mark")"
fi
# There being no window manager, keys go to the window under the pointer;
# one that takes no modifiers unless it has the focus is given it.
xdotool mousemove $((left + 40 * width)) $((top + 12 * height)) || e2e_fail "xdotool mousemove"
if [[ -n ${focus-} ]]; then
  window=$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')
  [[ $window =~ ^[1-9][0-9]*$ ]] && xdotool windowfocus --sync "$window" \
    || e2e_fail "$terminal: its window ('$window') takes no focus"
fi

keys() { xdotool key --delay 100 "$@"; }

# Starts `program` in `dir` and waits until it runs.
start() {  # program dir
  rm -f "$E2E_DIR/pid" "$E2E_DIR/status"
  echo "$1 $2" >"$E2E_DIR/steps"
  e2e_wait_until "$1 to start" test -s "$E2E_DIR/pid"
}

# Waits for the end of the run; checks its exit status, that it left no
# bytes for the shell to read, and the user's colours back.
expect_end() {  # status what
  e2e_wait_until "the end of the run ($2)" test -s "$E2E_DIR/status"
  local status left
  read -r status left <"$E2E_DIR/status"
  [[ $status == "$1" ]] || e2e_fail "$terminal: exit status $status after $2, expected $1"
  [[ $left == 0 ]] || e2e_fail "$terminal: $left bytes left for the shell after $2"
  local cells=() i
  for i in {0..15}; do cells+=("1,$((i + 1)),${user_palette[i]},-"); done
  expect_cells "the user's colours back after $2" "${cells[@]}"
}

# The viewer's prompt and its first menu, after the fade-in.
viewer_to_menu() {
  start "$E2E_BIN_litview" "$pack"
  expect_cells "the prompt's colours" \
    2,1,"$black","$light_grey" 2,23,"$black","$white" 2,40,"$black",- \
    3,2,"$black","$light_blue" 3,5,"$black","$white"
  keys 1
  # The logo's white and light grey blocks, the blue bar on the first piece
  # and black beside it, the next piece in cyan, the credits in dark grey and
  # white.
  expect_cells "the menu's colours after its fade-in" \
    3,14,"$white",- 5,14,"$light_grey",- \
    12,13,"$blue","$white" 12,21,"$blue",- 12,5,"$black",- 13,13,"$black","$cyan" \
    21,23,"$black","$dark_grey" 21,39,"$black","$white"
}

viewer_to_menu
keys Escape
expect_end 0 "litview's Esc"

viewer_to_menu
keys ctrl+c
expect_end 130 "Ctrl+C in litview"

viewer_to_menu
kill -TERM "$(cat "$E2E_DIR/pid")"
expect_end 143 "SIGTERM to litview"

# appform's kind selection: the logo's blocks, the bar and the kinds.
appform_kinds() {
  start "$E2E_BIN_appform" "$E2E_DIR/applications"
  expect_cells "the kind selection's colours" \
    2,13,"$white",- 3,13,"$light_cyan",- 5,13,"$cyan",- 6,13,"$blue",- \
    16,25,"$blue","$white" 16,55,"$blue",- 16,22,"$black",- 17,25,"$black","$cyan"
}

appform_kinds
keys alt+q
expect_cells "the closing panel after Alt+Q" \
  16,12,"$black","$cyan" 16,25,"$black","$cyan" 16,55,"$black",-
keys space
expect_end 0 "appform's Alt+Q"

appform_kinds
keys ctrl+c
expect_end 130 "Ctrl+C in appform"

appform_kinds
kill -TERM "$(cat "$E2E_DIR/pid")"
expect_end 143 "SIGTERM to appform"
echo "$terminal e2e: ok"
