// Course-variant set-up (bank $83 only): $F2C3 runs, by the course-variant
// word $0126, one of six members through the table at $83:F000 with data
// bank $83. A member may first bring in extra data (word blocks copied by
// $84:E331, or a packed block unpacked to $7F:D800 and a tile list expanded
// by $84:E204); each then applies its placement list: 10-byte entries
// {record address, words for +6, +2, +4, +8} ended by a zero word, and the
// word after it for $0DD0.
#include "game/asset_loading/unpack.h"
#include "game/asset_loading/vram_jobs.h"
#include "game/form.h"
#include "game/mode_setup/mode_entries.h"

using form::kM0X0;
using form::Rt;
using form::variant;

namespace {

constexpr form::Target kBlockCopy = variant(0x84E331, kM0X0, bank_84_E331_M0X0);
constexpr form::Target kUnpack = variant(0x84E09E, kM0X0, bank_84_E09E_M0X0);
constexpr form::Target kTileList = variant(0x84E204, kM0X0, bank_84_E204_M0X0);

// The table at $83:F000: course-variant words 0, 2, ..., 14.
constexpr form::Target kMembers[8] = {
    variant(0x83F057, kM0X0, bank_83_F057_M0X0), variant(0x83F010, kM0X0, bank_83_F010_M0X0),
    variant(0x83F03D, kM0X0, bank_83_F03D_M0X0), variant(0x83F010, kM0X0, bank_83_F010_M0X0),
    variant(0x83F030, kM0X0, bank_83_F030_M0X0), variant(0x83F04A, kM0X0, bank_83_F04A_M0X0),
    variant(0x83F023, kM0X0, bank_83_F023_M0X0), variant(0x83F010, kM0X0, bank_83_F010_M0X0),
};

// $F2C3: the member for $0126 with data bank $83; the caller's data bank
// comes back before the far return.
template <uint8_t B>
uint32_t variant_setup_F2C3(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF2C3, 15);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  f.ldx16(f.abs(0x0126));                              // LDX $0126
  FORM_BLOCK(f, 0xF2C9, 8);
  FORM_TRY(f.jsr_x_halved(0xF2C9, 0xF000, kMembers, 8));  // JSR ($F000,X)
  FORM_BLOCK(f, 0xF2CC, 4);
  f.plb();                                             // PLB
  FORM_BLOCK(f, 0xF2CD, 6);
  return f.rtl(0xF2CD);                                // RTL
}

// $F2CE, the placement-list applier every member jumps to with Y = its
// list: each entry's four words into the record it names (bank $00), in
// the order +6, +2, +4, +8; then $0DD0 := the word after the terminator,
// $0DD2 := 0.
template <typename F>
uint32_t placement_list_F2CE(F &f) {
next_entry:
  FORM_BLOCK(f, 0xF2CE, 7);
  f.lda16(f.aby(0x0000));                              // LDA $0000,Y
  if (f.beq()) goto done;                              // BEQ $F2F0
  FORM_BLOCK(f, 0xF2D3, 54);
  f.tax();                                             // TAX
  f.lda16(f.aby(0x0002));                              // LDA $0002,Y
  f.sta16(f.dpx(0x06));                                // STA $06,X
  f.lda16(f.aby(0x0004));                              // LDA $0004,Y
  f.sta16(f.dpx(0x02));                                // STA $02,X
  f.lda16(f.aby(0x0006));                              // LDA $0006,Y
  f.sta16(f.dpx(0x04));                                // STA $04,X
  f.lda16(f.aby(0x0008));                              // LDA $0008,Y
  f.sta16(f.dpx(0x08));                                // STA $08,X
  f.tya16();                                           // TYA
  f.clc();                                             // CLC
  f.adc16(0x000A);                                     // ADC #$000A
  f.tay();                                             // TAY
  goto next_entry;                                     // BRA $F2CE
done:
  FORM_BLOCK(f, 0xF2F0, 15);
  f.lda16(f.aby(0x0002));                              // LDA $0002,Y
  f.sta16(f.abs(0x0DD0));                              // STA $0DD0
  f.stz16(f.abs(0x0DD2));                              // STZ $0DD2
  FORM_BLOCK(f, 0xF2F9, 6);
  return f.rts(0xF2F9);                                // RTS
}

// $F010: the placement list only.
template <uint8_t B>
uint32_t list_only_F010(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF010, 6);
  f.ldy16(0xF0BD);                                     // LDY #$F0BD
  return placement_list_F2CE(f);                       // JMP $F2CE
}

// $F023, $F030, $F03D, $F04A: a block copy by the descriptor at Desc, then
// the list at List.
template <uint8_t B, uint16_t Addr, uint16_t Desc, uint16_t List>
uint32_t block_copy_member(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, Addr, 11);
  f.ldx16(Desc);                                       // LDX #Desc
  FORM_TRY(f.jsl(Addr + 3, kBlockCopy));               // JSL $84:E331
  FORM_BLOCK(f, Addr + 7, 6);
  f.ldy16(List);                                       // LDY #List
  return placement_list_F2CE(f);                       // JMP $F2CE
}
template <uint8_t B>
uint32_t copy_member_F023(CpuState *cpu) {
  return block_copy_member<B, 0xF023, 0xF085, 0xF0C1>(cpu);
}
template <uint8_t B>
uint32_t copy_member_F030(CpuState *cpu) {
  return block_copy_member<B, 0xF030, 0xF09C, 0xF0ED>(cpu);
}
template <uint8_t B>
uint32_t copy_member_F03D(CpuState *cpu) {
  return block_copy_member<B, 0xF03D, 0xF0A7, 0xF0FB>(cpu);
}
template <uint8_t B>
uint32_t copy_member_F04A(CpuState *cpu) {
  return block_copy_member<B, 0xF04A, 0xF071, 0xF139>(cpu);
}

// $F057: $C2:0148 unpacked to $7F:D800, the tile list of $F07C expanded,
// then the list at $F117.
template <uint8_t B>
uint32_t unpack_member_F057(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF057, 17);
  f.lda16(0x00C2);                                     // LDA #$00C2
  f.ldx16(0xD800);                                     // LDX #$D800
  f.ldy16(0x0148);                                     // LDY #$0148
  FORM_TRY(f.jsl(0xF060, kUnpack));                    // JSL $84:E09E
  FORM_BLOCK(f, 0xF064, 11);
  f.ldx16(0xF07C);                                     // LDX #$F07C
  FORM_TRY(f.jsl(0xF067, kTileList));                  // JSL $84:E204
  FORM_BLOCK(f, 0xF06B, 6);
  f.ldy16(0xF117);                                     // LDY #$F117
  return placement_list_F2CE(f);                       // JMP $F2CE
}

}  // namespace

FORM_FUNCTION(83, F2C3, M0X0, variant_setup_F2C3)
FORM_FUNCTION(83, F010, M0X0, list_only_F010)
FORM_FUNCTION(83, F023, M0X0, copy_member_F023)
FORM_FUNCTION(83, F030, M0X0, copy_member_F030)
FORM_FUNCTION(83, F03D, M0X0, copy_member_F03D)
FORM_FUNCTION(83, F04A, M0X0, copy_member_F04A)
FORM_FUNCTION(83, F057, M0X0, unpack_member_F057)

FORM_ALIAS(83, F2C3, bank_83_F2C3_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(83, F010, bank_83_F010_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(83, F023, bank_83_F023_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(83, F030, bank_83_F030_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(83, F03D, bank_83_F03D_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(83, F04A, bank_83_F04A_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(83, F057, bank_83_F057_M0X0, nullptr, nullptr, nullptr)
