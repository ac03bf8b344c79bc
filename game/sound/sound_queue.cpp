// The sound request queue: $81:F5A7 (a request from any bank, far call)
// and its append step $81:F5E2. Three (code, parameter) words at
// $0E6C/$0E74 with the byte index $0E6A (6 = full).
#include "game/form.h"
#include "game/sound/sound.h"

using form::kM0X0;
using form::Rt;
using form::variant;

namespace {

// PLP, then the caller's Y and X at the width they were pushed with.
template <class F>
void pull_F5B7(F &f, bool wide) {
  f.plp();                                             // PLP
  if (wide) {
    f.ply16();                                         // PLY
    f.plx16();                                         // PLX
  } else {
    f.ply8();
    f.plx8();
  }
}

constexpr form::Target kAppend = variant(0x81F5E2, kM0X0, bank_81_F5E2_M0X0);

// $F5A7 for a caller with 8-bit (Wide = false) or 16-bit index registers:
// the pushes and pulls of X and Y have the caller's width.
template <uint8_t B, bool Wide>
uint32_t request_F5A7(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF5A7, Wide ? 21 : 19);
  if (Wide) {
    f.phx16();                                         // PHX
    f.phy16();                                         // PHY
  } else {
    f.phx8();
    f.phy8();
  }
  f.php();                                             // PHP
  f.rep(0x30);                                         // REP #$30
  f.ldx16(f.abs(0x0E32));                              // LDX $0E32
  if (f.bne()) goto locked;                            // BNE $F5BB
  FORM_BLOCK(f, 0xF5B1, 9);
  f.ldy16(0x0000);                                     // LDY #$0000
  FORM_TRY(f.jsr(0xF5B4, kAppend));                    // JSR $F5E2
  FORM_BLOCK(f, 0xF5B7, Wide ? 20 : 18);
  pull_F5B7(f, Wide);                                  // PLP, PLY, PLX
  return f.rtl(0xF5BA);                                // RTL
locked:
  FORM_BLOCK(f, 0xF5BB, Wide ? 25 : 23);
  f.stz16(f.abs(0x0E6A));                              // STZ $0E6A
  pull_F5B7(f, Wide);                                  // PLP, PLY, PLX
  return f.rtl(0xF5C1);                                // RTL
}

template <uint8_t B>
uint32_t request_wide(CpuState *cpu) {
  return request_F5A7<B, true>(cpu);
}
template <uint8_t B>
uint32_t request_narrow(CpuState *cpu) {
  return request_F5A7<B, false>(cpu);
}

template <uint8_t B>
uint32_t append_F5E2(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF5E2, 10);
  f.ldx16(f.abs(0x0E6A));                              // LDX $0E6A
  f.cpx16(0x0006);                                     // CPX #$0006
  if (f.bcs()) goto done;                              // BCS $F5F6
  FORM_BLOCK(f, 0xF5EA, 23);
  f.sta16(f.abx_w(0x0E6C));                            // STA $0E6C,X
  f.tya16();                                           // TYA
  f.sta16(f.abx_w(0x0E74));                            // STA $0E74,X
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.stx16(f.abs(0x0E6A));                              // STX $0E6A
done:
  FORM_BLOCK(f, 0xF5F6, 6);
  return f.rts(0xF5F6);                                // RTS
}

}  // namespace

FORM_FUNCTION(81, F5A7, M0X0, request_wide)
FORM_FUNCTION(81, F5A7, M0X1, request_narrow)
FORM_FUNCTION(81, F5E2, M0X0, append_F5E2)
FORM_ALIAS(81, F5A7, bank_81_F5A7_M0X0, bank_81_F5A7_M0X1, nullptr, nullptr)
FORM_ALIAS(81, F5E2, bank_81_F5E2_M0X0, nullptr, nullptr, nullptr)
