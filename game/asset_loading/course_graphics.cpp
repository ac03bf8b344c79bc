// Course graphics sequence: the Mode 7 characters (high bytes of VRAM words
// $0000-$3FFF), the background characters and tile-map pieces at VRAM
// $7000-$7EFF, the course-variant set-up, the Mode 7 tile map with its
// stamps (low bytes of VRAM words $0000-$3FFF) and the course palette into
// CgramBuffer. Every routine exists in banks $01 and $81, 16-bit A and
// index, and leaves by RTS; calls inside the tree stay in the routine's own
// bank, calls out of it are far calls.
//
// The variant tables of bank $81 ($EBA3, $EBBB, $EBEB, $EC03) are indexed
// by $0126 + ($0126 >> 1), the tile-map table $EB5B by 3 x $0124; each
// entry is a source address word and a bank byte. Work-RAM areas are reused
// from one step to the next, so the order of the steps matters.
#include "game/asset_loading/course_loaders.h"
#include "game/asset_loading/unpack.h"
#include "game/form.h"
#include "game/mode_setup/course_words.h"
#include "game/mode_setup/mode_entries.h"

using form::interp;
using form::kM0X0;
using form::Rt;
using form::twin;
using form::variant;

namespace {

// Index helpers of the course set-up; not translated yet.
template <uint8_t B>
constexpr form::Target kVariantIndex = variant(Rt<B>::at(0xE84C), kM0X0, twin<B>(bank_01_E84C_M0X0, bank_81_E84C_M0X0));  // X = $0126 + ($0126 >> 1)
template <uint8_t B>
constexpr form::Target kCourseIndex = variant(Rt<B>::at(0xE64A), kM0X0, twin<B>(bank_01_E64A_M0X0, bank_81_E64A_M0X0));   // X = 3 x $0124

// Unpackers into bank $7F and bank $7E.
constexpr form::Target kUnpack7F = variant(0x84E09E, kM0X0, bank_84_E09E_M0X0);
constexpr form::Target kUnpack7E = variant(0x84DF38, kM0X0, bank_84_DF38_M0X0);
// Course-variant set-up.
constexpr form::Target kVariantSetup = variant(0x83F2C3, kM0X0, bank_83_F2C3_M0X0);

constexpr form::Target kExpandChars = variant(0x84E378, kM0X0, bank_84_E378_M0X0);
constexpr form::Target kStamps = variant(0x84F147, kM0X0, bank_84_F147_M0X0);

#define TREE_TARGET(name, addr)                                                                        \
  template <uint8_t B>                                                                                 \
  constexpr form::Target name =                                                                        \
      variant(Rt<B>::at(0x##addr), kM0X0, twin<B>(bank_01_##addr##_M0X0, bank_81_##addr##_M0X0));
TREE_TARGET(kE631, E631)
TREE_TARGET(kE63F, E63F)
TREE_TARGET(kE68E, E68E)
TREE_TARGET(kE6B9, E6B9)
TREE_TARGET(kE6D4, E6D4)
TREE_TARGET(kE72E, E72E)
TREE_TARGET(kE745, E745)
TREE_TARGET(kE769, E769)
TREE_TARGET(kE7B5, E7B5)
TREE_TARGET(kE7DA, E7DA)
TREE_TARGET(kE7F6, E7F6)
TREE_TARGET(kE836, E836)
#undef TREE_TARGET

// $E627: the whole sequence.
template <uint8_t B>
uint32_t sequence_E627(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE627, 6);
  FORM_TRY(f.jsr(0xE627, kE631<B>));                   // JSR $E631
  FORM_BLOCK(f, 0xE62A, 6);
  FORM_TRY(f.jsr(0xE62A, kE63F<B>));                   // JSR $E63F
  FORM_BLOCK(f, 0xE62D, 6);
  FORM_TRY(f.jsr(0xE62D, kE72E<B>));                   // JSR $E72E
  FORM_BLOCK(f, 0xE630, 6);
  return f.rts(0xE630);                                // RTS
}

// $E631: Mode 7 characters, background data, course-variant set-up.
template <uint8_t B>
uint32_t chars_and_background_E631(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE631, 6);
  FORM_TRY(f.jsr(0xE631, kE68E<B>));                   // JSR $E68E
  FORM_BLOCK(f, 0xE634, 6);
  FORM_TRY(f.jsr(0xE634, kE6D4<B>));                   // JSR $E6D4
  FORM_BLOCK(f, 0xE637, 6);
  FORM_TRY(f.jsr(0xE637, kE769<B>));                   // JSR $E769
  FORM_BLOCK(f, 0xE63A, 8);
  FORM_TRY(f.jsl(0xE63A, kVariantSetup));              // JSL $83:F2C3
  FORM_BLOCK(f, 0xE63E, 6);
  return f.rts(0xE63E);                                // RTS
}

// $E63F: the tile map, its stamps, then VRAM.
template <uint8_t B>
uint32_t tile_map_E63F(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE63F, 6);
  FORM_TRY(f.jsr(0xE63F, kE745<B>));                   // JSR $E745
  FORM_BLOCK(f, 0xE642, 8);
  FORM_TRY(f.jsl(0xE642, kStamps));                    // JSL $84:F147
  FORM_BLOCK(f, 0xE646, 6);
  FORM_TRY(f.jsr(0xE646, kE7B5<B>));                   // JSR $E7B5
  FORM_BLOCK(f, 0xE649, 6);
  return f.rts(0xE649);                                // RTS
}

