; Interrupt entry. The main line waits in WAI for an NMI, then for a V-IRQ
; (line 100), then for an H+V-IRQ (line 50, dot 200), each alone enabled,
; and last runs a loop while an H+V-IRQ comes (line 60, dot 200). Every
; handler latches the H/V counters with its first instruction in bank
; CODE_BANK, after the bank $00 stub's JML (4 cycles from ROM, 32 master
; clocks), then acknowledges the interrupt and disables it.
;
; From WAI a handler's first instruction comes 12 master clocks (the
; wake-up) + 60 (the native interrupt sequence) after the signal, the stub
; 32 after that: 104 clocks, 26 dots. A running main line takes the
; interrupt at the first instruction boundary after the signal, without
; the wake-up.
;
; Work RAM: $0012 ready ($A5); $0100 onwards four bytes a handler (H dots,
; word; V line, word): NMI (225, 26), V-IRQ (100, 26), H+V-IRQ from WAI
; (50, 200 + 26), H+V-IRQ to the running loop (60, 200 + 23 and a little).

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

  ldx #60                         ; 4. the H+V-IRQ at line 60, dot 200, running
  stx VTIMEL
  lda #$30
  sta NMITIMEN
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
