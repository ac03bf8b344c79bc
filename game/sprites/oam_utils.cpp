// Sprite-buffer helpers of bank $05/$85 for screens that keep fixed images
// in the OAM buffer: entry steps, an image copy, the placement of X and Y
// bytes from a record list relative to a scroll origin, and the toggle of
// an entry's high-table bit. The buffer and the lists are reached through
// the data bank (low RAM at $0200-$041F); $B94A reads its masks at
// $B9E9/$B9ED of that bank too.
#include "game/form.h"
#include "game/sprites/object_sprites.h"

using form::kM1X0;
using form::Rt;
using form::twin;
using form::variant;

namespace {

template <uint8_t B>
constexpr form::Target kNextEntryX = variant(Rt<B>::at(0xB940), kM1X0, twin<B>(nullptr, bank_85_B940_M1X0));
template <uint8_t B>
constexpr form::Target kNextEntryY = variant(Rt<B>::at(0xB945), kM1X0, twin<B>(nullptr, bank_85_B945_M1X0));
constexpr form::Target kPlaceX = variant(0x85B9BB, kM1X0, bank_85_B9BB_M1X0);
constexpr form::Target kPlaceY = variant(0x85B9D2, kM1X0, bank_85_B9D2_M1X0);

// $B940: X += 4 at the live index width.
template <uint8_t B>
uint32_t next_entry_x_B940(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB940, 14);
  f.inx();                                             // INX x 4
  f.inx();
  f.inx();
  f.inx();
  return f.rts(0xB944);                                // RTS
}

// $B945: Y += 4.
template <uint8_t B>
uint32_t next_entry_y_B945(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB945, 14);
  f.iny();                                             // INY x 4
  f.iny();
  f.iny();
  f.iny();
  return f.rts(0xB949);                                // RTS
}

// $B94A (M = 1, X = 0; X = offset 4n of an entry): a set high-table bit of
// the entry is cleared; a clear one is set and the entry's X byte parked
// by dp $96 (0: $F0, 2: $08, else $FF).
template <uint8_t B>
uint32_t toggle_high_bit_B94A(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB94A, 43);
  f.rep(0x20);                                         // REP #$20
  f.phx16();                                           // PHX
  f.txa16();                                           // TXA
  f.and16(0x000C);                                     // AND #$000C
  f.lsr_a16();                                         // LSR A
  f.lsr_a16();                                         // LSR A
  f.tay();                                             // TAY          n AND 3
  f.txa16();                                           // TXA
  f.lsr_a16();                                         // LSR A x 4
  f.lsr_a16();
  f.lsr_a16();
  f.lsr_a16();
  f.tax();                                             // TAX          group
  f.sep(0x20);                                         // SEP #$20
  f.lda8(f.abx(0x0400));                               // LDA $0400,X
  f.and8(f.aby(0xB9E9));                               // AND $B9E9,Y
  if (f.bne()) goto clear_bit;                         // BNE $B98C
  FORM_BLOCK(f, 0xB964, 23);
  f.lda8(f.abx(0x0400));                               // LDA $0400,X
  f.ora8(f.aby(0xB9E9));                               // ORA $B9E9,Y
  f.sta8(f.abx_w(0x0400));                             // STA $0400,X
  f.plx16();                                           // PLX
  f.lda8(f.dp(0x96));                                  // LDA $96
  if (f.beq()) goto park_f0;                           // BEQ $B97E
  FORM_BLOCK(f, 0xB972, 4);
  f.cmp8(0x02);                                        // CMP #$02
  if (f.beq()) goto park_08;                           // BEQ $B986
  FORM_BLOCK(f, 0xB976, 10);
  f.lda8(0xFF);                                        // LDA #$FF
  f.sta8(f.abx_w(0x0200));                             // STA $0200,X
  goto done;                                           // JMP $B98B
park_f0:
  FORM_BLOCK(f, 0xB97E, 10);
  f.lda8(0xF0);                                        // LDA #$F0
  f.sta8(f.abx_w(0x0200));                             // STA $0200,X
  goto done;                                           // JMP $B98B
park_08:
  FORM_BLOCK(f, 0xB986, 7);
  f.lda8(0x08);                                        // LDA #$08
  f.sta8(f.abx_w(0x0200));                             // STA $0200,X
done:
  FORM_BLOCK(f, 0xB98B, 6);
  return f.rts(0xB98B);                                // RTS
clear_bit:
  FORM_BLOCK(f, 0xB98C, 21);
  f.lda8(f.abx(0x0400));                               // LDA $0400,X
  f.and8(f.aby(0xB9ED));                               // AND $B9ED,Y
  f.sta8(f.abx_w(0x0400));                             // STA $0400,X
  f.plx16();                                           // PLX
  goto done;                                           // JMP $B98B
}

