; Interrupt entry. The main line waits in WAI for an NMI, then for a V-IRQ
; (line 100), then for an H+V-IRQ (line 50, dot 200), each alone enabled,
; and last runs a loop while an H+V-IRQ comes (line 60, dot 200). Every
; handler latches the H/V counters with its first instruction in bank
; CODE_BANK, after the bank $00 stub's JML (4 cycles from ROM, 32 master
; clocks), then acknowledges the interrupt and disables it.
;
; From WAI a handler's first instruction comes 12 master clocks (the
; wake-up, from the processor's next look at the signal) + 60 (the native
; interrupt sequence) after the signal, the stub 32 after that, and its LDA
; SLHV latches 26 clocks in: 130 clocks after the signal. The NMI is
; signalled 6 clocks into line 225, a V-IRQ 14 clocks into its line, an
; H+V-IRQ 18 clocks after dot H's start (its point 14 clocks on, the signal
; 4 more). A running main line takes the interrupt at the first
; instruction boundary after the signal, without the wake-up.
;
; Work RAM: $0012 ready ($A5); $0100 onwards four bytes a handler (H dots,
; word; V line, word): NMI (225, 34), V-IRQ (100, 36), H+V-IRQ from WAI
; (50, 200 + 37), H+V-IRQ to the running loop (60, 200 + 34 and a little).

.include "snes.inc"

.export Reset, Nmi, Irq

Ready = $0012
Spin  = $0014
Slot  = $0016
Log   = $0100


.segment "CODE"

Reset:
  start_native
  stz NMITIMEN
  stz HDMAEN
  stz Ready
  ldx #0
  stx Slot

  lda #$80                        ; 1. the NMI, from WAI
  sta NMITIMEN
  wai

  ldx #100                        ; 2. the V-IRQ at line 100, from WAI
  stx VTIMEL
  lda #$20
  sta NMITIMEN
  cli
  wai

  ldx #200                        ; 3. the H+V-IRQ at line 50, dot 200, from WAI
  stx HTIMEL
  ldx #50
  stx VTIMEL
  lda #$30
  sta NMITIMEN
  wai

  sei                             ; 4. the H+V-IRQ at line 60, dot 200, running,
  ldx #59                         ; the loop started from a WAI that the V-IRQ
  stx VTIMEL                      ; of line 59 ends with interrupts masked (so
  lda #$20                        ; that its instructions fall where they do on
  sta NMITIMEN                    ; every console)
  lda TIMEUP
  wai
  lda TIMEUP
  ldx #60
  stx VTIMEL
  lda #$30
  sta NMITIMEN
  cli
@spin:
  inc Spin
  ldy Slot
  cpy #16
  bne @spin

  lda #$A5
  sta Ready
Idle:
  bra Idle

; Both vectors: 8-bit A and 16-bit X as the main line has them.
Nmi:
Irq:
  lda SLHV                        ; where the handler starts
  phx
  ldx Slot
  store_latched Log
  stx Slot
  lda RDNMI
  lda TIMEUP
  stz NMITIMEN
  plx
  rti
