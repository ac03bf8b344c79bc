; One handler, many interrupts: the NMI, V-IRQs at lines 0, 60 and 100
; (H 0) and an H/V IRQ at line 50, dot 200, each taken once from WAI and
; once by a running main line. The handler is the same code for all: it
; saves the registers the way a game's handler does, latches the H/V
; counters with its first register read, works through a fixed loop of
; about one line's length (so the DRAM refresh of that line falls inside
; it) and latches them again; then it acknowledges the interrupt and
; disables it. The main line moves on once the handler has run.
;
; Work RAM: $0012 ready ($A5); $0100 onwards eight bytes a handler run,
; two latched positions of four bytes (H dots, word; V line, word): the
; first register read, then the one after the loop. Runs, in order:
;   $0100 V-IRQ line 0, WAI      $0108 H/V IRQ line 50 dot 200, WAI
;   $0110 V-IRQ line 60, WAI     $0118 V-IRQ line 100, WAI
;   $0120 NMI, WAI
;   $0128 V-IRQ line 0, running  $0130 H/V IRQ line 50 dot 200, running
;   $0138 V-IRQ line 60, running $0140 V-IRQ line 100, running
;   $0148 NMI, running

.include "snes.inc"

.export Reset, Nmi, Irq

Ready = $0012
Spin  = $0014
Slot  = $0016                     ; log offset of the next run (word)
Runs  = $0018                     ; handler runs so far (word)
Log   = $0100

; Sets the timers (16-bit X), enables the interrupt (NMITIMEN value) and
; waits in WAI for the handler to have run.
.macro wait_for htime, vtime, enable
  ldx #htime
  stx HTIMEL
  ldx #vtime
  stx VTIMEL
  lda TIMEUP
  lda #enable
  sta NMITIMEN
  wai
.endmacro

; The same, with the main line running a loop until the handler has run.
; The loop starts from a WAI that the V-IRQ of the line before ends, with
; interrupts masked (the program goes on after the WAI): where the loop's
; instructions fall against the beam is then the same on every console,
; whatever the runs before left.
.macro run_until htime, vtime, enable, before
  .local spin
  sei
  ldx #before
  stx VTIMEL
  lda #$20
  sta NMITIMEN
  lda TIMEUP
  wai
  lda TIMEUP
  ldx #htime
  stx HTIMEL
  ldx #vtime
  stx VTIMEL
  ldy Runs
  lda #enable
  sta NMITIMEN
  cli
spin:
  inc Spin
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
  lda RDNMI
  cli

  ; Into the next frame's vertical blank first: line 0 is then ahead.
@out_of_vblank:
  lda HVBJOY
  bmi @out_of_vblank
@to_vblank:
  lda HVBJOY
  bpl @to_vblank

  wait_for 0, 0, $20
  wait_for 200, 50, $30
  wait_for 0, 60, $20
  wait_for 0, 100, $20
  wait_for 0, 0, $80
  run_until 0, 0, $20, 261
  run_until 200, 50, $30, 49
  run_until 0, 60, $20, 59
  run_until 0, 100, $20, 99
  run_until 0, 0, $80, 224

  lda #$A5
  sta Ready
Idle:
  bra Idle

; Both vectors.
Nmi:
Irq:
  irq_save
  sep #$20
  .a8
  lda SLHV                        ; the first register read
  ldx Slot
  store_latched Log
  ldy #40                         ; about 1,360 master clocks
@work:
  dey
  bne @work
  lda SLHV
  store_latched Log
  stx Slot
  lda RDNMI
  lda TIMEUP
  stz NMITIMEN
  rep #$20
  .a16
  inc Runs
  irq_restore
  rti
