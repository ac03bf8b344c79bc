// Sprite-built option labels ($05/$85:8149-89EE): the glyph writer, one
// label drawer per option menu (label tables: glyph-list addresses, then
// glyph counts, by 2 x label number), a caller per label, and the four
// option menus, which draw their labels from sprite entry 68 on and put
// the cursor (entry 64) on the row their option byte selects (row table
// $8B14). Cells through the data bank: $0070 next glyph position, $0077
// glyph counter, $0079 label anchor, $008E glyph count.
#include "game/form.h"
#include "game/menus/menu_screen.h"
#include "game/sprites/object_sprites.h"

using form::kM0X0;
using form::Rt;
using form::SplitReturnRules;
using form::variant;

namespace {

template <uint8_t B>
using Frame = Rt<B, SplitReturnRules>;

template <uint8_t B>
constexpr form::Target near_call(uint16_t addr, KorvexRoutine low_bank, KorvexRoutine high_bank) {
  return variant(Frame<B>::at(addr), kM0X0, form::twin<B>(low_bank, high_bank));
}

// The next sprite entry (Y += 4), called with 16-bit registers.
template <uint8_t B>
constexpr form::Target kNextEntry = near_call<B>(0xB945, bank_05_B945_M0X0, bank_85_B945_M0X0);
template <uint8_t B>
constexpr form::Target kGlyphs = near_call<B>(0x8149, bank_05_8149_M0X0, bank_85_8149_M0X0);

// $8149: n glyphs of the list at A, 8 pixels apart from $0070.
template <uint8_t B>
uint32_t glyphs_8149(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x8149, 2);
  f.tax();                                             // TAX
glyph:
  FORM_BLOCK(f, 0x814A, 42);
  f.lda16(f.abx(0x0000));                              // LDA $0000,X
  f.sta16(f.aby_w(0x0312));                            // STA $0312,Y
  f.lda16(f.abs(0x0070));                              // LDA $0070
  f.sta16(f.aby_w(0x0310));                            // STA $0310,Y
  f.clc();                                             // CLC
  f.adc16(0x0008);                                     // ADC #$0008
  f.sta16(f.abs(0x0070));                              // STA $0070
  f.inx();                                             // INX
  f.inx();                                             // INX
  FORM_TRY(f.jsr(0x815F, kNextEntry<B>));              // JSR $B945
  FORM_BLOCK(f, 0x8162, 20);
  f.inc16(f.abs(0x0077));                              // INC $0077
  f.lda16(f.abs(0x0077));                              // LDA $0077
  f.cmp16(f.abs(0x008E));                              // CMP $008E
  if (f.bne()) goto glyph;                             // BNE $814A
  FORM_BLOCK(f, 0x816D, 11);
  f.stz16(f.abs(0x0077));                              // STZ $0077
  return f.rts(0x8170);                                // RTS
}

// A label drawer at Entry: its menu's count table and address table.
template <uint8_t B, uint16_t Entry, uint16_t Counts, uint16_t Lists>
uint32_t drawer(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, Entry, 26);
  f.sta16(f.abs(0x0070));                              // STA $0070
  f.lda16(f.abx(Counts));                              // LDA Counts,X
  f.sta16(f.abs(0x008E));                              // STA $008E
  f.lda16(f.abx(Lists));                               // LDA Lists,X
  FORM_TRY(f.jsr((uint16_t)(Entry + 12), kGlyphs<B>)); // JSR $8149
  FORM_BLOCK(f, (uint16_t)(Entry + 15), 6);
  return f.rts((uint16_t)(Entry + 15));                // RTS
}
template <uint8_t B>
uint32_t drawer_88CB(CpuState *cpu) {
  return drawer<B, 0x88CB, 0x8AF0, 0x8AEC>(cpu);
}
template <uint8_t B>
uint32_t drawer_8929(CpuState *cpu) {
  return drawer<B, 0x8929, 0x8B06, 0x8B00>(cpu);
}
template <uint8_t B>
uint32_t drawer_8976(CpuState *cpu) {
  return drawer<B, 0x8976, 0x8B10, 0x8B0C>(cpu);
}
template <uint8_t B>
uint32_t drawer_89D2(CpuState *cpu) {
  return drawer<B, 0x89D2, 0x8AFA, 0x8AF4>(cpu);
}

