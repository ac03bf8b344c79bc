#!/usr/bin/env bash
# Runs the launcher window with a scripted netplay back end under Xvfb
# (Mesa's software OpenGL): a test script walks through the mode chooser,
# the online page and the lobby room, then quits. The run ends by itself;
# the checks read the lines the program printed.
#
# usage: netplay_exe.sh <program>
set -u
program=$1
case_name=${2:-netplay}
source "$(dirname "${BASH_SOURCE[0]}")/../support/exe_common.sh"
exe_work_folder netplay_inner "${3:-}"

if [ "$case_name" = netplay ]; then
  exe_need_xvfb
  exe_xvfb_run 1920x1080x24 bash "$0" "$program" netplay_inner "$work"
  exit $?
fi

# In a sanitized build the windowed run is checked for every memory error
# but leaks: the system's GL driver keeps blocks it never frees.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
(cd "$work" && env SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 \
  LNG_SCRIPT="view:netplay_mode;wait:1;view:netplay;wait:1;view:lobby;wait:1;quit" \
  ./brindlewick >"$work/out.txt" 2>"$work/err.txt")
status=$?
[ "$status" -eq 0 ] || fail "exit status $status, expected 0"
expect_line "$work/err.txt" "[dbg] script: 7 commands"
expect_line "$work/out.txt" "[netplay-launcher] result 1"
# The dashboard's first player card finds its netplay seat among the
# members; then the mode chooser asks about sign-in and the online page
# sets the list scope: in that order.
order=$(grep -E '^\[fake-netplay\] first call: (take_match_start|member_count|signin_offered|set_list_scope)$' \
  "$work/out.txt" | sed 's/.*: //' | tr '\n' ' ')
[ "$order" = "take_match_start member_count signin_offered set_list_scope " ] || fail "pages drawn: $order"
expect_line "$work/out.txt" "[fake-netplay] first call: lobby_chat_count"

if [ "$failures" -ne 0 ]; then
  echo "--- stdout"; cat "$work/out.txt" 2>/dev/null
  echo "--- stderr"; cat "$work/err.txt" 2>/dev/null
  exit 1
fi
echo "ok: netplay"
