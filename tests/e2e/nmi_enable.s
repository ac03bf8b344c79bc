; The NMI enabled in vertical blank. The main line waits, with the NMI off,
; for a vertical blank to begin and then enables the NMI without reading
; RDNMI ($4210): the NMI starts once the instruction after the enabling
; store has run. Switching it off and on again in the same vertical blank
; starts a second one the same way; the next vertical blank's NMI comes as
; usual. The handler never reads RDNMI and latches the line it runs on.
;
; Work RAM: $0012 ready ($A5), $0013 NMIs handled when the instruction
; after the enabling store read the count (0), $0014 the same after
; switching off and on again (1), $0015 after the next vertical blank
; began (3), $0016 the line the first NMI ran on (word: in the vertical
; blank it was enabled in, 225-261).

.include "snes.inc"

.export Reset, Nmi

Ready       = $0012
SeenAfter   = $0013
AfterToggle = $0014
NextFrame   = $0015
FirstLine   = $0016
Count       = $0018


.segment "CODE"

Reset:
  start_native
  stz NMITIMEN
  stz HDMAEN
  stz Ready
  stz Count
  stz FirstLine
  stz FirstLine + 1

@out_of_vblank:
  lda HVBJOY
  bmi @out_of_vblank
@to_vblank:
  lda HVBJOY
  bpl @to_vblank

  lda #$80
  sta NMITIMEN                    ; RDNMI is still set
  lda Count
  sta SeenAfter
  stz NMITIMEN
  lda #$80
  sta NMITIMEN
  lda Count
  sta AfterToggle

  lda Count
@next_nmi:
  cmp Count
  beq @next_nmi
  lda Count
  sta NextFrame

  lda #$A5
  sta Ready
Idle:
  bra Idle

Nmi:
  sep #$20
  .a8
  pha
  lda Count
  bne @counted
  lda SLHV
  lda STAT78
  lda OPVCT
  sta FirstLine
  lda OPVCT
  and #$01
  sta FirstLine + 1
@counted:
  inc Count
  pla
  rti