template <uint8_t B>
constexpr form::Target kDrawer88CB = near_call<B>(0x88CB, bank_05_88CB_M0X0, bank_85_88CB_M0X0);
template <uint8_t B>
constexpr form::Target kDrawer8929 = near_call<B>(0x8929, bank_05_8929_M0X0, bank_85_8929_M0X0);
template <uint8_t B>
constexpr form::Target kDrawer8976 = near_call<B>(0x8976, bank_05_8976_M0X0, bank_85_8976_M0X0);
template <uint8_t B>
constexpr form::Target kDrawer89D2 = near_call<B>(0x89D2, bank_05_89D2_M0X0, bank_85_89D2_M0X0);

// A label caller at Entry: the anchor and its label number to a drawer.
template <uint8_t B, uint16_t Entry, uint16_t Label, const form::Target &Drawer>
uint32_t caller(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, Entry, 14);
  f.lda16(f.abs(0x0079));                              // LDA $0079
  f.ldx16(Label);                                      // LDX #Label
  FORM_TRY(f.jsr((uint16_t)(Entry + 6), Drawer));      // JSR drawer
  FORM_BLOCK(f, (uint16_t)(Entry + 9), 6);
  return f.rts((uint16_t)(Entry + 9));                 // RTS
}
#define MENUS_CALLER(addr, label, drawer_target)                        \
  template <uint8_t B>                                                  \
  uint32_t caller_##addr(CpuState *cpu) {                               \
    return caller<B, 0x##addr, label, drawer_target<B>>(cpu);           \
  }
MENUS_CALLER(88B7, 0x0000, kDrawer88CB)
MENUS_CALLER(88C1, 0x0002, kDrawer88CB)
MENUS_CALLER(890B, 0x0000, kDrawer8929)
MENUS_CALLER(8915, 0x0002, kDrawer8929)
MENUS_CALLER(891F, 0x0004, kDrawer8929)
MENUS_CALLER(8962, 0x0000, kDrawer8976)
MENUS_CALLER(896C, 0x0002, kDrawer8976)
MENUS_CALLER(89B4, 0x0000, kDrawer89D2)
MENUS_CALLER(89BE, 0x0002, kDrawer89D2)
MENUS_CALLER(89C8, 0x0004, kDrawer89D2)
#undef MENUS_CALLER

#define MENUS_CALLER_TARGET(addr) \
  template <uint8_t B>            \
  constexpr form::Target kCaller##addr = near_call<B>(0x##addr, bank_05_##addr##_M0X0, bank_85_##addr##_M0X0);
MENUS_CALLER_TARGET(88B7)
MENUS_CALLER_TARGET(88C1)
MENUS_CALLER_TARGET(890B)
MENUS_CALLER_TARGET(8915)
MENUS_CALLER_TARGET(891F)
MENUS_CALLER_TARGET(8962)
MENUS_CALLER_TARGET(896C)
MENUS_CALLER_TARGET(89B4)
MENUS_CALLER_TARGET(89BE)
MENUS_CALLER_TARGET(89C8)
#undef MENUS_CALLER_TARGET

