; Mode 7 cartridge: a perspective floor as a race screen draws it. HDMA
; writes the matrix line by line (channel 1: M7A and M7B, channel 2: M7C
; and M7D, four bytes a line each, from tables in work RAM as a game builds
; them) and a COLDATA gradient (channel 3, two bytes a line: blue, then red,
; from ROM), which colour math adds to BG1 and the backdrop; 16 sprites
; stand on the floor and the NMI handler moves the camera (M7HOFS/M7VOFS)
; every frame.
;
; Matrix of line l (0-224): scale s = 12288 / (l + 24), turned by the
; angle whose cosine is 4/5 and sine 3/5: M7A = M7D = 4s / 5,
; M7B = 3s / 5, M7C = -3s / 5. Centre M7X = M7Y = 512.
; Gradient of line l: blue l / 8, red 31 - l / 8 (green stays 0).
;
; Video memory (word addresses): $0000-$3FFF Mode 7 map (low bytes, 128 x
; 128, tile ((3r + c) / 4) mod 16) and tiles 0-15 (high bytes: pixel x, y
; of tile t is 16t + (x + 2y) mod 16); $4000 sprite characters (tiles 0, 1,
; 16 and 17 solid colour 1).
; Work RAM: $0010 frame count (word), $0012 ready ($A5); $7E:2000 the
; matrix tables (MatrixAB, then MatrixCD), copied there from ROM.

.include "snes.inc"

.export Reset, Nmi

Frames = $0010
Ready  = $0012
MatrixTables = $2000              ; in bank $7E

M7SEL    = $211A
M7X      = $211F
M7Y      = $2120

; An HDMA entry in repeat mode for lines first to first + count - 1 of a
; matrix channel: M7A, M7B (ab = 1) or M7C, M7D (ab = 0), low byte first;
; the scale of line l has 8 fraction bits.
.macro matrix_entry first, count, ab
  .byte $80 | count
  .repeat count, i
    m7_scale .set 12288 / (first + i + 24)
    .if ab
      .word m7_scale * 4 / 5
      .word m7_scale * 3 / 5
    .else
      .word $10000 - m7_scale * 3 / 5
      .word m7_scale * 4 / 5
    .endif
  .endrepeat
.endmacro

.macro gradient_entry first, count
  .byte $80 | count
  .repeat count, i
    .byte $80 | ((first + i) / 8)
    .byte $20 | (31 - (first + i) / 8)
  .endrepeat
.endmacro

.segment "CODE"

