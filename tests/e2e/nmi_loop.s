; An NMI handler that never returns: it sets a DMA of 65,536 bytes from ROM
; to VRAM and starts it again and again, without RTI. The main line counts
; in work RAM with the NMI on; the first NMI never ends, so the program
; must end its frames with the fault of a handler that does not reach RTI
; (and a stop request must end it meanwhile).
;
; Work RAM: $0010 main-line count (word), $0012 NMIs entered.

.include "snes.inc"

.export Reset, Nmi

Count   = $0010
Entered = $0012

.segment "CODE"

Reset:
  start_native
  lda #$80
  sta INIDISP
  stz HDMAEN
  stz Entered
  ldx #$0000
  stx Count
  lda #$80
  sta NMITIMEN
@loop:
  ldx Count
  inx
  stx Count
  bra @loop

Nmi:
  sep #$20
  .a8
  rep #$10
  .i16
  inc Entered
  lda #$80
  sta VMAIN
@again:
  ldx #$0000
  stx VMADDL
  lda #$01
  sta DMA_PARAM
  lda #<VMDATAL
  sta DMA_BADR
  ldx #$0000
  stx DMA_AADR
  lda #CODE_BANK
  sta DMA_ABANK
  stx DMA_SIZE                    ; 0: 65,536 bytes
  lda #$01
  sta MDMAEN
  bra @again
