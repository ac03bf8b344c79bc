// The racer graphics streaming driver ($80:8E52) with its two passes, and
// the pending-upload list ($80:8D83) that each pass serves with the queue
// space it leaves.
//
// The first pass serves slot 0 on even frames (bit 0 of dp $38 clear) and
// then the slots after its cursor $0E4C (1 to 7 in turn); the second pass
// serves slot 1 (unless dp $38 rotated right through the carry is 0) and
// then the slots after $0E4E (0, 2 to 7). A pass stops when the byte count
// a call returns reaches its limit (25, 73) or it has made seven calls, and
// adds the next list position while the count is below 37 (85).
//
// Only the three routines' entries are resume points: the other blocks of
// the driver and the passes charge their time without a deadline test.
#include "game/course/racer_graphics.h"
#include "game/form.h"
#include "game/frame_core/frame_core.h"

using form::kM0X0;
using form::Rt;
using form::variant;

namespace {

constexpr form::Target kFirstPass = variant(0x808E60, kM0X0, bank_80_8E60_M0X0);
constexpr form::Target kSecondPass = variant(0x808E91, kM0X0, bank_80_8E91_M0X0);
constexpr form::Target kQueueFlush = variant(0x808E01, kM0X0, bank_80_8E01_M0X0);
constexpr form::Target kFirstSet = variant(0x808EED, kM0X0, bank_80_8EED_M0X0);
constexpr form::Target kSecondSet = variant(0x808F82, kM0X0, bank_80_8F82_M0X0);
constexpr form::Target kUploadList = variant(0x808D83, kM0X0, bank_80_8D83_M0X0);

// $80:8E52: both passes with data bank $80, then the queue to VRAM.
template <uint8_t B>
uint32_t streaming_8E52(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8E52, 16);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  FORM_TRY(f.jsr(0x8E55, kFirstPass));                 // JSR $8E60
  FORM_STEP(f, 6);
  FORM_TRY(f.jsr(0x8E58, kSecondPass));                // JSR $8E91
  FORM_STEP(f, 6);
  FORM_TRY(f.jsr(0x8E5B, kQueueFlush));                // JSR $8E01
  FORM_STEP(f, 10);
  f.plb();                                             // PLB
  return f.rtl(0x8E5F);                                // RTL
}

// $80:8E60: the first image sets.
template <uint8_t B>
uint32_t first_pass_8E60(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8E60, 12);
  f.stz16(f.dp(0x1E));                                 // STZ $1E
  f.lda16(f.dp(0x38));                                 // LDA $38
  f.ror_a16();                                         // ROR A
  if (f.bcs()) goto next_slot;                         // BCS $8E6D     odd frame
  FORM_STEP(f, 9);
  f.lda16(0x0000);                                     // LDA #$0000
  FORM_TRY(f.jsr(0x8E6A, kFirstSet));                  // JSR $8EED     slot 0
next_slot:
  FORM_STEP(f, 17);
  f.lda16(f.abs(0x0E4C));                              // LDA $0E4C
  f.inc_a16();                                         // INC A
  f.and16(0x0007);                                     // AND #$0007
  f.sta16(f.abs(0x0E4C));                              // STA $0E4C
  if (f.beq()) goto next_slot;                         // BEQ $8E6D
  FORM_STEP(f, 6);
  FORM_TRY(f.jsr(0x8E79, kFirstSet));                  // JSR $8EED
  FORM_STEP(f, 5);
  f.cpx16(0x0019);                                     // CPX #$0019
  if (f.bcs()) goto loop_done;                         // BCS $8E88
  FORM_STEP(f, 9);
  f.lda16(f.dp(0x1E));                                 // LDA $1E
  f.cmp16(0x0007);                                     // CMP #$0007
  if (f.bcc()) goto next_slot;                         // BCC $8E6D
loop_done:
  FORM_STEP(f, 5);
  f.cpx16(0x0025);                                     // CPX #$0025
  if (f.bcs()) goto done;                              // BCS $8E90
  FORM_STEP(f, 6);
  FORM_TRY(f.jsr(0x8E8D, kUploadList));                // JSR $8D83
done:
  FORM_STEP(f, 6);
  return f.rts(0x8E90);                                // RTS
}

// $80:8E91: the second image sets.
template <uint8_t B>
uint32_t second_pass_8E91(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8E91, 12);
  f.stz16(f.dp(0x1E));                                 // STZ $1E
  f.lda16(f.dp(0x38));                                 // LDA $38
  f.ror_a16();                                         // ROR A         the carry goes into bit 15
  if (f.beq()) goto next_slot;                         // BEQ $8E9E
  FORM_STEP(f, 9);
  f.lda16(0x0001);                                     // LDA #$0001
  FORM_TRY(f.jsr(0x8E9B, kSecondSet));                 // JSR $8F82     slot 1
