// Fixed-colour step routines: one step of a colour effect on the COLDATA
// shadows ($016C red, $016E green, $0170 blue byte, + the half index that
// dp $08 holds): a steady grey, a six-colour cycle, or a pulse whose
// intensity climbs by 2 modulo 32 while the byte keeps its selection bits.
// The selectors choose a pulse by the colour variant $0D6E (and $F092 by the
// mode word dp $2C). All leave Y alone and X = the half index.
#include "game/form.h"
#include "game/sprites/colour_effects.h"

using form::kM0X0;
using form::Rt;
using form::variant;

namespace {

constexpr form::Target kRedPulse = variant(0x84F043, kM0X0, bank_84_F043_M0X0);
constexpr form::Target kGreenBlue = variant(0x84F06F, kM0X0, bank_84_F06F_M0X0);
constexpr form::Target kGreenBlueSubtract = variant(0x84F064, kM0X0, bank_84_F064_M0X0);
constexpr form::Target kGreenBlueFull = variant(0x84F0A2, kM0X0, bank_84_F0A2_M0X0);
constexpr form::Target kGreenRed = variant(0x84F0CE, kM0X0, bank_84_F0CE_M0X0);
constexpr form::Target kGreenRedSubtract = variant(0x84F0C3, kM0X0, bank_84_F0C3_M0X0);
constexpr form::Target kSelectA = variant(0x84F037, kM0X0, bank_84_F037_M0X0);
constexpr form::Target kTableF03D[3] = {kRedPulse, kGreenBlue, kGreenBlueSubtract};
constexpr form::Target kTableF09C[3] = {kGreenBlueFull, kGreenRed, kGreenRedSubtract};

// The intensity step of the shadow byte at base + X (A 8-bit):
// (B & $E0) | ((B + 2) & $1F), left in A.
template <class F>
void pulse(F &f, uint16_t base) {
  f.lda8(f.abx(base));                                 // LDA base,X
  f.inc_a8();                                          // INC A
  f.inc_a8();                                          // INC A
  f.eor8(f.abx(base));                                 // EOR base,X
  f.and8(0x1F);                                        // AND #$1F
  f.eor8(f.abx(base));                                 // EOR base,X
  f.sta8(f.abx_w(base));                               // STA base,X
}

// JMP (table,X) of a selector: X = 0 to 5 runs entry X / 2 as a tail call;
// larger values jump to the table's word in the interpreter.
template <class F>
uint32_t select(F &f, uint16_t site, uint16_t table, const form::Target *entries) {
  if (f.cpu->x < 6) return f.jump(site, entries[f.cpu->x / 2]);
  return f.jump_interp(site, (uint32_t)f.cpu->pb << 16 | f.table_word(table));
}

template <uint8_t B>
uint32_t select_F037(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF037, 11);
  f.ldx16(f.abs(0x0D6E));                              // LDX $0D6E
  return select(f, 0xF03A, 0xF03D, kTableF03D);        // JMP ($F03D,X)
}

template <uint8_t B>
uint32_t red_F043(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF043, 53);
  f.ldx16(f.dp(0x08));                                 // LDX $08
  f.sep(0x20);                                         // SEP #$20
  pulse(f, 0x016C);                                    // red
  f.lda8(0x40);                                        // LDA #$40
  f.sta8(f.abx_w(0x016E));                             // STA $016E,X
  f.lda8(0x80);                                        // LDA #$80
  f.sta8(f.abx_w(0x0170));                             // STA $0170,X
  f.rep(0x20);                                         // REP #$20
  return f.rts(0xF063);                                // RTS
}

// $F073 onwards of $F06F: green pulse, blue takes its intensity (bit 0
// cleared), red 0.
template <class F>
uint32_t green_blue_F073(F &f) {
  pulse(f, 0x016E);                                    // green
  f.and8(0x1E);                                        // AND #$1E
  f.ora8(0x80);                                        // ORA #$80
  f.sta8(f.abx_w(0x0170));                             // STA $0170,X
  f.lda8(0x20);                                        // LDA #$20
  f.sta8(f.abx_w(0x016C));                             // STA $016C,X
  f.rep(0x20);                                         // REP #$20
  return f.rts(0xF091);                                // RTS
}

// $F0D2 onwards of $F0CE: green pulse, red takes its intensity, blue 0.
template <class F>
uint32_t green_red_F0D2(F &f) {
  pulse(f, 0x016E);                                    // green
  f.and8(0x1E);                                        // AND #$1E
  f.ora8(0x20);                                        // ORA #$20
  f.sta8(f.abx_w(0x016C));                             // STA $016C,X
  f.lda8(0x80);                                        // LDA #$80
  f.sta8(f.abx_w(0x0170));                             // STA $0170,X
  f.rep(0x20);                                         // REP #$20
  return f.rts(0xF0F0);                                // RTS
}

// CGADSUB $B7 (subtract from the backdrop, sprites, BG1-BG3); the caller
// goes on with the pulse of the routine behind it.
template <class F>
void subtract_first(F &f) {
  f.ldx16(f.dp(0x08));                                 // LDX $08
  f.sep(0x20);                                         // SEP #$20
  f.lda8(0xB7);                                        // LDA #$B7
  f.sta8(f.abx_w(0x016A));                             // STA $016A,X
}

template <uint8_t B>
uint32_t green_blue_subtract_F064(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF064, 17);
  subtract_first(f);                                   // ... BRA $F073
  FORM_BLOCK(f, 0xF073, 48);
  return green_blue_F073(f);
}

template <uint8_t B>
uint32_t green_blue_F06F(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF06F, 55);
  f.ldx16(f.dp(0x08));                                 // LDX $08
  f.sep(0x20);                                         // SEP #$20
  return green_blue_F073(f);
}