// The option menus' first block: cursor x, 16-bit registers, glyphs from
// entry 68, the first anchor, the first label (its JSR at Site).
template <class F>
uint32_t first_label(F &f, uint8_t cursor_x, uint16_t anchor, uint16_t site, const form::Target &label) {
  f.lda8(cursor_x);                                    // LDA #x
  f.sta8(f.abs(0x0300));                               // STA $0300
  f.rep(0x30);                                         // REP #$30
  f.ldy16(0x0000);                                     // LDY #$0000
  f.lda16(anchor);                                     // LDA #anchor
  f.sta16(f.abs(0x0079));                              // STA $0079
  return f.jsr(site, label);                           // JSR caller
}
// A further label: its anchor, then its caller.
template <class F>
uint32_t next_label(F &f, uint16_t anchor, uint16_t site, const form::Target &label) {
  f.lda16(anchor);                                     // LDA #anchor
  f.sta16(f.abs(0x0079));                              // STA $0079
  return f.jsr(site, label);                           // JSR caller
}

// $89E7, the shared tail (entered by a JMP, its block charged by the
// caller): cursor y from the row table by the option index in A.
template <class F>
uint32_t cursor_row_89E7(F &f) {
  f.tax();                                             // TAX
  f.lda8(f.abx(0x8B14));                               // LDA $8B14,X
  f.sta8(f.abs(0x0301));                               // STA $0301
  return f.rts(0x89EE);                                // RTS
}

// $8893: two labels, option bit 0.
template <uint8_t B>
uint32_t menu_8893(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x8893, 26);
  FORM_TRY(first_label(f, 0x54, 0x8064, 0x88A3, kCaller88B7<B>));
  FORM_BLOCK(f, 0x88A6, 14);
  FORM_TRY(next_label(f, 0x9064, 0x88AC, kCaller88C1<B>));
  FORM_BLOCK(f, 0x88AF, 12);
  f.sep(0x30);                                         // SEP #$30
  f.pla8();                                            // PLA
  f.and8(0x01);                                        // AND #$01
  FORM_BLOCK(f, 0x89E7, 16);                           // JMP $89E7
  return cursor_row_89E7(f);
}

// $88DB: three labels, option bits 3-4.
template <uint8_t B>
uint32_t menu_88DB(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x88DB, 26);
  FORM_TRY(first_label(f, 0x48, 0x8058, 0x88EB, kCaller890B<B>));
  FORM_BLOCK(f, 0x88EE, 14);
  FORM_TRY(next_label(f, 0x9058, 0x88F4, kCaller8915<B>));
  FORM_BLOCK(f, 0x88F7, 14);
  FORM_TRY(next_label(f, 0xA058, 0x88FD, kCaller891F<B>));
  FORM_BLOCK(f, 0x8900, 18);
  f.sep(0x30);                                         // SEP #$30
  f.pla8();                                            // PLA
  f.and8(0x18);                                        // AND #$18
  f.lsr_a8();                                          // LSR A
  f.lsr_a8();                                          // LSR A
  f.lsr_a8();                                          // LSR A
  FORM_BLOCK(f, 0x89E7, 16);                           // JMP $89E7
  return cursor_row_89E7(f);
}

// $8939: two labels, option bit 5.
template <uint8_t B>
uint32_t menu_8939(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x8939, 26);
  FORM_TRY(first_label(f, 0x48, 0x8058, 0x8949, kCaller8962<B>));
  FORM_BLOCK(f, 0x894C, 14);
  FORM_TRY(next_label(f, 0x9058, 0x8952, kCaller896C<B>));
  FORM_BLOCK(f, 0x8955, 22);
  f.sep(0x30);                                         // SEP #$30
  f.pla8();                                            // PLA
  f.and8(0x20);                                        // AND #$20
  for (int i = 0; i < 5; i++) f.lsr_a8();              // LSR A (five times)
  FORM_BLOCK(f, 0x89E7, 16);                           // JMP $89E7
  return cursor_row_89E7(f);
}

