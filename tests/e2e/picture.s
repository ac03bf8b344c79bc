; Picture cartridge: a mode 1 scene with two backgrounds, four sprites and
; an HDMA colour gradient on the backdrop, all loaded by DMA; the NMI
; handler moves BG1 one pixel to the left every frame.
;
; Video memory (word addresses):
;   $0000  BG1/BG2 characters: 0 empty, 1 stripes (pixels 0-3 of every row
;          colour 1, pixels 4-7 empty), 2 solid colour 1
;   $2000  BG1 map, 32x32: tile 1 (palette 0) on map rows 4-9 and 20-21
;   $2400  BG2 map, 32x32: tile 2 (palette 1) on map rows 16-31
;   $4000  sprite characters: tiles 0, 1, 16 and 17 solid colour 1
; Colours: 1 red $001F, 17 green $03E0, 129 white $7FFF, 145 yellow $03FF,
; 161 cyan $7FE0, 177 magenta $7C1F; colour 0 is set per band by HDMA.
; Sprites (X, Y, size, priority, palette):
;   0: 60, 40, 8x8, 3, 0      1: 120, 36, 16x16, 0, 1
;   2: 200, 150, 16x16, 2, 2  3: 160, 190, 16x16, 1, 3
; Work RAM: $0010 scroll word (BG1 horizontal offset), $0012 ready ($A5).

.include "snes.inc"

.export Reset, Nmi

Scroll = $0010
Ready  = $0012

.segment "CODE"

Reset:
  start_native
  lda #$80
  sta INIDISP                     ; forced blank while loading
  stz NMITIMEN
  stz HDMAEN

  ; Video memory, colours and sprites.
  vram_from_rom $0000, BgTiles, BgTilesEnd - BgTiles
  vram_from_rom $2000, Bg1Map, Bg1MapEnd - Bg1Map
  vram_from_rom $2400, Bg2Map, Bg2MapEnd - Bg2Map
  vram_from_rom $4000, ObjTiles, ObjTilesEnd - ObjTiles
  stz CGADD
  dma_from_rom 0, $00, CGDATA, Palette, PaletteEnd - Palette
  stz OAMADDL
  stz OAMADDH
  dma_from_rom 0, $00, OAMDATA, OamTable, OamTableEnd - OamTable

  ; Mode 1, BG1 and BG2 maps, characters, sprites on the main screen.
  lda #$01
  sta BGMODE
  stz MOSAIC
  lda #$20
  sta BG1SC
  lda #$24
  sta BG2SC
  stz BG12NBA
  lda #$02                        ; sprite characters at $4000, sizes 8 and 16
  sta OBJSEL
  stz BG1HOFS
  stz BG1HOFS
  stz BG1VOFS
  stz BG1VOFS
  stz BG2HOFS
  stz BG2HOFS
  stz BG2VOFS
  stz BG2VOFS
  stz W12SEL
  stz W34SEL
  stz WOBJSEL
  lda #$13                        ; BG1, BG2 and sprites
  sta TM
  stz TS
  stz TMW
  stz TSW
  stz CGWSEL
  stz CGADSUB
  stz SETINI

  ; HDMA channel 1: four bytes a unit to $2121, $2121, $2122, $2122.
  lda #$03
  sta DMA_PARAM + $10
  lda #<CGADD
  sta DMA_BADR + $10
  ldx #Gradient
  stx DMA_AADR + $10
  lda #CODE_BANK
  sta DMA_ABANK + $10
  lda #$02
  sta HDMAEN

  ldx #$0000
  stx Scroll
  lda #$A5
  sta Ready
  lda #$80                        ; NMI on
  sta NMITIMEN
  lda #$0F                        ; screen on, full brightness
  sta INIDISP
Idle:
  wai
  bra Idle

; One more pixel of BG1 scroll every frame.
Nmi:
  nmi_enter
  inc Scroll
  lda Scroll
  sep #$20
  .a8
  sta BG1HOFS
  xba
  sta BG1HOFS
  irq_restore
  rti

.segment "RODATA"

; Backdrop gradient: band n (n = 0-28) starts on HDMA line 8n and sets
; colour 0 to blue n + 3. A count below $80 transfers on the first of its
; lines only.
Gradient:
.repeat 29, n
  .byte 8, 0, 0
  .word (n + 3) << 10
.endrepeat
  .byte 0

BgTiles:
  .res 32, 0                      ; tile 0: empty
.repeat 8
  .word $00F0                     ; tile 1: plane 0 = %11110000
.endrepeat
  .res 16, 0
.repeat 8
  .word $00FF                     ; tile 2: plane 0 = %11111111
.endrepeat
  .res 16, 0
BgTilesEnd:

Bg1Map:
.repeat 32, row
  .repeat 32
    .if (row >= 4 && row <= 9) || (row >= 20 && row <= 21)
      .word $0001
    .else
      .word $0000
    .endif
  .endrepeat
.endrepeat
Bg1MapEnd:

Bg2Map:
.repeat 32, row
  .repeat 32
    .if row >= 16
      .word $0402                 ; tile 2, palette 1
    .else
      .word $0000
    .endif
  .endrepeat
.endrepeat
Bg2MapEnd:

; Sprite tiles 0-17: 0, 1, 16 and 17 solid colour 1, the others empty.
ObjTiles:
.repeat 18, t
  .if t = 0 || t = 1 || t = 16 || t = 17
    .repeat 8
      .word $00FF
    .endrepeat
    .res 16, 0
  .else
    .res 32, 0
  .endif
.endrepeat
ObjTilesEnd:

Palette:
  .word $0000, $001F              ; 0 backdrop, 1 red
  .res (17 - 2) * 2, 0
  .word $03E0                     ; 17 green
  .res (129 - 18) * 2, 0
  .word $7FFF                     ; 129 white
  .res (145 - 130) * 2, 0
  .word $03FF                     ; 145 yellow
  .res (161 - 146) * 2, 0
  .word $7FE0                     ; 161 cyan
  .res (177 - 162) * 2, 0
  .word $7C1F                     ; 177 magenta
  .res (256 - 178) * 2, 0
PaletteEnd:

; X, Y, tile, attributes (bits 1-3 palette, bits 4-5 priority).
OamTable:
  .byte 60, 40, 0, $30
  .byte 120, 36, 0, $02
  .byte 200, 150, 0, $24
  .byte 160, 190, 0, $16
.repeat 124
  .byte 0, 240, 0, $00            ; below the picture
.endrepeat
  .byte %10101000                 ; sprites 1-3 large
  .res 31, 0
OamTableEnd:

.assert PaletteEnd - Palette = 512, error, "palette is 256 colours"
.assert OamTableEnd - OamTable = 544, error, "sprite table is 544 bytes"
