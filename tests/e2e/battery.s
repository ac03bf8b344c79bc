; Battery RAM cartridge. At reset it copies what battery RAM holds as the
; game finds it before its first frame: the first 16 bytes ($30:6000) and
; the run counter in the last byte ($30:67FF), into work RAM. Then it fills
; battery RAM with a pattern (byte i = low byte of i, exclusive-or $A5) and
; counts one more run in the last byte.
;
; Work RAM: $0012 ready ($A5), $0100-$010F the first 16 bytes found, $0110
; the run counter found.

.include "snes.inc"

.export Reset, Nmi

Ready     = $0012
Found     = $0100
FoundRuns = $0110
BatteryRam  = $306000
BatteryLast = $3067FF

.segment "CODE"

Reset:
  start_native
  stz Ready
  ldx #$0000
@copy:
  lda f:BatteryRam, x
  sta Found, x
  inx
  cpx #16
  bne @copy
  lda f:BatteryLast
  sta FoundRuns

  ldx #$0000
@fill:
  txa                             ; the low byte of X
  eor #$A5
  sta f:BatteryRam, x
  inx
  cpx #$07FF
  bne @fill
  lda FoundRuns
  inc a
  sta f:BatteryLast
  lda #$A5
  sta Ready
Idle:
  wai
  bra Idle

Nmi:
  rti
