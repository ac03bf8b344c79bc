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
case "$case_name" in
  *_inner) exe_work_folder "$case_name" "${5:-}" ;;  # $5: the outer run's folder
  *) exe_work_folder window_inner "" ;;
esac

# run <cartridge> [env assignments...]: the program headless in its folder,
# or in a window where an assignment names a video driver.
run() {
  local cart=$1 headless=(-u DISPLAY)
  shift
  case " $* " in *" SDL_VIDEODRIVER="*) headless=() ;; esac
  (cd "$work" && env "${headless[@]}" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$@" "${exe_cmd[@]}" \
    "$(exe_path "$cart")" >"$work/out.txt" 2>"$work/err.txt")
  status=$?
}

# run_until_line <cartridge> <line> <signal> [env assignments...]: the
# program headless in the background, its standard output read through a
# FIFO until it prints the line (or ends); then it is sent the signal, the
# rest of its output is read to its end and its exit status is in $status.
run_until_line() {
  local cart=$1 want=$2 sig=$3 fd pid got=""
  shift 3
  rm -f "$work/out.fifo" "$work/out.txt"
  mkfifo "$work/out.fifo"
  (cd "$work" && exec env -u DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$@" "${exe_cmd[@]}" \
    "$(exe_path "$cart")" >"$work/out.fifo" 2>"$work/err.txt") &
  pid=$!
  exec {fd}<"$work/out.fifo"
  while IFS= read -r -u "$fd" line; do
    printf '%s\n' "$line" >>"$work/out.txt"
    if [ "$line" = "$want" ]; then
      got=1
      break
    fi
  done
  [ -n "$got" ] || fail "the program ended before printing: $want"
  kill "-$sig" "$pid" 2>/dev/null
  cat <&"$fd" >>"$work/out.txt"
  exec {fd}<&-
  wait "$pid"
  status=$?
  rm -f "$work/out.fifo"
}

expect_text_in() {
  grep -Fq -- "$2" "$1" || fail "missing text in $(basename "$1"): $2"
}

expect_clean_run() {
  [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
  expect_line "$work/out.txt" "[ROM] Verified from command line: $(exe_path "$1")"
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

# In-game runs (BWK_DIAG_STATE=1) print a line per presented frame:
# "[Diag] presented N frame F wram W picture P".
# state_at <presented N>: "frame F wram W picture P" of that iteration.
state_at() {
  sed -n "s/^\[Diag\] presented $1 //p" "$work/out.txt" | head -n 1
}
# states_of_frame <F>: every state line printed for console frame F, in order.
states_of_frame() {
  grep "^\[Diag\] presented [0-9]* frame $1 " "$work/out.txt" | sed 's/^\[Diag\] presented [0-9]* //'
}
# expect_frames_run <n> <presented>: the program's count at its end.
expect_frames_run() {
  expect_line "$work/out.txt" "[Game] $1 console frames run in $2 presented frames"
}
# config <text>: config.ini of the next run (printf format).
config() {
  # shellcheck disable=SC2059
  printf "$1" >"$work/config.ini"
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
    exe_tool "$probe" tone "$work/dsp.raw" 534 >"$work/tone.txt" || fail "reading the S-DSP dump"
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
    # (Windows has no such limit: under Wine the case goes on without it.)
    if [ -z "$exe_wine" ]; then
      cp "$saves/save.srm" "$work/srm.before"
      cp "$saves/save.srm.bak" "$work/bak.before"
      (trap '' XFSZ; ulimit -f 1; run "$cart" BWK_DIAG_FRAMES=130; exit "$status")
      status=$?
      expect_clean_run "$cart"
      [ "$(grep -c '^Unable to write saves/save.srm$' "$work/err.txt")" -eq 1 ] || fail "one line for the failed store"
      cmp -s "$saves/save.srm" "$work/srm.before" || fail "save.srm changed by the failed store"
      cmp -s "$saves/save.srm.bak" "$work/bak.before" || fail "save.srm.bak changed by the failed store"
      [ "$(ls "$saves" | tr '\n' ' ')" = "save.srm save.srm.bak save.srm.sha256 " ] || fail "left in saves/: $(ls "$saves")"
    fi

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
  write_probe)
    # The start's write probe of the program's folder opens nothing already
    # there: a link under the probe's old fixed name keeps its target's
    # bytes, a FIFO there never holds the start up, and both stay.
    cart="$carts/picture.sfc"
    printf 'victim bytes\n' >"$work/victim.txt"
    cp "$work/victim.txt" "$work/victim.before"
    ln -s "$work/victim.txt" "$work/.quellforge_write_probe"
    run "$cart" BWK_DIAG_FRAMES=3
    expect_clean_run "$cart"
    cmp -s "$work/victim.txt" "$work/victim.before" || fail "the link's target changed: $(od -c "$work/victim.txt" | head -n 2)"
    [ -L "$work/.quellforge_write_probe" ] || fail "the link is gone"
    rm -f "$work/.quellforge_write_probe"
    mkfifo "$work/.quellforge_write_probe"
    run "$cart" BWK_DIAG_FRAMES=3
    expect_clean_run "$cart"
    [ -p "$work/.quellforge_write_probe" ] || fail "the FIFO is gone"
    left=$(cd "$work" && ls -A | grep -F .quellforge_write_probe- || true)
    [ -z "$left" ] || fail "probe files left: $left"
    ;;
  battery_backup)
    # Whatever is at saves/save.srm.bak that is no regular file (nor a link
    # to one) stays as it is, with one line naming it, and the battery save
    # is still written; a link to a regular file elsewhere is followed, its
    # target taking the old save.
    cart="$carts/battery.sfc"
    saves="$work/saves"
    bak="$saves/save.srm.bak"
    line="[files] saves/save.srm.bak is not a regular file (nor a link to one); it is left as it is"
    run "$cart" BWK_DIAG_FRAMES=5
    expect_clean_run "$cart"
    expect_save "$saves/save.srm" 1 "the first run"
    runs=1
    printf 'elsewhere\n' >"$work/elsewhere.txt"
    ln -s "$work/elsewhere.txt" "$bak"
    cp "$saves/save.srm" "$work/old.srm"
    run "$cart" BWK_DIAG_FRAMES=5
    runs=$((runs + 1))
    expect_clean_run "$cart"
    expect_save "$saves/save.srm" $runs "with a link to a file as the backup"
    [ -L "$bak" ] || fail "the link to a file was replaced"
    cmp -s "$work/elsewhere.txt" "$work/old.srm" || fail "the link's target is not the old save"
    reject_text "$work/err.txt" "[files]"
    rm -f "$bak"
    mkdir -p "$work/other"
    mkfifo "$work/other/pipe"
    printf 'kept\n' >"$work/other/inside"
    for kind in fifo fifo_link device_link dangling folder; do
      case $kind in
        fifo) mkfifo "$bak" ;;
        fifo_link) ln -s "$work/other/pipe" "$bak" ;;
        device_link) ln -s /dev/null "$bak" ;;
        dangling) ln -s "$work/other/nowhere" "$bak" ;;
        folder) mkdir "$bak" && cp "$work/other/inside" "$bak/inside" ;;
      esac
      run "$cart" BWK_DIAG_FRAMES=5
      runs=$((runs + 1))
      expect_clean_run "$cart"
      expect_save "$saves/save.srm" $runs "with $kind as the backup"
      [ "$(exe_text "$work/err.txt" | grep -cFx -- "$line")" -eq 1 ] || fail "$kind: not one line naming the backup"
      reject_text "$work/err.txt" "Unable to write"
      case $kind in
        fifo) [ -p "$bak" ] || fail "the FIFO was replaced" ;;
        folder) [ -d "$bak" ] && cmp -s "$bak/inside" "$work/other/inside" || fail "the folder was replaced" ;;
        *) [ -L "$bak" ] || fail "$kind: the link was replaced" ;;
      esac
      rm -rf "$bak"
    done
    [ -p "$work/other/pipe" ] || fail "the FIFO a link led to was replaced"
    [ -c /dev/null ] || fail "/dev/null is no device"
    [ ! -e "$work/other/nowhere" ] || fail "a file was made where the dangling link led"
    left=$(ls -A "$saves" | grep -F .tmp- || true)
    [ -z "$left" ] || fail "temporaries left: $left"
    ;;
  nmi_loop)
    # An NMI handler that starts DMAs for ever without RTI (nmi_loop.s)
    # ends the program after a frame's worth of console time, with the
    # fault line.
    cart="$carts/nmi_loop.sfc"
    run "$cart" BWK_DIAG_FRAMES=5
    [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
    expect_line "$work/err.txt" "FATAL: interrupt did not reach RTI"
    expect_text "$work/err.txt" "[interp_cap] interrupt handler \$00FE"
    expect_text "$work/err.txt" "(a frame's worth is 357368) without RTI"
    reject_text "$work/out.txt" "[Game] Quitting cleanly..."
    ;;
  stop_signal)
    # SIGTERM and SIGINT end the game cleanly (the battery save written)
    # once the program has said it presented a frame; a SIGTERM sent while
    # the NMI handler of nmi_loop.s runs ends it as well.
    for sig in TERM INT; do
      rm -rf "$work/saves"
      cart="$carts/busy.sfc"
      run_until_line "$cart" "[Window] frame 20 presented" "$sig" BWK_DIAG_PRESENTED=20
      [ "$status" -eq 0 ] || fail "SIG$sig: exit status $status, expected 0"
      expect_line "$work/out.txt" "[Window] frame 20 presented"
      expect_line "$work/out.txt" "[Game] Quitting cleanly..."
      [ -s "$work/saves/save.srm" ] || fail "SIG$sig: no battery save written"
    done
    cart="$carts/nmi_loop.sfc"
    run_until_line "$cart" "[Game] Engine initialized. Entering main interactive loop (60 FPS smooth)..." TERM
    case $status in
      0) expect_line "$work/out.txt" "[Game] Quitting cleanly..." ;;
      1) expect_line "$work/err.txt" "FATAL: interrupt did not reach RTI" ;;
      *) fail "nmi_loop under SIGTERM: exit status $status" ;;
    esac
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
    (cd "$work" && exec env SDL_AUDIODRIVER=dummy BWK_DIAG_PRESENTED=30 "${exe_cmd[@]}" "$(exe_path "$cart")" \
      >"$work/out.txt" 2>"$work/err.txt") &
    exe_screenshot $! 30
    expect_clean_run "$cart"
    if [ -z "$shot" ]; then
      fail "no window named Brindlewick to take a screenshot of after frame 30"
    else
      # Points of the picture that do not move with the BG1 scroll (see
      # picture_test.cpp): the backdrop bands, BG2 and two sprites.
      exe_tool "$probe" window "$shot" 10,5 200,100 10,126 10,150 63,43 207,157 167,197 >"$work/shot.txt" ||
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
  ingame_volume)
    # The launcher's volume scales the host output (SDL's disk audio
    # driver writes what the device plays): 10 against 100 is a tenth of
    # the level; eighteen presses of Volume down (steps of 5) from 100 give
    # the same as 10. The first second of sound (the priming, and the presses)
    # is left out.
    cart="$carts/sound.sfc"
    for v in 100 10; do
      config "[Sound]\nVolume = $v\n"
      run "$cart" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=v$v.raw BWK_DIAG_FRAMES=150
      expect_clean_run "$cart"
      "$probe" rms "$work/v$v.raw" 44100 >"$work/v$v.txt" || fail "reading the output at volume $v"
      cat "$work/v$v.txt"
    done
    config "[Sound]\nVolume = 100\n"
    keys=$(for i in $(seq 1 18); do printf '%d:Keypad -;' $((2 * i)); done)
    run "$cart" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=vk.raw BWK_DIAG_FRAMES=150 "BWK_DIAG_KEYS=${keys%;}"
    expect_clean_run "$cart"
    expect_line "$work/out.txt" "[Hotkey] Volume 10"
    "$probe" rms "$work/vk.raw" 44100 >"$work/vk.txt" || fail "reading the output after the hotkeys"
    cat "$work/vk.txt"
    loud=$(sed -n 's/^rms=//p' "$work/v100.txt")
    quiet=$(sed -n 's/^rms=//p' "$work/v10.txt")
    keyed=$(sed -n 's/^rms=//p' "$work/vk.txt")
    # The peaks are exact; the levels only near: on a loaded machine the
    # host may fall behind, and the fades of its catch-up (and the span of
    # the game's sound each run covers) move the RMS by a few per cent.
    awk -v a="$loud" -v b="$quiet" 'BEGIN { r = a / b; exit !(a > 5000 && r > 9.5 && r < 10.5) }' ||
      fail "volume 100 gives RMS $loud, volume 10 $quiet: expected a factor of 10"
    awk -v a="$quiet" -v b="$keyed" 'BEGIN { r = a / b; exit !(r > 0.95 && r < 1.05) }' ||
      fail "the hotkeys' volume 10 gives RMS $keyed, the setting's $quiet"
    [ "$(sed -n 's/^peak=//p' "$work/v100.txt")" = 14177 ] || fail "peak at volume 100"
    [ "$(sed -n 's/^peak=//p' "$work/v10.txt")" = 1417 ] || fail "peak at volume 10"
    [ "$(sed -n 's/^peak=//p' "$work/vk.txt")" = 1417 ] || fail "peak after the hotkeys' volume 10"
    ;;
  ingame_audio_off)
    # EnableAudio = 0: no device, nothing played; the console's sound unit
    # still runs (the program answers the tone cartridge as before).
    cart="$carts/sound.sfc"
    config "[Sound]\nEnableAudio = 0\n"
    run "$cart" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=off.raw BWK_DIAG_FRAMES=40 QUELLFORGE_DSPOUT=dsp.raw \
      QUELLFORGE_WRAM_TRACE_FILE=wram.jsonl
    expect_clean_run "$cart"
    expect_line "$work/out.txt" "[Audio] Audio output off (EnableAudio = 0): no audio device opened"
    [ ! -s "$work/off.raw" ] || fail "sound was played with audio off"
    expect_wram 0x0012 165 "the audio program answered"
    "$probe" tone "$work/dsp.raw" 534 >"$work/tone.txt" || fail "reading the S-DSP dump"
    expect_line "$work/tone.txt" "period=16,16"
    ;;
  ingame_gamepad)
    # A virtual game controller (BWK_DIAG_PAD) as player 1's. With the fixed
    # layout its d-pad moves the sprite; the launcher's map puts Right on
    # the south button (which then moves it, while the d-pad no longer
    # does); a profile for the controller's GUID serves when player 1 has no
    # line of his own.
    cart="$carts/input.sfc"
    config "[Controller]\nSourceP1 = 2\n"
    run "$cart" BWK_DIAG_FRAMES=60 QUELLFORGE_WRAM_TRACE_FILE=wram.jsonl "BWK_DIAG_PAD=10-29:dpright"
    expect_clean_run "$cart"
    expect_text_in "$work/out.txt" "[Input] Gamepad 1 connected: Diagnostic gamepad"
    expect_wram 0x0020 84 "fixed layout: the d-pad's Right"
    guid=$(sed -n 's/^\[Diag\] virtual gamepad attached: GUID //p' "$work/out.txt")
    [ -n "$guid" ] || fail "no GUID of the virtual gamepad"

    map="DpadUp, DpadDown, DpadLeft, A, Back, Start, B, Y, Y, X, Lb, Rb"
    for pad in "10-29:a" "10-29:dpright"; do
      config "[Controller]\nSourceP1 = 2\n[GamepadMap]\nControls = $map\n"
      rm -f "$work/wram.jsonl"
      run "$cart" BWK_DIAG_FRAMES=60 QUELLFORGE_WRAM_TRACE_FILE=wram.jsonl "BWK_DIAG_PAD=$pad"
      expect_clean_run "$cart"
      expect_line "$work/out.txt" "[Input] Gamepad 1 uses the launcher's map (GamepadMap)"
      if [ "$pad" = "10-29:a" ]; then expect_wram 0x0020 84 "mapped: south is Right"; else expect_wram 0x0020 64 "mapped: the d-pad's Right is unbound"; fi
    done

    config "[Controller]\nSourceP1 = 2\n[Controller.$guid]\nControls = DpadUp, Y, DpadLeft, DpadRight\nDeadzone = 20\n"
    rm -f "$work/wram.jsonl"
    run "$cart" BWK_DIAG_FRAMES=60 QUELLFORGE_WRAM_TRACE_FILE=wram.jsonl "BWK_DIAG_PAD=40-44:y"
    expect_clean_run "$cart"
    expect_line "$work/out.txt" "[Input] Gamepad 1 uses the launcher's map (profile)"
    expect_wram 0x0021 105 "profile: north is Down"
    ;;
  ingame_savestate)
    # The save-states menu (F7) saves slot 1 (S, the X button) at frame 100;
    # later it loads it (X, the A button): work RAM is the saved one at
    # once, and the frames after it, pictures included, are the frames that
    # followed the save. The keys reach the menu as key events, as real
    # ones do.
    cart="$carts/picture.sfc"
    run "$cart" BWK_DIAG_FRAMES=240 BWK_DIAG_STATE=1 "BWK_DIAG_KEYS=100:F7;105:S;115:F7;200:F7;205:X"
    expect_clean_run "$cart"
    expect_line "$work/out.txt" "[SaveState] slot 1 saved: saves/save0.sav"
    expect_line "$work/out.txt" "[SaveState] slot 1 loaded: saves/save0.sav"
    [ -s "$work/saves/save0.sav" ] && [ -s "$work/saves/save0.sav.thumb" ] || fail "slot 1's files"
    [ "$(head -c 4 "$work/saves/save0.sav")" = SLTR ] || fail "slot 1 is not a snapshot file"
    # The state names the image it was made from, as the battery save does.
    digest=$(tail -c 524288 "$cart" | sha256sum | cut -d' ' -f1)
    [ "$(od -An -tx1 -v -j 24 -N 32 "$work/saves/save0.sav" | tr -d ' \n')" = "$digest" ] ||
      fail "slot 1 does not name the image"
    [ "$(cat "$work/saves/save.srm.sha256")" = "$digest" ] || fail "the plain slot names were not claimed"
    # Saved with frame 100 shown; the load goes on with frame 101 at once.
    [ "$(state_at 105 | cut -d' ' -f2)" = 100 ] || fail "saved at $(state_at 105)"
    [ "$(state_at 205 | cut -d' ' -f2)" = 101 ] || fail "after the load $(state_at 205)"
    for f in $(seq 101 130); do
      n=$(states_of_frame "$f" | sort -u | wc -l)
      [ "$(states_of_frame "$f" | wc -l)" -eq 2 ] || fail "frame $f is not run twice"
      [ "$n" -eq 1 ] || fail "frame $f differs after the load: $(states_of_frame "$f" | tr '\n' '|')"
    done
    expect_frames_run 220 240
    ;;
  ingame_menu_keys)
    # Each key press acts once on an open menu, through its key event only.
    # Settings menu (P): Return opens DISPLAY (it does not close the menu),
    # one Left changes Fullscreen once; one Down moves one row (to AUDIO),
    # Space enters it as Return does, Down and one Left take the volume down
    # one step; Escape closes the menu, never the game.
    cart="$carts/picture.sfc"
    run "$cart" BWK_DIAG_FRAMES=80 \
      "BWK_DIAG_KEYS=10:P;12:Return;14:Left;16:Escape;20:P;22:Down;24:Space;26:Down;28:Left;30:Backspace;32:Escape"
    expect_clean_run "$cart"
    [ "$(grep -c '^\[Hotkey\] Fullscreen' "$work/out.txt")" -eq 1 ] || fail "one Left: $(grep Fullscreen "$work/out.txt")"
    [ "$(exe_text "$work/out.txt" | grep '^\[Hotkey\] Volume')" = "[Hotkey] Volume 95" ] ||
      fail "one Down, one Left: $(exe_text "$work/out.txt" | grep '^\[Hotkey\] Volume')"
    [ "$(grep -c '^\[Hotkey\] Settings menu open, game paused' "$work/out.txt")" -eq 2 ] || fail "opened twice"
    expect_line "$work/out.txt" "[Hotkey] Settings menu closed (frame 10)"
    [ "$(grep -c '^\[Hotkey\] Settings menu closed' "$work/out.txt")" -eq 2 ] || fail "closed by Return or Space"
    expect_frames_run $((80 - 6 - 12)) 80

    # Save-states menu (F7): S saves slot 1 and stays on it, so X then loads
    # slot 1; a tap shorter than a frame (a press and release before the
    # next frame reads the keyboard) acts as well.
    run "$cart" BWK_DIAG_FRAMES=60 BWK_DIAG_STATE=1 "BWK_DIAG_KEYS=10:F7;12-17:S;18:F7;24:F7;26!:Down;28!:Up;30!:X"
    expect_clean_run "$cart"
    expect_line "$work/out.txt" "[SaveState] slot 1 saved: saves/save0.sav"
    expect_line "$work/out.txt" "[SaveState] slot 1 loaded: saves/save0.sav"
    # Saved with frame 10 shown: the frames after the load are the ones
    # that followed it.
    [ "$(state_at 30 | cut -d' ' -f2)" = 11 ] || fail "after the load $(state_at 30)"
    for f in $(seq 11 16); do
      [ "$(states_of_frame "$f" | wc -l)" -ge 2 ] && [ "$(states_of_frame "$f" | sort -u | wc -l)" -eq 1 ] ||
        fail "frame $f after the load: $(states_of_frame "$f" | tr '\n' '|')"
    done
    rm -rf "$work/saves"
    run "$cart" BWK_DIAG_FRAMES=40 "BWK_DIAG_KEYS=10:F7;12!:S;14:F7"
    expect_line "$work/out.txt" "[SaveState] slot 1 saved: saves/save0.sav"

    # Escape after a load, which closed the menu by itself, does not quit:
    # it says so, and the next Escape quits.
    run "$cart" BWK_DIAG_FRAMES=100 "BWK_DIAG_KEYS=10:F7;12:S;14:F7;30:F7;32:X;40:Escape;60:Escape"
    expect_line "$work/out.txt" "[SaveState] slot 1 loaded: saves/save0.sav"
    expect_line "$work/out.txt" "[Hotkey] Escape after a menu closed: the game goes on (Escape again quits)"
    expect_line "$work/out.txt" "[Game] Quitting cleanly..."
    exe_text "$work/out.txt" | grep -q "console frames run in 61 presented frames$" || fail "the second Escape did not quit"
    # Escape that closes a menu, even held, and Escape within the frames
    # after a close never quit.
    run "$cart" BWK_DIAG_FRAMES=100 "BWK_DIAG_KEYS=10:F7;12-20:Escape;30:P;32:Escape"
    expect_clean_run "$cart"
    expect_line "$work/out.txt" "[Hotkey] Settings menu closed (frame 28)"
    expect_frames_run $((100 - 2 - 2)) 100
    ;;
  ingame_other_image)
    # A state names the image it was made from. Another image of the same
    # board (one byte of unused ROM changed) keeps its slots under names of
    # its own beside the first one's, and a state of the first image put
    # under its name is refused with one line, the game untouched.
    cart="$carts/picture.sfc"
    other="$work/picture-other.sfc"
    cp "$cart" "$other"
    printf '\x5a' | dd of="$other" bs=1 seek=$((0x70000)) conv=notrunc status=none
    mine=$(tail -c 524288 "$cart" | sha256sum | cut -c1-16)
    theirs=$(tail -c 524288 "$other" | sha256sum | cut -c1-16)
    run "$cart" BWK_DIAG_FRAMES=30 "BWK_DIAG_KEYS=10:F7;12:S;14:F7"
    expect_line "$work/out.txt" "[SaveState] slot 1 saved: saves/save0.sav"
    cp "$work/saves/save0.sav" "$work/first.sav"

    run "$other" BWK_DIAG_FRAMES=60 BWK_DIAG_STATE=1 "BWK_DIAG_KEYS=10:F7;12:X;14:S;16:F7"
    expect_clean_run "$other"
    expect_line "$work/out.txt" "[SaveState] slot 1 saved: saves/save0-$theirs.sav"
    reject_text "$work/out.txt" "slot 1 loaded"
    cmp -s "$work/saves/save0.sav" "$work/first.sav" || fail "the other image changed the first one's slot"

    cp "$work/first.sav" "$work/saves/save0-$theirs.sav"
    run "$other" BWK_DIAG_FRAMES=60 BWK_DIAG_STATE=1 "BWK_DIAG_KEYS=30:F7;32:X;34:F7"
    expect_clean_run "$other"
    expect_line "$work/out.txt" "Save file saves/save0-$theirs.sav: made from another cartridge image ($mine; this one is $theirs); not loaded"
    [ "$(grep -c '^Save file' "$work/out.txt")" -eq 1 ] || fail "one line"
    before=$(state_at 29)
    during=$(state_at 33)
    [ "${before% picture*}" = "${during% picture*}" ] || fail "the game changed: '$before', '$during'"
    [ "$(state_at 59 | cut -d' ' -f2)" = 56 ] || fail "the game did not go on: $(state_at 59)"

    # The first image still loads its own.
    run "$cart" BWK_DIAG_FRAMES=30 "BWK_DIAG_KEYS=10:F7;12:X"
    expect_line "$work/out.txt" "[SaveState] slot 1 loaded: saves/save0.sav"
    ;;
  ingame_bad_state)
    # A slot file cut short, damaged, of another version or with a byte
    # more is refused with one line, and the game goes on untouched.
    cart="$carts/picture.sfc"
    run "$cart" BWK_DIAG_FRAMES=30 "BWK_DIAG_KEYS=10:F7;12:S;20:F7"
    expect_clean_run "$cart"
    cp "$work/saves/save0.sav" "$work/good.sav"
    size=$(stat -c %s "$work/good.sav")
    for damage in cut flip version more empty; do
      case "$damage" in
        cut) head -c $((size / 2)) "$work/good.sav" >"$work/saves/save0.sav"; line="cut short; not loaded" ;;
        flip) cp "$work/good.sav" "$work/saves/save0.sav"
              printf '\x55' | dd of="$work/saves/save0.sav" bs=1 seek=$((size / 2)) conv=notrunc 2>/dev/null
              line="damaged (checksum); not loaded" ;;
        version) cp "$work/good.sav" "$work/saves/save0.sav"
                 printf '\x0b' | dd of="$work/saves/save0.sav" bs=1 seek=4 conv=notrunc 2>/dev/null
                 line="bad magic/version (legacy StateRecorder format no longer supported)" ;;
        more) { cat "$work/good.sav"; printf 'x'; } >"$work/saves/save0.sav"; line="damaged (bytes after the end); not loaded" ;;
        empty) : >"$work/saves/save0.sav"; line="empty file; not loaded" ;;
      esac
      run "$cart" BWK_DIAG_FRAMES=80 BWK_DIAG_STATE=1 "BWK_DIAG_KEYS=50:F7;55:X;60:F7"
      expect_clean_run "$cart"
      expect_line "$work/out.txt" "Save file saves/save0.sav: $line"
      [ "$(grep -c '^Save file' "$work/out.txt")" -eq 1 ] || fail "$damage: one line"
      before=$(state_at 49)
      during=$(state_at 59)
      [ "${before% picture*}" = "${during% picture*}" ] || fail "$damage: the game changed: '$before', '$during'"
      [ "$(state_at 79 | cut -d' ' -f2)" = 70 ] || fail "$damage: the game did not go on from frame 50"
    done
    # A save state of the older form still loads, said once.
    exe_tool "$probe" older-state "$work/good.sav" "$work/saves/save0.sav" || fail "writing the older state"
    run "$cart" BWK_DIAG_FRAMES=80 BWK_DIAG_STATE=1 "BWK_DIAG_KEYS=50:F7;55:X"
    expect_clean_run "$cart"
    expect_line "$work/out.txt" "Save file saves/save0.sav: a save state of the older form, which names no cartridge image; loaded as this image's"
    expect_line "$work/out.txt" "[SaveState] slot 1 loaded: saves/save0.sav"
    ;;
  ingame_full_disk)
    # A save that cannot be written whole (a 200 KiB file size limit) keeps
    # the slot's old state byte for byte, leaves no temporary file and says
    # so once.
    cart="$carts/picture.sfc"
    run "$cart" BWK_DIAG_FRAMES=30 "BWK_DIAG_KEYS=10:F7;12:S;20:F7"
    expect_clean_run "$cart"
    cp "$work/saves/save0.sav" "$work/old.sav"
    (trap '' XFSZ; ulimit -f 200; run "$cart" BWK_DIAG_FRAMES=60 "BWK_DIAG_KEYS=30:F7;35:S;45:F7"; exit "$status")
    status=$?
    expect_clean_run "$cart"
    expect_line "$work/out.txt" "Failed to write save saves/save0.sav: File too large"
    [ "$(grep -c 'Failed to write save' "$work/out.txt")" -eq 1 ] || fail "one line for the failed save"
    cmp -s "$work/saves/save0.sav" "$work/old.sav" || fail "the old state changed"
    ls "$work/saves" | grep -q 'tmp-' && fail "a temporary file was left: $(ls "$work/saves")"
    # The old state still loads.
    run "$cart" BWK_DIAG_FRAMES=30 "BWK_DIAG_KEYS=10:F7;12:X"
    expect_line "$work/out.txt" "[SaveState] slot 1 loaded: saves/save0.sav"
    ;;
  ingame_rewind)
    # Rewind on, a snapshot every 4 frames. Rewind (F8) opens the strip over
    # the paused game. Held for a second it steps older once an interval (15
    # steps, a second back) and its release resumes from the moment reached:
    # work RAM is that frame's, and play goes on from there as it went then.
    cart="$carts/picture.sfc"
    config "[Rewind]\nEnabled = 1\nDepth = 100\nInterval = 4\n"
    run "$cart" BWK_DIAG_FRAMES=310 BWK_DIAG_STATE=1 "BWK_DIAG_KEYS=200-259:F8"
    expect_clean_run "$cart"
    expect_line "$work/err.txt" "[snes_rewind] 100 snapshots every 4 frames (6.7s of history)"
    expect_line "$work/out.txt" "[Hotkey] Rewind from frame 200: 50 moments kept"
    expect_resumed() {  # <moments back> <lowest frame> <highest frame>
      local line back wram
      line=$(grep "^\[Hotkey\] Rewind: $1 moments back, the game goes on from frame " "$work/out.txt")
      back=$(sed -n 's/.* from frame \([0-9]*\) (wram .*/\1/p' <<<"$line")
      wram=$(sed -n 's/.* (wram \([0-9A-F]*\))$/\1/p' <<<"$line")
      if [ -z "$back" ] || [ "$back" -lt "$2" ] || [ "$back" -gt "$3" ]; then
        fail "resumed at '${line:-nothing}', expected $1 moments back, frame $2-$3"
        return
      fi
      [ "$(states_of_frame "$back" | head -n 1 | cut -d' ' -f4)" = "$wram" ] ||
        fail "frame $back's work RAM is not the one the game resumed from ($wram)"
      for f in $(seq "$back" $((back + 40))); do
        [ "$(states_of_frame "$f" | sort -u | wc -l)" -eq 1 ] || fail "frame $f differs after rewinding"
      done
    }
    expect_resumed 15 136 144
    # The game is paused while the strip is open.
    [ "$(state_at 230 | cut -d' ' -f2)" = 200 ] || fail "the game ran with the strip open: $(state_at 230)"

    # A tap leaves the strip open to browse: Left older, Right newer,
    # Return resumes from the selected moment.
    run "$cart" BWK_DIAG_FRAMES=160 BWK_DIAG_STATE=1 "BWK_DIAG_KEYS=100:F8;104:Left;106!:Left;108:Left;110:Right;112:Return"
    expect_clean_run "$cart"
    expect_resumed 2 88 96
    # Escape closes it without loading.
    run "$cart" BWK_DIAG_FRAMES=140 BWK_DIAG_STATE=1 "BWK_DIAG_KEYS=100:F8;104:Left;106:Escape"
    expect_clean_run "$cart"
    expect_line "$work/out.txt" "[Hotkey] Rewind closed; the game goes on from frame 100"
    reject_text "$work/out.txt" "moments back"
    [ "$(state_at 130 | cut -d' ' -f2)" = 125 ] || fail "after closing: $(state_at 130)"

    # Without rewind in the settings the hotkey says so and does nothing.
    config ""
    run "$cart" BWK_DIAG_FRAMES=60 "BWK_DIAG_KEYS=30-40:F8"
    expect_line "$work/out.txt" "[Hotkey] Rewind is off"
    expect_frames_run 60 60
    ;;
  ingame_fast_forward)
    # Fast-forward held (Tab) for 120 presented frames and latched (F9) for
    # 60 more runs 4 console frames per presented frame; the pacing still
    # presents one frame a period, so a wall-second holds 4 times the
    # frames (the wall-clock figures are measured apart, not in this test).
    cart="$carts/picture.sfc"
    run "$cart" BWK_DIAG_FRAMES=300 "BWK_DIAG_KEYS=60-179:Tab;200:F9;260:F9"
    expect_clean_run "$cart"
    expect_line "$work/out.txt" "[Hotkey] Fast-forward on: 4 frames per presented frame"
    [ "$(grep -c 'Fast-forward on' "$work/out.txt")" -eq 2 ] || fail "two fast-forward spans"
    expect_frames_run $((300 + 3 * 180)) 300
    ;;
  ingame_pause)
    # Pause (Shift+P) stops the console's frames; Pause (dimmed) (P) too,
    # behind the settings menu; both go on where they stopped.
    cart="$carts/picture.sfc"
    run "$cart" BWK_DIAG_FRAMES=200 BWK_DIAG_STATE=1 "BWK_DIAG_KEYS=100:Shift+P;150:Shift+P;160:P;170:P"
    expect_clean_run "$cart"
    expect_line "$work/out.txt" "[Hotkey] Paused (frame 100)"
    expect_line "$work/out.txt" "[Hotkey] Settings menu open, game paused (frame 110)"
    for n in 100 125 149; do [ "$(state_at $n | cut -d' ' -f2)" = 100 ] || fail "paused at $n: $(state_at $n)"; done
    [ "$(state_at 150 | cut -d' ' -f2)" = 101 ] || fail "resumed: $(state_at 150)"
    [ "$(state_at 165 | cut -d' ' -f2)" = 110 ] || fail "menu open: $(state_at 165)"
    expect_frames_run 140 200

    # The other hotkeys of the page: window scale (bound here), the
    # renderer, the volume; a solar hotkey, which the SNES page does not
    # show, does nothing.
    config "[KeyMap]\nWindowBigger = F2\nWindowSmaller = F3\nSolarLive = F4\n"
    run "$cart" BWK_DIAG_FRAMES=60 BWK_DIAG_STATE=1 "BWK_DIAG_KEYS=10:F2;12:F2;14:F3;20:R;22:Keypad +;30:F4"
    expect_clean_run "$cart"
    expect_line "$work/out.txt" "[Hotkey] Window 4x"
    expect_line "$work/out.txt" "[Hotkey] Window 5x"
    [ "$(grep -c 'Window 4x' "$work/out.txt")" -eq 2 ] || fail "smaller after bigger"
    expect_line "$work/out.txt" "[Hotkey] Renderer: Fast"
    expect_line "$work/out.txt" "[Hotkey] Volume 100"
    [ "$(grep -c '^\[Hotkey\]' "$work/out.txt")" -eq 5 ] || fail "F4 did something: $(grep '^\[Hotkey\]' "$work/out.txt")"
    expect_frames_run 60 60
    ;;
  ingame_reset)
    # Reset (Ctrl+R) starts the game over from a cleared work RAM, as at
    # power-on, and keeps the battery RAM: the battery cartridge's reset
    # code finds its own pattern and counts the run again.
    cart="$carts/picture.sfc"
    run "$cart" BWK_DIAG_FRAMES=130 BWK_DIAG_STATE=1 "BWK_DIAG_KEYS=100:Ctrl+R"
    expect_clean_run "$cart"
    expect_line "$work/out.txt" "[Hotkey] Reset (battery RAM kept)"
    for n in 0 10 29; do
      [ "$(state_at $n)" = "$(state_at $((100 + n)))" ] || fail "after the reset $n: $(state_at $((100 + n))), at power-on $(state_at $n)"
    done
    cart="$carts/battery.sfc"
    rm -rf "$work/saves"
    run "$cart" BWK_DIAG_FRAMES=60 QUELLFORGE_WRAM_TRACE_FILE=wram.jsonl "BWK_DIAG_KEYS=30:Ctrl+R"
    expect_clean_run "$cart"
    expect_wram 0x0100 165 "after the reset: the pattern found in battery RAM"
    expect_wram 0x0110 1 "after the reset: one run counted before it"
    expect_save "$work/saves/save.srm" 2 "after a run with a reset"
    ;;
  ingame_window)
    exe_need_xvfb
    exe_xvfb_run 1280x1024x24 bash "$0" ingame_window_inner "$program" "$carts" "$probe" "$work"
    exit $?
    ;;
  ingame_window_inner)
    # shot_boxes <what> <title colour> <region> <title's box>: the boxes of
    # the title (its colour, in the region of the header that holds it) and
    # of the display's text (its backing) in the screenshot. The title's is
    # the whole title's (within 3 pixels: nothing covers a part of it), and
    # the text's lies clear of it, inside the window.
    shot_boxes() {
      local probe_out title text w k
      probe_out=$(exe_tool "$probe" box "$shot" "$2" "$3") || { fail "$1: reading the screenshot"; return; }
      title=$(sed -n 's/^box=//p' <<<"$probe_out")
      w=$(sed -n 's/^size=\([0-9]*\)x.*/\1/p' <<<"$probe_out")
      text=$(exe_tool "$probe" box "$shot" 32,32,32 | sed -n 's/^box=//p')
      echo "$1: window ${w} wide, title $title, text $text"
      if [ -z "$title" ] || [ "$title" = none ] || [ -z "$text" ] || [ "$text" = none ]; then
        fail "$1: no title ($title) or no text ($text) in the screenshot"
        return
      fi
      local tx0 ty0 tx1 ty1 x0 y0 x1 y1
      IFS=, read -r tx0 ty0 tx1 ty1 <<<"$title"
      IFS=, read -r x0 y0 x1 y1 <<<"$text"
      local got=("$tx0" "$ty0" "$tx1" "$ty1") want
      IFS=, read -r -a want <<<"$4"
      for k in 0 1 2 3; do
        [ "${got[k]}" -ge $((want[k] - 3)) ] && [ "${got[k]}" -le $((want[k] + 3)) ] ||
          { fail "$1: the title shows as $title, expected $4 whole"; break; }
      done
      [ "$x0" -ge "$tx1" ] || [ "$x1" -le "$tx0" ] || [ "$y0" -ge "$ty1" ] || [ "$y1" -le "$ty0" ] ||
        fail "$1: the text ($text) covers the title ($title)"
      [ "$x0" -ge 0 ] && [ "$x1" -le $((w - 8)) ] || fail "$1: the text ($text) runs past the window's edge (${w})"
      text_lines=$(( (y1 - y0 - 6) / 18 ))
    }
    # The window with the frame-rate readout (F) and the save-states menu
    # (F7) open: the panel over the picture, the readout beside the panel's
    # title in its header.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    cart="$carts/picture.sfc"
    (cd "$work" && exec env SDL_AUDIODRIVER=dummy BWK_DIAG_PRESENTED=60 "BWK_DIAG_KEYS=20:F;40:F7" ./brindlewick "$cart" \
      >"$work/out.txt" 2>"$work/err.txt") &
    exe_screenshot $! 60
    expect_clean_run "$cart"
    if [ -z "$shot" ]; then
      fail "no window to take a screenshot of after frame 60"
    else
      [ -n "${BWK_SHOT_KEEP:-}" ] && cp "$shot" "$BWK_SHOT_KEEP"
      "$probe" window "$shot" 100,2 31,30 >"$work/shot.txt" || fail "reading the screenshot"
      cat "$work/shot.txt"
      expect_colour "$work/shot.txt" 100,2 23 27 37   # the panel's header bar
      expect_colour "$work/shot.txt" 31,30 43 40 48   # the selected slot's card
      shot_boxes "the readout at 896x672" 255,210,77,40 0,0,896,60 94,18,352,39
    fi
    # The display's lines over the panels cover no title and stay inside
    # the window, long ones broken into lines (the display's clock counts
    # frames, so a line is still shown at the screenshot). A state of
    # another image (one byte changed) refused at the default size: its
    # line beside the save-states panel's title, in two lines; "Slot 1
    # saved" at the smallest window, where the header has no room; the
    # settings menu's Save state at scale 2, between its title and its
    # subtitle, and the menu's status naming the slot.
    other="$work/picture-other.sfc"
    cp "$cart" "$other"
    printf '\x5a' | dd of="$other" bs=1 seek=$((0x70000)) conv=notrunc status=none
    rm -rf "$work/saves"
    run "$other" BWK_DIAG_FRAMES=30 "BWK_DIAG_KEYS=10:F7;12:S;20:F7"
    expect_line "$work/out.txt" "[SaveState] slot 1 saved: saves/save0.sav"
    rm -f "$work/saves/save.srm.sha256"  # the plain slot names go to the first image again
    (cd "$work" && exec env SDL_AUDIODRIVER=dummy BWK_DIAG_PRESENTED=40 BWK_DIAG_OSD_FRAMES=1 "BWK_DIAG_KEYS=10:F7;20:X" \
      ./brindlewick "$cart" >"$work/out.txt" 2>"$work/err.txt") &
    exe_screenshot $! 40
    expect_clean_run "$cart"
    expect_text "$work/out.txt" "Save file saves/save0.sav: made from another cartridge image ("
    if [ -z "$shot" ]; then
      fail "no window to take a screenshot of after frame 40"
    else
      [ -n "${BWK_SHOT_KEEP:-}" ] && cp "$shot" "${BWK_SHOT_KEEP%.xwd}-refused.xwd"
      shot_boxes "the refusal at 896x672" 255,210,77,40 0,0,896,60 94,18,352,39
      [ "${text_lines:-0}" -eq 2 ] || fail "the refusal is not in two lines (${text_lines:-none})"
    fi
    config "[Graphics]\nWindowScale = 1\n"
    (cd "$work" && exec env SDL_AUDIODRIVER=dummy BWK_DIAG_PRESENTED=40 BWK_DIAG_OSD_FRAMES=1 "BWK_DIAG_KEYS=10:F7;20:S" \
      ./brindlewick "$cart" >"$work/out.txt" 2>"$work/err.txt") &
    exe_screenshot $! 40
    expect_clean_run "$cart"
    expect_line "$work/out.txt" "[SaveState] slot 1 saved: saves/save0.sav"
    if [ -z "$shot" ]; then
      fail "no window to take a screenshot of after frame 40"
    else
      shot_boxes "Slot 1 saved at 298x224" 255,210,77,40 0,0,298,20 31,6,117,13
    fi
    config "[Graphics]\nWindowScale = 2\n"
    (cd "$work" && exec env SDL_AUDIODRIVER=dummy BWK_DIAG_PRESENTED=40 BWK_DIAG_OSD_FRAMES=1 \
      "BWK_DIAG_KEYS=10:P;14:Down;16:Down;18:Return;20:Down;22:Return" \
      ./brindlewick "$cart" >"$work/out.txt" 2>"$work/err.txt") &
    exe_screenshot $! 40
    expect_clean_run "$cart"
    expect_line "$work/out.txt" "[Hotkey] Settings menu: Saved to slot 1"
    if [ -z "$shot" ]; then
      fail "no window to take a screenshot of after frame 40"
    else
      [ -n "${BWK_SHOT_KEEP:-}" ] && cp "$shot" "${BWK_SHOT_KEEP%.xwd}-menu.xwd"
      # Inside the panel's outline (x 54 to 542, from y 12), above its divider.
      shot_boxes "the menu's title at 597x448" 154,92,255 57,15,539,60 70,28,200,42
      shot_boxes "the menu's subtitle at 597x448" 134,144,168 57,15,539,60 454,28,524,42
    fi
    rm -f "$work/config.ini"
    # Fullscreen (Alt+Return) puts the window in SDL's desktop fullscreen
    # and back (the bare X server has no window manager to resize it), and
    # the game goes on presenting frames.
    (cd "$work" && exec env SDL_AUDIODRIVER=dummy BWK_DIAG_PRESENTED=50 "BWK_DIAG_KEYS=20:Alt+Return;30:Alt+Return" \
      ./brindlewick "$cart" >"$work/out.txt" 2>"$work/err.txt") &
    exe_screenshot $! 50
    expect_clean_run "$cart"
    [ -n "$shot" ] || fail "no window after frame 50"
    expect_line "$work/out.txt" "[Hotkey] Fullscreen on"
    expect_line "$work/out.txt" "[Hotkey] Fullscreen off"
    # The rewind strip (a tap of F8) along the bottom of the paused game:
    # its timeline bright up to the newest moment, its footer bar.
    printf '[Rewind]\nEnabled = 1\nInterval = 4\n' >"$work/config.ini"
    (cd "$work" && exec env SDL_AUDIODRIVER=dummy BWK_DIAG_PRESENTED=40 "BWK_DIAG_KEYS=20:F8" ./brindlewick "$cart" \
      >"$work/out.txt" 2>"$work/err.txt") &
    exe_screenshot $! 40
    expect_clean_run "$cart"
    expect_line "$work/out.txt" "[Hotkey] Rewind from frame 20: 5 moments kept"
    if [ -z "$shot" ]; then
      fail "no window to take a screenshot of after frame 40"
    else
      "$probe" window "$shot" 100,140 150,215 >"$work/shot.txt" || fail "reading the screenshot"
      cat "$work/shot.txt"
      expect_colour "$work/shot.txt" 100,140 224 224 224  # the timeline
      expect_colour "$work/shot.txt" 150,215 23 27 37     # the footer bar
    fi
    ;;
  ingame_launcher)
    exe_need_xvfb
    exe_xvfb_run 1280x1024x24 bash "$0" ingame_launcher_inner "$program" "$carts" "$probe" "$work"
    exit $?
    ;;
  ingame_launcher_inner)
    # Open launcher (Ctrl+L) shows the launcher over the running game in its
    # resume mode (here it closes by itself after a few frames, which is
    # RESUME); the game goes on from where it was.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    cart="$carts/picture.sfc"
    run "$cart" SDL_VIDEODRIVER=x11 LNG_SMOKE_FRAMES=3 BWK_DIAG_FRAMES=90 "BWK_DIAG_KEYS=30:Ctrl+L"
    expect_clean_run "$cart"
    expect_line "$work/out.txt" "[Launcher] Opening the launcher over the running game (frame 30)"
    expect_line "$work/out.txt" "[Launcher] Back to the game; settings applied."
    expect_frames_run 90 90
    # A setting changed there reaches the game: the volume "+" on the
    # settings page (the spot the launcher's window tests click) takes 50
    # to 55, and Volume down in the game then gives 50. The launcher
    # closes after its 40 frames (RESUME), before the script's last wait.
    config "[Sound]\nVolume = 50\n"
    run "$cart" SDL_VIDEODRIVER=x11 LNG_SMOKE_FRAMES=40 "LNG_SCRIPT=view:settings;wait:4;click:1022,242;wait:1000" \
      BWK_DIAG_FRAMES=90 "BWK_DIAG_KEYS=30:Ctrl+L;60:Keypad -"
    expect_clean_run "$cart"
    expect_line "$work/out.txt" "[Launcher] Back to the game; settings applied."
    expect_line "$work/out.txt" "[Hotkey] Volume 50"
    ;;
  ingame_launcher_stop)
    exe_need_xvfb
    exe_xvfb_run 1280x1024x24 bash "$0" ingame_launcher_stop_inner "$program" "$carts" "$probe" "$work"
    exit $?
    ;;
  ingame_launcher_stop_inner)
    # A stop request (SIGTERM) while the launcher is open over the running
    # game (Ctrl+L): the launcher closes at once and the program ends as a
    # stop request ends it during play, the battery save written. Standard
    # error is read through a FIFO until the launcher has drawn its first
    # frame over the game; then the signal. A launcher that never closes is
    # ended by the timeout (and fails the case); --foreground: timeout
    # hands the signal on to the program once (a second stop request ends
    # a program at once, as it would have ended without its handler).
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    cart="$carts/busy.sfc"
    rm -rf "$work/saves"
    rm -f "$work/err.fifo" "$work/err.txt"
    mkfifo "$work/err.fifo"
    (cd "$work" && exec timeout --foreground -s KILL 100 env SDL_AUDIODRIVER=dummy LNG_BOOT_TIMING=1 \
      "BWK_DIAG_KEYS=30:Ctrl+L" \
      "${exe_cmd[@]}" "$(exe_path "$cart")" >"$work/out.txt" 2>"$work/err.fifo") &
    pid=$!
    exec {fd}<"$work/err.fifo"
    drawn=""
    while IFS= read -r -u "$fd" line; do
      printf '%s\n' "$line" >>"$work/err.txt"
      case $line in *" kui:first_swap") drawn=1; break ;; esac
    done
    [ -n "$drawn" ] || fail "the launcher never drew a frame over the game"
    kill -TERM "$pid" 2>/dev/null
    cat <&"$fd" >>"$work/err.txt"
    exec {fd}<&-
    wait "$pid"
    status=$?
    rm -f "$work/err.fifo"
    expect_clean_run "$cart"
    expect_line "$work/out.txt" "[Launcher] Opening the launcher over the running game (frame 30)"
    expect_line "$work/out.txt" "[Launcher] Closed by a stop request; the game ends."
    reject_text "$work/out.txt" "[Launcher] Back to the game"
    [ -s "$work/saves/save.srm" ] || fail "no battery save written"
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
