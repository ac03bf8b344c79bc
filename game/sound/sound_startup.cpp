// The sound start-up ($01/$81:F4D9: the sound program from $82:8000 into
// the sound CPU, then two port commands) and the sound state reset
// ($01/$81:F4B2: the dispatch words back to their starting values).
#include "game/form.h"
#include "game/sound/sound.h"

using form::kM0X0;
using form::kM1X0;
using form::Rt;

namespace {

constexpr form::Target kUpload = {0x81F504, {bank_81_F504_M0X0, nullptr, bank_81_F504_M1X0, nullptr}};
constexpr form::Target kDelay = {0x81F4FD, {bank_81_F4FD_M0X0, nullptr, bank_81_F4FD_M1X0, nullptr}};

template <uint8_t B>
uint32_t startup_F4D9(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF4D9, 14);
  f.lda16(0x0082);                                     // LDA #$0082
  f.ldy16(0x8000);                                     // LDY #$8000
  FORM_TRY(f.jsl(0xF4DF, kUpload));                    // JSL $81:F504
  FORM_BLOCK(f, 0xF4E3, 11);
  f.rep(0x30);                                         // REP #$30
  FORM_TRY(f.jsl(0xF4E5, kDelay));                     // JSL $81:F4FD
  FORM_BLOCK(f, 0xF4E9, 16);
  f.lda16(0x4020);                                     // LDA #$4020
  f.sta16(f.abs(0x2140));                              // STA $2140
  FORM_TRY(f.jsl(0xF4EF, kDelay));                     // JSL $81:F4FD
  FORM_BLOCK(f, 0xF4F3, 19);
  f.lda16(0x4000);                                     // LDA #$4000
  f.sta16(f.abs(0x2140));                              // STA $2140
  f.stz16(f.abs(0x0E0C));                              // STZ $0E0C
  return f.rts(0xF4FC);                                // RTS
}

// Uses no index register: one body for either index width.
template <uint8_t B>
uint32_t reset_F4B2(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF4B2, 38);
  f.stz16(f.abs(0x0120));                              // STZ $0120
  f.lda16(0x001E);                                     // LDA #$001E
  f.sta16(f.abs(0x0E18));                              // STA $0E18
  f.lda16(0x0001);                                     // LDA #$0001
  f.sta16(f.abs(0x0E0C));                              // STA $0E0C
  f.lda16(0x003F);                                     // LDA #$003F
  f.sta16(f.dp(0x41));                                 // STA $41
  f.stz16(f.dp(0x42));                                 // STZ $42
  return f.rtl(0xF4C8);                                // RTL
}

}  // namespace

FORM_FUNCTION(01, F4D9, M0X0, startup_F4D9)
FORM_FUNCTION(81, F4D9, M0X0, startup_F4D9)
FORM_FUNCTION(01, F4B2, M0X1, reset_F4B2)
FORM_FUNCTION(81, F4B2, M0X0, reset_F4B2)
FORM_FUNCTION(81, F4B2, M0X1, reset_F4B2)
FORM_ALIAS(01, F4D9, bank_01_F4D9_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, F4D9, bank_81_F4D9_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, F4B2, nullptr, bank_01_F4B2_M0X1, nullptr, nullptr)
FORM_ALIAS(81, F4B2, bank_81_F4B2_M0X0, bank_81_F4B2_M0X1, nullptr, nullptr)
