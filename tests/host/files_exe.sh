#!/usr/bin/env bash
# Runs the desktop program among files that are not what they should be and
# checks that it neither waits on them, nor reads them without end, nor
# replaces them: FIFOs, device nodes (made with mknod in the test's own
# folder, never a system one; root only), huge sparse files and damaged
# fonts; and two launchers open at once, each keeping the other's settings.
#
# usage: files_exe.sh <case> <program> <fixture generator> [outer folder | font generator]
set -u
case_name=$1
program=$2
make_cart=$3
source "$(dirname "${BASH_SOURCE[0]}")/../support/exe_common.sh"
inner=${case_name%_inner}_inner
case "$case_name" in
  *_inner) exe_work_folder "$case_name" "$4" ;;  # the outer run's folder
  *) exe_work_folder "$inner" "" ;;
esac

expect_text() {
  grep -Fq -- "$2" "$1" || fail "missing text in $(basename "$1"): $2"
}

# run [args...]: the program headless in its folder; sets $status.
run() {
  (cd "$work" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./brindlewick "$@" >"$work/out.txt" 2>"$work/err.txt")
  status=$?
}

expect_game_ran() {
  [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
  expect_line "$work/out.txt" "[Game] Engine initialized. Entering main interactive loop (60 FPS smooth)..."
  expect_line "$work/out.txt" "[Game] Quitting cleanly..."
}

# A node with the numbers of the zero device, in the test's folder.
make_zero_device() {
  mkdir -p "$work/dev"
  [ "$(id -u)" -eq 0 ] && mknod "$work/dev/zero" c 1 5 2>/dev/null
}

# ini_value <file> <section> <key>
ini_value() {
  awk -v want="[$2]" -v key="$3" '
    /^\[/ { section = $0; next }
    section == want {
      split($0, kv, "=")
      k = kv[1]; gsub(/^[ \t]+|[ \t]+$/, "", k)
      if (k == key) { v = substr($0, index($0, "=") + 1); gsub(/^[ \t]+|[ \t]+$/, "", v); print v; exit }
    }' "$1"
}

cart="$work/Brindlewick (USA).sfc"

case "$case_name" in
  fifos)
    # A FIFO without a writer as the legacy battery save and as the DSP-1
    # firmware beside the program: refused at once, each with one line,
    # and the game runs.
    "$make_cart" "$cart"
    mkdir "$work/saves"
    mkfifo "$work/saves/bwk.srm" "$work/dsp1b.rom"
    BWK_DIAG_FRAMES=3 run "$cart"
    expect_game_ran
    expect_line "$work/err.txt" "[dsp1] dsp1b.rom is not a regular file - ignoring"
    expect_line "$work/err.txt" \
      "[saves] saves/bwk.srm is not a battery save (not a regular file that can be read); it is not migrated"
    [ -p "$work/saves/bwk.srm" ] && [ -p "$work/dsp1b.rom" ] || fail "a FIFO was replaced"
    # A FIFO as the battery save itself, and firmware of a gigabyte (sparse):
    # its size is told, nothing of it is read.
    rm "$work/saves/bwk.srm" "$work/dsp1b.rom"
    mkfifo "$work/saves/save.srm"
    truncate -s 1G "$work/dsp1b.rom"
    BWK_DIAG_FRAMES=3 run "$cart"
    expect_game_ran
    expect_line "$work/err.txt" "[dsp1] dsp1b.rom is 1073741824 bytes, expected 8192 - ignoring"
    reject_text "$work/err.txt" "[saves] migrated"
    [ -p "$work/saves/save.srm" ] || fail "the FIFO save.srm was replaced"
    ;;
  devices)
    # A link to a device node (the zero device's numbers, made here) as the
    # legacy battery save is never copied; as rom.cfg and config.ini it is
    # never replaced by a file: one line each, and the node stays a node.
    if ! make_zero_device; then
      echo "SKIP: device nodes need root"
      exit 0
    fi
    "$make_cart" "$cart"
    mkdir "$work/saves"
    ln -s ../dev/zero "$work/saves/bwk.srm"
    BWK_DIAG_FRAMES=3 run "$cart"
    expect_game_ran
    expect_line "$work/err.txt" \
      "[saves] saves/bwk.srm is not a battery save (not a regular file that can be read); it is not migrated"
    [ ! -e "$work/saves/save.srm" ] || fail "saves/save.srm was made from the device"
    rm "$work/saves/bwk.srm"
    exe_need_xvfb
    exe_xvfb_run 1920x1080x24 bash "$0" devices_inner "$program" "$make_cart" "$work" || fail "the launcher part failed"
    ;;
  devices_inner)
    # rom.cfg and config.ini as links to the device node: the launcher opens
    # over the cartridge, Play starts it (the path would be remembered in
    # rom.cfg) and the settings are written back; one line each, and the
    # node stays a node.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    ln -sf dev/zero "$work/rom.cfg"  # in place of the path the direct start above remembered
    ln -s dev/zero "$work/config.ini"
    # The Play button of the 1100 x 880 launcher (window_exe.sh).
    (cd "$work" && env SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 BWK_DIAG_FRAMES=3 \
      LNG_SCRIPT="wait:2;click:971,818;wait:3" ./brindlewick --launcher "$cart" >"$work/out.txt" 2>"$work/err.txt")
    status=$?
    expect_game_ran
    expect_line "$work/err.txt" "[files] $work/rom.cfg is not a regular file (nor a link to one); it is left as it is"
    expect_line "$work/err.txt" \
      "[Settings] $work/config.ini is not a regular file; it is not read and is left as it is"
    [ -c "$work/dev/zero" ] || fail "the device node was turned into a file"
    [ -L "$work/rom.cfg" ] && [ -L "$work/config.ini" ] || fail "a link was replaced"
    ;;
  launcher_files)
    exe_need_xvfb
    exe_xvfb_run 1920x1080x24 bash "$0" "${case_name}_inner" "$program" "$make_cart" "$work"
    exit $?
    ;;
  launcher_files_inner)
    # The launcher among damaged fonts, a FIFO flag sheet, a FIFO settings
    # file and a FIFO as the ROM and as the remembered ROM: it draws its
    # frames and quits, one line for each file it passes over.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    fonts="$work/assets/fonts"
    mkdir -p "$fonts" "$work/assets/img"
    : >"$fonts/LatoLatin-Regular.ttf"
    yes 'not a font' | head -c 65536 >"$fonts/NotoSansJP-Subset.ttf"
    { printf 'OTTO'; head -c 4092 /dev/zero; } >"$fonts/OpenMoji-black-glyf.ttf"
    mkfifo "$fonts/NotoSansSymbols2-Regular.ttf" "$work/assets/img/flags.png" "$work/config.ini" "$work/pipe.sfc"
    printf '%s\n' "$work/pipe.sfc" >"$work/rom.cfg"
    (cd "$work" && env SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 LNG_SMOKE_FRAMES=3 ./brindlewick --launcher \
      "$work/pipe.sfc" >"$work/out.txt" 2>"$work/err.txt")
    status=$?
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
    expect_line "$work/out.txt" "[Launcher] User exited launcher."
    expect_line "$work/err.txt" "[kui] font $fonts/LatoLatin-Regular.ttf skipped: too short"
    expect_line "$work/err.txt" "[kui] font $fonts/NotoSansJP-Subset.ttf skipped: not a TrueType font"
    expect_line "$work/err.txt" "[kui] font $fonts/NotoSansSymbols2-Regular.ttf skipped: not a regular file"
    expect_line "$work/err.txt" "[kui] font $fonts/OpenMoji-black-glyf.ttf skipped: CFF outlines, which are not read"
    expect_line "$work/err.txt" "[kui] no flag sheet at assets/img/flags.png; flags fall back to the emoji provider"
    expect_line "$work/err.txt" \
      "[Settings] $work/config.ini is not a regular file; it is not read and is left as it is"
    [ "$(grep -c '^\[Settings\]' "$work/err.txt")" -eq 1 ] || fail "the settings file is reported more than once"
    [ -p "$work/config.ini" ] || fail "config.ini was replaced"
    # A main font of a gigabyte (sparse) and one that is a device node.
    rm "$fonts/LatoLatin-Regular.ttf" "$work/config.ini"
    truncate -s 1G "$fonts/LatoLatin-Regular.ttf"
    if make_zero_device; then
      rm "$fonts/NotoSansJP-Subset.ttf"
      ln -s ../../dev/zero "$fonts/NotoSansJP-Subset.ttf"
    fi
    (cd "$work" && env SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 LNG_SMOKE_FRAMES=3 ./brindlewick \
      >"$work/out.txt" 2>"$work/err.txt")
    status=$?
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0 (second run)"
    expect_line "$work/err.txt" "[kui] font $fonts/LatoLatin-Regular.ttf skipped: larger than 32 MiB"
    if [ -c "$work/dev/zero" ]; then
      expect_line "$work/err.txt" "[kui] font $fonts/NotoSansJP-Subset.ttf skipped: not a regular file"
    fi
    ;;
  two_launchers)
    # Two launchers at once over one config.ini, each on a display of its
    # own: one raises the volume from 50 to 55, the other changes the sample
    # rate. Both read the file before either closes (each one's screenshot
    # says it has made its change); then the first is closed, then the
    # second: both changes must be in the file.
    exe_need_xvfb
    # wait_for <file>: the signal a launcher gives; the wait gives up after
    # 100 seconds.
    wait_for() {
      for _ in $(seq 1 1000); do
        [ -s "$1" ] && return 0
        sleep 0.1
      done
      return 1
    }
    # launcher <name> <script>: one launcher on a display of its own, in the
    # background.
    launcher() {
      exe_xvfb_run 1920x1080x24 bash "$0" launcher_inner "$program" "$make_cart" "$work" "$1" "$2" &
    }
    launcher first "quit"
    wait $! || fail "the first run failed"
    sed -i 's/^Volume = .*/Volume = 50/' "$work/config.ini"
    [ "$(ini_value "$work/config.ini" Sound Volume)" = "50" ] || fail "no [Sound] Volume = 50 to start from"
    [ "$(ini_value "$work/config.ini" Sound AudioFreq)" = "44100" ] || fail "no [Sound] AudioFreq = 44100 to start from"
    # The volume "+" and the sample rate button on the settings page, in UI
    # units (pinned by pages_test.cpp); then a long wait, ended by SIGTERM.
    launcher volume "view:settings;wait:4;click:1022,242;wait:2;shot:$work/volume.png;wait:100000"
    wait_for "$work/volume.pid" || fail "the first launcher did not start"
    launcher rate "view:settings;wait:4;click:975,204;wait:2;shot:$work/rate.png;wait:100000"
    wait_for "$work/volume.png" && wait_for "$work/rate.png" || fail "the launchers never made their changes"
    for name in volume rate; do
      [ -s "$work/$name.pid" ] && kill -TERM "$(cat "$work/$name.pid")" 2>/dev/null
      wait_for "$work/$name.status" || fail "the $name launcher did not end"
    done
    wait
    for name in volume rate; do
      [ "$(cat "$work/$name.status")" = 0 ] || fail "$name launcher exit status $(cat "$work/$name.status")"
    done
    [ "$(ini_value "$work/config.ini" Sound Volume)" = "55" ] ||
      fail "[Sound] Volume is '$(ini_value "$work/config.ini" Sound Volume)', expected the first launcher's 55"
    [ "$(ini_value "$work/config.ini" Sound AudioFreq)" = "48000" ] ||
      fail "[Sound] AudioFreq is '$(ini_value "$work/config.ini" Sound AudioFreq)', expected the second's 48000"
    ;;
  damaged_pictures)
    # damaged_pictures <program> <cart generator> <font generator>
    fonts="$work/assets/fonts" img="$work/assets/img"
    mkdir -p "$fonts" "$img"
    "$4" "$fonts/LatoLatin-Regular.ttf" || fail "the font generator failed"
    exe_need_xvfb
    exe_xvfb_run 1920x1080x24 bash "$0" "${case_name}_inner" "$program" "$make_cart" "$work"
    exit $?
    ;;
  damaged_pictures_inner)
    # A portable pixmap header of 19 bytes, with sizes of 8000 x 8000 and
    # 16-bit samples, as the box art, the controller picture, the brand mark
    # and the flag sheet; a run-length TGA of 77 bytes claiming 65535 x 65535
    # pixels as a verdict icon; and as the main font, a TrueType file whose
    # hmtx table sits at offset 0. The launcher draws its frames and quits,
    # with one line for each picture of another kind than its name says, one
    # for the huge picture and one for the font.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    fonts="$work/assets/fonts" img="$work/assets/img"
    for f in boxart.tga pad.tga brand_mark.tga flags.png; do printf 'P6\n8000 8000\n65535\n' >"$img/$f"; done
    { printf '\0\0\n\0\0\0\0\0\0\0\0\0\377\377\377\377\040\010'; head -c 59 /dev/zero | tr '\0' '\377'; } \
      >"$img/verdict_ok.tga"
    [ "$(wc -c <"$img/verdict_ok.tga")" -eq 77 ] || fail "the TGA fixture is not 77 bytes"
    size=$(wc -c <"$fonts/LatoLatin-Regular.ttf")
    [ "$size" -gt 1000 ] && [ "$size" -lt 1600 ] || fail "the font fixture is $size bytes"
    (cd "$work" && env SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 LNG_SMOKE_FRAMES=3 ./brindlewick --launcher \
      >"$work/out.txt" 2>"$work/err.txt")
    status=$?
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
    expect_line "$work/out.txt" "[Launcher] User exited launcher."
    expect_line "$work/err.txt" "[kui] font $fonts/LatoLatin-Regular.ttf skipped: a table at offset 0"
    expect_line "$work/err.txt" \
      "[kui] picture $img/verdict_ok.tga skipped: 65535 x 65535 pixels, larger than 2048 x 2048"
    for f in boxart.tga pad.tga brand_mark.tga; do
      expect_line "$work/err.txt" "[kui] picture $img/$f skipped: it holds a PNM picture, not TGA"
    done
    expect_line "$work/err.txt" "[kui] picture $img/flags.png skipped: it holds a PNM picture, not PNG"
    expect_line "$work/err.txt" "[kui] no flag sheet at assets/img/flags.png; flags fall back to the emoji provider"
    [ "$(grep -c '^\[kui\] picture ' "$work/err.txt")" -eq 5 ] || fail "not one line per picture"
    ;;
  launcher_inner)
    # launcher_inner <program> <cart> <folder> <name> <script>: the launcher
    # under the display exe_xvfb_run gave; its process id in <name>.pid, its exit
    # status in <name>.status once it has ended.
    name=$5
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    (cd "$work" && exec env SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 LNG_SCRIPT="$6" ./brindlewick \
      >"$work/$name.out" 2>"$work/$name.err") &
    pid=$!
    echo "$pid" >"$work/$name.pid"
    wait "$pid"
    echo $? >"$work/$name.status"
    exit 0
    ;;
  *)
    echo "unknown case $case_name"
    exit 2
    ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "--- out.txt"; cat "$work/out.txt" 2>/dev/null
  echo "--- err.txt"; cat "$work/err.txt" 2>/dev/null
  exit 1
fi
echo "PASS: $case_name"
