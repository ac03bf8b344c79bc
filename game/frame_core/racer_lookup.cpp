// Racer look-ups of bank $84: a word of a ROM table picked by the character
// (+$12) of the racer record in Y, or of the racer one position ahead of it
// in the race order table ($010E), handed on to the ROM's own jump; and the
// fill of $1F3A-$1F49 with $FF. Records are reached on the direct page
// (D = 0).
//
// The jumps at $D998 and $D9C4 go to targets known only at run time: the
// interpreter carries them out, and what follows them, until the routine's
// frame returns. It also charges the jump, so the blocks that end at a jump
// make their checks and charge the code before it only.
#include "game/form.h"
#include "game/frame_core/race_order.h"

using form::Rt;

namespace {

// $D98D: A = the word of the table at $84:D99B for the character of racer
// Y, then the jump at $D998 with X, Y and the stack as on entry.
template <uint8_t B>
uint32_t character_word_D98D(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xD98D, 23);
  f.phx16();                                           // PHX
  f.ldx16(f.dpy(0x12));                                // LDX $12,Y   character
  f.lda16(f.lngx(0x84D99B));                           // LDA $84D99B,X
  f.plx16();                                           // PLX
  // The block's time also holds the three cycles of the ROM's three bytes
  // before the jump, which leave nothing the jump's code reads.
  return f.jump_balanced(0xD998);                      // the ROM's jump
}

// $D9AB: the same for the racer one position ahead (table $84:D9CA). Ends
// at once, with A = its order index - 2, while the state word of the racer
// ahead is negative, or with A = 0 when its table word is 0.
template <uint8_t B>
uint32_t ahead_character_word_D9AB(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xD9AB, 31);
  f.phy16();                                           // PHY
  f.phx16();                                           // PHX
  f.lda16(f.aby(0x00E6));                              // LDA $00E6,Y order index
  f.dec_a16();                                         // DEC A
  f.dec_a16();                                         // DEC A
  f.tax();                                             // TAX
  f.ldy16(f.abx(0x010E));                              // LDY $010E,X the racer ahead
  f.ldx16(f.dpy(0x10));                                // LDX $10,Y   its state
  if (f.bmi()) goto done;                              // BMI $D9C7
  FORM_BLOCK(f, 0xD9BA, 13);
  f.ldx16(f.dpy(0x12));                                // LDX $12,Y   its character
  f.lda16(f.lngx(0x84D9CA));                           // LDA $84D9CA,X
  if (f.beq()) goto done;                              // BEQ $D9C7
  FORM_BLOCK(f, 0xD9C2, 10);
  f.plx16();                                           // PLX
  f.ply16();                                           // PLY
  return f.jump_balanced(0xD9C4);                      // the ROM's jump
done:
  FORM_BLOCK(f, 0xD9C7, 16);
  f.plx16();                                           // PLX
  f.ply16();                                           // PLY
  return f.rtl(0xD9C9);                                // RTL
}

// $D500: fifteen overlapping word stores of $FFFF from $1F48 down to $1F3A.
template <uint8_t B>
uint32_t fill_1F3A_D500(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xD500, 6);
  f.ldx16(0x000E);                                     // LDX #$000E
  f.lda16(0xFFFF);                                     // LDA #$FFFF
store:
  FORM_BLOCK(f, 0xD506, 10);
  f.sta16(f.abx_w(0x1F3A));                            // STA $1F3A,X
  f.dex();                                             // DEX
  if (f.bpl()) goto store;                             // BPL $D506
  FORM_BLOCK(f, 0xD50C, 6);
  return f.rtl(0xD50C);                                // RTL
}

}  // namespace

FORM_FUNCTION(84, D500, M0X0, fill_1F3A_D500)
FORM_FUNCTION(84, D98D, M0X0, character_word_D98D)
FORM_FUNCTION(84, D9AB, M0X0, ahead_character_word_D9AB)

FORM_ALIAS(84, D500, bank_84_D500_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, D98D, bank_84_D98D_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, D9AB, bank_84_D9AB_M0X0, nullptr, nullptr, nullptr)
