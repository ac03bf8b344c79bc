; Pitch modulation (PMON). Voice 0, silent (volume 0), plays a slow square
; wave; voice 1 plays a fast square wave with PMON on, so that its pitch
; follows voice 0's output. Only voice 1 is heard: its periods, sample by
; sample, are the result. Both envelopes are direct GAIN (no envelope
; timing); echo is off and every register the voices use is set (the
; reference console powers on with random S-DSP registers).
;
; Audio RAM: $0200 sample directory (DIR = $02), the BRR blocks, then the
; program. Work RAM: $0012 becomes $A5 once the audio program has answered.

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
Idle:
  bra Idle

Nmi:
  rti

.include "spc_upload.inc"

.segment "SPCPROG"

; Sample directory: 0 the modulator (starts and loops at SpcSlow), 1 the
; carrier (SpcFast).
SpcDir:
  .word SpcSlow, SpcSlow
  .word SpcFast, SpcFast

; Two blocks, shift 12, filter 0: sixteen samples of 7 (14336), then
; sixteen of -7; the second block ends and loops.
SpcSlow:
  .byte $C0
  .byte $77, $77, $77, $77, $77, $77, $77, $77
  .byte $C3
  .byte $99, $99, $99, $99, $99, $99, $99, $99

; One block, shift 12: eight samples of 7, eight of -7; end and loop.
SpcFast:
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

V1 = $10                          ; voice 1's registers

; S-DSP register, value.
SpcRegs:
  .byte DSP_FLG, $20              ; no reset, not muted, echo writes off
  .byte DSP_KOF, $00, DSP_EON, $00, DSP_NON, $00, DSP_EFB, $00
  .byte DSP_MVOLL, $40, DSP_MVOLR, $40
  .byte DSP_EVOLL, $00, DSP_EVOLR, $00
  .byte DSP_DIR, >SpcDir
  .byte DSP_V0VOLL, $00, DSP_V0VOLR, $00
  .byte DSP_V0PITCHL, $00, DSP_V0PITCHH, $02   ; 64 samples a period
  .byte DSP_V0SRCN, $00
  .byte DSP_V0ADSR1, $00, DSP_V0GAIN, $7F      ; direct GAIN: envelope 2032
  .byte V1 + DSP_V0VOLL, $40, V1 + DSP_V0VOLR, $40
  .byte V1 + DSP_V0PITCHL, $00, V1 + DSP_V0PITCHH, $08  ; 32 samples a period unmodulated
  .byte V1 + DSP_V0SRCN, $01
  .byte V1 + DSP_V0ADSR1, $00, V1 + DSP_V0GAIN, $7F
  .byte DSP_PMON, $02             ; voice 1 follows voice 0
  .byte DSP_KON, $03
SpcRegsEnd:

.assert <SpcDir = 0, error, "the sample directory must start a page"
