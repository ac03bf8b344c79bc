// The race order pass: an insertion sort of the race order table at $010E
// (eight words, the racer record at each position, 0 for an empty one) by
// the order key at +$C0 of each record, larger keys forward. Equal keys
// keep their places, no racer passes one whose state word (+$10) has bit 5
// set, and every record that moves gets its new position x 2 in its order
// index (+$E6). Records are reached on the direct page (D = 0), the table
// through the data bank $80.
//
// Yields come only at the routines' own addresses and at the pass loop's
// head $A00C (the insertion step's loop head is its own address); the other
// blocks charge their time without a deadline test.
#include "game/form.h"
#include "game/frame_core/race_order.h"

using form::kM0X0;
using form::Rt;
using form::variant;

namespace {

constexpr form::Target kPass = variant(0x80A007, kM0X0, bank_80_A007_M0X0);
constexpr form::Target kInsertionStep = variant(0x80A027, kM0X0, bank_80_A027_M0X0);

// $9FFF: the pass with the data bank set to $80.
template <uint8_t B>
uint32_t race_order_9FFF(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x9FFF, 16);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  FORM_TRY(f.jsr(0xA002, kPass));                      // JSR $A007
  FORM_STEP(f, 10);  // $A005
  f.plb();                                             // PLB
  return f.rtl(0xA006);                                // RTL
}

// $A007: one insertion step for each of the positions 1 to 7, front first;
// X and Y are kept.
template <uint8_t B>
uint32_t race_order_pass_A007(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xA007, 11);
  f.phx16();                                           // PHX
  f.phy16();                                           // PHY
  f.ldy16(0x0002);                                     // LDY #$0002
next_position:
  FORM_BLOCK(f, 0xA00C, 10);
  f.phy16();                                           // PHY
  FORM_TRY(f.jsr(0xA00D, kInsertionStep));             // JSR $A027
  FORM_STEP(f, 14);  // $A010
  f.ply16();                                           // PLY
  f.iny();                                             // INY
  f.iny();                                             // INY
  f.cpy16(0x0010);                                     // CPY #$0010
  if (f.bcc()) goto next_position;                     // BCC $A00C
  FORM_STEP(f, 16);  // $A018
  f.ply16();                                           // PLY
  f.plx16();                                           // PLX
  return f.rts(0xA01A);                                // RTS
}

// $A027: moves the record at position Y forward while its key is larger
// than that of the record ahead and that record is no stop. Returns with Y
// = the position it came to rest at.
template <uint8_t B>
uint32_t insertion_step_A027(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
step:
  FORM_BLOCK(f, 0xA027, 5);
  f.cpy16(0x0000);                                     // CPY #$0000
  if (f.beq()) goto done;                              // BEQ $A05B   at the front
  FORM_STEP(f, 7);  // $A02C
  f.ldx16(f.aby(0x010E));                              // LDX $010E,Y
  if (f.beq()) goto done;                              // BEQ $A05B   empty position
  FORM_STEP(f, 16);  // $A031
  f.lda16(f.dpx(0xC0));                                // LDA $C0,X   its key
  f.phx16();                                           // PHX
  f.ldx16(f.aby(0x010C));                              // LDX $010C,Y the record ahead
  if (f.beq()) goto pull_done;                         // BEQ $A05A
  FORM_STEP(f, 7);  // $A039
  f.cmp16(f.dpx(0xC0));                                // CMP $C0,X
  if (f.beq()) goto pull_done;                         // BEQ $A05A   equal keys stay
  FORM_STEP(f, 2);  // $A03D
  if (f.bcc()) goto pull_done;                         // BCC $A05A   smaller key
  FORM_STEP(f, 10);  // $A03F
  f.lda16(f.dpx(0x10));                                // LDA $10,X
  f.bit16(0x0020);                                     // BIT #$0020
  if (f.bne()) goto pull_done;                         // BNE $A05A   a stop
  FORM_STEP(f, 44);  // $A046
  f.txa16();                                           // TXA
  f.sta16(f.aby_w(0x010E));                            // STA $010E,Y the one ahead moves back
  f.tya16();                                           // TYA
  f.sta16(f.dpx(0xE6));                                // STA $E6,X
  f.plx16();                                           // PLX
  f.txa16();                                           // TXA
  f.sta16(f.aby_w(0x010C));                            // STA $010C,Y this one moves forward
  f.tya16();                                           // TYA
  f.dec_a16();                                         // DEC A
  f.dec_a16();                                         // DEC A
  f.sta16(f.dpx(0xE6));                                // STA $E6,X
  f.tay();                                             // TAY
  goto step;                                           // BRA $A027
pull_done:
  FORM_STEP(f, 5);  // $A05A
  f.plx16();                                           // PLX
done:
  FORM_STEP(f, 6);  // $A05B
  return f.rts(0xA05B);                                // RTS
}

}  // namespace

FORM_FUNCTION(80, 9FFF, M0X0, race_order_9FFF)
FORM_FUNCTION(80, A007, M0X0, race_order_pass_A007)
FORM_FUNCTION(80, A027, M0X0, insertion_step_A027)

FORM_ALIAS(80, 9FFF, bank_80_9FFF_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, A007, bank_80_A007_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, A027, bank_80_A027_M0X0, nullptr, nullptr, nullptr)
