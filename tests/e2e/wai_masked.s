; WAI with interrupts masked (I set). An NMI ends the wait and its handler
; runs all the same; a timer IRQ ends the wait without the handler, and
; execution goes on after the WAI. Each wait is followed by a latch of the
; H/V counters; the IRQ handler counts its runs (it should have none).
; Order: the NMI, a V-IRQ at line 100, an H-IRQ at dot 128, an H/V IRQ at
; line 50 dot 200.
;
; Work RAM: $0012 ready ($A5); $0013 IRQ handler runs (0); $0014 TIMEUP
; bit 7 after each IRQ wait (four bytes, $80: the flag stays up, nothing
; read it); $0100 onwards four bytes a latch (H dots, word; V line, word):
;   $0100 the NMI handler's first instruction  $0104 after the NMI's WAI
;   $0108 after the V-IRQ's WAI                $010C after the H-IRQ's WAI
;   $0110 after the H/V IRQ's WAI

.include "snes.inc"

.export Reset, Nmi, Irq

Ready    = $0012
IrqRuns  = $0013
TimeUp   = $0014
Log      = $0100

; An IRQ wait with I set: the timers (16-bit X), the enable, WAI, the
; latch, TIMEUP's flag into TimeUp + n.
.macro irq_wait htime, vtime, enable, n
  ldx #htime
  stx HTIMEL
  ldx #vtime
  stx VTIMEL
  lda TIMEUP
  lda #enable
  sta NMITIMEN
  wai
  lda SLHV
  ldx #$0108 + 4 * n - Log
  store_latched Log
  lda TIMEUP
  and #$80
  sta TimeUp + n
  stz NMITIMEN
.endmacro

.segment "CODE"

Reset:
  start_native                    ; leaves I set
  stz NMITIMEN
  stz HDMAEN
  stz Ready
  stz IrqRuns
  lda RDNMI

  lda #$80                        ; the NMI
  sta NMITIMEN
  wai
  lda SLHV
  ldx #$0104 - Log
  store_latched Log
  stz NMITIMEN

  irq_wait 0, 100, $20, 0
  irq_wait 128, 0, $10, 1
  irq_wait 200, 50, $30, 2

  lda #$A5
  sta Ready
Idle:
  bra Idle

Nmi:
  lda SLHV
  phx
  ldx #0
  store_latched Log
  plx
  lda RDNMI
  rti

Irq:
  inc IrqRuns
  lda TIMEUP
  stz NMITIMEN
  rti
