; Per-line HDMA cartridge: four channels read tables of one-line entries
; from ROM every line, two of them indirect, as a race's per-line tables
; come. Each entry's line counter is $01, so every channel loads a new
; entry on every line.
;
;   channel 0, direct, two bytes to BG1HOFS: the scroll of line l is 5l
;   channel 1, direct, one byte to COLDATA: blue l / 8
;   channel 2, indirect, WH0 and WH1: window 1 of line l from
;              40 + 3l mod 100 to that + 20 + l mod 60
;   channel 3, indirect, one byte to COLDATA: red 31 - l / 8
;
; BG1 (mode 1) shows vertical stripes, pixels 0-3 of every tile colour 1
; (green), 4-7 empty; window 1 hides BG1 on the main screen. Colour math
; adds the fixed colour to the backdrop (black), so wherever BG1 shows no
; pixel the line's fixed colour is seen. The NMI handler counts frames.
;
; Work RAM: $0010 frame count (word), $0012 ready ($A5).

.include "snes.inc"

.export Reset, Nmi

Frames = $0010
Ready  = $0012

DMA_IBANK = $4307                 ; indirect data bank, + 16 * channel

LINES = 225                       ; HDMA lines 0-224

.segment "CODE"

Reset:
  start_native
  lda #$80
  sta INIDISP                     ; forced blank while loading
  stz NMITIMEN
  stz HDMAEN
  stz Ready

  vram_from_rom $0000, BgTiles, BgTilesEnd - BgTiles
  vram_from_rom $2000, Bg1Map, Bg1MapEnd - Bg1Map
  stz CGADD
  dma_from_rom 0, $00, CGDATA, Palette, PaletteEnd - Palette

  lda #$01                        ; mode 1
  sta BGMODE
  stz MOSAIC
  lda #$20                        ; BG1 map at $2000, 32 x 32
  sta BG1SC
  stz BG12NBA
  stz BG1HOFS
  stz BG1HOFS
  stz BG1VOFS
  stz BG1VOFS
  lda #$02                        ; window 1 on BG1
  sta W12SEL
  stz W34SEL
  stz WOBJSEL
  lda #$01                        ; BG1 on the main screen, inside its window
  sta TM                          ; hidden
  sta TMW
  stz TS
  stz TSW
  stz CGWSEL                      ; math everywhere, with the fixed colour
  lda #$20                        ; add on the backdrop
  sta CGADSUB
  lda #$E0                        ; fixed colour black
  sta COLDATA
  stz SETINI

  ; The four channels.
  lda #$02                        ; channel 0: BG1HOFS twice
  sta DMA_PARAM
  lda #<BG1HOFS
  sta DMA_BADR
  ldx #ScrollTable
  stx DMA_AADR
  lda #$00                        ; channel 1: COLDATA
  sta DMA_PARAM + $10
  lda #<COLDATA
  sta DMA_BADR + $10
  ldx #BlueTable
  stx DMA_AADR + $10
  lda #$41                        ; channel 2, indirect: WH0, WH1
  sta DMA_PARAM + $20
  lda #$26                        ; WH0
  sta DMA_BADR + $20
  ldx #WindowTable
  stx DMA_AADR + $20
  lda #$40                        ; channel 3, indirect: COLDATA
  sta DMA_PARAM + $30
  lda #<COLDATA
  sta DMA_BADR + $30
  ldx #RedTable
  stx DMA_AADR + $30
  lda #CODE_BANK
  sta DMA_ABANK
  sta DMA_ABANK + $10
  sta DMA_ABANK + $20
  sta DMA_ABANK + $30
  sta DMA_IBANK + $20
  sta DMA_IBANK + $30
  lda #$0F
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

Nmi:
  nmi_enter
  inc Frames
  irq_restore
  rti

.segment "RODATA"

; One entry a line: a line counter of 1, then the unit (direct) or the
; unit's address (indirect).
ScrollTable:
.repeat LINES, l
  .byte 1
  .word (5 * l) & $3FF
.endrepeat
  .byte 0

BlueTable:
.repeat LINES, l
  .byte 1, $80 | (l / 8)
.endrepeat
  .byte 0

WindowTable:
.repeat LINES, l
  .byte 1
  .word WindowData + 2 * l
.endrepeat
  .byte 0

RedTable:
.repeat LINES, l
  .byte 1
  .word RedData + l
.endrepeat
  .byte 0

WindowData:
.repeat LINES, l
  .byte 40 + (3 * l) .mod 100, 40 + (3 * l) .mod 100 + 20 + l .mod 60
.endrepeat

RedData:
.repeat LINES, l
  .byte $20 | (31 - l / 8)
.endrepeat

BgTiles:
  .res 32, 0                      ; tile 0: empty
.repeat 8
  .word $00F0                     ; tile 1: plane 0 = %11110000
.endrepeat
  .res 16, 0
BgTilesEnd:

Bg1Map:
.repeat 32 * 32
  .word $0001
.endrepeat
Bg1MapEnd:

Palette:
  .word $0000, $03E0              ; 0 backdrop black, 1 green
PaletteEnd:
