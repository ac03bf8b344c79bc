// The object list of the two-kart and statistics screens: a circular,
// doubly linked list whose head is the direct-page block $00B0 (+$00 the
// previous node, +$02 the next; empty when both hold $00B0). Its nodes are
// racer slots, each with the address of its handler block at +$04 (the
// word at offset 2 of that block is the node's frame handler in bank $80).
//
// The set-up ($81:CB98) builds the list from a zero-terminated entry list;
// the per-frame run ($01:CB44) queues every other node's graphics and calls
// every node's frame handler; the vertical-blank tick ($81:CB35) counts
// frames and sends the VRAM queue.
#include "game/asset_loading/vram_jobs.h"
#include "game/form.h"
#include "game/frame_core/screens.h"
#include "game/mode_setup/views_objects.h"

using form::kM0X0;
using form::Rt;
using form::twin;
using form::variant;

namespace {

template <uint8_t B>
constexpr form::Target kParameterSet =
    variant(Rt<B>::at(0x81C4), kM0X0, twin<B>(bank_01_81C4_M0X0, bank_81_81C4_M0X0));
constexpr form::Target kCallByAddress = variant(0x80BA28, kM0X0, bank_80_BA28_M0X0);
constexpr form::Target kCallThroughPointer = variant(0x80BA36, kM0X0, bank_80_BA36_M0X0);
constexpr form::Target kObjectReset = variant(0x81CBFF, kM0X0, bank_81_CBFF_M0X0);
constexpr form::Target kLinkWithValue = variant(0x80C25A, kM0X0, bank_80_C25A_M0X0);
constexpr form::Target kTilemapRows = variant(0x81CBE4, kM0X0, bank_81_CBE4_M0X0);
constexpr form::Target kDmaList = variant(0x8194C2, kM0X0, bank_81_94C2_M0X0);

// $01:CB44: one frame of the object list, with data bank = this bank.
template <uint8_t B>
uint32_t object_run_CB44(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xCB44, 18);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  f.stz16(f.dp(0x4A));                                 // STZ $4A       queue empty
  f.stz16(f.dp(0x94));                                 // STZ $94
  FORM_BLOCK(f, 0xCB4B, 6);
  FORM_TRY(f.jsr(0xCB4B, kParameterSet<B>));           // JSR $81C4
  FORM_BLOCK(f, 0xCB4E, 12);
  f.stz16(f.abs(0x0D1C));                              // STZ $0D1C     nodes visited
  f.ldy16(f.dp(0xB2));                                 // LDY $B2       first node
  goto test_end;                                       // BRA $CB8A
visit:
  FORM_BLOCK(f, 0xCB55, 31);
  f.sty16(f.dp(0xB4));                                 // STY $B4
  f.tyx();                                             // TYX
  f.lda16(f.abs(0x0D1A));                              // LDA $0D1A
  f.and16(0x0001);                                     // AND #$0001
  f.eor16(f.abs(0x0D1C));                              // EOR $0D1C
  f.inc16(f.abs(0x0D1C));                              // INC $0D1C
  f.lsr_a16();                                         // LSR A
  if (f.bcs()) goto handler;                           // BCS $CB7E     not this frame
  FORM_BLOCK(f, 0xCB67, 9);
  f.lda16(f.dp(0x4A));                                 // LDA $4A
  f.cmp16(0x00FF);                                     // CMP #$00FF
  if (f.bcs()) goto handler;                           // BCS $CB7E     queue full
  FORM_BLOCK(f, 0xCB6E, 23);
  f.txa16();                                           // TXA
  f.xba();                                             // XBA
  f.and16(0x0007);                                     // AND #$0007
  f.asl_a16();                                         // ASL A         slot number x 2
  f.tay();                                             // TAY
  f.ldx16(0x8EC5);                                     // LDX #$8EC5
  FORM_TRY(f.jsl(0xCB78, kCallByAddress));             // JSL $80BA28   racer graphics by index
  FORM_BLOCK(f, 0xCB7C, 4);
  f.ldy16(f.dp(0xB4));                                 // LDY $B4
handler:
  FORM_BLOCK(f, 0xCB7E, 17);
  f.ldx16(f.dpy(0x04));                                // LDX $04,Y     handler block
  f.inx();                                             // INX
  f.inx();                                             // INX
  FORM_TRY(f.jsl(0xCB82, kCallThroughPointer));        // JSL $80BA36   frame handler
  FORM_BLOCK(f, 0xCB86, 9);
  f.ldx16(f.dp(0xB4));                                 // LDX $B4
  f.ldy16(f.dpx(0x02));                                // LDY $02,X     next node
test_end:
  FORM_BLOCK(f, 0xCB8A, 5);
  f.cpy16(0x00B0);                                     // CPY #$00B0
  if (f.bne()) goto visit;                             // BNE $CB55
  FORM_BLOCK(f, 0xCB8F, 11);
  f.ldx16(0xB91B);                                     // LDX #$B91B
  FORM_TRY(f.jsl(0xCB92, kCallByAddress));             // JSL $80BA28   leftover sprites
  FORM_BLOCK(f, 0xCB96, 10);
  f.plb();                                             // PLB
  return f.rtl(0xCB97);                                // RTL
}