// $E68E: characters 192-255 from $7F:7000 to the high bytes of VRAM words
// $3000-$3FFF.
template <uint8_t B>
uint32_t fixed_chars_E68E(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE68E, 6);
  FORM_TRY(f.jsr(0xE68E, kE6B9<B>));                   // JSR $E6B9
  FORM_BLOCK(f, 0xE691, 59);
  f.lda16(0x0080);                                     // LDA #$0080
  f.sta16(f.abs(0x2115));                              // STA $2115
  f.lda16(0x3000);                                     // LDA #$3000
  f.sta16(f.abs(0x2116));                              // STA $2116
  f.stz16(f.abs(0x4300));                              // STZ $4300
  f.lda16(0x0019);                                     // LDA #$0019
  f.sta16(f.abs(0x4301));                              // STA $4301
  f.lda16(0x7F70);                                     // LDA #$7F70
  f.sta16(f.abs(0x4303));                              // STA $4303
  f.lda16(0x1000);                                     // LDA #$1000
  f.sta16(f.abs(0x4305));                              // STA $4305
  f.lda16(0x0001);                                     // LDA #$0001
  f.sta16(f.abs(0x420B));                              // STA $420B
  return f.rts(0xE6B8);                                // RTS
}

// $E6B9: the common characters $C4:0000 into $7F:0000, expanded into
// $7F:7000.
template <uint8_t B>
uint32_t unpack_fixed_chars_E6B9(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE6B9, 17);
  f.ldy16(0x0000);                                     // LDY #$0000
  f.lda16(0x00C4);                                     // LDA #$00C4
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsl(0xE6C2, kUnpack7F));                  // JSL $84:E09E
  FORM_BLOCK(f, 0xE6C6, 17);
  f.ldx16(0x0000);                                     // LDX #$0000
  f.ldy16(0x7000);                                     // LDY #$7000
  f.lda16(0x0040);                                     // LDA #$0040
  FORM_TRY(f.jsl(0xE6CF, kExpandChars));               // JSL $84:E378
  FORM_BLOCK(f, 0xE6D3, 6);
  return f.rts(0xE6D3);                                // RTS
}

// One variant-table read: Y = source address, A = bank (masked or not),
// X = destination offset, then the unpack into bank $7F.
template <uint8_t B>
void variant_source(Rt<B> &f, uint32_t table, bool mask, uint16_t dest) {
  f.lda16(f.lngx(table));                              // LDA table,X
  f.tay();                                             // TAY
  f.lda16(f.lngx(table + 2));                          // LDA table+2,X
  if (mask) f.and16(0x00FF);                           // AND #$00FF
  f.ldx16(dest);                                       // LDX #dest
}

// $E6D4: variant characters into $7F:C000, expanded into $7F:4000; the
// background data into $7F:C800 and $7F:D000; the tile-map data into
// $7F:C000.
template <uint8_t B>
uint32_t variant_data_E6D4(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE6D4, 6);
  FORM_TRY(f.jsr(0xE6D4, kVariantIndex<B>));           // JSR $E84C
  FORM_BLOCK(f, 0xE6D7, 28);
  variant_source(f, 0x81EBA3, true, 0xC000);
  FORM_TRY(f.jsl(0xE6E6, kUnpack7F));                  // JSL $84:E09E
  FORM_BLOCK(f, 0xE6EA, 17);
  f.ldx16(0xC000);                                     // LDX #$C000
  f.ldy16(0x4000);                                     // LDY #$4000
  f.lda16(0x00C0);                                     // LDA #$00C0
  FORM_TRY(f.jsl(0xE6F3, kExpandChars));               // JSL $84:E378
  FORM_BLOCK(f, 0xE6F7, 6);
  FORM_TRY(f.jsr(0xE6F7, kVariantIndex<B>));           // JSR $E84C
  FORM_BLOCK(f, 0xE6FA, 28);
  variant_source(f, 0x81EBEB, true, 0xC800);
  FORM_TRY(f.jsl(0xE709, kUnpack7F));                  // JSL $84:E09E
  FORM_BLOCK(f, 0xE70D, 17);
  f.lda16(0x00C1);                                     // LDA #$00C1
  f.ldy16(0x12F8);                                     // LDY #$12F8
  f.ldx16(0xD000);                                     // LDX #$D000
  FORM_TRY(f.jsl(0xE716, kUnpack7F));                  // JSL $84:E09E
  FORM_BLOCK(f, 0xE71A, 6);
  FORM_TRY(f.jsr(0xE71A, kVariantIndex<B>));           // JSR $E84C
  FORM_BLOCK(f, 0xE71D, 25);
  variant_source(f, 0x81EC03, false, 0xC000);
  FORM_TRY(f.jsl(0xE729, kUnpack7F));                  // JSL $84:E09E
  FORM_BLOCK(f, 0xE72D, 6);
  return f.rts(0xE72D);                                // RTS
}

// $E72E: the course palette into $7E:3A80 (no upload requested).
template <uint8_t B>
uint32_t palette_E72E(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE72E, 6);
  FORM_TRY(f.jsr(0xE72E, kVariantIndex<B>));           // JSR $E84C
  FORM_BLOCK(f, 0xE731, 28);
  variant_source(f, 0x81EBBB, true, 0x3A80);
  FORM_TRY(f.jsl(0xE740, kUnpack7E));                  // JSL $84:DF38
  FORM_BLOCK(f, 0xE744, 6);
  return f.rts(0xE744);                                // RTS
}

// $E745: the course's block into $7F:C000, which is itself packed and is
// unpacked again into $7F:0000.
template <uint8_t B>
uint32_t tile_map_unpack_E745(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE745, 6);
  FORM_TRY(f.jsr(0xE745, kCourseIndex<B>));            // JSR $E64A
  FORM_BLOCK(f, 0xE748, 28);
  variant_source(f, 0x81EB5B, true, 0xC000);
  FORM_TRY(f.jsl(0xE757, kUnpack7F));                  // JSL $84:E09E
  FORM_BLOCK(f, 0xE75B, 17);
  f.ldy16(0xC000);                                     // LDY #$C000
  f.lda16(0x007F);                                     // LDA #$007F
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsl(0xE764, kUnpack7F));                  // JSL $84:E09E
  FORM_BLOCK(f, 0xE768, 6);
  return f.rts(0xE768);                                // RTS
}

// $E769: characters 0-191 from $7F:4000 to the high bytes of VRAM words
// $0000-$2FFF, the background characters from $7F:C800 to VRAM words
// $7000-$77FF, then the tile-map pieces.
template <uint8_t B>
uint32_t chars_to_vram_E769(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE769, 101);
  f.lda16(0x0080);                                     // LDA #$0080
  f.sta16(f.abs(0x2115));                              // STA $2115
  f.stz16(f.abs(0x2116));                              // STZ $2116
  f.stz16(f.abs(0x4300));                              // STZ $4300
  f.lda16(0x0019);                                     // LDA #$0019
  f.sta16(f.abs(0x4301));                              // STA $4301
  f.lda16(0x7F40);                                     // LDA #$7F40
  f.sta16(f.abs(0x4303));                              // STA $4303
  f.lda16(0x3000);                                     // LDA #$3000
  f.sta16(f.abs(0x4305));                              // STA $4305
  f.lda16(0x0001);                                     // LDA #$0001
  f.sta16(f.abs(0x420B));                              // STA $420B
  f.lda16(0x7000);                                     // LDA #$7000
  f.sta16(f.abs(0x2116));                              // STA $2116
  f.lda16(0x1801);                                     // LDA #$1801
  f.sta16(f.abs(0x4300));                              // STA $4300
  f.stz16(f.abs(0x4302));                              // STZ $4302
  f.lda16(0x7FC8);                                     // LDA #$7FC8
  f.sta16(f.abs(0x4303));                              // STA $4303
  f.lda16(0x1000);                                     // LDA #$1000
  f.sta16(f.abs(0x4305));                              // STA $4305
  f.lda16(0x0001);                                     // LDA #$0001
  f.sta16(f.abs(0x420B));                              // STA $420B
  FORM_TRY(f.jsr(0xE7AE, kE7DA<B>));                   // JSR $E7DA
  FORM_BLOCK(f, 0xE7B1, 6);
  FORM_TRY(f.jsr(0xE7B1, kE7F6<B>));                   // JSR $E7F6
  FORM_BLOCK(f, 0xE7B4, 6);
  return f.rts(0xE7B4);                                // RTS
}

// $E7B5: the tile map from $7F:0000 to the low bytes of VRAM words
// $0000-$3FFF.
template <uint8_t B>
uint32_t tile_map_to_vram_E7B5(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE7B5, 56);
  f.lda16(0x0000);                                     // LDA #$0000
  f.sta16(f.abs(0x4300));                              // STA $4300
  f.sta16(f.abs(0x2115));                              // STA $2115
  f.sta16(f.abs(0x2116));                              // STA $2116
  f.lda16(0x0018);                                     // LDA #$0018
  f.sta16(f.abs(0x4301));                              // STA $4301
  f.lda16(0x7F00);                                     // LDA #$7F00
  f.sta16(f.abs(0x4303));                              // STA $4303
  f.lda16(0x4000);                                     // LDA #$4000
  f.sta16(f.abs(0x4305));                              // STA $4305
  f.lda16(0x0001);                                     // LDA #$0001
  f.sta16(f.abs(0x420B));                              // STA $420B
  return f.rts(0xE7D9);                                // RTS
}

// VMAIN $80, mode 1 to VMDATAL/VMDATAH, A1T0 = 0: the set-up the
// tile-map pieces share.
template <uint8_t B>
void piece_registers(Rt<B> &f) {
  f.lda16(0x0080);                                     // LDA #$0080
  f.sta16(f.abs(0x2115));                              // STA $2115
  f.lda16(0x1801);                                     // LDA #$1801
  f.sta16(f.abs(0x4300));                              // STA $4300
  f.stz16(f.abs(0x4302));                              // STZ $4302
}

// X = bytes, A = VRAM word, Y = source offset in bank $7F.
template <uint8_t B>
void piece_arguments(Rt<B> &f, uint16_t bytes, uint16_t vram, uint16_t source) {
  f.ldx16(bytes);                                      // LDX #bytes
  f.lda16(vram);                                       // LDA #vram
  f.ldy16(source);                                     // LDY #source
}

// $E7DA: $600 bytes from $7F:C000 to VRAM words $7800-$7AFF.
template <uint8_t B>
uint32_t first_piece_E7DA(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE7DA, 36);
  piece_registers(f);
  piece_arguments(f, 0x0600, 0x7800, 0xC000);
  FORM_TRY(f.jsr(0xE7F2, kE836<B>));                   // JSR $E836
  FORM_BLOCK(f, 0xE7F5, 6);
  return f.rts(0xE7F5);                                // RTS
}

// $E7F6: four pieces of $7F:C000-$C5FF to VRAM words $7C00-$7EFF.
template <uint8_t B>
uint32_t other_pieces_E7F6(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE7F6, 36);
  piece_registers(f);
  piece_arguments(f, 0x0300, 0x7C00, 0xC100);
  FORM_TRY(f.jsr(0xE80E, kE836<B>));                   // JSR $E836
  FORM_BLOCK(f, 0xE811, 15);
  piece_arguments(f, 0x0100, 0x7D80, 0xC000);
  FORM_TRY(f.jsr(0xE81A, kE836<B>));                   // JSR $E836
  FORM_BLOCK(f, 0xE81D, 15);
  piece_arguments(f, 0x0100, 0x7E00, 0xC500);
  FORM_TRY(f.jsr(0xE826, kE836<B>));                   // JSR $E836
  FORM_BLOCK(f, 0xE829, 15);
  piece_arguments(f, 0x0100, 0x7E80, 0xC400);
  FORM_TRY(f.jsr(0xE832, kE836<B>));                   // JSR $E836
  FORM_BLOCK(f, 0xE835, 6);
  return f.rts(0xE835);                                // RTS
}

// $E836: one DMA on channel 0 with the mode, B-bus register and VMAIN the
// caller set.
template <uint8_t B>
uint32_t piece_dma_E836(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE836, 37);
  f.sty16(f.abs(0x4302));                              // STY $4302
  f.sta16(f.abs(0x2116));                              // STA $2116
  f.lda16(0x007F);                                     // LDA #$007F
  f.sta16(f.abs(0x4304));                              // STA $4304
  f.stx16(f.abs(0x4305));                              // STX $4305
  f.lda16(0x0001);                                     // LDA #$0001
  f.sta16(f.abs(0x420B));                              // STA $420B
  return f.rts(0xE84B);                                // RTS
}

}  // namespace

#define TREE_FUNCTIONS(addr, body)             \
  FORM_FUNCTION(01, addr, M0X0, body)          \
  FORM_FUNCTION(81, addr, M0X0, body)          \
  FORM_ALIAS(01, addr, bank_01_##addr##_M0X0, nullptr, nullptr, nullptr) \
  FORM_ALIAS(81, addr, bank_81_##addr##_M0X0, nullptr, nullptr, nullptr)

TREE_FUNCTIONS(E627, sequence_E627)
TREE_FUNCTIONS(E631, chars_and_background_E631)
TREE_FUNCTIONS(E63F, tile_map_E63F)
TREE_FUNCTIONS(E68E, fixed_chars_E68E)
TREE_FUNCTIONS(E6B9, unpack_fixed_chars_E6B9)
TREE_FUNCTIONS(E6D4, variant_data_E6D4)
TREE_FUNCTIONS(E72E, palette_E72E)
TREE_FUNCTIONS(E745, tile_map_unpack_E745)
TREE_FUNCTIONS(E769, chars_to_vram_E769)
TREE_FUNCTIONS(E7B5, tile_map_to_vram_E7B5)
TREE_FUNCTIONS(E7DA, first_piece_E7DA)
TREE_FUNCTIONS(E7F6, other_pieces_E7F6)
TREE_FUNCTIONS(E836, piece_dma_E836)
#undef TREE_FUNCTIONS
