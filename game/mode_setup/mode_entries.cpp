// Mode set-up entries (banks $01 and $81): fixed lists of near calls that
// interpreted code runs while a mode builds its screen, and a far return.
// None of them sets the data bank or takes arguments; the callees read the
// mode word dp $2C and the course words $0124 and $0126 themselves.
#include "game/asset_loading/course_loaders.h"
#include "game/asset_loading/unpack.h"
#include "game/course/region_grid.h"
#include "game/form.h"
#include "game/mode_setup/course_words.h"
#include "game/mode_setup/mode_entries.h"
#include "game/mode_setup/mode_start.h"

using form::kM0X0;
using form::Rt;
using form::twin;
using form::variant;

namespace {

#define ENTRY_TARGET(name, addr)                                                                 \
  template <uint8_t B>                                                                           \
  constexpr form::Target name =                                                                  \
      variant(Rt<B>::at(0x##addr), kM0X0, twin<B>(bank_01_##addr##_M0X0, bank_81_##addr##_M0X0));
ENTRY_TARGET(kChannelTable, F7F5)     // DMA channels 1-6 from the ROM table
ENTRY_TARGET(kFixedGraphics, E86A)    // bank $7F graphics to VRAM $4400-$67FF
ENTRY_TARGET(kFixedBlock, E584)       // $C4:0594 into $7F:8000
ENTRY_TARGET(kScreenRegisters, E50D)  // PPU registers, interrupts, DMA and HDMA off
ENTRY_TARGET(kVariantWord, EC5E)      // $0126 from $0124
ENTRY_TARGET(kCourseTable, EB11)      // course table at $0B00
ENTRY_TARGET(kCourseChars, E631)      // characters, background data, variant set-up
ENTRY_TARGET(kCourseBlock, E970)      // course graphics block, $0E30
ENTRY_TARGET(kModeSevenChars, E68E)   // the fixed Mode 7 characters
ENTRY_TARGET(kCourseSequence, E627)   // the course graphics sequence
ENTRY_TARGET(kRegionGrid, FBB4)       // the course region grid at $7F:5000
#undef ENTRY_TARGET

constexpr uint16_t kModeWord = 0x2C;

// $E0AC: a far return, nothing else.
template <uint8_t B>
uint32_t far_return_E0AC(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE0AC, 6);
  return f.rtl(0xE0AC);                                // RTL
}

// $E2A8: HDMA channel registers, graphics to VRAM, and the block at
// $C4:0594 unless the mode word is 4.
template <uint8_t B>
uint32_t screen_setup_E2A8(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE2A8, 6);
  FORM_TRY(f.jsr(0xE2A8, kChannelTable<B>));           // JSR $F7F5
  FORM_BLOCK(f, 0xE2AB, 6);
  FORM_TRY(f.jsr(0xE2AB, kFixedGraphics<B>));          // JSR $E86A
  FORM_BLOCK(f, 0xE2AE, 9);
  f.lda16(f.dp(kModeWord));                            // LDA $2C
  f.cmp16(0x0004);                                     // CMP #$0004
  if (f.beq()) goto done;                              // BEQ $E2B8
  FORM_BLOCK(f, 0xE2B5, 6);
  FORM_TRY(f.jsr(0xE2B5, kFixedBlock<B>));             // JSR $E584
done:
  FORM_BLOCK(f, 0xE2B8, 6);
  return f.rts(0xE2B8);                                // RTS
}

// $E2B9: course set-up. The variant word written second selects what the
// next three loaders bring in; the region grid comes last.
template <uint8_t B>
uint32_t course_setup_E2B9(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE2B9, 6);
  FORM_TRY(f.jsr(0xE2B9, kScreenRegisters<B>));        // JSR $E50D
  FORM_BLOCK(f, 0xE2BC, 6);
  FORM_TRY(f.jsr(0xE2BC, kVariantWord<B>));            // JSR $EC5E
  FORM_BLOCK(f, 0xE2BF, 6);
  FORM_TRY(f.jsr(0xE2BF, kCourseTable<B>));            // JSR $EB11
  FORM_BLOCK(f, 0xE2C2, 6);
  FORM_TRY(f.jsr(0xE2C2, kCourseChars<B>));            // JSR $E631
  FORM_BLOCK(f, 0xE2C5, 6);
  FORM_TRY(f.jsr(0xE2C5, kCourseBlock<B>));            // JSR $E970
  FORM_BLOCK(f, 0xE2C8, 6);
  FORM_TRY(f.jsr(0xE2C8, kRegionGrid<B>));             // JSR $FBB4
  FORM_BLOCK(f, 0xE2CB, 6);
  return f.rts(0xE2CB);                                // RTS
}

// $E3A0: the Mode 7 character area, the variant word, then the course
// graphics sequence (which sends the character area once more).
template <uint8_t B>
uint32_t course_graphics_E3A0(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE3A0, 6);
  FORM_TRY(f.jsr(0xE3A0, kModeSevenChars<B>));         // JSR $E68E
  FORM_BLOCK(f, 0xE3A3, 6);
  FORM_TRY(f.jsr(0xE3A3, kVariantWord<B>));            // JSR $EC5E
  FORM_BLOCK(f, 0xE3A6, 6);
  FORM_TRY(f.jsr(0xE3A6, kCourseSequence<B>));         // JSR $E627
  FORM_BLOCK(f, 0xE3A9, 6);
  return f.rts(0xE3A9);                                // RTS
}

}  // namespace

FORM_FUNCTION(01, E0AC, M0X0, far_return_E0AC)
FORM_FUNCTION(81, E0AC, M0X0, far_return_E0AC)
FORM_FUNCTION(01, E2A8, M0X0, screen_setup_E2A8)
FORM_FUNCTION(81, E2A8, M0X0, screen_setup_E2A8)
FORM_FUNCTION(01, E2B9, M0X0, course_setup_E2B9)
FORM_FUNCTION(81, E2B9, M0X0, course_setup_E2B9)
FORM_FUNCTION(01, E3A0, M0X0, course_graphics_E3A0)
FORM_FUNCTION(81, E3A0, M0X0, course_graphics_E3A0)

FORM_ALIAS(01, E0AC, bank_01_E0AC_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, E0AC, bank_81_E0AC_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, E2A8, bank_01_E2A8_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, E2A8, bank_81_E2A8_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, E2B9, bank_01_E2B9_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, E2B9, bank_81_E2B9_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, E3A0, bank_01_E3A0_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, E3A0, bank_81_E3A0_M0X0, nullptr, nullptr, nullptr)
