// The reset routine and the small routines of the vector page, bank $00.
#include "game/form.h"
#include "game/frame_core/frame_core.h"

using form::Rt;

namespace {

// $00:FF70, entered as reset leaves the processor (emulation mode, 8-bit
// registers). Never returns: it jumps to the main loop, which stays with
// the interpreter.
uint32_t reset_FF70(CpuState *cpu) {
  auto f = Rt<0x00>::begin(cpu);  // the return frame it reads is unused
  FORM_BLOCK(f, 0xFF70, 29);
  cpu->i = 1;                          // SEI
  cpu->c = 0;                          // CLC
  f.xce();                             // XCE: native mode, C = old E
  cpu->dflag = 0;                      // CLD
  f.rep(0x30);                         // REP #$30
  f.lda16(0x1FFF);                     // LDA #$1FFF
  f.tcs();                             // TCS
  f.sep(0x30);                         // SEP #$30
  f.lda8(0x01);                        // LDA #$01
  f.sta8(f.abs(0x420D));               // STA $420D: fast ROM from now on
  cpu->pb = 0x80;                      // JML $80:803A (main loop)
  return f.jump_interp_then_pop(0xFF81, 0x80803A);
}

// $00:FF93: 16-bit A and index, DB kept, N and Z from DB.
template <uint8_t B>
uint32_t wide_FF93(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xFF93, 23);
  f.phb();                             // PHB
  f.phk();                             // PHK
  f.plb();                             // PLB
  f.rep(0x30);                         // REP #$30
  f.plb();                             // PLB
  return f.rtl(0xFF99);                // RTL
}

// $00:FF9A: N and Z from DB, nothing else changed.
template <uint8_t B>
uint32_t db_flags_FF9A(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xFF9A, 20);
  f.phb();                             // PHB
  f.phk();                             // PHK
  f.plb();                             // PLB
  f.plb();                             // PLB
  return f.rtl(0xFF9E);                // RTL
}

// $00:8096: returns at once.
template <uint8_t B>
uint32_t return_8096(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8096, 6);
  return f.rts(0x8096);                // RTS
}

}  // namespace

uint32_t I_RESET_M1X1(CpuState *cpu) { return form::run<0x00, 0xFF70>(cpu, "I_RESET_M1X1", reset_FF70); }
uint32_t I_RESET(CpuState *cpu) { return form::alias(cpu, "I_RESET", 0x00FF70, nullptr, nullptr, nullptr, I_RESET_M1X1); }

FORM_FUNCTION(00, FF93, M0X0, wide_FF93)
FORM_FUNCTION(00, FF9A, M0X0, db_flags_FF9A)
FORM_FUNCTION(00, 8096, M0X0, return_8096)
FORM_ALIAS(00, FF93, bank_00_FF93_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(00, FF9A, bank_00_FF9A_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(00, 8096, bank_00_8096_M0X0, nullptr, nullptr, nullptr)
