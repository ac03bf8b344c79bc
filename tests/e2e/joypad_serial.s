; Manual joypad reading. The automatic read runs at the start of every
; vertical blank and leaves both serial streams at their end; once it is
; over, the NMI handler strobes the pads through $4016 and reads twenty
; bits from each port, bit 0 of each read into one byte of work RAM.
;
; Work RAM: $0012 frames read (counts up from 1), $0100-$0113 the reads of
; $4016, $0120-$0133 those of $4017. Each port gives the pad's button bits
; (B, Y, Select, Start, Up, Down, Left, Right, A, X, L, R), four 0s, then 1s.

.include "snes.inc"

.export Reset, Nmi

Frames = $0012
Port1  = $0100
Port2  = $0120
READS  = 20

.segment "CODE"

Reset:
  start_native
  stz HDMAEN
  stz Frames
  lda #$81                        ; NMI and automatic joypad reading
  sta NMITIMEN
Idle:
  wai
  bra Idle

Nmi:
  sep #$20
  rep #$10
  .a8
  .i16
  bit RDNMI
@busy:                            ; until the automatic read is over
  lda HVBJOY
  and #$01
  bne @busy
  lda #$01
  sta JOYSER0
  stz JOYSER0
  ldx #0
@read:
  lda JOYSER0
  and #$01
  sta Port1,x
  lda JOYSER1
  and #$01
  sta Port2,x
  inx
  cpx #READS
  bne @read
  inc Frames
  rti
