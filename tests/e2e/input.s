; Input and DSP-1 cartridge. The NMI handler reads joypad 1 through the
; automatic reading and moves sprite 0 (8x8, white) one pixel a frame for
; each direction held; the main line sends a list of DSP-1 commands and
; stores every result word in work RAM.
;
; Work RAM: $0012 ready ($A5), $0014 DSP-1 done ($5A), $0020 sprite X,
; $0021 sprite Y, $0022 the last $4219 byte read, $0300 the DSP-1 results
; (words, in command order).

.include "snes.inc"

.export Reset, Nmi

Ready       = $0012
Dsp1Done    = $0014
SpriteX     = $0020
SpriteY     = $0021
PadHigh     = $0022
ParamsLeft  = $0024
ResultsLeft = $0025
Results     = $0300

START_X = 64
START_Y = 100

.segment "CODE"

Reset:
  start_native
  lda #$80
  sta INIDISP
  stz NMITIMEN
  stz HDMAEN
  stz Ready
  stz Dsp1Done

  vram_from_rom $4000, ObjTile, ObjTileEnd - ObjTile
  stz CGADD
  dma_from_rom 0, $00, CGDATA, Palette, PaletteEnd - Palette
  stz OAMADDL
  stz OAMADDH
  dma_from_rom 0, $00, OAMDATA, OamTable, OamTableEnd - OamTable
  lda #$01
  sta BGMODE
  lda #$02
  sta OBJSEL
  lda #$10                        ; sprites only
  sta TM
  stz TS
  stz CGWSEL
  stz CGADSUB
  stz SETINI

  lda #START_X
  sta SpriteX
  lda #START_Y
  sta SpriteY
  lda #$A5
  sta Ready
  lda #$81                        ; NMI and automatic joypad reading
  sta NMITIMEN
  lda #$0F
  sta INIDISP

  jsr RunDsp1Commands
  lda #$5A
  sta Dsp1Done
Idle:
  wai
  bra Idle

; Sprite 0 follows joypad 1: $4219 holds B, Y, Select, Start, Up, Down,
; Left, Right from bit 7 to bit 0.
Nmi:
  irq_save
  sep #$20
  .a8
  lda #$00
  pha
  plb
  lda RDNMI
@reading:
  lda HVBJOY
  lsr a
  bcs @reading
  lda JOY1H
  sta PadHigh
  lsr a
  bcc @not_right
  inc SpriteX
@not_right:
  lsr a
  bcc @not_left
  dec SpriteX
@not_left:
  lsr a
  bcc @not_down
  inc SpriteY
@not_down:
  lsr a
  bcc @not_up
  dec SpriteY
@not_up:
  stz OAMADDL
  stz OAMADDH
  lda SpriteX
  sta OAMDATA
  lda SpriteY
  sta OAMDATA
  irq_restore
  rti

; Walks Dsp1Commands: command byte, parameter count, result count, the
; parameter words; a command byte of $FF ends the list. Each byte goes to
; the data register once the status register shows RQM (bit 7).
RunDsp1Commands:
  .a8
  .i16
  ldx #$0000                      ; position in the list
  ldy #$0000                      ; position in Results
@command:
  lda f:CODE_BASE + Dsp1Commands, x
  cmp #$FF
  beq @done
  jsr Dsp1Write
  lda f:CODE_BASE + Dsp1Commands + 1, x
  sta ParamsLeft
  lda f:CODE_BASE + Dsp1Commands + 2, x
  sta ResultsLeft
  inx
  inx
  inx
@param:
  lda ParamsLeft
  beq @result
  lda f:CODE_BASE + Dsp1Commands, x
  jsr Dsp1Write
  lda f:CODE_BASE + Dsp1Commands + 1, x
  jsr Dsp1Write
  inx
  inx
  dec ParamsLeft
  bra @param
@result:
  lda ResultsLeft
  beq @command
  jsr Dsp1Read
  sta Results, y
  iny
  jsr Dsp1Read
  sta Results, y
  iny
  dec ResultsLeft
  bra @result
@done:
  rts

Dsp1Write:
  pha
@wait:
  lda DSP1_SR
  bpl @wait
  pla
  sta DSP1_DR
  rts

Dsp1Read:
@wait:
  lda DSP1_SR
  bpl @wait
  lda DSP1_DR
  rts

.segment "RODATA"

Dsp1Commands:
  ; $28, vector size: sqrt(1000^2 + 0 + 0), sqrt(3^2 + 4^2 + 0), sqrt(100^2)
  .byte $28, 3, 1
  .word 1000, 0, 0
  .byte $28, 3, 1
  .word 3, 4, 0
  .byte $28, 3, 1
  .word 100, 0, 0
  ; $02, view set-up: centre (256, 512, 64), no shift along the normal,
  ; screen distance 256, turn 0, tilt $2000 (45 degrees)
  .byte $02, 7, 4
  .word 256, 512, 64, 0, 256, $0000, $2000
  ; $02 with tilt 0: centre ($0180, $FF00, $0020), shift $0010, screen
  ; distance $0040, turn $1234
  .byte $02, 7, 4
  .word $0180, $FF00, $0020, $0010, $0040, $1234, $0000
  .byte $FF

ObjTile:
.repeat 8
  .word $00FF                     ; tile 0: solid colour 1
.endrepeat
  .res 16, 0
ObjTileEnd:

Palette:
  .word $0000                     ; backdrop black
  .res (129 - 1) * 2, 0
  .word $7FFF                     ; 129: white (sprite palette 0, colour 1)
  .res (256 - 130) * 2, 0
PaletteEnd:

OamTable:
  .byte START_X, START_Y, 0, $30  ; sprite 0: priority 3, palette 0, 8x8
.repeat 127
  .byte 0, 240, 0, $00
.endrepeat
  .res 32, 0
OamTableEnd:

.assert PaletteEnd - Palette = 512, error, "palette is 256 colours"
.assert OamTableEnd - OamTable = 544, error, "sprite table is 544 bytes"
