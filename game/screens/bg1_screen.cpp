// The BG1-only screen (bank $85): a BG mode 1 page of BG1 and sprites that
// the menus' save-data page builder draws. The set-up runs once from the
// mode start-up; the vertical-blank routine runs every frame from the
// frame core's NMI mode handler and redraws two tile strings: the one of
// the word $6E plainly and the one of the word $0150 highlighted.
//
// The set-up leaves the forced blank of the screen reset in place. The
// data bank is $85 while the routines run (its $0000-$1FFF window is low
// work RAM); D is 0.
#include "game/asset_loading/vram_jobs.h"
#include "game/form.h"
#include "game/frame_core/screens.h"
#include "game/menus/bg1_screen.h"
#include "game/screens/bg1_screen.h"

using form::kM0X0;
using form::kM1X1;
using form::variant;

namespace {

template <uint8_t B>
using Rt = form::Rt<B, form::SplitReturnRules>;

constexpr form::Target kScreenReset = variant(0x84F38C, kM1X1, bank_84_F38C_M1X1);
constexpr form::Target kLayout = variant(0x8597E7, kM1X1, bank_85_97E7_M1X1);
constexpr form::Target kJobAndPage = variant(0x8597DD, kM1X1, bank_85_97DD_M1X1);
constexpr form::Target kUploadJob = variant(0x858171, kM1X1, bank_85_8171_M1X1);
constexpr form::Target kSaveDataPage = variant(0x84F61B, kM1X1, bank_84_F61B_M1X1);
constexpr form::Target kTileString = variant(0x84F9E2, kM0X0, bank_84_F9E2_M0X0);

// $85:9799: set-up, far entry.
template <uint8_t B>
uint32_t setup_9799(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x9799, 21);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  f.sep(0x30);                                         // SEP #$30
  FORM_TRY(f.jsl(0x979E, kScreenReset));               // JSL $84:F38C
  FORM_BLOCK(f, 0x97A2, 6);
  FORM_TRY(f.jsr(0x97A2, kLayout));                    // JSR $97E7
  FORM_BLOCK(f, 0x97A5, 6);
  FORM_TRY(f.jsr(0x97A5, kJobAndPage));                // JSR $97DD
  FORM_BLOCK(f, 0x97A8, 13);
  f.rep(0x30);                                         // REP #$30
  f.plb();                                             // PLB
  return f.rtl(0x97AB);                                // RTL
}

// $85:97C0: vertical blank. Y selects the plain (0) or highlighted (2)
// offset word of the tile-string writer, X = twice the string number.
template <uint8_t B>
uint32_t vblank_97C0(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x97C0, 30);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  f.ldy16(0x0000);                                     // LDY #$0000
  f.lda16(f.abs(0x006E));                              // LDA $006E
  f.asl_a16();                                         // ASL A
  f.tax();                                             // TAX
  FORM_TRY(f.jsl(0x97CB, kTileString));                // JSL $84:F9E2
  FORM_BLOCK(f, 0x97CF, 20);
  f.ldy16(0x0002);                                     // LDY #$0002
  f.lda16(f.abs(0x0150));                              // LDA $0150
  f.asl_a16();                                         // ASL A
  f.tax();                                             // TAX
  FORM_TRY(f.jsl(0x97D7, kTileString));                // JSL $84:F9E2
  FORM_BLOCK(f, 0x97DB, 10);
  f.plb();                                             // PLB
  return f.rtl(0x97DC);                                // RTL
}

// $85:97DD: graphics job $24, then the save-data page builder draws the
// palette and tiles.
template <uint8_t B>
uint32_t job_and_page_97DD(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x97DD, 8);
  f.ldx8(0x24);                                        // LDX #$24
  FORM_TRY(f.jsr(0x97DF, kUploadJob));                 // JSR $8171
  FORM_BLOCK(f, 0x97E2, 8);
  FORM_TRY(f.jsl(0x97E2, kSaveDataPage));              // JSL $84:F61B
  FORM_BLOCK(f, 0x97E6, 6);
  return f.rts(0x97E6);                                // RTS
}

// $85:97E7: BG mode 1 with BG1 and sprites on the main screen; the
// string number $6E takes the low byte of $0150.
template <uint8_t B>
uint32_t layout_97E7(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x97E7, 47);
  f.lda8(f.abs(0x0150));                               // LDA $0150
  f.sta8(f.dp(0x6E));                                  // STA $6E
  f.lda8(0x01);                                        // LDA #$01
  f.sta8(f.abs(0x2105));                               // STA $2105   BGMODE
  f.lda8(0x11);                                        // LDA #$11
  f.sta8(f.abs(0x212C));                               // STA $212C   TM: BG1, sprites
  f.stz8(f.abs(0x2101));                               // STZ $2101   OBSEL
  f.lda8(0x24);                                        // LDA #$24
  f.sta8(f.abs(0x2107));                               // STA $2107   BG1SC: map at $2400
  f.lda8(0x00);                                        // LDA #$00
  f.sta8(f.abs(0x210B));                               // STA $210B   BG12NBA
  f.lda8(0x80);                                        // LDA #$80
  f.sta8(f.abs(0x2115));                               // STA $2115   VMAIN
  return f.rts(0x9808);                                // RTS
}

}  // namespace

FORM_FUNCTION(85, 9799, M0X0, setup_9799)
FORM_FUNCTION(85, 97C0, M0X0, vblank_97C0)
FORM_FUNCTION(85, 97DD, M1X1, job_and_page_97DD)
FORM_FUNCTION(85, 97E7, M1X1, layout_97E7)

FORM_ALIAS(85, 9799, bank_85_9799_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 97C0, bank_85_97C0_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 97DD, nullptr, nullptr, nullptr, bank_85_97DD_M1X1)
FORM_ALIAS(85, 97E7, nullptr, nullptr, nullptr, bank_85_97E7_M1X1)