// The selector $F096 (table $F09C), also the code $F092 runs on into.
template <class F>
uint32_t select_F096(F &f) {
  FORM_BLOCK(f, 0xF096, 11);
  f.ldx16(f.abs(0x0D6E));                              // LDX $0D6E
  return select(f, 0xF099, 0xF09C, kTableF09C);        // JMP ($F09C,X)
}

template <uint8_t B>
uint32_t by_mode_F092(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF092, 6);
  f.ldx16(f.dp(0x2C));                                 // LDX $2C      mode word
  if (f.bne()) return f.jump(0xF094, kSelectA);        // BNE $F037
  return select_F096(f);
}

template <uint8_t B>
uint32_t select_B_F096(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  return select_F096(f);
}

template <uint8_t B>
uint32_t green_blue_full_F0A2(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF0A2, 53);
  f.ldx16(f.dp(0x08));                                 // LDX $08
  f.sep(0x20);                                         // SEP #$20
  pulse(f, 0x016E);                                    // green
  f.lda8(0x20);                                        // LDA #$20
  f.sta8(f.abx_w(0x016C));                             // STA $016C,X
  f.lda8(0x9F);                                        // LDA #$9F
  f.sta8(f.abx_w(0x0170));                             // STA $0170,X
  f.rep(0x20);                                         // REP #$20
  return f.rts(0xF0C2);                                // RTS
}

template <uint8_t B>
uint32_t green_red_subtract_F0C3(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF0C3, 17);
  subtract_first(f);                                   // ... BRA $F0D2
  FORM_BLOCK(f, 0xF0D2, 48);
  return green_red_F0D2(f);
}

template <uint8_t B>
uint32_t green_red_F0CE(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF0CE, 55);
  f.ldx16(f.dp(0x08));                                 // LDX $08
  f.sep(0x20);                                         // SEP #$20
  return green_red_F0D2(f);
}

template <uint8_t B>
uint32_t grey_F0F1(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF0F1, 37);
  f.ldx16(f.dp(0x08));                                 // LDX $08
  f.sep(0x20);                                         // SEP #$20
  f.lda8(0x2E);                                        // LDA #$2E
  f.sta8(f.abx_w(0x016C));                             // STA $016C,X
  f.lda8(0x4E);                                        // LDA #$4E
  f.sta8(f.abx_w(0x016E));                             // STA $016E,X
  f.lda8(0x8E);                                        // LDA #$8E
  f.sta8(f.abx_w(0x0170));                             // STA $0170,X
  f.rep(0x20);                                         // REP #$20
  return f.rts(0xF106);                                // RTS
}

// $F107: the phase $0FC4 advances (0 to 23), colour k = phase / 4 from the
// tables $F135 (red), $F13B (green), $F141 (blue).
template <uint8_t B>
uint32_t cycle_F107(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF107, 24);
  f.ldx16(f.dp(0x08));                                 // LDX $08
  f.lda16(0x0000);                                     // LDA #$0000
  f.phy16();                                           // PHY
  f.sep(0x20);                                         // SEP #$20
  f.lda8(f.abs(0x0FC4));                               // LDA $0FC4
  f.inc_a8();                                          // INC A
  f.cmp8(0x18);                                        // CMP #$18
  if (f.bcc()) goto store;                             // BCC $F119
  FORM_BLOCK(f, 0xF117, 2);
  f.lda8(0x00);                                        // LDA #$00
store:
  FORM_BLOCK(f, 0xF119, 51);
  f.sta8(f.abs(0x0FC4));                               // STA $0FC4
  f.lsr_a8();                                          // LSR A
  f.lsr_a8();                                          // LSR A
  f.tay();                                             // TAY          k
  f.lda8(f.aby(0xF135));                               // LDA $F135,Y
  f.sta8(f.abx_w(0x016C));                             // STA $016C,X
  f.lda8(f.aby(0xF13B));                               // LDA $F13B,Y
  f.sta8(f.abx_w(0x016E));                             // STA $016E,X
  f.lda8(f.aby(0xF141));                               // LDA $F141,Y
  f.sta8(f.abx_w(0x0170));                             // STA $0170,X
  f.rep(0x20);                                         // REP #$20
  f.ply16();                                           // PLY
  return f.rts(0xF134);                                // RTS
}

}  // namespace

FORM_FUNCTION(84, F037, M0X0, select_F037)
FORM_FUNCTION(84, F043, M0X0, red_F043)
FORM_FUNCTION(84, F064, M0X0, green_blue_subtract_F064)
FORM_FUNCTION(84, F06F, M0X0, green_blue_F06F)
FORM_FUNCTION(84, F092, M0X0, by_mode_F092)
FORM_FUNCTION(84, F096, M0X0, select_B_F096)
FORM_FUNCTION(84, F0A2, M0X0, green_blue_full_F0A2)
FORM_FUNCTION(84, F0C3, M0X0, green_red_subtract_F0C3)
FORM_FUNCTION(84, F0CE, M0X0, green_red_F0CE)
FORM_FUNCTION(84, F0F1, M0X0, grey_F0F1)
FORM_FUNCTION(84, F107, M0X0, cycle_F107)
FORM_ALIAS(84, F037, bank_84_F037_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, F043, bank_84_F043_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, F064, bank_84_F064_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, F06F, bank_84_F06F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, F092, bank_84_F092_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, F096, bank_84_F096_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, F0A2, bank_84_F0A2_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, F0C3, bank_84_F0C3_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, F0CE, bank_84_F0CE_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, F0F1, bank_84_F0F1_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, F107, bank_84_F107_M0X0, nullptr, nullptr, nullptr)
