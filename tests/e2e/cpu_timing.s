; Instruction timing against the beam: from a WAI that the V-IRQ of line 1
; ends (with interrupts masked, so the program goes on after the WAI), 200
; turns of a loop around one instruction, then the H/V counters latched.
; One case a frame, each starting from the same point, so that a case's
; position shows its own instructions' time. (A polling loop's start would
; not do: the reference's frames are not all the same length, every other
; one has a line 4 clocks short, which moves a loop's phase against the
; beam from frame to frame.) The loops: DEY/BNE alone, with NOP, with LDA
; abs,X, with STA abs,X, with LDA $4212, with LDA $2137, with REP and SEP
; (16-bit X and Y, 8-bit A; the loads and stores reach work RAM).
;
; Work RAM: $0012 ready ($A5); $0100 onwards the latched positions, four
; bytes each (H dots, word; V line, word), in the order above.

.include "snes.inc"

.export Reset, Nmi

Ready = $0012
Log   = $0100

; To the V-IRQ of line 1 (the flag of the last one read down first).
.macro sync
  lda TIMEUP
  wai
.endmacro

.macro latch
  phx
  ldx Slot
  lda SLHV
  store_latched Log
  stx Slot
  plx
.endmacro

Slot = $0014

.segment "CODE"

Reset:
  start_native
  stz NMITIMEN
  stz HDMAEN
  stz Ready
  ldx #0
  stx Slot
  ldx #1
  stx VTIMEL
  lda #$20                        ; the V-IRQ alone
  sta NMITIMEN

  sync
  ldy #200
@plain:
  dey
  bne @plain
  latch

  sync
  ldy #200
@nop:
  nop
  dey
  bne @nop
  latch

  sync
  ldx #0
  ldy #200
@load:
  lda $0300,x
  dey
  bne @load
  latch

  sync
  ldx #0
  ldy #200
@store:
  sta $0300,x
  dey
  bne @store
  latch

  sync
  ldy #200
@hvbjoy:
  lda HVBJOY
  dey
  bne @hvbjoy
  latch

  sync
  ldy #200
@slhv:
  lda SLHV
  dey
  bne @slhv
  latch

  sync
  ldy #200
@widths:
  rep #$20
  sep #$20
  dey
  bne @widths
  latch

  lda #$A5
  sta Ready
Idle:
  bra Idle

Nmi:
  rti
