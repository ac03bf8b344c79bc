; A key-on with ADSR attack rate 15: the envelope reaches full scale in two
; samples. Voice 0 plays a loud square wave (sixteen samples of 14336, then
; sixteen of -14336) at one block sample per output sample, at volume $7F
; and main volume $7F; sustain level 7, no sustain decay. After about 240
; samples the voice is keyed off and, once silent, keyed on again. The first
; samples after each key-on, and their peaks, are the result. Echo is off and every
; register the voice uses is set (the reference console powers on with
; random S-DSP registers).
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

SpcDir:
  .word SpcSquare, SpcSquare

; Two blocks, shift 12, filter 0: sixteen samples of 7, then sixteen of
; -7; the second block ends and loops.
SpcSquare:
  .byte $C0
  .byte $77, $77, $77, $77, $77, $77, $77, $77
  .byte $C3
  .byte $99, $99, $99, $99, $99, $99, $99, $99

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
  spc_delay 5                     ; about 240 samples of tone
  spc_dsp_write DSP_KOF, $01      ; released, then silent
  spc_delay 12
  spc_dsp_write DSP_KOF, $00
  spc_dsp_write DSP_KON, $01      ; the second key-on
@idle:
  spc_bra @idle

; S-DSP register, value.
SpcRegs:
  .byte DSP_FLG, $20              ; no reset, not muted, echo writes off
  .byte DSP_KOF, $00, DSP_EON, $00, DSP_NON, $00, DSP_PMON, $00, DSP_EFB, $00
  .byte DSP_MVOLL, $7F, DSP_MVOLR, $7F
  .byte DSP_EVOLL, $00, DSP_EVOLR, $00
  .byte DSP_DIR, >SpcDir
  .byte DSP_V0VOLL, $7F, DSP_V0VOLR, $7F
  .byte DSP_V0PITCHL, $00, DSP_V0PITCHH, $10   ; one block sample per output sample
  .byte DSP_V0SRCN, $00
  .byte DSP_V0ADSR1, $8F          ; ADSR on, decay rate 0, attack rate 15
  .byte DSP_V0ADSR2, $E0          ; sustain level 7, sustain rate 0
  .byte DSP_V0GAIN, $00
  .byte DSP_KON, $01
SpcRegsEnd:

.assert <SpcDir = 0, error, "the sample directory must start a page"
