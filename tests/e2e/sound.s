; Sound cartridge: uploads an SPC700 program through the audio unit's boot
; handshake and starts it. The program plays a one-block BRR square wave on
; voice 0 with echo, then tells the CPU on port 0 ($5A) that the tone is on.
;
; Audio RAM: $0200 sample directory (DIR = $02), $0204 the BRR block,
; then the program; the echo buffer is $4000-$47FF (ESA = $40, EDL = 1).
; Work RAM: $0012 becomes $A5 once the audio program has answered.

.include "snes.inc"
.include "spc700.inc"

.export Reset, Nmi

Ready = $0012

.segment "CODE"

Reset:
  start_native
  lda #$80
  sta INIDISP
  stz NMITIMEN
  stz Ready
  jsr UploadAudioProgram
  lda #$A5
  sta Ready
  lda #$80
  sta NMITIMEN
Idle:
  wai
  bra Idle

Nmi:
  irq_save
  sep #$20
  .a8
  lda RDNMI
  irq_restore
  rti

.include "spc_upload.inc"

.segment "SPCPROG"

; Sample directory: sample 0 starts and loops at SpcSquare.
SpcDir:
  .word SpcSquare, SpcSquare

; One BRR block, shift 12, filter 0, end + loop: nibbles 7 (14336) eight
; times, then -7 (-14336) eight times. At pitch $1000 the voice plays one
; block sample per output sample, so the tone repeats every 16 samples.
SpcSquare:
  .byte $C3
  .byte $77, $77, $77, $77, $99, $99, $99, $99

SpcStart:
  spc_mov_x_imm 0
@next:
  spc_mov_a_absx SpcRegs
  spc_mov_dp_a SPC_DSPADDR
  spc_inc_x
  spc_mov_a_absx SpcRegs
  spc_mov_dp_a SPC_DSPDATA
  spc_inc_x
  spc_cmp_x_imm SpcRegsEnd - SpcRegs
  spc_bne @next
  spc_mov_dp_imm SPC_PORT0, $5A
@idle:
  spc_bra @idle

; S-DSP register, value.
SpcRegs:
  .byte DSP_FLG, $20              ; no reset, not muted, echo writes off
  .byte DSP_ESA, $40, DSP_EDL, $01  ; first: the echo reads the cleared buffer
  .byte DSP_MVOLL, $40, DSP_MVOLR, $40
  .byte DSP_EVOLL, $40, DSP_EVOLR, $40
  .byte DSP_EFB, $00              ; no feedback
  .byte DSP_C0 + $00, 0, DSP_C0 + $10, 0, DSP_C0 + $20, 0, DSP_C0 + $30, 0
  .byte DSP_C0 + $40, 0, DSP_C0 + $50, 0, DSP_C0 + $60, 0
  .byte DSP_C0 + $70, $7F         ; C7 (newest sample) only
  .byte DSP_EON, $01, DSP_NON, $00, DSP_PMON, $00, DSP_KOF, $00
  .byte DSP_DIR, >SpcDir
  .byte DSP_V0VOLL, $40, DSP_V0VOLR, $20
  .byte DSP_V0PITCHL, $00, DSP_V0PITCHH, $10
  .byte DSP_V0SRCN, $00
  .byte DSP_V0ADSR1, $00          ; envelope from GAIN
  .byte DSP_V0GAIN, $7F           ; direct: envelope $7F * 16 = 2032
  .byte DSP_FLG, $00              ; echo writes on
  .byte DSP_KON, $01
SpcRegsEnd:

.assert <SpcDir = 0, error, "the sample directory must start a page"
