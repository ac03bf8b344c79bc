; The cartridge's internal header, its vectors and the bank $00 entry points
; shared by every end-to-end test cartridge. Each cartridge supplies Reset
; and Nmi in bank CODE_BANK; one assembled with CART_IRQ defined supplies
; Irq as well, which the native IRQ vector reaches (for the others it
; returns at once).
;
; The header describes the one board the program plays: HiROM with the
; DSP-1 (map $31, cartridge type $05), this game's title, a 512 KiB ROM and
; 2 KiB of battery RAM. The checksum pair only has to add up to $FFFF.
; Assembled with CART_PLAIN defined it describes the same board without
; the DSP-1 (cartridge type $02, ROM, RAM and battery): the image the
; reference console runs (tests/reference/), which refuses a DSP-1 board
; without the chip's firmware.

.include "snes.inc"

.import Reset, Nmi
.ifdef CART_IRQ
.import Irq
.endif

.segment "STUB"

; Bank $00 code the vectors point to; the cartridges themselves live in
; bank CODE_BANK.
ResetStub:
  sei
  clc
  xce
  jml CODE_BASE + Reset
NmiStub:
  jml CODE_BASE + Nmi
.ifdef CART_IRQ
IrqStub:
  jml CODE_BASE + Irq
.endif
IgnoreStub:
  rti

.segment "HEADER"

  .byte "BRINDLEWICK          "   ; $FFC0: title, 21 characters
  .byte $31                       ; $FFD5: map mode (fast HiROM)
.ifdef CART_PLAIN
  .byte $02                       ; $FFD6: cartridge type (ROM, RAM, battery)
.else
  .byte $05                       ; $FFD6: cartridge type (ROM, RAM, battery, DSP)
.endif
  .byte $09                       ; $FFD7: ROM size, 1 KiB << 9 = 512 KiB
  .byte $01                       ; $FFD8: RAM size, 1 KiB << 1 = 2 KiB
  .byte $01                       ; $FFD9: region
  .byte $00                       ; $FFDA: maker
  .byte $00                       ; $FFDB: version
  .word $FFFF                     ; $FFDC: checksum complement
  .word $0000                     ; $FFDE: checksum

  ; Native-mode vectors, $FFE0.
  .word 0, 0
  .word IgnoreStub                ; $FFE4 COP
  .word IgnoreStub                ; $FFE6 BRK
  .word IgnoreStub                ; $FFE8 ABORT
  .word NmiStub                   ; $FFEA NMI
  .word 0
.ifdef CART_IRQ
  .word IrqStub                   ; $FFEE IRQ
.else
  .word IgnoreStub                ; $FFEE IRQ
.endif
  ; Emulation-mode vectors, $FFF0.
  .word 0, 0
  .word IgnoreStub                ; $FFF4 COP
  .word 0
  .word IgnoreStub                ; $FFF8 ABORT
  .word IgnoreStub                ; $FFFA NMI
  .word ResetStub                 ; $FFFC RESET
  .word IgnoreStub                ; $FFFE IRQ/BRK