// $B999 (M = 0, X = 0): words from X to $0200 + Y up to the word $FFFF.
template <uint8_t B>
uint32_t copy_image_B999(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
copy:
  FORM_BLOCK(f, 0xB999, 10);
  f.lda16(f.abx(0x0000));                              // LDA $0000,X
  f.cmp16(0xFFFF);                                     // CMP #$FFFF
  if (f.beq()) goto done;                              // BEQ $B9AB
  FORM_BLOCK(f, 0xB9A1, 17);
  f.sta16(f.aby_w(0x0200));                            // STA $0200,Y
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.iny();                                             // INY
  f.iny();                                             // INY
  goto copy;                                           // JMP $B999
done:
  FORM_BLOCK(f, 0xB9AB, 6);
  return f.rts(0xB9AB);                                // RTS
}

// $B9AC (M = 0, X = 0; X = record list, Y = offset of the first entry):
// X bytes, then Y bytes, from the same list.
template <uint8_t B>
uint32_t place_B9AC(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB9AC, 17);
  f.phy16();                                           // PHY
  f.phx16();                                           // PHX
  f.sep(0x20);                                         // SEP #$20
  FORM_TRY(f.jsr(0xB9B0, kPlaceX));                    // JSR $B9BB
  FORM_BLOCK(f, 0xB9B3, 16);
  f.plx16();                                           // PLX
  f.ply16();                                           // PLY
  FORM_TRY(f.jsr(0xB9B5, kPlaceY));                    // JSR $B9D2
  FORM_BLOCK(f, 0xB9B8, 9);
  f.rep(0x20);                                         // REP #$20
  return f.rts(0xB9BA);                                // RTS
}

// The record loop of $B9BB and $B9D2: byte `field` of each 4-byte record at
// X, less the origin dp `origin`, into byte `field` of the entries from Y,
// up to a record whose byte is $FF.
template <class F>
uint32_t place_field(F &f, uint16_t head, uint8_t field, uint8_t origin) {
  const uint16_t store = (uint16_t)(head + 7);
  const uint16_t ret = (uint16_t)(head + 22);
next:
  FORM_BLOCK(f, head, 8);
  f.lda8(f.abx(field));                                // LDA $000f,X
  f.cmp8(0xFF);                                        // CMP #$FF
  if (f.beq()) goto done;                              // BEQ ret
  FORM_BLOCK(f, store, 16);
  f.sec();                                             // SEC
  f.sbc8(f.dp(origin));                                // SBC origin
  f.sta8(f.aby_w((uint16_t)(0x0200 + field)));         // STA $020f,Y
  FORM_TRY(f.jsr((uint16_t)(head + 13), kNextEntryX<F::kBank>));  // JSR $B940
  FORM_BLOCK(f, (uint16_t)(head + 16), 6);
  FORM_TRY(f.jsr((uint16_t)(head + 16), kNextEntryY<F::kBank>));  // JSR $B945
  FORM_BLOCK(f, (uint16_t)(head + 19), 3);
  goto next;                                           // JMP head
done:
  FORM_BLOCK(f, ret, 6);
  return f.rts(ret);                                   // RTS
}

// $B9BB (M = 1, X = 0): X bytes less dp $60.
template <uint8_t B>
uint32_t place_x_B9BB(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  return place_field(f, 0xB9BB, 0, 0x60);
}

// $B9D2 (M = 1, X = 0): Y bytes less dp $61.
template <uint8_t B>
uint32_t place_y_B9D2(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  return place_field(f, 0xB9D2, 1, 0x61);
}

}  // namespace

FORM_FUNCTION(05, B940, M1X1, next_entry_x_B940)
FORM_FUNCTION(85, B940, M0X0, next_entry_x_B940)
FORM_FUNCTION(85, B940, M1X0, next_entry_x_B940)
FORM_FUNCTION(05, B945, M0X0, next_entry_y_B945)
FORM_FUNCTION(05, B945, M1X1, next_entry_y_B945)
FORM_FUNCTION(85, B945, M0X0, next_entry_y_B945)
FORM_FUNCTION(85, B945, M1X0, next_entry_y_B945)
FORM_FUNCTION(85, B94A, M1X0, toggle_high_bit_B94A)
FORM_FUNCTION(85, B999, M0X0, copy_image_B999)
FORM_FUNCTION(85, B9AC, M0X0, place_B9AC)
FORM_FUNCTION(85, B9BB, M1X0, place_x_B9BB)
FORM_FUNCTION(85, B9D2, M1X0, place_y_B9D2)

FORM_ALIAS(05, B940, nullptr, nullptr, nullptr, bank_05_B940_M1X1)
FORM_ALIAS(85, B940, bank_85_B940_M0X0, nullptr, bank_85_B940_M1X0, nullptr)
FORM_ALIAS(05, B945, bank_05_B945_M0X0, nullptr, nullptr, bank_05_B945_M1X1)
FORM_ALIAS(85, B945, bank_85_B945_M0X0, nullptr, bank_85_B945_M1X0, nullptr)
FORM_ALIAS(85, B94A, nullptr, nullptr, bank_85_B94A_M1X0, nullptr)
FORM_ALIAS(85, B999, bank_85_B999_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B9AC, bank_85_B9AC_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B9BB, nullptr, nullptr, bank_85_B9BB_M1X0, nullptr)
FORM_ALIAS(85, B9D2, nullptr, nullptr, bank_85_B9D2_M1X0, nullptr)
