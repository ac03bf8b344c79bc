; Beam reads by polling loops, each started from a WAI that an interrupt
; ends (so that every case starts at a known point): the H/V counters
; latched through $2137 and read back from $213C/$213D right after the
; wake, HVBJOY's H-blank bit seen rising and falling by a loop, TIMEUP seen
; rising by a loop, and an H-blank poll inside an IRQ handler. Every loop
; counts its turns.
;
; Work RAM: $0012 ready ($A5); poll counts (words) from $0020; latched
; positions, four bytes each (H dots, word; V line, word), from $0100:
;   $0100 after the WAI that a V-IRQ at line 80 ends (its handler only
;         acknowledges it)
;   $0104 HVBJOY bit 6 seen set, polled from that point; count $0020
;   $0108 then seen clear again; count $0022
;   $010C TIMEUP bit 7 seen set (H timer at dot 100 of line 82, I set),
;         polled from early in line 81; count $0024
;   $0110 HVBJOY bit 6 seen set by a loop in the handler of a V-IRQ at
;         line 90; count $0026
;   $0114 HVBJOY bit 7 seen set (V-blank began), polled from line 200 dot
;         ~30 (after a V-IRQ's WAI); count $0028

.include "snes.inc"

.export Reset, Nmi, Irq

Ready  = $0012
Mode   = $0014                    ; what the IRQ handler does: 0 acknowledge, 1 poll H-blank
Counts = $0020
Log    = $0100

.macro v_irq_wait line
  ldy #line
  sty VTIMEL
  lda TIMEUP
  lda #$20
  sta NMITIMEN
  wai
.endmacro

.segment "CODE"

Reset:
  start_native
  stz NMITIMEN
  stz HDMAEN
  stz Ready
  stz Mode
  lda RDNMI
  cli
  ldx #0

  v_irq_wait 80
  lda SLHV
  store_latched Log

  ldy #0                          ; H-blank rising
@to_hblank:
  iny
  bit HVBJOY
  bvc @to_hblank
  lda SLHV
  sty Counts
  store_latched Log

  ldy #0                          ; and falling
@in_hblank:
  iny
  bit HVBJOY
  bvs @in_hblank
  lda SLHV
  sty Counts + 2
  store_latched Log

  sei                             ; TIMEUP rising, H timer at dot 100
  lda TIMEUP
  phx
  ldx #100
  stx HTIMEL
  ldx #82
  stx VTIMEL
  plx
  lda #$30
  sta NMITIMEN
  ldy #0
@timer:
  iny
  lda TIMEUP
  bpl @timer
  lda SLHV
  sty Counts + 4
  store_latched Log
  stz NMITIMEN
  cli

  lda #1                          ; the handler's H-blank poll
  sta Mode
  v_irq_wait 90
  stz Mode

  v_irq_wait 200                  ; V-blank rising
  ldy #0
@to_vblank:
  iny
  lda HVBJOY
  bpl @to_vblank
  lda SLHV
  sty Counts + 8
  store_latched Log

  lda #$A5
  sta Ready
Idle:
  bra Idle

Nmi:
  rti

Irq:
  lda TIMEUP
  stz NMITIMEN
  lda Mode
  beq @done
  ldy #0
@hblank:
  iny
  bit HVBJOY
  bvc @hblank
  lda SLHV
  sty Counts + 6
  store_latched Log
@done:
  rti
