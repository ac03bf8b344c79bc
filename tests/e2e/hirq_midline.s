; An H-IRQ (HTIME 200) enabled in the middle of a line, before its point:
; it fires on that line. Three times: early in line 225 (the main line
; saw V-blank begin) with the main line running on, the same with the main
; line in WAI, and early in line 0 (V-blank ended) running on, where it
; fires on line 1 instead: with the V timer other than 0 (here its reset
; value, $1FF) no timer IRQ fires on line 0. The main
; line latches the H/V counters and enables the IRQ at once, then stores
; the latched position (which takes it to about dot 170, short of the
; point). The handler latches the counters with its first instruction,
; then acknowledges the interrupt and disables it.
;
; Work RAM: $0012 ready ($A5); $0100 onwards four bytes a latch (H dots,
; word; V line, word), two a case: where it was enabled, then the
; handler's first instruction:
;   $0100 line 225, running  $0108 line 225, WAI  $0110 line 0, running

.include "snes.inc"

.export Reset, Nmi, Irq

Ready = $0012
Slot  = $0014
Runs  = $0016                     ; handler runs (word)
Log   = $0100

.macro to_vblank_start
  .local out, in
out:
  lda HVBJOY
  bmi out
in:
  lda HVBJOY
  bpl in
.endmacro

.macro to_vblank_end
  .local in, out
in:
  lda HVBJOY
  bpl in
out:
  lda HVBJOY
  bmi out
.endmacro

; Latches the counters and enables the IRQ, stores where it was enabled.
.macro enable_and_log
  lda SLHV
  lda #$10
  sta NMITIMEN
  ldx Slot
  store_latched Log
  stx Slot
.endmacro

; The same, then runs until the handler has run.
.macro enable_and_spin
  .local spin
  ldy Runs
  enable_and_log
spin:
  cpy Runs
  beq spin
.endmacro

.segment "CODE"

Reset:
  start_native
  stz NMITIMEN
  stz HDMAEN
  stz Ready
  ldx #0
  stx Slot
  stx Runs
  ldx #200
  stx HTIMEL
  lda TIMEUP
  cli

  to_vblank_start
  enable_and_spin

  to_vblank_start
  enable_and_log
  wai

  to_vblank_end
  enable_and_spin

  lda #$A5
  sta Ready
Idle:
  bra Idle

Nmi:
  rti

Irq:
  lda SLHV
  phx
  ldx Slot
  store_latched Log
  stx Slot
  plx
  lda TIMEUP
  stz NMITIMEN
  rep #$20
  .a16
  inc Runs
  rti
  .a8
