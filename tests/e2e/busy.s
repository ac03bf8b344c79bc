; Busy cartridge: the main line never waits, so the interpreter runs the
; whole frame. Its loop mixes what the memory path and the clock have to get
; right to the cycle: work RAM through the low mirror and banks $7E/$7F,
; ROM through a long pointer and through the data bank, 16-bit
; read-modify-write, block moves, decimal arithmetic, calls and returns,
; battery RAM, the multiplier, the DSP-1 status, the audio ports, and reads
; that show where the beam is (the latched H/V counters, HVBJOY, and the
; timer interrupt flag, polled with interrupts masked). An HDMA channel
; scrolls BG1 line by line and the NMI handler copies the loop's buffer
; into the palette.
;
; Work RAM: $0010 frame count (word), $0012 loop count (word), $0014 sum,
; $0016 product, $0018 timer-flag hits, $001A DSP-1 status, $001C audio
; port sum, $0020 long pointer into Table, $0100-$01FF ring of latched
; beam positions, $0200-$023F the loop's buffer, $0400-$040F block-move
; copy; $7E:2000 and $7F:0000 mirrors of the buffer; battery RAM
; $30:6000-$603F a copy of the buffer.

.include "snes.inc"

.export Reset, Nmi

MEMSEL   = $420D
WRMPYA   = $4202
WRMPYB   = $4203
RDMPYL   = $4216

Frames   = $0010
Counter  = $0012
Sum      = $0014
Product  = $0016
TimerHit = $0018
DspStat  = $001A
PortSum  = $001C
Ptr      = $0020
BeamRing = $0100
Buf      = $0200
MoveCopy = $0400
BeamPos  = $0030

.segment "CODE"

Reset:
  start_native
  lda #$80
  sta INIDISP
  stz NMITIMEN
  stz HDMAEN

  ; BG1: 4 bits per pixel characters and a map taken from Table.
  vram_from_rom $0000, Table, TableEnd - Table
  vram_from_rom $2000, Table, $0800
  stz CGADD
  dma_from_rom 0, $00, CGDATA, Table, 512
  lda #$01
  sta BGMODE
  lda #$20
  sta BG1SC
  stz BG12NBA
  lda #$01
  sta TM
  stz TS
  stz TMW
  stz TSW
  stz CGWSEL
  stz CGADSUB
  stz SETINI

  ; HDMA channel 1: BG1 horizontal scroll, two bytes a line.
  lda #$02
  sta DMA_PARAM + $10
  lda #<BG1HOFS
  sta DMA_BADR + $10
  ldx #Scrolls
  stx DMA_AADR + $10
  lda #CODE_BANK
  sta DMA_ABANK + $10
  lda #$02
  sta HDMAEN

  lda #$01
  sta MEMSEL                      ; fast ROM from here on
  rep #$20
  .a16
  stz Frames
  stz Counter
  stz Sum
  stz TimerHit
  stz PortSum
  lda #.loword(Table)
  sta Ptr
  sep #$20
  .a8
  lda #CODE_BANK
  sta Ptr + 2
  ; The H/V timer at dot 200 of line 50, with interrupts masked: the loop
  ; polls the flag.
  ldx #200
  stx HTIMEL
  ldx #50
  stx VTIMEL
  lda #$B1                        ; NMI, H and V timer, automatic joypad reading
  sta NMITIMEN
  lda #$0F
  sta INIDISP

Main:
  rep #$30
  .a16
  .i16
  lda Counter
  clc
  adc #$0003
  sta Counter
  ldx #$0000
  ldy #$0000
@inner:
  lda Buf,x                       ; the low mirror, absolute,X
  eor Counter
  adc [Ptr],y                     ; ROM through the long pointer
  sta Buf,x
  sta $7E2000,x                   ; long,X into bank $7E
  lda $7F0000,x
  adc #$1234
  sta $7F0000,x
  inc Buf,x                       ; 16-bit read-modify-write
  iny
  iny
  inx
  inx
  cpx #$0040
  bne @inner

  ; ROM through the data bank, then back to bank $00.
  phb
  sep #$20
  .a8
  lda #CODE_BANK
  pha
  plb
  rep #$20
  .a16
  lda Table + $40
  adc Table + $1FE
  plb
  sta Sum

  ; Decimal arithmetic.
  sed
  lda Sum
  adc #$0999
  sbc #$0123
  cld
  sta Sum

  ; Block move of 16 bytes within bank $00.
  lda #$000F
  ldx #Buf
  ldy #MoveCopy
  mvn $00, $00

  ; Battery RAM at $30:6000.
  ldx #$0000
@sram:
  lda Buf,x
  sta $306000,x
  lda $306000,x
  inx
  inx
  cpx #$0040
  bne @sram

  jsr Beam
  jsl CODE_BASE + Chips
  jmp Main

; Where the beam is: the latched counters, HVBJOY and the timer flag.
Beam:
  sep #$20
  .a8
  lda SLHV
  lda OPHCT
  xba
  lda OPHCT
  and #$01
  xba
  rep #$20
  .a16
  sta BeamPos
  sep #$20
  .a8
  lda OPVCT
  sta BeamPos + 2
  lda OPVCT
  lda STAT78
  rep #$20
  .a16
  lda Counter
  and #$00FE
  tax
  sep #$20
  .a8
  lda BeamPos
  sta BeamRing,x
  lda HVBJOY
  and #$C1
  ora BeamPos + 2
  sta BeamRing + 1,x
  bit TIMEUP
  bpl @no_timer
  rep #$20
  .a16
  inc TimerHit
@no_timer:
  rep #$30
  .a16
  .i16
  rts

; The multiplier, the DSP-1 status and the audio ports.
Chips:
  sep #$20
  .a8
  lda Counter
  sta WRMPYA
  lda #$37
  sta WRMPYB
  nop
  nop
  nop
  nop
  rep #$20
  .a16
  lda RDMPYL
  sta Product
  sep #$20
  .a8
  lda DSP1_SR
  sta DspStat
  lda Counter
  sta APUIO2
  rep #$20
  .a16
  lda APUIO0                      ; both ports as one word
  clc
  adc PortSum
  sta PortSum
  rtl

Nmi:
  nmi_enter
  inc Frames
  sep #$20
  .a8
  lda #$20                        ; colours 32-63 from the loop's buffer
  sta CGADD
  lda #$00
  sta DMA_PARAM
  lda #<CGDATA
  sta DMA_BADR
  ldx #Buf
  stx DMA_AADR
  stz DMA_ABANK
  ldx #$0040
  stx DMA_SIZE
  lda #$01
  sta MDMAEN
  irq_restore
  rti

.segment "RODATA"

; Pseudo-random words: characters, map, palette and the loop's operands.
Table:
.repeat 4096, n
  .word (n * 40503 + 12345) & $FFFF
.endrepeat
TableEnd:

; BG1 scroll, a new value every 16 lines.
Scrolls:
.repeat 14, n
  .byte 16
  .word n * 5
.endrepeat
  .byte 0
