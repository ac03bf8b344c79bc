; Key-ons with ADSR attack rate 15 (the envelope reaches full scale in two
; samples) of two voices at once, with echo on and full main volume: the
; peaks after each key-on are the result (the console gives no clipping to
; full scale there). Voices 0 and 1 play the same loud square wave (sixteen
; samples of 14336, then sixteen of -14336) at one block sample per output
; sample, volume $30 each; sustain level 7, no sustain decay. The echo
; unit: a buffer of one frame, filter tap C0 $40 (the sample seven frames
; before at unit gain), no feedback, echo volume $40.
;
; The voices' pitches are written exactly 512 audio-unit cycles (16 output
; samples) apart, so that both pitch counters are equal at the key-on and
; the voices play in step on both consoles. The echo buffer and the filter
; are set up first and left to run through a whole buffer of the power-on
; echo length before the filter tap is set (the reference console powers on
; with random S-DSP registers and audio RAM). Then: a key-on of both voices,
; a second key-on 1,540 cycles (48 samples) later while they play, a
; key-off, and after the silence the same two key-ons again.
;
; Audio RAM: $0200 sample directory (DIR = $02), the BRR blocks, then the
; program; the echo buffer at $8000. Work RAM: $0012 becomes $A5 once the
; audio program has answered.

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

; spc_key_on_twice: both voices keyed on, then again about 48 samples
; later.
.macro spc_key_on_twice
  .local wait
  spc_dsp_write DSP_KON, $03
  spc_mov_y_imm 0
wait:
  spc_dbnz_y wait
  spc_dsp_write DSP_KON, $03
.endmacro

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
@pitch:
  spc_dbnz_y @pitch
  spc_nop
  spc_nop
  spc_dsp_write V1 + DSP_V0PITCHH, $10
  spc_delay 220                   ; past a whole echo buffer of any length
  spc_dsp_write DSP_C0, $40
  spc_key_on_twice
  spc_delay 5                     ; about 240 samples of tone
  spc_dsp_write DSP_KOF, $03      ; released, then silent
  spc_delay 12
  spc_dsp_write DSP_KOF, $00
  spc_key_on_twice
@idle:
  spc_bra @idle

V1 = $10                          ; voice 1's registers

; S-DSP register, value.
SpcRegs:
  .byte DSP_FLG, $20              ; no reset, not muted, echo writes off
  .byte DSP_KOF, $00, DSP_NON, $00, DSP_PMON, $00, DSP_EFB, $00
  .byte DSP_ESA, $80, DSP_EDL, $00
  .byte DSP_C0, $00, DSP_C0 + $10, $00, DSP_C0 + $20, $00, DSP_C0 + $30, $00
  .byte DSP_C0 + $40, $00, DSP_C0 + $50, $00, DSP_C0 + $60, $00, DSP_C0 + $70, $00
  .byte DSP_EON, $03
  .byte DSP_MVOLL, $7F, DSP_MVOLR, $7F
  .byte DSP_EVOLL, $40, DSP_EVOLR, $40
  .byte DSP_DIR, >SpcDir
  .byte DSP_V0VOLL, $30, DSP_V0VOLR, $30
  .byte DSP_V0PITCHL, $00, DSP_V0PITCHH, $00
  .byte DSP_V0SRCN, $00
  .byte DSP_V0ADSR1, $8F          ; ADSR on, decay rate 0, attack rate 15
  .byte DSP_V0ADSR2, $E0          ; sustain level 7, sustain rate 0
  .byte DSP_V0GAIN, $00
  .byte V1 + DSP_V0VOLL, $30, V1 + DSP_V0VOLR, $30
  .byte V1 + DSP_V0PITCHL, $00, V1 + DSP_V0PITCHH, $00
  .byte V1 + DSP_V0SRCN, $00
  .byte V1 + DSP_V0ADSR1, $8F, V1 + DSP_V0ADSR2, $E0, V1 + DSP_V0GAIN, $00
  .byte DSP_FLG, $00              ; echo writes on, once the buffer is set
SpcRegsEnd:

.assert <SpcDir = 0, error, "the sample directory must start a page"
