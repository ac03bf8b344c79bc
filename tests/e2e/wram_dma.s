; General DMA between work RAM and its own port. Work RAM cannot answer the
; A bus and the B bus at once, so a transfer from work RAM to WMDATA
; ($2180) writes nothing and leaves the port's address where it was, and
; one from WMDATA to work RAM writes the byte last on the bus, the MDMAEN
; byte. A transfer from ROM to the port is the control.
;
; Work RAM:
;   $0012       ready ($A5)
;   $0013       WMDATA read after the transfer from work RAM: $AA, the
;               byte at $7F:0000 where the port still points ($BB at
;               $7F:0004 had it moved)
;   $0014       WMDATA read after the transfer to work RAM: $CC at
;               $7F:0010 ($DD at $7F:0014 had it moved)
;   $0015       WMDATA read after the transfer from ROM: $EE at $7F:0024
;   $7F:0000-3  $AA (nothing arrived from $7E:2000)
;   $7E:3000-3  $01 (the MDMAEN byte, not the port's $CC)
;   $7F:0020-3  $31 $32 $33 $34 (from ROM)

.include "snes.inc"

.export Reset, Nmi

Ready     = $0012
AfterFrom = $0013
AfterTo   = $0014
AfterRom  = $0015

; port bank, address: points WMADD at bank:address (8-bit A, 16-bit X).
.macro port bank, address
  ldx #address
  stx WMADDL
  lda #bank - $7E
  sta WMADDH
.endmacro

.segment "CODE"

Reset:
  start_native
  stz NMITIMEN
  stz HDMAEN
  stz Ready

  ; Sources and targets.
  ldx #0
@fill:
  lda f:CODE_BASE + Source,x
  sta f:$7E2000,x
  lda #$AA
  sta f:$7F0000,x
  lda #$CC
  sta f:$7F0010,x
  lda #$55
  sta f:$7E3000,x
  inx
  cpx #4
  bne @fill
  lda #$BB
  sta f:$7F0004
  lda #$DD
  sta f:$7F0014
  lda #$EE
  sta f:$7F0024

  ; 1. Work RAM to WMDATA.
  port $7F, $0000
  stz DMA_PARAM
  lda #<WMDATA
  sta DMA_BADR
  ldx #$2000
  stx DMA_AADR
  lda #$7E
  sta DMA_ABANK
  ldx #4
  stx DMA_SIZE
  lda #$01
  sta MDMAEN
  lda WMDATA
  sta AfterFrom

  ; 2. WMDATA to work RAM.
  port $7F, $0010
  lda #$80
  sta DMA_PARAM
  ldx #$3000
  stx DMA_AADR
  ldx #4
  stx DMA_SIZE
  lda #$01
  sta MDMAEN
  lda WMDATA
  sta AfterTo

  ; 3. ROM to WMDATA.
  port $7F, $0020
  dma_from_rom 0, $00, WMDATA, RomBytes, 4
  lda WMDATA
  sta AfterRom

  lda #$A5
  sta Ready
Idle:
  bra Idle

Nmi:
  rti

.segment "RODATA"

Source:
  .byte $11, $22, $33, $44
RomBytes:
  .byte $31, $32, $33, $34
