// Mode 7 matrix HDMA pointers. Each of the four HDMA indirect tables names,
// in its second entry (offset 4) for the first view and in its fourth
// (offset 10) for the second, the address in bank $7E from which HDMA takes
// one matrix value per line: the first, second, third and fourth raster
// result in table order.
//
// A rotating view takes the rows of its angle k (the high byte of its
// angle word) in the angle tables, which hold only half a turn, folded:
// fold(v) = v below $80, else v XOR $FF. Its matrix A and D come from row
// fold(k) of the first-result and fourth-result tables, B from the
// fourth-result row of fold(k + $40) and C from the first-result row of
// fold(k - $40), each row 192 bytes, found with the CPU's multiplier.
//
// The routines yield to the deadline only at their entries.
#include "game/course/mode7_pointers.h"

#include "game/form.h"

namespace {

using form::kM0X0;
using form::Rt;
using form::variant;

constexpr form::Target kAngleRows0 = variant(0x81FA9D, kM0X0, bank_81_FA9D_M0X0);
constexpr form::Target kAngleRows1 = variant(0x81FAF6, kM0X0, bank_81_FAF6_M0X0);
constexpr form::Target kLines0 = variant(0x81FA7C, kM0X0, bank_81_FA7C_M0X0);
constexpr form::Target kLines1 = variant(0x81FA81, kM0X0, bank_81_FA81_M0X0);

// $FA6C: by the first view's mode $A4; its last four entries are the
// table at $FA74, by the second view's mode $A6.
constexpr form::Target kByMode[8] = {kAngleRows0, kAngleRows0, kAngleRows0, kLines0,
                                     kAngleRows1, kAngleRows1, kAngleRows1, kLines1};

// $FA61: the first view's entries by $A4, then the second view's by $A6;
// other modes run the cartridge table's routine in the interpreter.
template <uint8_t B>
uint32_t pointers_FA61(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xFA61, 12);
  f.ldx16(f.dp(0xA4));                            // LDX $A4
  FORM_TRY(f.jsr_x(0xFA63, 0xFA6C, kByMode, 8));  // JSR ($FA6C,X)
  FORM_STEP(f, 12);  // $FA66
  f.ldx16(f.dp(0xA6));                                // LDX $A6
  FORM_TRY(f.jsr_x(0xFA68, 0xFA74, kByMode + 4, 4));  // JSR ($FA74,X)
  FORM_STEP(f, 6);  // $FA6B
  return f.rtl(0xFA6B);  // RTL
}

// $FA84, X = 4 or 10: the view's entries at the four line tables.
template <uint8_t B>
uint32_t line_tables_FA84(Rt<B> &f) {
  FORM_STEP(f, 42);  // $FA84
  f.lda16(0x3C80);               // LDA #$3C80
  f.sta16(f.abx_w(0x0640));      // STA $0640,X
  f.lda16(0x3D60);               // LDA #$3D60
  f.sta16(f.abx_w(0x064D));      // STA $064D,X
  f.lda16(0x3E40);               // LDA #$3E40
  f.sta16(f.abx_w(0x065A));      // STA $065A,X
  f.lda16(0x3F20);               // LDA #$3F20
  f.sta16(f.abx_w(0x0667));      // STA $0667,X
  return f.rts(0xFA9C);          // RTS
}

template <uint8_t B>
uint32_t first_lines_FA7C(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xFA7C, 6);
  f.ldx16(0x0004);  // LDX #$0004
  return line_tables_FA84(f);  // BRA $FA84
}

template <uint8_t B>
uint32_t second_lines_FA81(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xFA81, 3);
  f.ldx16(0x000A);  // LDX #$000A
  return line_tables_FA84(f);
}

