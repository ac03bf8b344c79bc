; Pitch modulation (PMON). Voice 0, heard on the right only, plays a square
; wave (sixteen samples of 14336, then sixteen of -14336) and modulates
; voice 1, heard on the left only, which plays a sawtooth (-4096 up to
; 3584 in steps of 512, sixteen samples a period). Both play at PITCH $1000
; (one source sample per output sample) with direct GAIN (no envelope
; timing); echo is off and every register the voices use is set (the
; reference console powers on with random S-DSP registers). Both channels,
; sample by sample, are the result: the carrier's pitch follows the
; modulator's output of the sample before.
;
; The two voices start together and the key-on rules of our console do not
; show: both samples begin with two silent blocks, the modulator's pitch is
; written exactly 512 audio-unit cycles (16 output samples) before the
; carrier's, so that both pitch counters are equal at the key-on, and the
; envelopes stay 0 until the voices are keyed on.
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

; Sample directory: 0 the modulator, 1 the carrier, each looping after its
; two silent blocks.
SpcDir:
  .word SpcMod, SpcModLoop
  .word SpcCar, SpcCarLoop

; Shift 12, filter 0: two silent blocks, then sixteen samples of 7
; (14336) and sixteen of -7, the second block ending and looping.
SpcMod:
  .byte $C0, 0, 0, 0, 0, 0, 0, 0, 0
  .byte $C0, 0, 0, 0, 0, 0, 0, 0, 0
SpcModLoop:
  .byte $C0
  .byte $77, $77, $77, $77, $77, $77, $77, $77
  .byte $C3
  .byte $99, $99, $99, $99, $99, $99, $99, $99

; Two silent blocks, then one block of shift 10: nibbles -8 up to 7
; (-4096 up to 3584), ending and looping.
SpcCar:
  .byte $C0, 0, 0, 0, 0, 0, 0, 0, 0
  .byte $C0, 0, 0, 0, 0, 0, 0, 0, 0
SpcCarLoop:
  .byte $A3
  .byte $89, $AB, $CD, $EF, $01, $23, $45, $67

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
  ; The pitches, the data writes 512 cycles apart: 2 + 6 x 82 + 4 + 2 + 2
  ; + 5 + 5.
  spc_dsp_write DSP_V0PITCHH, $10
  spc_mov_y_imm 83
@wait:
  spc_dbnz_y @wait
  spc_nop
  spc_nop
  spc_dsp_write V1 + DSP_V0PITCHH, $10
  spc_dsp_write DSP_KON, $03
  spc_dsp_write DSP_V0GAIN, $7F   ; direct GAIN: envelope 2032
  spc_dsp_write V1 + DSP_V0GAIN, $7F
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
  .byte DSP_V0VOLL, $00, DSP_V0VOLR, $40
  .byte DSP_V0PITCHL, $00, DSP_V0PITCHH, $00
  .byte DSP_V0SRCN, $00
  .byte DSP_V0ADSR1, $00, DSP_V0GAIN, $00
  .byte V1 + DSP_V0VOLL, $40, V1 + DSP_V0VOLR, $00
  .byte V1 + DSP_V0PITCHL, $00, V1 + DSP_V0PITCHH, $00
  .byte V1 + DSP_V0SRCN, $01
  .byte V1 + DSP_V0ADSR1, $00, V1 + DSP_V0GAIN, $00
  .byte DSP_PMON, $02             ; voice 1 follows voice 0
SpcRegsEnd:

.assert <SpcDir = 0, error, "the sample directory must start a page"
