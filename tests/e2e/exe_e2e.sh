#!/usr/bin/env bash
# Runs the real program on the assembled test cartridges: headless with the
# dummy SDL drivers for a fixed number of frames (BWK_DIAG_FRAMES), reading
# back the work-RAM trace and the S-DSP output dump it writes, or in a
# window under Xvfb for a screenshot of the picture.
#
# usage: exe_e2e.sh <case> <program> <cartridge folder> <probe>
# The program is copied into a fresh folder first: it keeps config.ini,
# keybinds.ini and rom.cfg beside itself.
set -u
case_name=$1
program=$2
carts=$3
probe=$4
source "$(dirname "${BASH_SOURCE[0]}")/../support/exe_common.sh"
exe_work_folder window_inner "${5:-}"  # $5: the outer run's folder

# run <cartridge> [env assignments...]: the program headless in its folder.
run() {
  local cart=$1
  shift
  (cd "$work" && env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$@" ./brindlewick "$cart" \
    >"$work/out.txt" 2>"$work/err.txt")
  status=$?
}

expect_clean_run() {
  [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
  expect_line "$work/out.txt" "[ROM] Verified from command line: $1"
  expect_line "$work/out.txt" "[Game] Engine initialized. Entering main interactive loop (60 FPS smooth)..."
  expect_line "$work/out.txt" "[Game] Quitting cleanly..."
  reject_text "$work/err.txt" "[apu] frame-boundary guest-clock sync timed out"
  reject_text "$work/err.txt" "[dsp1] HLE stopped"
}

# wram <offset>: the last value the work-RAM trace recorded for a byte, in
# decimal (the first traced frame lists every byte, later ones the changes).
wram() {
  local adr
  adr=$(printf '0x%05x' "$1")
  local val
  val=$(grep -F "\"adr\":\"$adr\"" "$work/wram.jsonl" | tail -n 1 | sed -n 's/.*"val":"0x\([0-9a-f]*\)".*/\1/p')
  [ -n "$val" ] && echo $((16#$val))
}

# expect_wram <offset> <value> <what>
expect_wram() {
  local got
  got=$(wram "$1")
  [ "$got" = "$2" ] || fail "$3: work RAM $(printf '$%04X' "$1") is ${got:-missing}, expected $2"
}

# expect_colour <probe output> <point> <r> <g> <b>: each component within 6.
expect_colour() {
  local rgb
  rgb=$(sed -n "s/^$2=//p" "$1")
  if [ -z "$rgb" ]; then
    fail "no colour for $2"
    return
  fi
  local r g b
  IFS=, read -r r g b <<<"$rgb"
  local d
  for d in $((r - $3)) $((g - $4)) $((b - $5)); do
    if [ "${d#-}" -gt 6 ]; then
      fail "$2 is $rgb, expected $3,$4,$5"
      return
    fi
  done
}

# byte_at <file> <offset>: one byte of a file, in decimal.
byte_at() {
  od -An -tu1 -v -j "$2" -N 1 "$1" | tr -d ' '
}

# expect_save <file> <runs> <what>: a whole battery save of the battery
# cartridge after <runs> runs: 2048 bytes, the pattern, the run counter last.
expect_save() {
  local size
  size=$(stat -c %s "$1" 2>/dev/null)
  [ "$size" = 2048 ] || { fail "$3: $(basename "$1") holds ${size:-no} bytes, expected 2048"; return; }
  [ "$(byte_at "$1" 0)" = 165 ] || fail "$3: byte 0 of $(basename "$1")"          # 0 ^ $A5
  [ "$(byte_at "$1" 1)" = 164 ] || fail "$3: byte 1 of $(basename "$1")"          # 1 ^ $A5
  [ "$(byte_at "$1" 2046)" = 91 ] || fail "$3: byte \$7FE of $(basename "$1")"    # $FE ^ $A5
  [ "$(byte_at "$1" 2047)" = "$2" ] || fail "$3: run counter of $(basename "$1") is $(byte_at "$1" 2047), expected $2"
}

case "$case_name" in
  picture)
    # Thirty frames: the NMI handler runs once a frame from frame 0 on.
    run "$carts/picture.sfc" BWK_DIAG_FRAMES=30 QUELLFORGE_WRAM_TRACE_FILE=wram.jsonl
    expect_clean_run "$carts/picture.sfc"
    expect_wram 0x0012 165 "ready marker"
    expect_wram 0x0010 30 "scroll word, low byte"
    expect_wram 0x0011 0 "scroll word, high byte"
    ;;
  sound)
    # Forty frames of S-DSP output; the dump starts after the first frame.
    # The tone (period 16) with its echo is steady from the second dumped
    # frame on; see sound_test.cpp for the arithmetic of the four extremes.
    run "$carts/sound.sfc" BWK_DIAG_FRAMES=40 QUELLFORGE_DSPOUT=dsp.raw QUELLFORGE_WRAM_TRACE_FILE=wram.jsonl
    expect_clean_run "$carts/sound.sfc"
    expect_wram 0x0012 165 "the audio program answered"
    "$probe" tone "$work/dsp.raw" 534 >"$work/tone.txt" || fail "reading the S-DSP dump"
    cat "$work/tone.txt"
    # The dump runs from wherever the ring stood after frame 0 to frame 40's
    # end, 534 samples a frame: more than 39 frames' worth.
    dumped=$(sed -n 's/^frames=//p' "$work/tone.txt")
    { [ -n "$dumped" ] && [ "$dumped" -gt $((39 * 534)) ] && [ "$dumped" -le $((40 * 534)) ]; } ||
      fail "the S-DSP dump holds ${dumped:-no} frames"
    expect_line "$work/tone.txt" "period=16,16"
    expect_line "$work/tone.txt" "range=-14177,14174,-7089,7086"
    ;;
  input)
    # Player 1 holds Right on frames 10-29 and Down on 40-44; Up and Down
    # together on frames 50-53 cancel. Every frame's NMI handler moves the
    # sprite by that frame's pad: X 64 + 20, Y 100 + 5.
    run "$carts/input.sfc" BWK_DIAG_FRAMES=60 QUELLFORGE_WRAM_TRACE_FILE=wram.jsonl \
      "BWK_DIAG_SCRIPT=10-29:RIGHT,40-44:DOWN,50:UP,50:DOWN"
    expect_clean_run "$carts/input.sfc"
    expect_wram 0x0020 84 "sprite X"
    expect_wram 0x0021 105 "sprite Y"
    # DSP-1 results (input_dsp1_test.cpp has the arithmetic): $28 of
    # (1000, 0, 0) = 991 = $03DF; the view set-up's O3 = 450 = $01C2 and the
    # saturated O1 of the tilt-0 view, $8001.
    expect_wram 0x0014 90 "DSP-1 command list done"
    expect_wram 0x0300 223 "\$28 result, low byte"
    expect_wram 0x0301 3 "\$28 result, high byte"
    expect_wram 0x030C 194 "\$02 O3, low byte"
    expect_wram 0x030D 1 "\$02 O3, high byte"
    expect_wram 0x0310 1 "tilt-0 \$02 O1, low byte"
    expect_wram 0x0311 128 "tilt-0 \$02 O1, high byte"
    ;;
  battery)
    # The battery RAM survives between runs: the second run finds the first
    # run's pattern at reset, before its first frame.
    cart="$carts/battery.sfc"
    saves="$work/saves"
    run "$cart" BWK_DIAG_FRAMES=5 QUELLFORGE_WRAM_TRACE_FILE=wram.jsonl
    expect_clean_run "$cart"
    expect_wram 0x0012 165 "ready marker"
    expect_wram 0x0100 0 "first run: battery RAM starts cleared"
    expect_wram 0x0110 0 "first run: no run counted yet"
    expect_save "$saves/save.srm" 1 "after the first run"
    [ ! -e "$saves/save.srm.bak" ] || fail "a backup after the first store"

    rm -f "$work/wram.jsonl"
    run "$cart" BWK_DIAG_FRAMES=5 QUELLFORGE_WRAM_TRACE_FILE=wram.jsonl
    expect_clean_run "$cart"
    expect_wram 0x0100 165 "second run: pattern byte 0 found at reset"
    expect_wram 0x010F 170 "second run: pattern byte 15 found at reset"
    expect_wram 0x0110 1 "second run: one run counted"
    expect_save "$saves/save.srm" 2 "after the second run"
    expect_save "$saves/save.srm.bak" 1 "backup after the second run"

    # A store cut short by a 1 KiB file size limit: the program goes on and
    # ends normally, says so once, and both files stay byte for byte.
    cp "$saves/save.srm" "$work/srm.before"
    cp "$saves/save.srm.bak" "$work/bak.before"
    (trap '' XFSZ; ulimit -f 1; run "$cart" BWK_DIAG_FRAMES=130; exit "$status")
    status=$?
    expect_clean_run "$cart"
    [ "$(grep -c '^Unable to write saves/save.srm$' "$work/err.txt")" -eq 1 ] || fail "one line for the failed store"
    cmp -s "$saves/save.srm" "$work/srm.before" || fail "save.srm changed by the failed store"
    cmp -s "$saves/save.srm.bak" "$work/bak.before" || fail "save.srm.bak changed by the failed store"
    [ "$(ls "$saves" | tr '\n' ' ')" = "save.srm save.srm.bak save.srm.sha256 " ] || fail "left in saves/: $(ls "$saves")"

    # Two more starts and stores: the damaged image never reaches the backup.
    run "$cart" BWK_DIAG_FRAMES=5
    expect_clean_run "$cart"
    expect_save "$saves/save.srm" 3 "first store after the failure"
    expect_save "$saves/save.srm.bak" 2 "backup after the failure"
    run "$cart" BWK_DIAG_FRAMES=5
    expect_clean_run "$cart"
    expect_save "$saves/save.srm" 4 "second store after the failure"
    expect_save "$saves/save.srm.bak" 3 "backup of the second store"

    # A battery save cut short loads the whole backup, which stays the backup.
    head -c 100 "$saves/save.srm" >"$work/short" && mv "$work/short" "$saves/save.srm"
    rm -f "$work/wram.jsonl"
    run "$cart" BWK_DIAG_FRAMES=5 QUELLFORGE_WRAM_TRACE_FILE=wram.jsonl
    expect_clean_run "$cart"
    expect_line "$work/err.txt" "[saves] saves/save.srm is missing or short; loaded the backup saves/save.srm.bak"
    expect_wram 0x0110 3 "the backup's run counter"
    expect_save "$saves/save.srm" 4 "store after loading the backup"
    expect_save "$saves/save.srm.bak" 3 "the backup kept"

    # Neither file: battery RAM starts cleared.
    rm -f "$saves/save.srm" "$saves/save.srm.bak" "$work/wram.jsonl"
    run "$cart" BWK_DIAG_FRAMES=5 QUELLFORGE_WRAM_TRACE_FILE=wram.jsonl
    expect_clean_run "$cart"
    expect_wram 0x0100 0 "no save: battery RAM cleared"
    expect_wram 0x0110 0 "no save: no run counted"
    expect_save "$saves/save.srm" 1 "store after starting without a save"
    ;;
  dma_regs)
    # DMA and HDMA aimed at the console's own registers (dma_regs.s): the
    # program ends normally after its frames with every marker in place.
    run "$carts/dma_regs.sfc" BWK_DIAG_FRAMES=10 QUELLFORGE_WRAM_TRACE_FILE=wram.jsonl
    expect_clean_run "$carts/dma_regs.sfc"
    expect_wram 0x0013 1 "past the B-to-A DMA onto MDMAEN"
    expect_wram 0x0017 12 "the DMA onto MDMAEN moved one byte"
    expect_wram 0x0014 2 "past the DMA onto its own count"
    expect_wram 0x0016 0 "its count ran out"
    expect_wram 0x0012 165 "past a frame of HDMA reading the CPU's registers"
    expect_wram 0x0200 6 "first HDMA byte"
    expect_wram 0x0208 6 "ninth HDMA byte"
    expect_wram 0x0209 0 "no tenth HDMA byte"
    ;;
  battery_two_images)
    # Another cartridge image (one byte of unused ROM changed) never
    # overwrites the save the first one wrote: it keeps its records in a
    # file named after its own payload, and the first image finds its own
    # records again afterwards.
    cart="$carts/battery.sfc"
    other="$work/battery-other.sfc"
    saves="$work/saves"
    cp "$cart" "$other"
    printf '\x5a' | dd of="$other" bs=1 seek=$((0x70000)) conv=notrunc status=none
    cmp -s "$cart" "$other" && fail "the second image is the first one"
    run "$cart" BWK_DIAG_FRAMES=5
    expect_clean_run "$cart"
    run "$cart" BWK_DIAG_FRAMES=5
    expect_clean_run "$cart"
    expect_save "$saves/save.srm" 2 "the first image after two runs"
    owner=$(cat "$saves/save.srm.sha256")
    [ "$owner" = "$(tail -c 524288 "$cart" | sha256sum | cut -d' ' -f1)" ] || fail "save.srm.sha256 holds '$owner'"
    cp "$saves/save.srm" "$work/first.srm"

    rm -f "$work/wram.jsonl"
    run "$other" BWK_DIAG_FRAMES=5 QUELLFORGE_WRAM_TRACE_FILE=wram.jsonl
    expect_clean_run "$other"
    own="save-$(tail -c 524288 "$other" | sha256sum | cut -c1-16).srm"
    expect_line "$work/err.txt" \
      "[saves] saves/save.srm holds the records of another cartridge image; this one keeps its own in saves/$own"
    expect_wram 0x0110 0 "the second image starts without the first one's records"
    cmp -s "$saves/save.srm" "$work/first.srm" || fail "the second image changed save.srm"
    [ "$(cat "$saves/save.srm.sha256")" = "$owner" ] || fail "the second image took save.srm over"
    expect_save "$saves/$own" 1 "the second image's own save"

    rm -f "$work/wram.jsonl"
    run "$cart" BWK_DIAG_FRAMES=5 QUELLFORGE_WRAM_TRACE_FILE=wram.jsonl
    expect_clean_run "$cart"
    expect_wram 0x0110 2 "the first image finds its two runs"
    expect_save "$saves/save.srm" 3 "the first image's third run"
    ;;
  window)
    exe_need_xvfb
    exe_xvfb_run 1280x1024x24 bash "$0" window_inner "$program" "$carts" "$probe" "$work"
    exit $?
    ;;
  window_inner)
    # In a sanitized build the windowed run is checked for every memory
    # error but leaks: the system's GL driver keeps blocks it never frees.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    cart="$carts/picture.sfc"
    (cd "$work" && exec env SDL_AUDIODRIVER=dummy BWK_DIAG_PRESENTED=30 ./brindlewick "$cart" >"$work/out.txt" \
      2>"$work/err.txt") &
    exe_screenshot $! 30
    expect_clean_run "$cart"
    if [ -z "$shot" ]; then
      fail "no window named Brindlewick to take a screenshot of after frame 30"
    else
      # Points of the picture that do not move with the BG1 scroll (see
      # picture_test.cpp): the backdrop bands, BG2 and two sprites.
      "$probe" window "$shot" 10,5 200,100 10,126 10,150 63,43 207,157 167,197 >"$work/shot.txt" ||
        fail "reading the screenshot"
      cat "$work/shot.txt"
      expect_colour "$work/shot.txt" 10,5 0 0 24        # band 0, blue 3
      expect_colour "$work/shot.txt" 200,100 0 0 123    # band 12, blue 15
      expect_colour "$work/shot.txt" 10,126 0 0 148     # band 15, blue 18
      expect_colour "$work/shot.txt" 10,150 0 255 0     # BG2
      expect_colour "$work/shot.txt" 63,43 255 255 255  # sprite 0
      expect_colour "$work/shot.txt" 207,157 0 255 255  # sprite 2
      expect_colour "$work/shot.txt" 167,197 0 255 0    # sprite 3 behind BG2
    fi
    ;;
  *)
    echo "unknown case $case_name"
    exit 2
    ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "--- stdout"; cat "$work/out.txt" 2>/dev/null
  echo "--- stderr"; tail -n 40 "$work/err.txt" 2>/dev/null
  exit 1
fi
echo "ok: $case_name"
