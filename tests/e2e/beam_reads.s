; Beam reads at the CPU's own clock. The main line polls HVBJOY ($4212)
; for the edges of vertical and horizontal blank, in lines without an
; interrupt, and latches the H/V counters through $2137 at each edge; then
; it polls TIMEUP ($4211) with interrupts masked and latches the counters
; when the flag rises.
;
; Work RAM: $0012 ready ($A5); $0013 TIMEUP read early in a line, before
; the H timer's point (0); $0100 onwards the latched positions, four bytes
; each (H dots, word; V line, word):
;   $0100  V-blank ended: line 0, a few dots in
;   $0104  eight H-blanks in a row, each at dot 256 and a little more, on
;          consecutive lines
;   $0124  H-blank ended: dot 0 and a little more, the next line
;   $0128  V-blank began: line 225, a few dots in
;   $012C  TIMEUP rose: dot 100 (the H timer) and a little more

.include "snes.inc"

.export Reset, Nmi

Ready     = $0012
EarlyFlag = $0013
Log       = $0100
HBLANKS   = 8


; Latches the counters and stores them at Log,X; X moves on by 4.
; 8-bit A, 16-bit X.
.macro latch
  lda SLHV
  store_latched Log
.endmacro

.segment "CODE"

Reset:
  start_native
  stz NMITIMEN
  stz HDMAEN
  stz Ready
  ldx #0

  ; V-blank's end.
@in_vblank:
  lda HVBJOY
  bpl @in_vblank
@vblank_end:
  lda HVBJOY
  bmi @vblank_end
  latch

  ; H-blanks on consecutive lines (the latch takes longer than an
  ; H-blank, so each wait finds the next line's).
  ldy #HBLANKS
@not_hblank:
  bit HVBJOY
  bvc @not_hblank
  latch
  dey
  bne @not_hblank

  ; The end of an H-blank.
@to_hblank_end:
  bit HVBJOY
  bvc @to_hblank_end
@in_hblank:
  bit HVBJOY
  bvs @in_hblank
  latch

  ; V-blank's start.
@before_vblank:
  lda HVBJOY
  bpl @before_vblank
  latch

  ; The H timer at dot 100 of every line, interrupts masked.
  phx
  ldx #100
  stx HTIMEL
  plx
  lda #$10
  sta NMITIMEN
@to_hblank:
  bit HVBJOY
  bvc @to_hblank
  lda TIMEUP                      ; this line's flag: cleared
@hblank:
  bit HVBJOY
  bvs @hblank
  lda TIMEUP                      ; early in the next line: not up yet
  sta EarlyFlag
@timer:
  lda TIMEUP
  bpl @timer
  latch
  stz NMITIMEN

  lda #$A5
  sta Ready
Idle:
  bra Idle

Nmi:
  rti
