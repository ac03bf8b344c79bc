// Cross-bank call thunks, the two stubs that far-call bank-$81 routines,
// the delayed jump, and the node list.
//
// The node list is circular and doubly linked in low RAM: its sentinel is
// the word pair $00B0 (first node) / $00B2 (last node), and every node
// starts with next, prev and a value word. The list is empty when both
// sentinel words hold $00B0.
#include "game/asset_loading/vram_jobs.h"
#include "game/form.h"
#include "game/frame_core/screens.h"
#include "game/mode_setup/views_objects.h"

using form::kM0X0;
using form::Rt;
using form::variant;

namespace {

// Far callees in bank $81: the bank-$81 call thunk and the ROM word-fill
// list.
constexpr form::Target kBank81Thunk = variant(0x81CC26, kM0X0, bank_81_CC26_M0X0);
constexpr form::Target kWordFillList = variant(0x8194C2, kM0X0, bank_81_94C2_M0X0);

constexpr form::Target kLinkAtEnd = variant(0x80C279, kM0X0, bank_80_C279_M0X0);

// $80:BA28: parks X at $1F28 and calls the bank-$80 routine it names, with
// the data bank $80; the caller's data bank comes back afterwards.
template <uint8_t B>
uint32_t call_by_address_BA28(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xBA28, 26);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  f.stx16(f.abs(0x1F28));                              // STX $1F28
  f.ldx16(0x1F28);                                     // LDX #$1F28
  FORM_TRY(f.jsr_x(0xBA31, 0x0000));                   // JSR ($0000,X)
  FORM_BLOCK(f, 0xBA34, 10);
  f.plb();                                             // PLB
  return f.rtl(0xBA35);                                // RTL
}

// $BA36: calls the routine whose address is the word at X of this bank,
// with the data bank set to this bank.
template <uint8_t B>
uint32_t call_through_pointer_BA36(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xBA36, 18);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  FORM_TRY(f.jsr_x(0xBA39, 0x0000));                   // JSR ($0000,X)
  FORM_BLOCK(f, 0xBA3C, 10);
  f.plb();                                             // PLB
  return f.rtl(0xBA3D);                                // RTL
}

// $00:B91B: $81:8179 through the bank-$81 thunk.
template <uint8_t B>
uint32_t stub_B91B(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB91B, 11);
  f.ldx16(0x8179);                                     // LDX #$8179
  FORM_TRY(f.jsl(0xB91E, kBank81Thunk));               // JSL $81:CC26
  FORM_BLOCK(f, 0xB922, 6);
  return f.rts(0xB922);                                // RTS
}

// $80:B93E: the ROM word-fill list.
template <uint8_t B>
uint32_t stub_B93E(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB93E, 8);
  FORM_TRY(f.jsl(0xB93E, kWordFillList));              // JSL $81:94C2
  FORM_BLOCK(f, 0xB942, 6);
  return f.rts(0xB942);                                // RTS
}

// $B92D: returns at once while $1EF6 is 0; otherwise waits $0FA8 passes
// and goes on with the jump at $B93A, which the interpreter carries out.
template <uint8_t B>
uint32_t delayed_jump_B92D(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB92D, 7);
  f.lda16(f.abs(0x1EF6));                              // LDA $1EF6
  if (f.beq()) goto done;                              // BEQ $B93D
  FORM_BLOCK(f, 0xB932, 7);
  f.lda16(f.abs(0x0FA8));                              // LDA $0FA8
  if (f.beq()) goto jump;                              // BEQ $B93A
wait:
  FORM_BLOCK(f, 0xB937, 4);
  f.dec_a16();                                         // DEC A
  if (f.bne()) goto wait;                              // BNE $B937
jump:
  // The interpreter executes the jump and charges it itself: the block
  // makes its checks only, so the jump's time is not counted twice.
  FORM_BLOCK(f, 0xB93A, 0);
  return f.jump_balanced(0xB93A);                      // JMP ($1EF6)
done:
  FORM_BLOCK(f, 0xB93D, 6);
  return f.rts(0xB93D);                                // RTS
}

// $80:C25A: with Z clear, stores A as node X's value and links the node at
// the end of the list at $00B0; with Z set, does nothing.
template <uint8_t B>
uint32_t link_with_value_C25A(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xC25A, 2);
  if (f.beq()) goto done;                              // BEQ $C266
  FORM_BLOCK(f, 0xC25C, 18);
  f.phy16();                                           // PHY
  f.ldy16(0x00B0);                                     // LDY #$00B0
  f.sta16(f.dpx(0x04));                                // STA $04,X   value
  FORM_TRY(f.jsr(0xC262, kLinkAtEnd));                 // JSR $C279
  FORM_BLOCK(f, 0xC265, 5);
  f.ply16();                                           // PLY
done:
  FORM_BLOCK(f, 0xC266, 6);
  return f.rtl(0xC266);                                // RTL
}

// $80:C279: links node X after the last node of the list whose sentinel
// is Y.
template <uint8_t B>
uint32_t link_at_end_C279(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xC279, 47);
  f.phy16();                                           // PHY
  f.lda16(f.aby(0x0002));                              // LDA $0002,Y  last node
  f.stx16(f.dpy(0x02));                                // STX $02,Y    sentinel prev = X
  f.tay();                                             // TAY
  f.lda16(f.aby(0x0000));                              // LDA $0000,Y  its next
  f.stx16(f.dpy(0x00));                                // STX $00,Y    its next = X
  f.sta16(f.dpx(0x00));                                // STA $00,X    node next
  f.sty16(f.dpx(0x02));                                // STY $02,X    node prev
  f.ply16();                                           // PLY
  return f.rts(0xC28A);                                // RTS
}

}  // namespace

FORM_FUNCTION(80, BA28, M0X0, call_by_address_BA28)
FORM_FUNCTION(00, BA36, M0X0, call_through_pointer_BA36)
FORM_FUNCTION(80, BA36, M0X0, call_through_pointer_BA36)
FORM_FUNCTION(00, B91B, M0X0, stub_B91B)
FORM_FUNCTION(80, B93E, M0X0, stub_B93E)
FORM_FUNCTION(00, B92D, M0X0, delayed_jump_B92D)
FORM_FUNCTION(80, B92D, M0X0, delayed_jump_B92D)
FORM_FUNCTION(80, C25A, M0X0, link_with_value_C25A)
FORM_FUNCTION(80, C279, M0X0, link_at_end_C279)

FORM_ALIAS(80, BA28, bank_80_BA28_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(00, BA36, bank_00_BA36_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, BA36, bank_80_BA36_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(00, B91B, bank_00_B91B_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, B93E, bank_80_B93E_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(00, B92D, bank_00_B92D_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, B92D, bank_80_B92D_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, C25A, bank_80_C25A_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, C279, bank_80_C279_M0X0, nullptr, nullptr, nullptr)