next_slot:
  FORM_STEP(f, 20);
  f.lda16(f.abs(0x0E4E));                              // LDA $0E4E
  f.inc_a16();                                         // INC A
  f.and16(0x0007);                                     // AND #$0007
  f.sta16(f.abs(0x0E4E));                              // STA $0E4E
  f.cmp16(0x0001);                                     // CMP #$0001
  if (f.beq()) goto next_slot;                         // BEQ $8E9E
  FORM_STEP(f, 6);
  FORM_TRY(f.jsr(0x8EAD, kSecondSet));                 // JSR $8F82
  FORM_STEP(f, 5);
  f.cpx16(0x0049);                                     // CPX #$0049
  if (f.bcs()) goto loop_done;                         // BCS $8EBC
  FORM_STEP(f, 9);
  f.lda16(f.dp(0x1E));                                 // LDA $1E
  f.cmp16(0x0007);                                     // CMP #$0007
  if (f.bcc()) goto next_slot;                         // BCC $8E9E
loop_done:
  FORM_STEP(f, 5);
  f.cpx16(0x0055);                                     // CPX #$0055
  if (f.bcs()) goto done;                              // BCS $8EC4
  FORM_STEP(f, 6);
  FORM_TRY(f.jsr(0x8EC1, kUploadList));                // JSR $8D83
done:
  FORM_STEP(f, 6);
  return f.rts(0x8EC4);                                // RTS
}

// $80:8D83: while the mode word dp $2C is 0 and the list position $012E is
// below the end $0144, two 64-byte rows from bank $7F for that position.
template <uint8_t B>
uint32_t upload_list_8D83(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8D83, 6);
  f.lda16(f.dp(0x2C));                                 // LDA $2C
  if (f.bne()) goto done;                              // BNE $8DD0
  FORM_BLOCK(f, 0x8D87, 12);
  f.ldx16(f.abs(0x012E));                              // LDX $012E     P
  f.cpx16(f.abs(0x0144));                              // CPX $0144
  if (f.bcs()) goto done;                              // BCS $8DD0
  FORM_BLOCK(f, 0x8D8F, 51);
  f.ldy16(f.dp(0x4A));                                 // LDY $4A
  if (racer_graphics_refuse_append(cpu->y, 12, f.at(0x8D91))) goto done;
  f.lda16(f.abx(0x8DD1));                              // LDA $8DD1,X   V of position P
  f.sta16(f.aby_w(0x0EA0));                            // STA $0EA0,Y
  f.clc();                                             // CLC
  f.adc16(0x0100);                                     // ADC #$0100
  f.sta16(f.aby_w(0x0EA6));                            // STA $0EA6,Y
  f.lda16(0x407F);                                     // LDA #$407F    bank $7F, 64 bytes
  f.sta16(f.aby_w(0x0EA4));                            // STA $0EA4,Y
  f.sta16(f.aby_w(0x0EAA));                            // STA $0EAA,Y
  f.lda16(f.abx(0x0130));                              // LDA $0130,X   v
  f.cpx16(0x0008);                                     // CPX #$0008
  if (f.bcs()) goto second_table;                      // BCS $8DB5
  FORM_BLOCK(f, 0x8DAF, 10);
  f.tax();                                             // TAX
  f.lda16(f.abx(0x8DE1));                              // LDA $8DE1,X
  goto sources;                                        // BRA $8DB9
second_table:
  FORM_BLOCK(f, 0x8DB5, 7);
  f.tax();                                             // TAX
  f.lda16(f.abx(0x8DF1));                              // LDA $8DF1,X
sources:
  FORM_BLOCK(f, 0x8DB9, 44);
  f.sta16(f.aby_w(0x0EA2));                            // STA $0EA2,Y
  f.clc();                                             // CLC
  f.adc16(0x0200);                                     // ADC #$0200
  f.sta16(f.aby_w(0x0EA8));                            // STA $0EA8,Y
  f.tya16();                                           // TYA
  f.clc();                                             // CLC
  f.adc16(0x000C);                                     // ADC #$000C
  f.sta16(f.dp(0x4A));                                 // STA $4A
  f.inc16(f.abs(0x012E));                              // INC $012E x 2
  f.inc16(f.abs(0x012E));
done:
  FORM_BLOCK(f, 0x8DD0, 6);
  return f.rts(0x8DD0);                                // RTS
}

}  // namespace

FORM_FUNCTION(80, 8E52, M0X0, streaming_8E52)
FORM_FUNCTION(80, 8E60, M0X0, first_pass_8E60)
FORM_FUNCTION(80, 8E91, M0X0, second_pass_8E91)
FORM_FUNCTION(80, 8D83, M0X0, upload_list_8D83)

FORM_ALIAS(80, 8E52, bank_80_8E52_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, 8E60, bank_80_8E60_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, 8E91, bank_80_8E91_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, 8D83, bank_80_8D83_M0X0, nullptr, nullptr, nullptr)
