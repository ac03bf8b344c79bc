; Colour math with half on where the colour window clips the main screen
; to black: the console adds the operand there whole, without halving it.
;
; Mode 1, BG1 (solid colour 1, M) on the main screen, BG2 (solid colour 2,
; S) on the sub screen. The colour window is window 1 over columns 64-191;
; CGWSEL clips to black outside it, and CGADSUB adds with half on BG1.
; HDMA channel 1 writes CGWSEL: $42 (add the sub screen) from line 0,
; $40 (add the fixed colour F) from line 113, so that
;   rows 0-111:   columns 64-191 (M + S) / 2, the others S
;   rows 112-223: columns 64-191 (M + F) / 2, the others F
; (row r shows line r + 1). With M = (12, 4, 20), S = (16, 16, 31) and
; F = (20, 8, 6): (M + S) / 2 = (14, 10, 25) and (M + F) / 2 = (16, 6, 13);
; S reaches the frame buffer as (132, 132, 255).
;
; Video memory (word addresses): BG1 map $0000, BG2 map $0400 (both all
; tile 0, palette 0); BG1 characters $1000 (tile 0 solid colour 1), BG2
; characters $2000 (tile 0 solid colour 2).
; Work RAM: $0010 frame count (word, counted by the NMI handler), $0012
; ready ($A5).

.include "snes.inc"

.export Reset, Nmi

Frames = $0010
Ready  = $0012

WH0      = $2126
WH1      = $2127

.segment "CODE"

Reset:
  start_native
  lda #$80
  sta INIDISP                     ; forced blank while loading
  stz NMITIMEN
  stz HDMAEN
  stz Ready

  ; Both maps cleared: 4 KiB of one zero byte through the VRAM port.
  lda #$80
  sta VMAIN
  ldx #$0000
  stx VMADDL
  dma_from_rom 0, $09, VMDATAL, Zero, $1000
  vram_from_rom $1000, Bg1Tile, Bg1TileEnd - Bg1Tile
  vram_from_rom $2000, Bg2Tile, Bg2TileEnd - Bg2Tile
  stz CGADD
  dma_from_rom 0, $00, CGDATA, Palette, PaletteEnd - Palette

  lda #$01                        ; mode 1
  sta BGMODE
  stz MOSAIC
  stz BG1SC                       ; BG1 map $0000
  lda #$04
  sta BG2SC                       ; BG2 map $0400
  lda #$21
  sta BG12NBA                     ; BG1 characters $1000, BG2 $2000
  stz BG1HOFS
  stz BG1HOFS
  stz BG1VOFS
  stz BG1VOFS
  stz BG2HOFS
  stz BG2HOFS
  stz BG2VOFS
  stz BG2VOFS
  lda #$01
  sta TM                          ; main screen: BG1
  lda #$02
  sta TS                          ; sub screen: BG2
  stz TMW
  stz TSW
  stz W12SEL
  stz W34SEL
  lda #$20                        ; colour window = window 1
  sta WOBJSEL
  lda #64
  sta WH0
  lda #191
  sta WH1
  lda #$42
  sta CGWSEL                      ; clip outside the colour window, add the sub screen
  lda #$41
  sta CGADSUB                     ; add, half, on BG1
  lda #$20 | 20                   ; fixed colour F = (20, 8, 6)
  sta COLDATA
  lda #$40 | 8
  sta COLDATA
  lda #$80 | 6
  sta COLDATA
  stz SETINI

  ; HDMA channel 1: one byte a line to CGWSEL.
  stz DMA_PARAM + $10
  lda #<CGWSEL
  sta DMA_BADR + $10
  ldx #CgwselTable
  stx DMA_AADR + $10
  lda #CODE_BANK
  sta DMA_ABANK + $10
  lda #$02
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

Zero:
  .byte 0

; CGWSEL per line: $42 on lines 0-112, $40 from line 113 on.
CgwselTable:
  .byte 113, $42
  .byte 1, $40
  .byte 0

Bg1Tile:
.repeat 8
  .word $00FF                     ; plane 0: colour 1
.endrepeat
  .res 16, 0
Bg1TileEnd:

Bg2Tile:
.repeat 8
  .word $FF00                     ; plane 1: colour 2
.endrepeat
  .res 16, 0
Bg2TileEnd:

Palette:
  .word $0000                     ; 0 backdrop
  .word (20 << 10) | (4 << 5) | 12  ; 1 M = (12, 4, 20)
  .word (31 << 10) | (16 << 5) | 16 ; 2 S = (16, 16, 31)
PaletteEnd:
