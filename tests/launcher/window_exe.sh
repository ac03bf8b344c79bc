#!/usr/bin/env bash
# Runs the desktop program's launcher window under Xvfb (Mesa's software
# OpenGL): a bounded smoke run with its boot-timing marks, a scripted
# screenshot of the dashboard (and under Wine, that screenshot against the
# Linux program's), Play clicked on a synthetic cartridge,
# which must start the game in its own window, and three scripted edits
# (a hotkey capture, a button capture, the volume "+") whose files are
# checked once the program has quit.
#
# usage: window_exe.sh <case> <program> <fixture generator> <xwd reader> <png reader>
set -u
case_name=$1
program=$2
make_cart=$3
xwd_probe=$4
png_probe=$5
source "$(dirname "${BASH_SOURCE[0]}")/../support/exe_common.sh"
inner=${case_name%_inner}_inner
exe_work_folder "$inner" "${6:-}"  # $6: the outer run's folder

# ini_value <file> <section> <key>: the value of the key in that section.
ini_value() {
  awk -v want="[$2]" -v key="$3" '
    /^\[/ { section = $0; next }
    section == want {
      split($0, kv, "=")
      k = kv[1]; gsub(/^[ \t]+|[ \t]+$/, "", k)
      if (k == key) { v = substr($0, index($0, "=") + 1); gsub(/^[ \t]+|[ \t]+$/, "", v); print v; exit }
    }' "$1"
}

# run_script <script>: the launcher in $work with that test script; it
# quits at the script's end. Fails on a non-zero exit status.
run_script() {
  (cd "$work" && env SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 LNG_SCRIPT="$1" "${exe_cmd[@]}" >"$work/out.txt" \
    2>"$work/err.txt")
  status=$?
  [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
  expect_line "$work/out.txt" "[Launcher] User exited launcher."
}

# shot_of_dashboard <png> [program command...]: the dashboard after two
# frames, written by the launcher's test script to <png> (the program of
# the test unless a command is given); checks what the launcher said.
shot_of_dashboard() {
  local png=$1
  shift
  local cmd=("${exe_cmd[@]}")
  local where
  where=$(exe_path "$png")
  if [ $# -gt 0 ]; then
    cmd=("$@")
    where=$png
  fi
  (cd "$(dirname "$png")" && env SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 LNG_SCRIPT="wait:2;shot:$where" \
    "${cmd[@]}" >"$work/out.txt" 2>"$work/err.txt")
  status=$?
  [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
  expect_line "$work/err.txt" "[dbg] script: 2 commands"
  expect_line "$work/err.txt" "[dbg] shot -> $where (1100x880)"
  expect_line "$work/out.txt" "[Launcher] User exited launcher."
}

# In a sanitized build the windowed runs are checked for every memory error
# but leaks: the system's GL driver keeps blocks it never frees.
if [ "$case_name" = "$inner" ]; then
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
fi

# The Play button's centre in the launcher's 1100 x 880 UI units: 210 x 46
# at the right end of the footer row, under a body that leaves 92 units.
play_x=971
play_y=818
# The volume "+" on the settings page (pages_test.cpp checks the spot).
volume_plus_x=1022
volume_plus_y=242
# The dashboard's "Browse For ROM" (no ROM chosen), its "Skip launcher on
# boot" box, that box's confirmation's "Skip on Boot", and the controller
# page's "Auto Map All" / "Cancel Auto Map"
# (pages_test.cpp checks these spots too).
browse=224,602
skip_box=40,817
skip_confirm=557,501
automap=100,516

# The controller page's key buttons of player 1 (pages_test.cpp checks the
# grid): Down, B and Start, and a spot of Start's face clear of its label.
key_down=206,388
key_b=470,388
key_start=732,426
start_face=662,420

# Run in the background by the pointer case: the program's process id.
pid=""

# until_true <what> <command...>: runs the command every tenth of a second
# until it succeeds; fails the case when the program ends first, or after
# 1,000 tries (some 100 seconds).
until_true() {
  local what=$1
  shift
  for _ in $(seq 1 1000); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || {
      fail "the program ended before $what"
      return 1
    }
    sleep 0.1
  done
  fail "no $what"
  return 1
}

# launcher_window: sets $wid to the launcher window's X id once it is there.
launcher_window() {
  wid=$(xdotool search --name "Launcher" 2>/dev/null | head -n 1)
  [ -n "$wid" ]
}

# bound_row <key name>: the player 1 rows keybinds.ini binds to that key.
bound_row() {
  awk -v key="$1" '
    /^\[/ { section = $0; next }
    section == "[player1]" && index($0, "=") {
      k = substr($0, 1, index($0, "=") - 1); v = substr($0, index($0, "=") + 1)
      gsub(/^[ \t]+|[ \t]+$/, "", k); gsub(/^[ \t]+|[ \t]+$/, "", v)
      if (v == key) print k
    }' "$work/keybinds.ini" 2>/dev/null | tr '\n' ' ' | sed 's/ $//'
}

# key_taken <key>: presses the key (through the X server) and tells whether
# a row of player 1 is bound to it now. A press that comes before the
# capture has started goes to the page, where a letter does nothing.
key_taken() {
  xdotool key "$1"
  [ -n "$(bound_row "${1^^}")" ]
}

# lit <x>,<y>: the launcher window's pixel there is a lit button's
# (hovered, #253047, or listening, the accent) and not a resting one's
# (#1B2335): its blue is above the resting one's by more than half the step.
lit() {
  xwd -silent -id "$wid" -out "$work/window.xwd" 2>/dev/null || return 1
  local rgb r g b
  rgb=$("$xwd_probe" "$work/window.xwd" "$1" | sed -n "s/^$1=//p")
  IFS=, read -r r g b <<<"$rgb"
  [ "${b:-0}" -ge 62 ]
}

# click_binds <how> <where> <key> <row> [<face>]: the pointer is brought to
# <where> on the controller page and pressed as <how> says (for "rest", once
# the button's <face> is drawn lit); the key that follows must be bound to
# <row>, and no other row must take it.
click_binds() {
  local how=$1 where=$2 key=$3 row=$4 face=${5:-}
  case "$how" in
    click) xdotool mousemove --window "$wid" "${where%,*}" "${where#*,}" click 1 ;;
    tap) xdotool mousemove --window "$wid" "${where%,*}" "${where#*,}" mousedown 1 mouseup 1 ;;
    rest)
      xdotool mousemove --window "$wid" "${where%,*}" "${where#*,}"
      until_true "button drawn lit under the pointer at rest at $where" lit "$face" || return
      xdotool click 1
      ;;
  esac
  until_true "row bound to ${key^^} after the $how at $where" key_taken "$key" || return
  local got
  got=$(bound_row "${key^^}")
  [ "$got" = "$row" ] || fail "the $how at $where bound ${key^^} to '$got', expected $row"
}

# play_refused <file>: the launcher over that file (--launcher); a click
# on Play must neither start the game nor end the launcher, and quitting
# must not remember the file.
play_refused() {
  rm -f "$work/rom.cfg"
  (cd "$work" && env SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 \
    LNG_SCRIPT="wait:3;click:$play_x,$play_y;wait:3;quit" "${exe_cmd[@]}" --launcher "$(exe_path "$1")" \
    >"$work/out.txt" 2>"$work/err.txt")
  status=$?
  [ "$status" -eq 0 ] || fail "$(basename "$1"): exit status $status, expected 0"
  expect_line "$work/out.txt" "[Launcher] User exited launcher."
  reject_text "$work/out.txt" "[Game]"
  reject_text "$work/err.txt" "FATAL"
  [ ! -e "$work/rom.cfg" ] || fail "$(basename "$1") was remembered in rom.cfg"
}

case "$case_name" in
  smoke | screenshot | screenshot_vs_linux | play | hotkey | binding | volume | refused_rom | automap_cancel | \
  automap_escape | long_script | keyboard | browser | no_gl | refused_board | display_reset | pointer | missing_rom)
    if [ "$case_name" = screenshot_vs_linux ] && [ ! -x "${BWK_EXE_REFERENCE:-}" ]; then
      echo "skipped: BWK_EXE_REFERENCE names no Linux program to compare with"
      exit 77
    fi
    exe_need_xvfb
    if [ "$case_name" = pointer ] && ! command -v xdotool >/dev/null; then
      echo "FAIL: xdotool is needed (scripts/setup.sh installs it)"
      exit 1
    fi
    # An X server that resets whenever its last client leaves.
    [ "$case_name" = display_reset ] && exe_xvfb_reset=1
    exe_xvfb_run 1920x1080x24 bash "$0" "${case_name}_inner" "$program" "$make_cart" "$xwd_probe" \
      "$png_probe" "$work"
    exit $?
    ;;
  no_gl_inner)
    # A graphics driver without OpenGL 3.3 (Mesa held to 2.1): the launcher
    # cannot open and says why and how to play without it on standard error
    # (a Windows program started without a console says it in a box too);
    # the start ends there.
    why="The launcher needs OpenGL 3.3, which this computer's graphics driver does not offer ("
    (cd "$work" && env SDL_AUDIODRIVER=dummy MESA_GL_VERSION_OVERRIDE=2.1 "${exe_cmd[@]}" >"$work/out.txt" \
      2>"$work/err.txt")
    status=$?
    [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
    if [ -n "$exe_wine" ]; then
      expect_text "$work/err.txt" "drop the ROM file onto brindlewick.exe, or start it with the ROM on the command line:"
      expect_line "$work/err.txt" '    brindlewick.exe "<ROM file>"'
    else
      expect_text "$work/err.txt" "start it with the ROM on the command line:"
      expect_line "$work/err.txt" '    brindlewick "<ROM file>"'
    fi
    expect_text "$work/err.txt" "[launcher] SDL_GL_CreateContext failed: "
    # The reason is the version the driver offers, with no system text for
    # an error that never happened.
    expect_text "$work/err.txt" "[launcher] ${why}it offers OpenGL 2.1"
    reject_text "$work/err.txt" "Success"
    reject_text "$work/err.txt" "completed successfully"
    expect_line "$work/err.txt" "A ROM given there that verifies starts the game at once."
    expect_line "$work/err.txt" "[Launcher] The launcher did not open (see above); the game is not started."
    reject_text "$work/out.txt" "[Game]"
    if [ -n "$exe_wine" ]; then
      # Started as from the desktop, without a console: the same words in a
      # box (read, and its button pressed, as the player would), and in the
      # log beside the program.
      rm -f "$work/brindlewick.log"
      (cd "$work" && exec env SDL_AUDIODRIVER=dummy MESA_GL_VERSION_OVERRIDE=2.1 "$exe_wine" start /wait /unix \
        "$work/$exe_file" >"$work/start.txt" 2>&1) &
      exe_read_box $! "Brindlewick — Launcher"
      [ "$status" -eq 1 ] || fail "exit status $status without a console, expected 1"
      if [ -z "$box" ]; then
        fail "no message box"
      else
        printf '%s\n' "$box" | tr -d '\r' >"$work/box.txt"
        expect_text "$work/box.txt" "${why}it offers OpenGL 2.1"
        reject_text "$work/box.txt" "Success"
        expect_text "$work/box.txt" "The game itself does not need it. To play without the launcher, drop the ROM file onto brindlewick.exe, or start it with the ROM on the command line:"
        expect_line "$work/box.txt" '    brindlewick.exe "<ROM file>"'
        expect_line "$work/box.txt" "A ROM given there that verifies starts the game at once."
      fi
      expect_text "$work/brindlewick.log" "[launcher] $why"
      expect_line "$work/brindlewick.log" "[Launcher] The launcher did not open (see above); the game is not started."
    fi
    ;;
  smoke_inner)
    # Three frames, then the launcher quits as if its window were closed.
    (cd "$work" && env SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 LNG_SMOKE_FRAMES=3 LNG_BOOT_TIMING=1 \
      "${exe_cmd[@]}" >"$work/out.txt" 2>"$work/err.txt")
    status=$?
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
    expect_line "$work/out.txt" "[Launcher] User exited launcher."
    marks=$(exe_text "$work/err.txt" | sed -n 's/^\[boot-timing\] +[ 0-9.]* ms  total [ 0-9.]* ms  //p' | tr '\n' ' ')
    expected="kui:run_window:enter kui:platform_open:begin kui:platform_open:window+gl_ready kui:model+binds_ready \
kui:backend_run:begin kui:imgui_gl_ready kui:textures_loaded kui:fonts_built kui:first_swap kui:action_requested \
kui:input_closed kui:backend_closed kui:platform_closed "
    [ "$marks" = "$expected" ] || fail "boot-timing marks: $marks"
    expect_text "$work/err.txt" "[launcher] SDL runtime "
    # The colour-emoji renderer's one-time probe, and what it found: after
    # the first frame (on Windows DirectWrite builds its list of the
    # system's fonts for it beside the first frames, not before them).
    backend=$(exe_text "$work/err.txt" | grep -F "[kui] color emoji backend: ")
    echo "${backend:-no line for the colour-emoji backend}"
    [ -n "$backend" ] || fail "no line for the colour-emoji backend"
    swap_at=$(exe_text "$work/err.txt" | grep -n " kui:first_swap$" | cut -d: -f1)
    backend_at=$(exe_text "$work/err.txt" | grep -nF "[kui] color emoji backend: " | cut -d: -f1)
    [ -n "$swap_at" ] && [ -n "$backend_at" ] && [ "$backend_at" -gt "$swap_at" ] ||
      fail "the colour-emoji backend was tried before the first frame (line ${backend_at:-none}, first swap ${swap_at:-none})"
    if [ -n "$exe_wine" ]; then
      # DirectWrite, when Wine has a font of the emoji family, else none.
      grep -Eq '^\[kui\] color emoji backend: (directwrite|none); ' <<<"$backend" || fail "emoji backend: $backend"
      # One separator style within each path the program names (a path
      # runs from its drive letter to a closing quote or the line's end).
      mixed=$({ exe_text "$work/err.txt"; exe_text "$work/out.txt"; } | grep -oE "[A-Za-z]:[\\/][^']*" |
        grep '/' | grep '\\' || true)
      [ -z "$mixed" ] || fail "paths with both separators: $mixed"
    fi
    ;;
  screenshot_inner)
    shot_of_dashboard "$work/launcher.png"
    if exe_tool "$png_probe" "$work/launcher.png" >"$work/probe.txt"; then
      cat "$work/probe.txt"
      expect_line "$work/probe.txt" "size=1100x880"
      # The scanline overlay: every third row from the top is darker than
      # the two under it, down the whole window.
      expect_line "$work/probe.txt" "scanlines=293/293"
    else
      fail "no readable screenshot"
    fi
    ;;
  screenshot_vs_linux_inner)
    # The Windows program's dashboard against the Linux program's, drawn by
    # the same sources on the same display (BWK_EXE_REFERENCE: the Linux
    # program): the same size, and nearly every pixel the same.
    # The Windows program has the system's own file dialog; the Linux one is
    # given a stand-in desktop picker on its PATH, so that neither shows the
    # built-in browser's note.
    shot_of_dashboard "$work/launcher.png"
    mkdir -p "$work/linux/bin"
    cp "$BWK_EXE_REFERENCE" "$work/linux/brindlewick"
    printf '#!/bin/sh\nexit 1\n' >"$work/linux/bin/zenity"
    chmod 755 "$work/linux/bin/zenity"
    shot_of_dashboard "$work/linux/launcher.png" env PATH="$work/linux/bin:$PATH" ./brindlewick
    if exe_tool "$png_probe" compare "$work/launcher.png" "$work/linux/launcher.png" >"$work/compare.txt"; then
      cat "$work/compare.txt"
      expect_line "$work/compare.txt" "sizes=1100x880,1100x880"
      differing=$(sed -n 's|^differing=\([0-9]*\)/.*|\1|p' "$work/compare.txt")
      # At most 1 in 1,000 pixels more than 8 levels apart (a line of text
      # that one of them lacks is more than that).
      { [ -n "$differing" ] && [ "$differing" -le 968 ]; } || fail "${differing:-all} pixels differ from Linux's"
    else
      fail "the screenshots could not be compared"
    fi
    ;;
  play_inner)
    # The launcher opens over a command-line cartridge (--launcher); Play
    # starts it, and the game window shows the cartridge's red backdrop.
    # The game window takes the keyboard as it opens: a real key press
    # (Shift+P, Pause) reaches the game without a click. On Linux the
    # pointer is off the window (the focus does not follow it there); under
    # Wine, which gives its windows the X focus only through a window
    # manager or the pointer, the pointer rests over the window, unclicked.
    cart="$work/Brindlewick (USA).sfc"
    exe_tool "$make_cart" "$cart"
    xdotool mousemove 0 0
    (cd "$work" && exec env SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 BWK_DIAG_PRESENTED=30 \
      LNG_SCRIPT="wait:2;click:$play_x,$play_y;wait:3" "${exe_cmd[@]}" --launcher "$(exe_path "$cart")" \
      >"$work/out.txt" 2>"$work/err.txt") &
    pid=$!
    # wait_line <line> [tenths]: until the program prints it (or ends; 100
    # s at most, or that many tenths of a second).
    wait_line() {
      for _ in $(seq 1 "${2:-1000}"); do
        exe_text "$work/out.txt" | grep -Fq -- "$1" && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
      done
      return 1
    }
    if wait_line "[Window] frame 30 presented"; then
      if [ -n "$exe_wine" ]; then
        eval "$(xdotool search --name '^Brindlewick$' getwindowgeometry --shell 2>/dev/null | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
        xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
      else
        xdotool mousemove 0 0
      fi
      # Wine takes the focus the pointer gives in its own time: the key is
      # pressed again until the game answers (it toggles the pause; the
      # first answer is the one looked for).
      # A focus that comes between the Shift and the P gives the game a P
      # alone, which opens the settings menu (and the menu then takes the
      # keys): Escape closes it and the chord is pressed again.
      paused=
      for _ in $(seq 1 40); do
        xdotool key shift+p
        if wait_line "[Hotkey] Paused (frame " 10; then paused=1; break; fi
        opened=$(exe_text "$work/out.txt" | grep -c "Settings menu open")
        closed=$(exe_text "$work/out.txt" | grep -c "Settings menu closed")
        if [ "$opened" -gt "$closed" ]; then
          xdotool key Escape
          wait_line "[Hotkey] Settings menu closed (frame " 10 || true
        fi
        kill -0 "$pid" 2>/dev/null || break
      done
      [ -n "$paused" ] || fail "a key pressed in the game window did not reach the game"
    fi
    exe_screenshot "$pid" 30
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
    expect_line "$work/out.txt" "[Launcher] Opening native Brindlewick launcher (--launcher)..."
    reject_text "$work/out.txt" "[Launcher] User exited launcher."
    expect_line "$work/out.txt" "[ROM] Verified successfully (524288 bytes payload): $(exe_path "$cart")"
    expect_line "$work/out.txt" "[Game] Engine initialized. Entering main interactive loop (60 FPS smooth)..."
    expect_line "$work/rom.cfg" "$(exe_path "$cart")"
    if [ -z "$shot" ]; then
      fail "no game window named Brindlewick after frame 30"
    else
      exe_tool "$xwd_probe" "$shot" >"$work/probe.txt" || fail "xwd reader"
      cat "$work/probe.txt"
      for point in centre quarter; do
        rgb=$(sed -n "s/^$point=//p" "$work/probe.txt")
        IFS=, read -r r g b <<<"$rgb"
        { [ "${r:-0}" -ge 200 ] && [ "${g:-255}" -le 40 ] && [ "${b:-255}" -le 40 ]; } ||
          fail "$point is $rgb, expected red"
      done
    fi
    ;;
  hotkey_inner)
    # Capture the Fullscreen hotkey and press F5.
    run_script "caphk:0;key:F5;quit"
    [ "$(ini_value "$work/config.ini" KeyMap Fullscreen)" = "F5" ] ||
      fail "[KeyMap] Fullscreen is '$(ini_value "$work/config.ini" KeyMap Fullscreen)', expected F5"
    ;;
  binding_inner)
    # On the controller page, capture player 1's Up and press W.
    run_script "view:controller;capbtn:0;key:W;wait:1;quit"
    [ "$(ini_value "$work/keybinds.ini" player1 up)" = "W" ] ||
      fail "player1 up is '$(ini_value "$work/keybinds.ini" player1 up)', expected W"
    [ "$(ini_value "$work/keybinds.ini" player2 up)" = "Up" ] || fail "player2 up changed"
    ;;
  volume_inner)
    # A first run writes the settings file; the volume is set to 50 in
    # it, then a click on the settings page's volume "+" (its centre in UI
    # units, pinned by the GUI tests) must leave 55 after quitting.
    run_script "quit"
    sed -i 's/^Volume = .*/Volume = 50/' "$work/config.ini"
    [ "$(ini_value "$work/config.ini" Sound Volume)" = "50" ] || fail "no [Sound] Volume to start from"
    run_script "view:settings;wait:4;click:$volume_plus_x,$volume_plus_y;wait:2;quit"
    [ "$(ini_value "$work/config.ini" Sound Volume)" = "55" ] ||
      fail "[Sound] Volume is '$(ini_value "$work/config.ini" Sound Volume)', expected 55"
    ;;
  refused_rom_inner)
    # Files the size or board check refuses: Play stays off.
    head -c 100 /dev/zero >"$work/short.sfc"
    play_refused "$work/short.sfc"
    exe_tool "$make_cart" "$work/plain.sfc" --no-dsp1
    play_refused "$work/plain.sfc"
    ;;
  display_reset_inner)
    # The launcher started again and again on a display that it alone uses,
    # whose server resets each time its last client leaves (the program's
    # display check, then its launcher, then the whole program): the display
    # is found every time and the launcher opens every time.
    for run in $(seq 1 30); do
      (cd "$work" && env SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 LNG_SMOKE_FRAMES=1 "${exe_cmd[@]}" \
        >"$work/out.txt" 2>"$work/err.txt")
      status=$?
      if [ "$status" -ne 0 ] || ! exe_text "$work/out.txt" | grep -Fxq "[Launcher] User exited launcher."; then
        fail "run $run: exit status $status: $(exe_text "$work/err.txt" | grep -F -e 'display' -e '[launcher]' | head -3)"
        break
      fi
    done
    ;;
  refused_board_inner)
    # Right-sized files without the DSP-1 board, given on the command line
    # (as when dropped on the program): not played, the launcher opens over
    # them, and quitting it remembers nothing.
    exe_tool "$make_cart" "$work/plain.sfc" --no-dsp1
    yes "not a cartridge" | head -c 524288 >"$work/text.sfc"
    for file in plain.sfc text.sfc; do
      rm -f "$work/rom.cfg"
      (cd "$work" && env SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 LNG_SCRIPT="wait:3;quit" "${exe_cmd[@]}" \
        "$(exe_path "$work/$file")" >"$work/out.txt" 2>"$work/err.txt")
      status=$?
      [ "$status" -eq 0 ] || fail "$file: exit status $status, expected 0"
      expect_line "$work/err.txt" "[ROM] Explicit ROM rejected (ROM does not have DSP-1 coprocessor!), opening launcher..."
      expect_line "$work/out.txt" "[Launcher] Opening native Brindlewick launcher..."
      expect_line "$work/out.txt" "[Launcher] User exited launcher."
      reject_text "$work/out.txt" "[ROM] Verified"
      reject_text "$work/out.txt" "Failed to load rom"
      reject_text "$work/err.txt" "FATAL"
      [ ! -e "$work/rom.cfg" ] || fail "$file was remembered in rom.cfg"
    done
    ;;
  missing_rom_inner)
    # A ROM named on the command line that cannot be opened, with another
    # one remembered: the launcher opens over the file asked for, whose
    # reason the game card shows in the warning colour (the remembered ROM
    # would be shown verified, in green); Play stays off, and quitting
    # leaves the remembered ROM as it was.
    cart="$work/game.sfc"
    exe_tool "$make_cart" "$cart"
    exe_path "$cart" >"$work/rom.cfg"
    echo >>"$work/rom.cfg"
    shot="$work/card.png"
    # (A game that Play started would end after three frames.)
    (cd "$work" && env SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 BWK_DIAG_FRAMES=3 \
      LNG_SCRIPT="wait:3;shot:$(exe_path "$shot");click:$play_x,$play_y;wait:3;quit" "${exe_cmd[@]}" missing.sfc \
      >"$work/out.txt" 2>"$work/err.txt")
    status=$?
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
    reason="Cannot open ROM file: $(exe_path "$work/missing.sfc")"
    expect_line "$work/err.txt" "[ROM] Explicit ROM rejected ($reason), opening launcher..."
    expect_line "$work/out.txt" "[Launcher] User exited launcher."
    reject_text "$work/out.txt" "[Game]"
    reject_text "$work/out.txt" "[ROM] Verified"
    expect_line "$work/rom.cfg" "$(exe_path "$cart")"
    if exe_tool "$png_probe" "$shot" >"$work/probe.txt"; then
      cat "$work/probe.txt"
      warn=$(sed -n 's/^warn=//p' "$work/probe.txt")
      [ "${warn:-0}" -ge 200 ] || fail "the card shows no refusal (${warn:-no} pixels of the warning colour)"
    else
      fail "no readable screenshot"
    fi
    ;;
  automap_cancel_inner)
    # Auto Map All: Up takes W, then Cancel while Down listens; the S that
    # follows binds nothing.
    run_script "view:controller;wait:3;click:$automap;wait:3;key:W;wait:3;click:$automap;wait:3;key:S;wait:3;quit"
    [ "$(ini_value "$work/keybinds.ini" player1 up)" = "W" ] ||
      fail "player1 up is '$(ini_value "$work/keybinds.ini" player1 up)', expected W"
    [ "$(ini_value "$work/keybinds.ini" player1 down)" = "Down" ] ||
      fail "player1 down is '$(ini_value "$work/keybinds.ini" player1 down)', expected Down (unchanged)"
    ;;
  automap_escape_inner)
    # Auto Map All, then Escape while Up listens: the whole sequence ends,
    # so the S that follows binds nothing.
    run_script "view:controller;wait:3;click:$automap;wait:3;key:escape;wait:3;key:S;wait:3;quit"
    for button in up:Up down:Down left:Left; do
      [ "$(ini_value "$work/keybinds.ini" player1 "${button%%:*}")" = "${button#*:}" ] ||
        fail "player1 ${button%%:*} is '$(ini_value "$work/keybinds.ini" player1 "${button%%:*}")', expected ${button#*:}"
    done
    ;;
  long_script_inner)
    # More than 64 commands and 2,048 characters: the capture at the end
    # still runs.
    pad=""
    for i in $(seq 1 80); do pad="${pad}text:padding-text-that-goes-nowhere-$i;"; done
    [ "${#pad}" -gt 2048 ] || fail "the script is too short to test"
    run_script "${pad}view:controller;capbtn:0;key:W;wait:1;quit"
    expect_line "$work/err.txt" "[dbg] script: 85 commands"
    [ "$(ini_value "$work/keybinds.ini" player1 up)" = "W" ] ||
      fail "player1 up is '$(ini_value "$work/keybinds.ini" player1 up)', expected W"
    ;;
  keyboard_inner)
    # With a ROM that can play: an arrow key and a stray Space do not start
    # the game (the first focus is not Play).
    cart="$work/Brindlewick (USA).sfc"
    "$make_cart" "$cart"
    (cd "$work" && env SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 \
      LNG_SCRIPT="wait:3;key:Down;wait:2;key:space;wait:3;quit" ./brindlewick --launcher "$cart" >"$work/out.txt" \
      2>"$work/err.txt")
    status=$?
    [ "$status" -eq 0 ] || fail "stray Space: exit status $status, expected 0"
    expect_line "$work/out.txt" "[Launcher] User exited launcher."
    reject_text "$work/out.txt" "[Game]"
    # Enter activates the first focus, the settings page's button: the
    # volume "+" is there to click.
    run_script "quit"
    sed -i 's/^Volume = .*/Volume = 50/' "$work/config.ini"
    run_script "wait:3;key:Return;wait:4;click:$volume_plus_x,$volume_plus_y;wait:2;quit"
    [ "$(ini_value "$work/config.ini" Sound Volume)" = "55" ] ||
      fail "Enter: [Sound] Volume is '$(ini_value "$work/config.ini" Sound Volume)', expected 55"
    # Return does what Space does everywhere: from the header it enters the
    # dashboard and the game card down to "Browse For ROM" and presses it;
    # in the built-in browser's File field it chooses the typed name.
    rm -f "$work/rom.cfg"
    mkdir -p "$work/no-tools"
    (cd "$work" && env PATH="$work/no-tools" SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 \
      LNG_SCRIPT="wait:3;key:Down;wait:2;key:Return;wait:2;key:Return;wait:2;key:Return;wait:2;key:Return;wait:3;text:Brindlewick (USA).sfc;wait:2;key:Return;wait:3;quit" \
      ./brindlewick >"$work/out.txt" 2>"$work/err.txt")
    status=$?
    [ "$status" -eq 0 ] || fail "Return into the card: exit status $status, expected 0"
    expect_line "$work/out.txt" "[Launcher] User exited launcher."
    expect_line "$work/rom.cfg" "$cart"
    # Escape goes back from a page to the dashboard, whose skip box is there.
    run_script "view:settings;wait:3;key:escape;wait:3;click:$skip_box;wait:3;click:$skip_confirm;wait:3;quit"
    [ "$(ini_value "$work/config.ini" General SkipLauncher)" = "1" ] ||
      fail "Escape on a page: SkipLauncher is '$(ini_value "$work/config.ini" General SkipLauncher)', expected 1"
    # Escape closes a confirmation as its Cancel would.
    sed -i 's/^SkipLauncher = .*/SkipLauncher = 0/' "$work/config.ini"
    run_script "wait:3;click:$skip_box;wait:3;key:escape;wait:3;click:$skip_confirm;wait:3;quit"
    [ "$(ini_value "$work/config.ini" General SkipLauncher)" = "0" ] ||
      fail "Escape in the confirmation: SkipLauncher is '$(ini_value "$work/config.ini" General SkipLauncher)', expected 0"
    ;;
  pointer_inner)
    # The launcher on its controller page, clicked through the X server as
    # a player's mouse and touchpad click: each click must start the key
    # capture of the button under the pointer, whichever button the last
    # click was on. Which capture started is read in keybinds.ini, which the
    # launcher writes as soon as a key is bound.
    xdotool mousemove 0 0  # outside the window: where the pointer is when it opens
    # The test script opens the page and, once it has been drawn a few
    # times (a page's first frames measure its panels and take no clicks),
    # says so with a screenshot; then it waits.
    (cd "$work" && exec env SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 \
      LNG_SCRIPT="view:controller;wait:5;shot:$work/page.png;wait:100000000" "${exe_cmd[@]}" >"$work/out.txt" \
      2>"$work/err.txt") &
    pid=$!
    if until_true "controller page" grep -q "^\[dbg\] shot -> " "$work/err.txt" &&
      until_true "launcher window" launcher_window; then
      # The session's first click, moved to and pressed at once (a mouse's
      # press lasts some 12 ms); a touchpad tap (pressed and released within
      # a millisecond); a click once the pointer has come to rest and the
      # button under it is drawn lit.
      click_binds click "$key_down" w down &&
        click_binds tap "$key_b" d b &&
        click_binds rest "$key_start" f start "$start_face"
    fi
    kill -TERM "$pid" 2>/dev/null
    wait "$pid"
    status=$?
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
    expect_line "$work/out.txt" "[Launcher] User exited launcher."
    for button in up:Up a:X select:"Right Shift"; do
      [ "$(ini_value "$work/keybinds.ini" player1 "${button%%:*}")" = "${button#*:}" ] ||
        fail "player1 ${button%%:*} is '$(ini_value "$work/keybinds.ini" player1 "${button%%:*}")', expected ${button#*:}"
    done
    ;;
  browser_inner)
    # No ROM chosen and no desktop dialog on the path: "Browse For ROM"
    # opens the built-in browser in the program's folder, with the File
    # field in that folder; a typed name and Enter choose the file, which
    # quitting then remembers.
    cart="$work/game.sfc"
    "$make_cart" "$cart"
    mkdir -p "$work/no-tools"
    (cd "$work" && env PATH="$work/no-tools" SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 \
      LNG_SCRIPT="wait:3;click:$browse;wait:3;text:game.sfc;wait:2;key:Return;wait:3;quit" ./brindlewick \
      >"$work/out.txt" 2>"$work/err.txt")
    status=$?
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
    expect_line "$work/out.txt" "[Launcher] User exited launcher."
    expect_line "$work/rom.cfg" "$cart"
    ;;
  *)
    echo "unknown case $case_name"
    exit 2
    ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "--- stdout"; cat "$work/out.txt" 2>/dev/null
  echo "--- stderr"; cat "$work/err.txt" 2>/dev/null
  exit 1
fi
echo "ok: $case_name"