// $8986: three labels, option bits 1-2.
template <uint8_t B>
uint32_t menu_8986(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x8986, 26);
  FORM_TRY(first_label(f, 0x4C, 0x805C, 0x8996, kCaller89B4<B>));
  FORM_BLOCK(f, 0x8999, 14);
  FORM_TRY(next_label(f, 0x905C, 0x899F, kCaller89BE<B>));
  FORM_BLOCK(f, 0x89A2, 14);
  FORM_TRY(next_label(f, 0xA05C, 0x89A8, kCaller89C8<B>));
  FORM_BLOCK(f, 0x89AB, 14);
  f.sep(0x30);                                         // SEP #$30
  f.pla8();                                            // PLA
  f.and8(0x06);                                        // AND #$06
  f.lsr_a8();                                          // LSR A
  FORM_BLOCK(f, 0x89E7, 16);                           // JMP $89E7
  return cursor_row_89E7(f);
}

}  // namespace

#define MENUS_BOTH(addr, mode, body)   \
  FORM_FUNCTION(05, addr, mode, body)  \
  FORM_FUNCTION(85, addr, mode, body)
MENUS_BOTH(8149, M0X0, glyphs_8149)
MENUS_BOTH(88CB, M0X0, drawer_88CB)
MENUS_BOTH(8929, M0X0, drawer_8929)
MENUS_BOTH(8976, M0X0, drawer_8976)
MENUS_BOTH(89D2, M0X0, drawer_89D2)
MENUS_BOTH(88B7, M0X0, caller_88B7)
MENUS_BOTH(88C1, M0X0, caller_88C1)
MENUS_BOTH(890B, M0X0, caller_890B)
MENUS_BOTH(8915, M0X0, caller_8915)
MENUS_BOTH(891F, M0X0, caller_891F)
MENUS_BOTH(8962, M0X0, caller_8962)
MENUS_BOTH(896C, M0X0, caller_896C)
MENUS_BOTH(89B4, M0X0, caller_89B4)
MENUS_BOTH(89BE, M0X0, caller_89BE)
MENUS_BOTH(89C8, M0X0, caller_89C8)
MENUS_BOTH(8893, M1X1, menu_8893)
MENUS_BOTH(88DB, M1X1, menu_88DB)
MENUS_BOTH(8939, M1X1, menu_8939)
MENUS_BOTH(8986, M1X1, menu_8986)
#undef MENUS_BOTH

#define MENUS_ALIASES_M0X0(addr)                                                       \
  FORM_ALIAS(05, addr, bank_05_##addr##_M0X0, nullptr, nullptr, nullptr)               \
  FORM_ALIAS(85, addr, bank_85_##addr##_M0X0, nullptr, nullptr, nullptr)
#define MENUS_ALIASES_M1X1(addr)                                                       \
  FORM_ALIAS(05, addr, nullptr, nullptr, nullptr, bank_05_##addr##_M1X1)               \
  FORM_ALIAS(85, addr, nullptr, nullptr, nullptr, bank_85_##addr##_M1X1)
MENUS_ALIASES_M0X0(8149)
MENUS_ALIASES_M0X0(88CB)
MENUS_ALIASES_M0X0(8929)
MENUS_ALIASES_M0X0(8976)
MENUS_ALIASES_M0X0(89D2)
MENUS_ALIASES_M0X0(88B7)
MENUS_ALIASES_M0X0(88C1)
MENUS_ALIASES_M0X0(890B)
MENUS_ALIASES_M0X0(8915)
MENUS_ALIASES_M0X0(891F)
MENUS_ALIASES_M0X0(8962)
MENUS_ALIASES_M0X0(896C)
MENUS_ALIASES_M0X0(89B4)
MENUS_ALIASES_M0X0(89BE)
MENUS_ALIASES_M0X0(89C8)
MENUS_ALIASES_M1X1(8893)
MENUS_ALIASES_M1X1(88DB)
MENUS_ALIASES_M1X1(8939)
MENUS_ALIASES_M1X1(8986)
#undef MENUS_ALIASES_M0X0
#undef MENUS_ALIASES_M1X1
