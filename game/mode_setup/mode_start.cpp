// The mode start sequence $E000 (banks $01 and $81): work RAM cleared,
// picture unit, sound program and DSP-1 brought to a known state, the
// shared blocks unpacked, then interrupts on and a fade started.
#include "game/asset_loading/unpack.h"
#include "game/course/angle_lookup.h"
#include "game/course/view_projection.h"
#include "game/form.h"
#include "game/sound/sound.h"
#include "game/frame_core/frame_core.h"
#include "game/frame_core/screens.h"
#include "game/mode_setup/mode_start.h"

using form::Rt;

namespace {

template <uint8_t B>
constexpr form::Target kWramClear =
    form::variant((uint32_t)B << 16 | 0xE404, form::kM0X0, form::twin<B>(bank_01_E404_M0X0, bank_81_E404_M0X0));
constexpr form::Target kBringUp = form::variant(0x808BEA, form::kM0X0, bank_80_8BEA_M0X0);
template <uint8_t B>
constexpr form::Target kSoundStart =
    form::variant((uint32_t)B << 16 | 0xF4D9, form::kM0X0, form::twin<B>(bank_01_F4D9_M0X0, bank_81_F4D9_M0X0));
template <uint8_t B>
constexpr form::Target kDspReset =
    form::variant((uint32_t)B << 16 | 0xE3EA, form::kM0X0, form::twin<B>(bank_01_E3EA_M0X0, bank_81_E3EA_M0X0));
template <uint8_t B>
constexpr form::Target kPerspective =
    form::variant((uint32_t)B << 16 | 0xF7E1, form::kM0X0, form::twin<B>(bank_01_F7E1_M0X0, bank_81_F7E1_M0X0));
constexpr form::Target kSharedBlocks = form::variant(0x81E576, form::kM0X0, bank_81_E576_M0X0);
constexpr form::Target kArctangent = form::variant(0x81E4B3, form::kM0X0, bank_81_E4B3_M0X0);
constexpr form::Target kWiden = form::variant(0x00FF93, form::kM0X0, bank_00_FF93_M0X0);

// $E000, entered with either width; from $E003 on everything is 16 bits.
template <uint8_t B>
uint32_t mode_start_E000(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE000, 19);
  f.phb();                                             // PHB          caller's bank, kept to the end
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  f.rep(0x30);                                         // REP #$30
  FORM_TRY(f.jsr(0xE005, kWramClear<B>));              // JSR $E404    work RAM, $0140 := 0
  FORM_BLOCK(f, 0xE008, 8);
  FORM_TRY(f.jsl(0xE008, kBringUp));                   // JSL $808BEA  picture unit, display on
  FORM_BLOCK(f, 0xE00C, 6);
  FORM_TRY(f.jsr(0xE00C, kSoundStart<B>));             // JSR $F4D9    sound program
  FORM_BLOCK(f, 0xE00F, 6);
  FORM_TRY(f.jsr(0xE00F, kDspReset<B>));               // JSR $E3EA    DSP-1 back to waiting
  FORM_BLOCK(f, 0xE012, 6);
  FORM_TRY(f.jsr(0xE012, kPerspective<B>));            // JSR $F7E1    perspective set-up
  FORM_BLOCK(f, 0xE015, 8);
  FORM_TRY(f.jsl(0xE015, kSharedBlocks));              // JSL $81E576  shared blocks into bank $7F
  FORM_BLOCK(f, 0xE019, 8);
  FORM_TRY(f.jsl(0xE019, kArctangent));                // JSL $81E4B3  arctangent table
  FORM_BLOCK(f, 0xE01D, 8);
  FORM_TRY(f.jsl(0xE01D, kWiden));                     // JSL $00FF93  16-bit registers
  FORM_BLOCK(f, 0xE021, 62);
  f.lda16(0x0F00);                                     // LDA #$0F00
  f.sta16(f.abs(0x0048));                              // STA $0048
  f.lda16(0x001A);                                     // LDA #$001A
  f.sta16(f.abs(0x0036));                              // STA $0036
  f.sep(0x20);                                         // SEP #$20
  cpu->i = 0;                                          // CLI
  f.lda8(0xB1);                                        // LDA #$B1
  f.sta8(f.abs(0x4200));                               // STA $4200    NMI, timer IRQ, joypads
  f.rep(0x30);                                         // REP #$30
  f.lda16(0x0004);                                     // LDA #$0004
  f.sta16(f.dp(0x32));                                 // STA $32      next mode
  f.lda16(0x8F00);                                     // LDA #$8F00
  f.sta16(f.dp(0x48));                                 // STA $48      fade out from full brightness
  f.lda16(0x0060);                                     // LDA #$0060
  f.sta16(f.abs(0x015E));                              // STA $015E    fade step
  f.plb();                                             // PLB
  return f.rtl(0xE048);                                // RTL
}

}  // namespace

uint32_t Seq_01E000_M0X0(CpuState *cpu) {
  return form::run<0x01, 0xE000>(cpu, "Seq_01E000_M0X0", mode_start_E000<0x01>);
}
uint32_t bank_81_E000_M1X1(CpuState *cpu) {
  return form::run<0x81, 0xE000>(cpu, "bank_81_E000_M1X1", mode_start_E000<0x81>);
}
uint32_t Seq_01E000(CpuState *cpu) {
  return form::alias(cpu, "Seq_01E000", 0x01E000, Seq_01E000_M0X0, nullptr, nullptr, nullptr);
}
uint32_t bank_81_E000(CpuState *cpu) {
  return form::alias(cpu, "bank_81_E000", 0x81E000, nullptr, nullptr, nullptr, bank_81_E000_M1X1);
}