// The rotating view's entries: the routine at `at` ($FA9D or $FAF6) reads
// the angle at dp `angle` ($95 or $97) and writes the view's entry at
// offset `entry` (4 or 10) of each table. X and Y are left with
// fold(k + $40) and fold(k - $40).
template <uint8_t B>
uint32_t angle_rows(Rt<B> &f, uint16_t at, uint8_t angle, uint16_t entry) {
  FORM_BLOCK(f, at, 30);
  f.sep(0x30);                   // SEP #$30
  f.lda8(0x40);                  // LDA #$40
  f.sta8(f.dp(0x91));            // STA $91    $90 = $4000, first results
  f.lda8(0xA0);                  // LDA #$A0
  f.sta8(f.dp(0x47));            // STA $47    $46 = $A000, fourth results
  f.stz8(f.dp(0x90));            // STZ $90
  f.stz8(f.dp(0x46));            // STZ $46
  f.lda8(0xC0);                  // LDA #$C0
  f.sta8(f.abs(0x4202));         // STA $4202  192 times
  f.lda8(f.dp(angle));           // LDA $95
  if (f.bpl()) goto fold_k;      // BPL
  FORM_STEP(f, 2);  // entry + $17
  f.eor8(0xFF);                  // EOR #$FF
fold_k:
  FORM_STEP(f, 13);  // entry + $19
  f.sta8(f.abs(0x4203));         // STA $4203  fold(k)
  f.lda8(f.dp(angle));           // LDA $95
  f.sec();                       // SEC
  f.sbc8(0x40);                  // SBC #$40
  if (f.bpl()) goto fold_minus;  // BPL
  FORM_STEP(f, 2);  // entry + $23
  f.eor8(0xFF);                  // EOR #$FF
fold_minus:
  FORM_STEP(f, 11);  // entry + $25
  f.tay();                       // TAY        fold(k - $40)
  f.lda8(f.dp(angle));           // LDA $95
  f.clc();                       // CLC
  f.adc8(0x40);                  // ADC #$40
  if (f.bpl()) goto fold_plus;   // BPL
  FORM_STEP(f, 2);  // entry + $2D
  f.eor8(0xFF);                  // EOR #$FF
fold_plus:
  FORM_STEP(f, 83);  // entry + $2F
  f.tax();                                        // TAX        fold(k + $40)
  f.rep(0x30);                                    // REP #$30
  f.lda16(f.abs(0x4216));                         // LDA $4216  192 fold(k)
  f.sty16(f.abs(0x4203));                         // STY $4203
  f.clc();                                        // CLC
  f.pha16();                                      // PHA
  f.adc16(f.rd16(f.dp(0x90)));                    // ADC $90
  f.sta16(f.abs((uint16_t)(0x0640 + entry)));     // STA $0644  A: first results, k
  f.pla16();                                      // PLA
  f.adc16(f.rd16(f.dp(0x46)));                    // ADC $46
  f.sta16(f.abs((uint16_t)(0x0667 + entry)));     // STA $066B  D: fourth results, k
  f.lda16(f.abs(0x4216));                         // LDA $4216  192 fold(k - $40)
  f.stx16(f.abs(0x4203));                         // STX $4203
  f.adc16(f.rd16(f.dp(0x90)));                    // ADC $90
  f.sta16(f.abs((uint16_t)(0x065A + entry)));     // STA $065E  C: first results, k - $40
  f.lda16(f.abs(0x4216));                         // LDA $4216  192 fold(k + $40)
  f.adc16(f.rd16(f.dp(0x46)));                    // ADC $46
  f.sta16(f.abs((uint16_t)(0x064D + entry)));     // STA $0651  B: fourth results, k + $40
  return f.rts((uint16_t)(at + 0x58));            // RTS
}

template <uint8_t B>
uint32_t first_angle_FA9D(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  return angle_rows(f, 0xFA9D, 0x95, 4);
}

template <uint8_t B>
uint32_t second_angle_FAF6(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  return angle_rows(f, 0xFAF6, 0x97, 10);
}

}  // namespace

FORM_FUNCTION(81, FA61, M0X0, pointers_FA61)
FORM_FUNCTION(81, FA7C, M0X0, first_lines_FA7C)
FORM_FUNCTION(81, FA81, M0X0, second_lines_FA81)
FORM_FUNCTION(81, FA9D, M0X0, first_angle_FA9D)
FORM_FUNCTION(81, FAF6, M0X0, second_angle_FAF6)

FORM_ALIAS(81, FA61, bank_81_FA61_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, FA7C, bank_81_FA7C_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, FA81, bank_81_FA81_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, FA9D, bank_81_FA9D_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, FAF6, bank_81_FAF6_M0X0, nullptr, nullptr, nullptr)
