; Mode 6 with offset-per-tile: BG1 (4 bits a pixel, 16-pixel-wide tiles in
; the high-resolution screen) scrolled column by column by the offsets in
; BG3's map, alone on the main screen. The picture is the result, in two
; parts that HDMA sets apart (BG1HOFS and BG3VOFS from line 100 on):
; - lines 0-99: BG1 scrolled by 3 across, the offsets from BG3 map rows 0
;   (horizontal) and 1 (vertical);
; - lines 100-224: BG1 scrolled by 4 across, the offsets from map rows 2
;   (horizontal, none valid) and 3 (vertical). With a fine scroll of 4
;   the columns the two consoles give each offset-table entry coincide.
;
; Video memory (word addresses):
;   $0000  characters 0 and 1 (a tile's left and right halves): row y
;          of character 0 in colour 1 + y, of character 1 in 9 + y
;   $1000  BG1 map, 32x32: at map row r, column c, tile 0 with palette
;          (r + c) & 3
;   $1800  BG3 map, the offset table: row 0 the horizontal offsets (24 c,
;          tile steps only), row 1 the vertical ones (5 c); every seventh
;          column from column 3 on leaves BG1 alone (bit 13 clear); row 2
;          no valid entry (bit 14, BG2's, set), row 3 the vertical offsets
;          7 c + 3, every fifth column from column 2 on not valid
; Colours: palette p, colour i: red 2i, green 8p + i, blue 31 - 2i (each
; cut to 5 bits); the backdrop black. BG1 0 down.
; Work RAM: $0012 ready ($A5).

.include "snes.inc"

.export Reset, Nmi

BG3HOFS = $2111
BG3VOFS = $2112
Ready   = $0012

.segment "CODE"

Reset:
  start_native
  lda #$80
  sta INIDISP                     ; forced blank while loading
  stz NMITIMEN
  stz HDMAEN
  stz Ready

  vram_from_rom $0000, BgChars, BgCharsEnd - BgChars
  vram_from_rom $1000, Bg1Map, Bg1MapEnd - Bg1Map
  vram_from_rom $1800, OptMap, OptMapEnd - OptMap
  stz CGADD
  dma_from_rom 0, $00, CGDATA, Palette, PaletteEnd - Palette

  lda #$06
  sta BGMODE
  stz MOSAIC
  lda #$10                        ; BG1 map at $1000, 32x32
  sta BG1SC
  lda #$18                        ; BG3 map (the offsets) at $1800
  sta BG3SC
  stz BG12NBA
  stz BG34NBA
  lda #3
  sta BG1HOFS
  stz BG1HOFS
  stz BG1VOFS
  stz BG1VOFS
  stz BG3HOFS
  stz BG3HOFS
  stz BG3VOFS
  stz BG3VOFS
  stz W12SEL
  stz W34SEL
  stz WOBJSEL
  lda #$01                        ; BG1 on the main screen only
  sta TM
  stz TS
  stz TMW
  stz TSW
  stz CGWSEL
  stz CGADSUB
  stz SETINI

  ; HDMA channel 1: BG1HOFS, channel 2: BG3VOFS (each written twice).
  lda #$02
  sta DMA_PARAM + $10
  sta DMA_PARAM + $20
  lda #<BG1HOFS
  sta DMA_BADR + $10
  lda #<BG3VOFS
  sta DMA_BADR + $20
  ldx #Bg1Scroll
  stx DMA_AADR + $10
  ldx #Bg3Scroll
  stx DMA_AADR + $20
  lda #CODE_BANK
  sta DMA_ABANK + $10
  sta DMA_ABANK + $20
  lda #$06
  sta HDMAEN

  lda #$0F
  sta INIDISP

  lda #$A5
  sta Ready
Idle:
  bra Idle

Nmi:
  rti

.segment "RODATA"

BgChars:
  .byte $FF, $00, $00, $FF, $FF, $FF, $00, $00, $FF, $00, $00, $FF, $FF, $FF, $00, $00
  .byte $00, $00, $00, $00, $00, $00, $FF, $00, $FF, $00, $FF, $00, $FF, $00, $00, $FF
  .byte $FF, $00, $00, $FF, $FF, $FF, $00, $00, $FF, $00, $00, $FF, $FF, $FF, $00, $00
  .byte $00, $FF, $00, $FF, $00, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $00, $00
BgCharsEnd:

Bg1Map:
.repeat 32, r
  .repeat 32, c
    .word ((r + c) & 3) << 10
  .endrepeat
.endrepeat
Bg1MapEnd:

OptMap:
.repeat 32, c
  .if c .mod 7 = 3
    .word (24 * c) & $3F8
  .else
    .word $2000 | ((24 * c) & $3F8)
  .endif
.endrepeat
.repeat 32, c
  .if c .mod 7 = 3
    .word (5 * c) & $3FF
  .else
    .word $2000 | ((5 * c) & $3FF)
  .endif
.endrepeat
.repeat 32
  .word $4000
.endrepeat
.repeat 32, c
  .if c .mod 5 = 2
    .word (7 * c + 3) & $3FF
  .else
    .word $2000 | ((7 * c + 3) & $3FF)
  .endif
.endrepeat
OptMapEnd:

; HDMA tables: lines 0-99, then 100 on.
Bg1Scroll:
  .byte 100
  .word 3
  .byte 1
  .word 4
  .byte 0
Bg3Scroll:
  .byte 100
  .word 0
  .byte 1
  .word 16
  .byte 0

Palette:
  .word $0000
.repeat 63, n
  .word ((2 * ((n + 1) & 15)) & 31) | (((8 * ((n + 1) >> 4) + ((n + 1) & 15)) & 31) << 5) | (((31 - 2 * ((n + 1) & 15)) & 31) << 10)
.endrepeat
PaletteEnd:
