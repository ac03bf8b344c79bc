// The bouncing sprite step ($B853), OAM entry 90, for characters D and H:
// vertical speed $01E0 in 1/256 pixel (its high byte the whole-pixel step)
// grows by $0040 per call up to exactly $0500; Y ($0369) takes the whole
// step each moving call and rebounds on reaching the floor line $A8 or
// more (negating the whole-pixel speed and the side speed $01E2, clearing
// the hop counter $01E6 and showing tile word $3CE4); every third moving
// call steps X by the side speed ($01E4 counts), and every third moving
// call ($01A0 counts) shows the next of the eight tile words at $B25F
// (dp $6E the offset). All operands are absolute.
#include "game/scene/scene_form.h"

namespace {

using form::Rt;

constexpr uint16_t kSpeed = 0x01E0;       // word; $01E1 the whole pixels
constexpr uint16_t kSideSpeed = 0x01E2;   // byte
constexpr uint16_t kSideCount = 0x01E4;   // byte
constexpr uint16_t kHops = 0x01E6;        // word
constexpr uint16_t kX = 0x0368;           // byte
constexpr uint16_t kY = 0x0369;           // byte
constexpr uint16_t kTile = 0x036A;        // word
constexpr uint16_t kImage = 0x006E;       // word
constexpr uint16_t kTiles = 0xB25F;       // 8 words
constexpr uint8_t kFloor = 0xA8;

template <uint8_t B>
uint32_t bounce_B853(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB853, 10);
  f.lda16(f.abs(kSpeed));                              // LDA $01E0
  f.cmp16(0x0500);                                     // CMP #$0500
  if (f.beq()) goto move;                              // BEQ $B862
  FORM_BLOCK(f, 0xB85B, 10);
  f.clc();                                             // CLC
  f.adc16(0x0040);                                     // ADC #$0040
  f.sta16(f.abs(kSpeed));                              // STA $01E0
move:
  FORM_BLOCK(f, 0xB862, 17);
  f.sep(0x20);                                         // SEP #$20
  f.clc();                                             // CLC
  f.lda8(f.abs(kY));                                   // LDA $0369
  f.adc8(f.abs(kSpeed + 1));                           // ADC $01E1
  f.cmp8(kFloor);                                      // CMP #$A8
  if (f.beq()) goto rebound;                           // BEQ $B8BB
  FORM_BLOCK(f, 0xB86F, 4);
  f.cmp8(kFloor);                                      // CMP #$A8
  if (f.bcs()) goto rebound;                           // BCS $B8BB
  FORM_BLOCK(f, 0xB873, 18);
  f.sta8(f.abs(kY));                                   // STA $0369
  f.inc8(f.abs(kSideCount));                           // INC $01E4
  f.lda8(f.abs(kSideCount));                           // LDA $01E4
  f.cmp8(0x03);                                        // CMP #$03
  if (f.bne()) goto divider;                           // BNE $B88D
  FORM_BLOCK(f, 0xB880, 18);
  f.stz8(f.abs(kSideCount));                           // STZ $01E4
  f.clc();                                             // CLC
  f.lda8(f.abs(kX));                                   // LDA $0368
  f.adc8(f.abs(kSideSpeed));                           // ADC $01E2
  f.sta8(f.abs(kX));                                   // STA $0368
divider:
  FORM_BLOCK(f, 0xB88D, 21);
  f.rep(0x20);                                         // REP #$20
  f.inc16(f.abs(scene::kDivider));                     // INC $01A0
  f.lda16(f.abs(scene::kDivider));                     // LDA $01A0
  f.cmp16(0x0003);                                     // CMP #$0003
  if (f.bne()) goto done;                              // BNE $B8BA
  FORM_BLOCK(f, 0xB89A, 37);
  f.stz16(f.abs(scene::kDivider));                     // STZ $01A0
  f.lda16(f.abs(kImage));                              // LDA $006E
  f.tax();                                             // TAX
  f.lda16(f.abx(kTiles));                              // LDA $B25F,X
  f.sta16(f.abs(kTile));                               // STA $036A
  f.lda16(f.abs(kImage));                              // LDA $006E
  f.clc();                                             // CLC
  f.adc16(0x0002);                                     // ADC #$0002
  f.cmp16(0x0010);                                     // CMP #$0010
  if (f.beq()) goto wrap;                              // BEQ $B8B7
  FORM_BLOCK(f, 0xB8B3, 11);
  f.sta16(f.abs(kImage));                              // STA $006E
  return f.rts(0xB8B6);                                // RTS
wrap:
  FORM_BLOCK(f, 0xB8B7, 5);
  f.stz16(f.abs(kImage));                              // STZ $006E
done:
  FORM_BLOCK(f, 0xB8BA, 6);
  return f.rts(0xB8BA);                                // RTS
rebound:
  FORM_BLOCK(f, 0xB8BB, 49);
  f.lda8(f.abs(kSpeed + 1));                           // LDA $01E1
  f.eor8(0xFF);                                        // EOR #$FF
  f.inc_a8();                                          // INC A
  f.sta8(f.abs(kSpeed + 1));                           // STA $01E1
  f.lda8(f.abs(kSideSpeed));                           // LDA $01E2
  f.eor8(0xFF);                                        // EOR #$FF
  f.inc_a8();                                          // INC A
  f.sta8(f.abs(kSideSpeed));                           // STA $01E2
  f.stz8(f.abs(kHops));                                // STZ $01E6
  f.stz8(f.abs(kHops + 1));                            // STZ $01E7
  f.rep(0x20);                                         // REP #$20
  f.lda16(0x3CE4);                                     // LDA #$3CE4
  f.sta16(f.abs(kTile));                               // STA $036A
  return f.rts(0xB8DB);                                // RTS
}

}  // namespace

FORM_FUNCTION(85, B853, M0X0, bounce_B853)
FORM_ALIAS(85, B853, bank_85_B853_M0X0, nullptr, nullptr, nullptr)
