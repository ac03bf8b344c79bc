#!/usr/bin/env bash
# Runs the launcher window with a scripted netplay back end under Xvfb
# (Mesa's software OpenGL): a test script walks through the mode chooser,
# the online page and the lobby room, takes a screenshot of the room (one
# player's name holds a grinning face and a chequered flag), then quits.
# The run ends by itself; the checks read the lines the program printed
# and the screenshot. A second run sees no fonts at all (an empty
# fontconfig configuration): the names stay text, and nothing else changes.
#
# usage: netplay_exe.sh <program> <png reader>
set -u
program=$1
png_probe=$2
case_name=${3:-netplay}
source "$(dirname "${BASH_SOURCE[0]}")/../support/exe_common.sh"
exe_work_folder netplay_inner "${4:-}"

if [ "$case_name" = netplay ]; then
  exe_need_xvfb
  exe_xvfb_run 1920x1080x24 bash "$0" "$program" "$png_probe" netplay_inner "$work"
  exit $?
fi

# In a sanitized build the windowed run is checked for every memory error
# but leaks: the system's GL driver keeps blocks it never frees.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# run_lobby <name> [env...]: the scripted walk, output in $work/<name>.*
run_lobby() {
  local name=$1
  shift
  (cd "$work" && env SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 "$@" \
    LNG_SCRIPT="view:netplay_mode;wait:1;view:netplay;wait:1;view:lobby;wait:4;shot:$work/$name.png;quit" \
    ./brindlewick >"$work/$name.out" 2>"$work/$name.err")
  local status=$?
  [ "$status" -eq 0 ] || fail "$name: exit status $status, expected 0"
  expect_line "$work/$name.err" "[dbg] script: 8 commands"
  expect_line "$work/$name.out" "[netplay-launcher] result 1"
  if "$png_probe" "$work/$name.png" >"$work/$name.probe"; then
    yellow=$(sed -n 's/^yellow=//p' "$work/$name.probe")
  else
    fail "$name: no readable screenshot"
    yellow=0
  fi
}

run_lobby lobby
# The dashboard's first player card finds its netplay seat among the
# members; then the mode chooser asks about sign-in and the online page
# sets the list scope: in that order.
order=$(grep -E '^\[fake-netplay\] first call: (take_match_start|member_count|signin_offered|set_list_scope)$' \
  "$work/lobby.out" | sed 's/.*: //' | tr '\n' ' ')
[ "$order" = "take_match_start member_count signin_offered set_list_scope " ] || fail "pages drawn: $order"
expect_line "$work/lobby.out" "[fake-netplay] first call: lobby_chat_count"
# With a colour-emoji font installed (the setup installs Noto Color Emoji)
# the name's grinning face is drawn in colour.
if [ -n "$(fc-list ':color=true:charset=1f600' file 2>/dev/null)" ]; then
  expect_line "$work/lobby.err" "[kui] color emoji backend: freetype; flags: provider"
  [ "${yellow:-0}" -ge 40 ] || fail "the emoji in the player's name: $yellow yellow pixels, expected 40 or more"
else
  echo "note: no colour-emoji font installed; the emoji stay text"
  expect_line "$work/lobby.err" "[kui] color emoji backend: none; flags: provider"
fi

# No font at all: the backend says none and the walk is the same.
printf '<?xml version="1.0"?>\n<fontconfig></fontconfig>\n' >"$work/fonts.conf"
run_lobby nofont FONTCONFIG_FILE="$work/fonts.conf"
expect_line "$work/nofont.err" "[kui] color emoji backend: none; flags: provider"
[ "${yellow:-1}" -eq 0 ] || fail "without a font: $yellow yellow pixels, expected none"
expect_line "$work/nofont.out" "[fake-netplay] first call: lobby_chat_count"

if [ "$failures" -ne 0 ]; then
  for f in "$work"/*.out "$work"/*.err "$work"/*.probe; do
    echo "--- $(basename "$f")"
    cat "$f" 2>/dev/null
  done
  exit 1
fi
echo "ok: netplay"