// $81:CB35: the vertical-blank tick.
template <uint8_t B>
uint32_t frame_tick_CB35(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xCB35, 29);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  f.inc16(f.abs(0x0D1A));                              // INC $0D1A     frame count
  f.ldx16(0x8E01);                                     // LDX #$8E01
  FORM_TRY(f.jsl(0xCB3E, kCallByAddress));             // JSL $80BA28   queue to VRAM
  FORM_BLOCK(f, 0xCB42, 10);
  f.plb();                                             // PLB
  return f.rtl(0xCB43);                                // RTL
}

// $01:CC26: parks X at $1F28 and calls the routine of this bank it names,
// with data bank = this bank; the caller's data bank comes back.
template <uint8_t B>
uint32_t call_by_address_CC26(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xCC26, 26);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  f.stx16(f.abs(0x1F28));                              // STX $1F28
  f.ldx16(0x1F28);                                     // LDX #$1F28
  FORM_TRY(f.jsr_x(0xCC2F, 0x0000));                   // JSR ($0000,X)
  FORM_BLOCK(f, 0xCC32, 10);
  f.plb();                                             // PLB
  return f.rtl(0xCC33);                                // RTL
}

// $81:CB98: the object list from the entries at Y (8 bytes each: object,
// then its +$18, +$1C and +$2A words; a 0 object ends the list), each
// object reset and linked first with the handler block $CEFF; then the
// tilemap rows and the fixed DMA list.
template <uint8_t B>
uint32_t object_list_setup_CB98(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xCB98, 32);
  f.lda16(0x1000);                                     // LDA #$1000
  f.sta16(f.dp(0xC8));                                 // STA $C8
  f.stz16(f.dp(0x4A));                                 // STZ $4A
  f.stz16(f.abs(0x1E92));                              // STZ $1E92
  f.lda16(0x00B0);                                     // LDA #$00B0
  f.sta16(f.dp(0xB0));                                 // STA $B0       empty list
  f.sta16(f.dp(0xB2));                                 // STA $B2
  f.stz16(f.abs(0x1EF0));                              // STZ $1EF0
