// Two routines gated by the mode word dp $2C (bank $81 only). $BF30, in
// mode 4 with $0174 = 2 and a valid battery RAM, stores 6 at word
// $1888 + 16 x n of bank $00, n = (8 x byte $30:600E + byte $30:600F +
// bit 5 of $600E) mod 256; from n = $78 on that word lies in the register
// area ($2008-$2878), and the store goes to the bus all the same. $C733
// gives X = 0 in mode 6 and X = 2 in every other mode.
#include "game/form.h"
#include "game/menus/save_ram.h"
#include "game/mode_setup/screens_records.h"

using form::Rt;

namespace {

constexpr form::Target kBatteryCheck = form::variant(0x84E8B9, form::kM0X0, bank_84_E8B9_M0X0);

template <uint8_t B>
uint32_t slot_mark_BF30(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xBF30, 9);
  f.lda16(f.dp(0x2C));                                 // LDA $2C
  f.cmp16(0x0004);                                     // CMP #$0004
  if (f.bne()) goto done;                              // BNE $BF64
  FORM_BLOCK(f, 0xBF37, 10);
  f.lda16(f.abs(0x0174));                              // LDA $0174
  f.cmp16(0x0002);                                     // CMP #$0002
  if (f.bne()) goto done;                              // BNE $BF64
  FORM_BLOCK(f, 0xBF3F, 8);
  FORM_TRY(f.jsl(0xBF3F, kBatteryCheck));              // JSL $84:E8B9
  FORM_BLOCK(f, 0xBF43, 2);
  if (f.bcs()) goto done;                              // BCS $BF64     not valid
  FORM_BLOCK(f, 0xBF45, 46);
  f.sep(0x20);                                         // SEP #$20
  f.lda8(f.lng(0x30600E));                             // LDA $30600E
  f.asl_a8();                                          // ASL A
  f.asl_a8();                                          // ASL A
  f.asl_a8();                                          // ASL A         bit 5 to the carry
  f.adc8(f.lng(0x30600F));                             // ADC $30600F
  f.rep(0x20);                                         // REP #$20
  f.and16(0x00FF);                                     // AND #$00FF    n
  f.asl_a16();                                         // ASL A
  f.asl_a16();                                         // ASL A
  f.asl_a16();                                         // ASL A
  f.asl_a16();                                         // ASL A
  f.adc16(0x1880);                                     // ADC #$1880
  f.tax();                                             // TAX
  f.lda16(0x0006);                                     // LDA #$0006
  f.sta16(f.dpx(0x08));                                // STA $08,X
done:
  FORM_BLOCK(f, 0xBF64, 6);
  return f.rts(0xBF64);                                // RTS
}

template <uint8_t B>
uint32_t mode_test_C733(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xC733, 12);
  f.ldx16(0x0000);                                     // LDX #$0000
  f.lda16(f.dp(0x2C));                                 // LDA $2C
  f.cmp16(0x0006);                                     // CMP #$0006
  if (f.beq()) goto done;                              // BEQ $C73F
  FORM_BLOCK(f, 0xC73D, 4);
  f.inx();                                             // INX
  f.inx();                                             // INX
done:
  FORM_BLOCK(f, 0xC73F, 6);
  return f.rts(0xC73F);                                // RTS
}

}  // namespace

FORM_FUNCTION(81, BF30, M0X0, slot_mark_BF30)
FORM_FUNCTION(81, C733, M0X0, mode_test_C733)
FORM_ALIAS(81, BF30, bank_81_BF30_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, C733, bank_81_C733_M0X0, nullptr, nullptr, nullptr)
