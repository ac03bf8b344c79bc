#!/usr/bin/env bash
# Runs the desktop program on a synthetic cartridge and checks what it
# prints, the files it leaves and, under Xvfb, its window.
#
# usage: exe_test.sh <case> <program> <fixture generator> <xwd reader>
# The program is copied into a fresh folder first: it keeps config.ini,
# keybinds.ini and rom.cfg beside itself.
set -u
case_name=$1
program=$2
make_cart=$3
xwd_probe=$4
source "$(dirname "${BASH_SOURCE[0]}")/../support/exe_common.sh"
inner=${case_name%_inner}_inner
exe_work_folder "$inner" "${5:-}"  # $5: the outer run's folder

# run_in <folder> [args...]: the program headless in that folder (never
# with a display: nothing may wait on a message box); sets $status.
run_in() {
  local dir=$1
  shift
  (cd "$dir" && env -u DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "${exe_cmd[@]}" "$@" >"$work/out.txt" \
    2>"$work/err.txt")
  status=$?
}

# run [args...]: the same in the program's own folder.
run() { run_in "$work" "$@"; }

expect_banner() {
  local rule="===================================================="
  [ "$(exe_text "$work/out.txt" | sed -n 1p)" = "$rule" ] || fail "banner line 1"
  [ "$(exe_text "$work/out.txt" | sed -n 2p)" = "  Brindlewick (Quellforge Native AOT Desktop)  " ] || fail "banner line 2"
  [ "$(exe_text "$work/out.txt" | sed -n 3p)" = "$rule" ] || fail "banner line 3"
}

expect_game_ran() {
  expect_line "$work/out.txt" "[Game] Engine initialized. Entering main interactive loop (60 FPS smooth)..."
  expect_line "$work/out.txt" "[Game] Quitting cleanly..."
}

cart="$work/Brindlewick (USA).sfc"

case "$case_name" in
  no_rom)
    # No ROM anywhere: the launcher window cannot open (the dummy video
    # driver has no OpenGL), and the start ends there with its reason,
    # after the settings were written back.
    run
    [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
    expect_banner
    expect_line "$work/out.txt" "[Launcher] Opening native Brindlewick launcher..."
    [ "$(exe_text "$work/out.txt" | wc -l)" -eq 4 ] || fail "output after the launcher line"
    expect_text "$work/err.txt" "[launcher] SDL_CreateWindow failed: "
    expect_line "$work/err.txt" "[Launcher] The launcher did not open (see above); the game is not started."
    for key in SkipLauncher WindowScale Fullscreen LinearFiltering DisplayAspect Volume AudioFreq \
               SourceP1 GuidP1 DeadzoneP1 SourceP2 GuidP2 DeadzoneP2; do
      grep -q "^$key = " "$work/config.ini" 2>/dev/null || fail "config.ini lacks $key"
    done
    [ ! -e "$work/rom.cfg" ] || fail "rom.cfg written without a ROM"
    ;;
  rejected_rom)
    # A command-line ROM that is too small opens the launcher; when that
    # cannot open, the rejected ROM is not played (no misleading ROM error)
    # and not remembered.
    head -c 100 /dev/zero >"$work/short.sfc"
    run "$(exe_path "$work/short.sfc")"
    [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
    msg="ROM file size too small: 100 bytes (expected 524,288)."
    expect_line "$work/err.txt" "[ROM] Explicit ROM rejected ($msg), opening launcher..."
    expect_line "$work/err.txt" "[Launcher] The launcher did not open (see above); the game is not started."
    reject_text "$work/err.txt" "FATAL"
    reject_text "$work/err.txt" "ROM Error"
    [ ! -e "$work/rom.cfg" ] || fail "rom.cfg remembers the rejected ROM"
    reject_text "$work/out.txt" "[Game]"
    ;;
  fifo_rom)
    # A FIFO without a writer as the ROM is refused at once (a plain open
    # would wait for ever), and so is a folder; neither is remembered.
    mkfifo "$work/pipe.sfc"
    printf '%s\n' "$work/pipe.sfc" >"$work/rom.cfg"
    run "$work/pipe.sfc"
    [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
    expect_line "$work/err.txt" "[ROM] Explicit ROM rejected (ROM path is not a file: $work/pipe.sfc), opening launcher..."
    expect_line "$work/err.txt" "[Launcher] The launcher did not open (see above); the game is not started."
    mkdir "$work/folder.sfc"
    run "$work/folder.sfc"
    [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
    expect_line "$work/err.txt" "[ROM] Explicit ROM rejected (ROM path is not a file: $work/folder.sfc), opening launcher..."
    expect_line "$work/rom.cfg" "$work/pipe.sfc"
    ;;
  no_display)
    # Neither display variable nor a video driver: one line and status 1 at
    # once, with a ROM that verifies remembered under Skip Launcher (which
    # would otherwise play unseen and keep writing its battery save), with
    # one on the command line, and with nothing at all. The wait is only a
    # bound for a program that would never end.
    "$make_cart" "$cart"
    printf '%s\n' "$cart" >"$work/rom.cfg"
    printf '[General]\nSkipLauncher = 1\n' >"$work/config.ini"
    line="No display found (DISPLAY is not set, WAYLAND_DISPLAY is not set, SDL_VIDEODRIVER is not set)."
    for form in none rom launcher; do
      args=()
      [ "$form" = rom ] && args=("$cart")
      [ "$form" = launcher ] && args=(--launcher)
      (cd "$work" && exec timeout -s KILL 100 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
        SDL_AUDIODRIVER=dummy ./brindlewick "${args[@]}" >"$work/out.txt" 2>"$work/err.txt")
      status=$?
      [ "$status" -eq 1 ] || fail "exit status $status ($form), expected 1"
      [ "$(cat "$work/err.txt")" = "$line" ] || fail "standard error ($form): $(cat "$work/err.txt")"
      [ ! -s "$work/out.txt" ] || fail "standard output ($form): $(cat "$work/out.txt")"
    done
    [ ! -e "$work/saves" ] || fail "a battery save was written"
    [ "$(cat "$work/config.ini")" = "$(printf '[General]\nSkipLauncher = 1')" ] || fail "config.ini changed"
    ;;
  named_driver_no_display)
    # A video driver named but no display: the launcher cannot open, and
    # its reason ends the start; the remembered ROM is not played.
    "$make_cart" "$cart"
    printf '%s\n' "$cart" >"$work/rom.cfg"
    (cd "$work" && exec timeout -s KILL 100 env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 \
      SDL_AUDIODRIVER=dummy ./brindlewick >"$work/out.txt" 2>"$work/err.txt")
    status=$?
    [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
    expect_text "$work/err.txt" "[launcher] SDL_Init failed: "
    expect_line "$work/err.txt" "[Launcher] The launcher did not open (see above); the game is not started."
    reject_text "$work/err.txt" "FATAL"
    reject_text "$work/out.txt" "[Game]"
    ;;
  command_line)
    # --help and unknown options, with Skip Launcher on and a remembered ROM
    # that verifies: neither starts anything.
    "$make_cart" "$cart"
    printf '%s\n' "$cart" >"$work/rom.cfg"
    printf '[General]\nSkipLauncher = 1\n' >"$work/config.ini"
    run --help
    [ "$status" -eq 0 ] || fail "--help: exit status $status, expected 0"
    expect_line "$work/out.txt" "usage: brindlewick [--launcher] [<rom>]"
    for word in "--launcher" "<rom>" SDL_VIDEODRIVER LNG_SCRIPT LNG_SMOKE_FRAMES LNG_BOOT_TIMING LNG_FORCE_SCALE \
                LNG_FORCE_USABLE_BOUNDS LNG_NAV_ALWAYS; do
      expect_text "$work/out.txt" "$word"
    done
    reject_text "$work/out.txt" "[Game]"
    reject_text "$work/out.txt" "===="
    [ ! -s "$work/err.txt" ] || fail "--help wrote to standard error: $(cat "$work/err.txt")"
    run --config other.ini
    [ "$status" -eq 2 ] || fail "--config: exit status $status, expected 2"
    [ "$(cat "$work/err.txt")" = "brindlewick: unknown option '--config' (see --help)" ] ||
      fail "--config: standard error: $(cat "$work/err.txt")"
    [ ! -s "$work/out.txt" ] || fail "--config: standard output: $(cat "$work/out.txt")"
    # A second ROM path is refused the same way, whichever comes first.
    run "$cart" other.sfc
    [ "$status" -eq 2 ] || fail "two ROMs: exit status $status, expected 2"
    [ "$(cat "$work/err.txt")" = "brindlewick: more than one ROM path ('$cart', 'other.sfc'); give one (see --help)" ] ||
      fail "two ROMs: standard error: $(cat "$work/err.txt")"
    [ ! -s "$work/out.txt" ] || fail "two ROMs: standard output: $(cat "$work/out.txt")"
    [ ! -e "$work/saves" ] || fail "a game was started"
    ;;
  bad_option_box)
    # An unknown option: with standard error connected, one line there and
    # status 2 at once (a box would wait for a click nobody makes); started
    # as from the desktop, without a console, the usage comes in a box too.
    [ -n "$exe_wine" ] || { echo "FAIL: bad_option_box is a case of the Windows program"; exit 1; }
    (cd "$work" && exec timeout -s KILL 100 env -u DISPLAY "${exe_cmd[@]}" --bogus >"$work/out.txt" 2>"$work/err.txt")
    status=$?
    [ "$status" -eq 2 ] || fail "exit status $status with standard error connected, expected 2"
    expect_line "$work/err.txt" "brindlewick.exe: unknown option '--bogus' (see --help)"
    exe_need_xvfb
    exe_xvfb_run 1280x1024x24 bash "$0" bad_option_box_inner "$program" "$make_cart" "$xwd_probe" "$work"
    exit $?
    ;;
  bad_option_box_inner)
    (cd "$work" && exec "$exe_wine" start /wait /unix "$work/$exe_file" --bogus >"$work/start.txt" 2>&1) &
    exe_read_box $! Brindlewick
    [ "$status" -eq 2 ] || fail "exit status $status without a console, expected 2"
    [ -n "$box" ] || fail "no message box"
    printf '%s\n' "$box" | tr -d '\r' >"$work/box.txt"
    # The option and the player's usage, in paragraphs the box breaks to
    # its width (no columns, no indented lines); the testing switches are
    # for --help on a console.
    expect_line "$work/box.txt" "Unknown option '--bogus'."
    expect_line "$work/box.txt" "Usage: brindlewick.exe [--launcher] [<rom>]"
    expect_line "$work/box.txt" "<rom> is the cartridge image (.sfc or .smc) to play: when it verifies, the game starts at once; otherwise the launcher opens. Dropping the file onto brindlewick.exe does the same."
    expect_line "$work/box.txt" "--launcher opens the launcher even with a ROM given or Skip Launcher on."
    for switch in SDL_VIDEODRIVER LNG_ --help; do reject_text "$work/box.txt" "$switch"; done
    if grep -q '^ ' "$work/box.txt"; then fail "indented lines in the box: $(grep '^ ' "$work/box.txt")"; fi
    expect_line "$work/brindlewick.log" "brindlewick.exe: unknown option '--bogus' (see --help)"
    # --help on a console still lists them.
    (cd "$work" && exec timeout -s KILL 100 env -u DISPLAY "${exe_cmd[@]}" --help >"$work/help.txt" 2>&1)
    expect_text "$work/help.txt" "  LNG_SMOKE_FRAMES=N            draw N launcher frames, then quit"
    expect_text "$work/help.txt" "  --launcher    open the launcher even with a ROM given or Skip Launcher on"
    ;;
  direct_start | copier_header)
    # A command-line ROM that verifies starts at once, without the launcher,
    # and is remembered in rom.cfg as the last ROM played.
    if [ "$case_name" = copier_header ]; then exe_tool "$make_cart" "$cart" --copier-header; else exe_tool "$make_cart" "$cart"; fi
    BWK_DIAG_FRAMES=3 run "$(exe_path "$cart")"
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
    expect_banner
    expect_line "$work/out.txt" "[ROM] Verified from command line: $(exe_path "$cart")"
    expect_line "$work/out.txt" "[ROM] Verified successfully (524288 bytes payload): $(exe_path "$cart")"
    expect_text "$work/out.txt" "[Audio] SDL2 audio output opened at 44100 Hz stereo ("
    expect_text "$work/out.txt" ", 735 frames/block)"
    expect_game_ran
    reject_text "$work/out.txt" "[Launcher]"
    expect_line "$work/rom.cfg" "$(exe_path "$cart")"
    ;;
  perf_log)
    # The performance log with silent audio at 96 kHz from config.ini, and
    # the remembered ROM under Skip Launcher.
    "$make_cart" "$cart"
    printf '%s\n' "$cart" >"$work/rom.cfg"
    printf '[General]\nSkipLauncher = 1\n[Sound]\nAudioFreq = 96000\n' >"$work/config.ini"
    BWK_DIAG_FRAMES=3 BWK_PERF_LOG=perf.txt BWK_DIAG_AUDIO=silent run
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
    expect_line "$work/out.txt" "[ROM] Verified from remembered cache (Skip Launcher active): $cart"
    expect_text "$work/out.txt" "[Audio] SDL2 audio output opened at 96000 Hz stereo ("
    expect_text "$work/out.txt" ", 1600 frames/block)"
    expect_game_ran
    grep -Eq '^\[perf\] renderer=[^ ]+ flags=0x[0-9a-f]+ vsync=[01] audio=silent$' "$work/perf.txt" ||
      fail "renderer line in perf.txt"
    [ "$(grep -c '^\[perf\] frames=' "$work/perf.txt")" -eq 1 ] || fail "expected one frames line in perf.txt"
    grep -Eq '^\[perf\] frames=3 fps=[0-9.]+ run=[0-9.]+ms upload=[0-9.]+ms present=[0-9.]+ms wait=[0-9.]+ms max_run=[0-9.]+ms max_present=[0-9.]+ms max_frame=[0-9.]+ms max_gap=[0-9.]+ms slow20=[0-9]+ slow33=[0-9]+ main_lock=[0-9.]+ms/[0-9]+ max=[0-9.]+ms audio_cb=[0-9]+ cb_time=[0-9.]+ms cb_lock=[0-9.]+ms prefill=[0-9]+ slices=[0-9]+ dsp_slices=[0-9]+ decomp_slices=[0-9]+ mode=[0-9]+ state=[0-9]+$' \
      "$work/perf.txt" || fail "frames line in perf.txt: $(grep frames= "$work/perf.txt")"
    ;;
  readonly_folder)
    # The program in a folder it cannot write to, run by a user without
    # rights there (root writes anywhere, so a root run drops to "nobody" on
    # Linux; under Wine, whose prefix must stay its owner's and whose server
    # makes the files, root marks the folder immutable instead): settings, key
    # bindings, rom.cfg and saves go to the working directory, as start-up
    # says; with the working directory not writable either, to the user's
    # data folder, starting from the settings the program's folder holds.
    prog="$work/prog"
    home="$work/home"
    mkdir -p "$prog" "$home"
    mv "$work/$exe_file" "$prog/"
    exe_tool "$make_cart" "$work/cart.sfc"
    mv "$work/cart.sfc" "$prog/Brindlewick (USA).sfc"
    printf '[Graphics]\nWindowScale = 4\n' >"$prog/config.ini"
    chmod 755 "$work" "$prog" "$prog/$exe_file"
    chmod 644 "$prog/Brindlewick (USA).sfc" "$prog/config.ini"
    chmod 555 "$prog"
    as_user=()
    if [ -n "$exe_wine" ]; then
      # %APPDATA%\Brindlewick of the prefix.
      data_unix="${WINEPREFIX:-$HOME/.wine}/drive_c/users/$(id -un)/AppData/Roaming/Brindlewick"
      rm -rf "$data_unix"
      trap 'chattr -i "$prog" 2>/dev/null; rm -rf "$work" "$data_unix"' EXIT
      if [ "$(id -u)" -eq 0 ]; then
        chattr +i "$prog" || { echo "FAIL: chattr +i is needed on the test folder's file system"; exit 1; }
      fi
      run_cmd=("$exe_wine" "$prog/$exe_file")
    else
      data_unix="$home/xdg/brindlewick"
      if [ "$(id -u)" -eq 0 ]; then
        command -v setpriv >/dev/null || { echo "FAIL: setpriv is needed to run as an unprivileged user"; exit 1; }
        chown 65534:65534 "$home"
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
      fi
      run_cmd=("$prog/$exe_file")
    fi
    # run_as <folder> [args...]
    run_as() {
      local dir=$1
      shift
      (cd "$dir" && env -u DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy BWK_DIAG_FRAMES=3 \
        XDG_DATA_HOME="$home/xdg" "${as_user[@]}" "${run_cmd[@]}" "$@" >"$work/out.txt" 2>"$work/err.txt")
      status=$?
    }
    rom=$(exe_path "$prog/Brindlewick (USA).sfc")
    run_as "$home"
    [ "$status" -eq 1 ] || fail "exit status $status, expected 1 (no ROM, no launcher window)"
    expect_line "$work/err.txt" \
      "[Launcher] Executable directory '$(exe_path "$prog/")' is not writable; config and saves stay in the current directory."
    reject_text "$work/err.txt" "will not be kept"
    [ -s "$home/config.ini" ] || fail "config.ini not written to the working directory"
    run_as "$home" "$rom"
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0 (direct start)"
    expect_game_ran
    [ -s "$home/keybinds.ini" ] || fail "keybinds.ini not written to the working directory"
    expect_line "$home/rom.cfg" "$rom"
    for f in keybinds.ini rom.cfg saves; do
      [ ! -e "$prog/$f" ] || fail "$f written into the read-only program folder"
    done
    # Nothing writable but the user's data folder: one line names the
    # folder and says where the files go, and the game runs with the
    # settings beside the program.
    run_as "$prog" "$rom"
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0 (only the data folder writable)"
    if [ -n "$exe_wine" ]; then
      data=$(exe_text "$work/err.txt" | sed -n "s/^.*config and saves are kept in '\(.*\)'\.$/\1/p")
      case "$data" in
        [A-Z]:\\users\\*\\Brindlewick\\) ;;
        *) fail "the data folder is '$data', expected %APPDATA%\\Brindlewick\\" ;;
      esac
    else
      data="$data_unix/"
    fi
    expect_line "$work/err.txt" \
      "[Launcher] Executable directory '$(exe_path "$prog/")' (the current directory) is not writable; config and saves are kept in '$data'."
    [ "$(exe_text "$work/err.txt" | grep -c "not writable")" -eq 1 ] || fail "more than one line on the folders"
    expect_game_ran
    expect_text "$data_unix/config.ini" "WindowScale = 4"
    [ -s "$data_unix/keybinds.ini" ] || fail "keybinds.ini not written to the data folder"
    [ "$(cat "$prog/config.ini")" = "$(printf '[Graphics]\nWindowScale = 4')" ] || fail "the program folder's config.ini changed"
    if [ -n "$exe_wine" ]; then
      # One separator style within each path the program names (a path
      # runs from its drive letter to a closing quote or the line's end).
      mixed=$({ exe_text "$work/err.txt"; exe_text "$work/out.txt"; } | grep -oE "[A-Za-z]:\\\\[^']*" | grep '/' || true)
      [ -z "$mixed" ] || fail "paths with both separators: $mixed"
      # Started as from the desktop (no console): the log goes beside the
      # settings, in the data folder, with the lines written before the
      # program knew where they go (the one naming the folder); none is
      # left in %TEMP% or anywhere else.
      users="${WINEPREFIX:-$HOME/.wine}/drive_c/users/$(id -un)"
      find "$users" -name brindlewick.log -delete
      (cd "$prog" && env -u DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy BWK_DIAG_FRAMES=3 \
        "$exe_wine" start /wait /unix "$prog/$exe_file" "$rom" >"$work/start.txt" 2>&1)
      status=$?
      [ "$status" -eq 0 ] || fail "exit status $status started without a console, expected 0"
      log="$data_unix/brindlewick.log"
      expect_text "$log" "'$data'"
      expect_line "$log" "  Brindlewick (Quellforge Native AOT Desktop)  "
      expect_line "$log" "[ROM] Verified from command line: $rom"
      expect_line "$log" "[Game] Quitting cleanly..."
      others=$(find "$users" "$prog" -name brindlewick.log ! -path "$log")
      [ -z "$others" ] || fail "a log elsewhere: $others"
      chattr -i "$prog"
    fi
    chmod 755 "$prog"
    ;;
  bad_script)
    exe_tool "$make_cart" "$cart"
    BWK_DIAG_SCRIPT="5:START,10:p2_a" run "$cart"
    [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
    expect_line "$work/err.txt" "FATAL: invalid diagnostic input interval"
    reject_text "$work/out.txt" "[Game] Engine initialized"
    ;;
  utf8_folder)
    # The program, its settings and the ROM in a folder whose name holds
    # text outside any code page: started on the ROM, then on the path
    # that start remembered in rom.cfg, under Skip Launcher.
    dir="$work/Spiél 日本"
    mkdir "$dir"
    mv "$work/$exe_file" "$dir/"
    exe_tool "$make_cart" "$work/cart.sfc"  # the helper's own file names are plain
    rom="$dir/Brindlewick ★.sfc"
    mv "$work/cart.sfc" "$rom"
    BWK_DIAG_FRAMES=3 run_in "$dir" "$(exe_path "$rom")"
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
    expect_line "$work/err.txt" "[Launcher] Config/saves anchored to '$(exe_path "$dir/")'."
    expect_line "$work/out.txt" "[ROM] Verified from command line: $(exe_path "$rom")"
    expect_game_ran
    [ -s "$dir/keybinds.ini" ] || fail "keybinds.ini not written beside the program"
    expect_line "$dir/rom.cfg" "$(exe_path "$rom")"
    printf '[General]\nSkipLauncher = 1\n' >"$dir/config.ini"
    BWK_DIAG_FRAMES=3 run_in "$dir"
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0 (remembered ROM)"
    expect_line "$work/out.txt" "[ROM] Verified from remembered cache (Skip Launcher active): $(exe_path "$rom")"
    expect_game_ran
    ;;
  log_file)
    # Started as from the desktop, without standard output or error (the
    # Windows program under Wine, through its start command): the messages
    # go to brindlewick.log beside the program, which ends as it always does.
    [ -n "$exe_wine" ] || { echo "FAIL: log_file is a case of the Windows program"; exit 1; }
    exe_tool "$make_cart" "$cart"
    (cd "$work" && env -u DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy BWK_DIAG_FRAMES=3 \
      "$exe_wine" start /wait /unix "$work/$exe_file" "$(exe_path "$cart")" >"$work/start.txt" 2>&1)
    status=$?
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
    log="$work/brindlewick.log"
    [ -s "$log" ] || fail "no brindlewick.log beside the program"
    expect_line "$log" "  Brindlewick (Quellforge Native AOT Desktop)  "
    expect_line "$log" "[ROM] Verified from command line: $(exe_path "$cart")"
    expect_line "$log" "[Game] Quitting cleanly..."
    ;;
  window_screenshot)
    # The window under Xvfb: its size and what it shows, read back with xwd.
    exe_need_xvfb
    exe_tool "$make_cart" "$cart"
    exe_xvfb_run 1280x1024x24 bash "$0" window_screenshot_inner "$program" "$make_cart" "$xwd_probe" \
      "$work"
    exit $?
    ;;
  window_clamp)
    # Scale 3 at 4:3 (896 x 672) on a 1024 x 600 screen: the window is made
    # to fit, aspect kept, and says so once.
    exe_need_xvfb
    exe_tool "$make_cart" "$cart"
    exe_xvfb_run 1024x600x24 bash "$0" window_clamp_inner "$program" "$make_cart" "$xwd_probe" "$work"
    exit $?
    ;;
  window_clamp_inner)
    cart="$work/Brindlewick (USA).sfc"
    (cd "$work" && exec env SDL_AUDIODRIVER=dummy BWK_DIAG_PRESENTED=5 "${exe_cmd[@]}" "$(exe_path "$cart")" \
      >"$work/out.txt" 2>"$work/err.txt") &
    exe_screenshot $! 5
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
    expect_game_ran
    [ "$(exe_text "$work/out.txt" | grep -c '^\[Window\] ')" -eq 2 ] || fail "expected one window line besides the frame signal"
    expect_line "$work/out.txt" "[Window] 896x672 does not fit the display's usable 1024x600; the window is 800x600"
    if [ -z "$shot" ]; then
      fail "no window named Brindlewick to take a screenshot of"
    else
      exe_tool "$xwd_probe" "$shot" >"$work/probe.txt" || fail "xwd reader"
      cat "$work/probe.txt"
      expect_line "$work/probe.txt" "size=800x600"
      IFS=, read -r ox oy <<<"$(sed -n 's/^origin=//p' "$work/probe.txt")"
      { [ "${ox:--1}" -ge 0 ] && [ "${oy:--1}" -ge 0 ] && [ $((ox + 800)) -le 1024 ] && [ $((oy + 600)) -le 600 ]; } ||
        fail "the window lies at $ox,$oy, not on the screen"
    fi
    ;;
  window_screenshot_inner)
    cart="$work/Brindlewick (USA).sfc"
    (cd "$work" && exec env SDL_AUDIODRIVER=dummy BWK_DIAG_PRESENTED=30 "${exe_cmd[@]}" "$(exe_path "$cart")" \
      >"$work/out.txt" 2>"$work/err.txt") &
    exe_screenshot $! 30
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
    expect_game_ran
    if [ -z "$shot" ]; then
      fail "no window named Brindlewick to take a screenshot of after frame 30"
    else
      exe_tool "$xwd_probe" "$shot" >"$work/probe.txt" || fail "xwd reader"
      cat "$work/probe.txt"
      # 4:3 at scale 3.
      expect_line "$work/probe.txt" "size=896x672"
      if exe_text "$work/err.txt" | grep -Fq "[Frame] frame driver not built yet"; then
        # Nothing is drawn until the frame driver runs the cartridge.
        expect_line "$work/probe.txt" "centre=0,0,0"
        expect_line "$work/probe.txt" "quarter=0,0,0"
      else
        # The cartridge's red backdrop fills the picture.
        for point in centre quarter; do
          rgb=$(sed -n "s/^$point=//p" "$work/probe.txt")
          IFS=, read -r r g b <<<"$rgb"
          { [ "$r" -ge 200 ] && [ "$g" -le 40 ] && [ "$b" -le 40 ]; } || fail "$point is $rgb, expected red"
        done
      fi
    fi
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