next_entry:
  FORM_BLOCK(f, 0xCBAC, 7);
  f.ldx16(f.aby(0x0000));                              // LDX $0000,Y   object
  if (f.beq()) goto finish;                            // BEQ $CBDC
  FORM_BLOCK(f, 0xCBB1, 6);
  FORM_TRY(f.jsr(0xCBB1, kObjectReset));               // JSR $CBFF
  FORM_BLOCK(f, 0xCBB4, 57);
  f.lda16(f.aby(0x0002));                              // LDA $0002,Y
  f.sta16(f.dpx(0x18));                                // STA $18,X
  f.lda16(f.aby(0x0004));                              // LDA $0004,Y
  f.sta16(f.dpx(0x1C));                                // STA $1C,X
  f.lda16(f.aby(0x0006));                              // LDA $0006,Y
  f.sta16(f.dpx(0x2A));                                // STA $2A,X
  f.lda16(0x0140);                                     // LDA #$0140
  f.sta16(f.dpx(0xBA));                                // STA $BA,X     last image word
  f.lda16(0x0120);                                     // LDA #$0120
  f.sta16(f.dpx(0x30));                                // STA $30,X     image word
  f.lda16(0xCEFF);                                     // LDA #$CEFF
  FORM_TRY(f.jsl(0xCBD0, kLinkWithValue));             // JSL $80C25A
  FORM_BLOCK(f, 0xCBD4, 12);
  f.tya16();                                           // TYA
  f.clc();                                             // CLC
  f.adc16(0x0008);                                     // ADC #$0008
  f.tay();                                             // TAY
  goto next_entry;                                     // BRA $CBAC
finish:
  FORM_BLOCK(f, 0xCBDC, 6);
  FORM_TRY(f.jsr(0xCBDC, kTilemapRows));               // JSR $CBE4
  FORM_BLOCK(f, 0xCBDF, 8);
  FORM_TRY(f.jsl(0xCBDF, kDmaList));                   // JSL $8194C2
  FORM_BLOCK(f, 0xCBE3, 6);
  return f.rtl(0xCBE3);                                // RTL
}

// $81:CBFF: object X reset: +$00 to +$A1 cleared, +$12 kept, +$14 without
// bits 14 and 15, +$E2 with bit 14 only; X and Y kept.
template <uint8_t B>
uint32_t object_reset_CBFF(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xCBFF, 47);
  f.lda16(f.dpx(0x14));                                // LDA $14,X
  f.pha16();                                           // PHA
  f.lda16(f.dpx(0x12));                                // LDA $12,X
  f.pha16();                                           // PHA
  f.phx16();                                           // PHX
  f.phy16();                                           // PHY
  f.ldy16(0x0050);                                     // LDY #$0050    80 words
  f.lda16(f.dpx(0xE2));                                // LDA $E2,X
  f.and16(0x4000);                                     // AND #$4000
  f.sta16(f.dpx(0xE2));                                // STA $E2,X
  f.stz16(f.dpx(0xA0));                                // STZ $A0,X
clear:
  FORM_BLOCK(f, 0xCC13, 13);
  f.stz16(f.dpx(0x00));                                // STZ $00,X
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.dey();                                             // DEY
  if (f.bne()) goto clear;                             // BNE $CC13
  FORM_BLOCK(f, 0xCC1A, 39);
  f.ply16();                                           // PLY
  f.plx16();                                           // PLX
  f.pla16();                                           // PLA
  f.sta16(f.dpx(0x12));                                // STA $12,X
  f.pla16();                                           // PLA
  f.and16(0x3FFF);                                     // AND #$3FFF
  f.sta16(f.dpx(0x14));                                // STA $14,X
  return f.rts(0xCC25);                                // RTS
}

}  // namespace

FORM_FUNCTION(01, CB44, M0X0, object_run_CB44)
FORM_FUNCTION(81, CB44, M0X0, object_run_CB44)
FORM_FUNCTION(81, CB35, M0X0, frame_tick_CB35)
FORM_FUNCTION(01, CC26, M0X0, call_by_address_CC26)
FORM_FUNCTION(81, CC26, M0X0, call_by_address_CC26)
FORM_FUNCTION(81, CB98, M0X0, object_list_setup_CB98)
FORM_FUNCTION(81, CBFF, M0X0, object_reset_CBFF)

FORM_ALIAS(01, CB44, bank_01_CB44_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, CB44, bank_81_CB44_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, CB35, bank_81_CB35_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, CC26, bank_01_CC26_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, CC26, bank_81_CC26_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, CB98, bank_81_CB98_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, CBFF, bank_81_CBFF_M0X0, nullptr, nullptr, nullptr)
