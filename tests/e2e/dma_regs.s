; DMA aimed at the console's own registers. The A-bus side of a transfer
; does not reach $2100-$21FF, $4200-$421F or $4300-$437F; each of these
; used to crash or hang the program:
;   1. a B-to-A general DMA onto MDMAEN ($420B) that reads MPYL = $01, so
;      that every byte it writes would start the same transfer again;
;   2. a fixed B-to-A general DMA onto its own byte count ($4305) that
;      reads MPYL = $02, so that every byte would set the count back to 2;
;   3. HDMA reading the CPU's registers: channel 1's table lies at
;      $00:4210, channel 2's indirect data at $00:4212 (HVBJOY), both to
;      WMDATA. Every such read gives the HDMAEN byte, $06, so channel 1
;      moves eight bytes (entries of 6 lines at $4210, $4212, ... $421E;
;      $4220 is cartridge space and ends the table) and channel 2 one.
;
; Work RAM: $0012 ready ($A5) once a frame of HDMA has run; $0013 $01
; after the first transfer, $0014 $02 after the second; $0016 the second
; transfer's count afterwards (0) and $0017 the low byte of the first one's
; address afterwards ($0C: one byte moved); $0200-$0208 the nine HDMA bytes
; ($06), $0209 untouched (0).

.include "snes.inc"

.export Reset, Nmi

Ready   = $0012
Step1   = $0013
Step2   = $0014
Count2  = $0016
Adr1    = $0017
HdmaOut = $0200

M7A      = $211B
M7B      = $211C
DMA_IBANK = $4307

.segment "CODE"

Reset:
  start_native
  stz NMITIMEN
  stz HDMAEN
  stz Ready
  stz Step1
  stz Step2

  ; MPYL = M7A x the high byte of M7B = 1 x 1.
  lda #$01
  sta M7A
  stz M7A
  sta M7B

  ; 1. B to A onto MDMAEN, one byte.
  lda #$80
  sta DMA_PARAM
  lda #$34                        ; MPYL
  sta DMA_BADR
  ldx #MDMAEN
  stx DMA_AADR
  stz DMA_ABANK
  ldx #1
  stx DMA_SIZE
  lda #$01
  sta MDMAEN
  lda DMA_AADR
  sta Adr1
  lda #$01
  sta Step1

  ; 2. Fixed B to A onto its own count, three bytes of MPYL = 2.
  lda #$02
  sta M7B
  lda #$88
  sta DMA_PARAM
  ldx #DMA_SIZE
  stx DMA_AADR
  ldx #3
  stx DMA_SIZE
  lda #$01
  sta MDMAEN
  lda DMA_SIZE
  sta Count2
  lda #$02
  sta Step2

  ; 3. HDMA on the CPU's registers, into work RAM from HdmaOut on.
  stz WMADDH
  ldx #HdmaOut
  stx WMADDL
  stz DMA_PARAM + $10             ; channel 1: direct, one byte a line
  lda #$80
  sta DMA_BADR + $10
  ldx #RDNMI
  stx DMA_AADR + $10
  stz DMA_ABANK + $10
  lda #$40                        ; channel 2: indirect, one byte a line
  sta DMA_PARAM + $20
  lda #$80
  sta DMA_BADR + $20
  ldx #IndirectTable
  stx DMA_AADR + $20
  lda #CODE_BANK
  sta DMA_ABANK + $20
  stz DMA_IBANK + $20

  ; HDMA is switched on in one vertical blank and off in the next, so it
  ; runs for exactly one frame.
  lda #$80                        ; NMI on
  sta NMITIMEN
  wai
  lda #$06
  sta HDMAEN
  wai
  stz HDMAEN
  lda #$A5
  sta Ready
Idle:
  wai
  bra Idle

Nmi:
  bit RDNMI
  rti

.segment "RODATA"

; One entry: one line moving a byte from $00:4212, then the end.
IndirectTable:
  .byte $81
  .word HVBJOY
  .byte $00