Reset:
  start_native
  lda #$80
  sta INIDISP                     ; forced blank while loading
  stz NMITIMEN
  stz HDMAEN
  stz Ready

  ; The Mode 7 map into the low bytes, the tiles into the high bytes.
  stz VMAIN
  ldx #$0000
  stx VMADDL
  dma_from_rom 0, $00, VMDATAL, M7Map, M7MapEnd - M7Map
  lda #$80
  sta VMAIN
  ldx #$0000
  stx VMADDL
  dma_from_rom 0, $00, VMDATAL + 1, M7Tiles, M7TilesEnd - M7Tiles
  vram_from_rom $4000, ObjTiles, ObjTilesEnd - ObjTiles
  stz CGADD
  dma_from_rom 0, $00, CGDATA, Palette, PaletteEnd - Palette
  stz OAMADDL
  stz OAMADDH
  dma_from_rom 0, $00, OAMDATA, OamTable, OamTableEnd - OamTable

  lda #$07                        ; mode 7
  sta BGMODE
  stz MOSAIC
  stz M7SEL                       ; the map repeats
  lda #<512                       ; centre (512, 512)
  sta M7X
  lda #>512
  sta M7X
  lda #<512
  sta M7Y
  lda #>512
  sta M7Y
  stz BG1HOFS
  stz BG1HOFS
  stz BG1VOFS
  stz BG1VOFS
  lda #$02                        ; sprite characters at $4000, sizes 8 and 16
  sta OBJSEL
  lda #$11                        ; BG1 and sprites
  sta TM
  stz TS
  stz TMW
  stz TSW
  stz W12SEL
  stz W34SEL
  stz WOBJSEL
  stz CGWSEL                      ; math everywhere, with the fixed colour
  lda #$21                        ; add on BG1 and the backdrop
  sta CGADSUB
  stz SETINI

  ; The matrix tables into work RAM at $7E:2000, through the work-RAM port.
  ldx #MatrixTables
  stx WMADDL
  stz WMADDH
  dma_from_rom 0, $00, WMDATA, MatrixAB, MatrixEnd - MatrixAB

  ; HDMA: channels 1 and 2 the matrix (mode 3: two registers twice each),
  ; channel 3 the gradient (mode 2: COLDATA twice).
  lda #$03
  sta DMA_PARAM + $10
  sta DMA_PARAM + $20
  lda #$1B                        ; M7A
  sta DMA_BADR + $10
  lda #$1D                        ; M7C
  sta DMA_BADR + $20
  ldx #MatrixTables
  stx DMA_AADR + $10
  ldx #MatrixTables + (MatrixCD - MatrixAB)
  stx DMA_AADR + $20
  lda #$7E
  sta DMA_ABANK + $10
  sta DMA_ABANK + $20
  lda #$02
  sta DMA_PARAM + $30
  lda #<COLDATA
  sta DMA_BADR + $30
  ldx #Gradient
  stx DMA_AADR + $30
  lda #CODE_BANK
  sta DMA_ABANK + $30
  lda #$0E
  sta HDMAEN

  ldx #$0000
  stx Frames
  lda #$A5
  sta Ready
  lda #$80                        ; NMI on
  sta NMITIMEN
  lda #$0F                        ; screen on, full brightness
  sta INIDISP
Idle:
  wai
  bra Idle

; The camera: M7HOFS = 3 x frame, M7VOFS = 2 x frame (13 bits).
Nmi:
  nmi_enter
  inc Frames
  lda Frames
  asl a
  pha
  clc
  adc Frames
  sep #$20
  .a8
  sta BG1HOFS
  xba
  and #$1F
  sta BG1HOFS
  rep #$20
  .a16
  pla
  sep #$20
  .a8
  sta BG1VOFS
  xba
  and #$1F
  sta BG1VOFS
  irq_restore
  rti

.segment "RODATA"

M7Map:
.repeat 128, r
  .repeat 128, c
    .byte ((3 * r + c) / 4) & 15
  .endrepeat
.endrepeat
M7MapEnd:

M7Tiles:
.repeat 16, t
  .repeat 8, row
    .repeat 8, col
      .byte (t << 4) | ((col + 2 * row) & 15)
    .endrepeat
  .endrepeat
.endrepeat
M7TilesEnd:

; HDMA lines 0-224: 112 + 112 + 1.
MatrixAB:
  matrix_entry 0, 112, 1
  matrix_entry 112, 112, 1
  matrix_entry 224, 1, 1
  .byte 0
MatrixCD:
  matrix_entry 0, 112, 0
  matrix_entry 112, 112, 0
  matrix_entry 224, 1, 0
  .byte 0
MatrixEnd:
Gradient:
  gradient_entry 0, 112
  gradient_entry 112, 112
  gradient_entry 224, 1
  .byte 0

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

; Colour i: red i mod 32, green (5i / 8) mod 32, blue (i / 8) mod 32;
; colour 0 (the backdrop) is black.
Palette:
.repeat 256, i
  .word ((i / 8) & 31) << 10 | ((5 * i / 8) & 31) << 5 | (i & 31)
.endrepeat
PaletteEnd:

; 16 large sprites along the lower part of the picture (palette 4, priority
; 2), the rest below it.
OamTable:
.repeat 16, n
  .byte 8 + 15 * n, 150 + (n & 3) * 16, 0, $28
.endrepeat
.repeat 112
  .byte 0, 240, 0, $00
.endrepeat
  .byte $AA, $AA, $AA, $AA        ; sprites 0-15 large
  .res 28, 0
OamTableEnd:

.assert PaletteEnd - Palette = 512, error, "palette is 256 colours"
.assert OamTableEnd - OamTable = 544, error, "sprite table is 544 bytes"
