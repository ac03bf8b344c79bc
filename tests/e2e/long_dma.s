; Long general DMAs in the main line, the picture on: one pass moves two
; channels of 65,281 bytes (to the work-RAM port and to VRAM, about three
; frames), the next eight in one MDMAEN write (VRAM five times, CGRAM, OAM
; and the work-RAM port: 522,248 bytes, more than eleven frames), and so
; on, each pass from a source 256 bytes further on in bank CODE_BANK. The
; processor is thus at every frame's end one or many frames past the
; frame's start. Only the work-RAM port starts again at $7F:0000 each
; pass: the VRAM, CGRAM and OAM ports go on from where the last pass left
; them (the odd length leaves VRAM half a word on). The NMI handler counts
; the frames and moves BG1 with the count.
;
; Work RAM:
;   $0010  passes done (word)
;   $0012  NMIs taken (word)

.include "snes.inc"

.export Reset, Nmi

Passes = $0010
Frames = $0012

; channel ch sends its 64 KiB from bank CODE_BANK to B-bus register b_reg
; (8-bit A, 16-bit X).
.macro channel ch, mode, b_reg
  lda #mode
  sta DMA_PARAM + 16 * ch
  lda #<b_reg
  sta DMA_BADR + 16 * ch
  lda #CODE_BANK
  sta DMA_ABANK + 16 * ch
.endmacro

.segment "CODE"

Reset:
  start_native
  lda #$80
  sta INIDISP
  stz HDMAEN
  ldx #$0000
  stx Passes
  stx Frames
  stz BGMODE                      ; mode 0: BG1 map and tiles at VRAM 0
  stz BG1SC
  stz BG12NBA
  lda #$01
  sta TM
  channel 0, $00, WMDATA
  channel 1, $01, VMDATAL
  channel 2, $00, CGDATA
  channel 3, $00, OAMDATA
  channel 4, $01, VMDATAL
  channel 5, $01, VMDATAL
  channel 6, $01, VMDATAL
  channel 7, $01, VMDATAL
  lda #$80                        ; VRAM from word 0, stepping after the high byte
  sta VMAIN
  stx VMADDL
  stz CGADD
  stz OAMADDL
  stz OAMADDH
  lda #$0F
  sta INIDISP
  lda #$80
  sta NMITIMEN                    ; NMI on

Pass:
  ldx #$0000                      ; the work-RAM port at $7F:0000
  stx WMADDL
  lda #$01
  sta WMADDH
  rep #$20
  .a16
  lda Passes
  xba
  and #$FF00
  tax                             ; the source: 256 bytes on per pass
  sep #$20
  .a8
  stx DMA_AADR
  stx DMA_AADR + $10
  stx DMA_AADR + $20
  stx DMA_AADR + $30
  stx DMA_AADR + $40
  stx DMA_AADR + $50
  stx DMA_AADR + $60
  stx DMA_AADR + $70
  ldx #$FF01
  stx DMA_SIZE
  stx DMA_SIZE + $10
  stx DMA_SIZE + $20
  stx DMA_SIZE + $30
  stx DMA_SIZE + $40
  stx DMA_SIZE + $50
  stx DMA_SIZE + $60
  stx DMA_SIZE + $70
  lda Passes
  and #$01
  bne @eight
  lda #$03
  sta MDMAEN
  bra @done
@eight:
  lda #$FF
  sta MDMAEN
@done:
  ldx Passes
  inx
  stx Passes
  bra Pass

Nmi:
  rep #$30
  .a16
  .i16
  pha
  sep #$20
  .a8
  lda RDNMI
  rep #$20
  .a16
  inc Frames
  sep #$20
  .a8
  lda Frames
  sta BG1HOFS
  stz BG1HOFS
  rep #$30
  .a16
  pla
  sep #$20
  .a8
  rti
