// The menu screen's set-up ($05/$85:80B9, entered and left with 8-bit
// registers): four VRAM upload jobs from bank $7F, the tilemap at VRAM
// $1C00-$1FFF filled with $1C00 and the 512 words after it with $00FF, all
// 256 colours from $7F:4000, the cursor sprite (entry 64) at x $54, y $80
// with tile $9D and attributes $0C (the tile and attributes of entries 65
// to 67 as well), and the two labels of the two-choice option menu at
// y $80 and $90.
#include "game/asset_loading/vram_jobs.h"
#include "game/form.h"
#include "game/menus/menu_screen.h"

using form::kM0X0;
using form::kM1X0;
using form::kM1X1;
using form::Rt;
using form::SplitReturnRules;
using form::twin;
using form::variant;

namespace {

template <uint8_t B>
using Frame = Rt<B, SplitReturnRules>;

template <uint8_t B>
constexpr form::Target kUploadJob =
    variant(Frame<B>::at(0x8171), kM1X1, twin<B>(bank_05_8171_M1X1, bank_85_8171_M1X1));
template <uint8_t B>
constexpr form::Target kColour = {Frame<B>::at(0x9EC4),
                                  {twin<B>(bank_05_9EC4_M0X0, bank_85_9EC4_M0X0), nullptr,
                                   twin<B>(bank_05_9EC4_M1X0, bank_85_9EC4_M1X0), nullptr}};
template <uint8_t B>
constexpr form::Target kLabels = variant(Frame<B>::at(0x88CB), kM0X0, twin<B>(bank_05_88CB_M0X0, bank_85_88CB_M0X0));

template <uint8_t B>
uint32_t setup_80B9(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x80B9, 15);
  f.lda8(0x80);                                        // LDA #$80
  f.sta8(f.lng(0x002115));                             // STA $002115
  f.ldx8(0x00);                                        // LDX #$00
  FORM_TRY(f.jsr(0x80C1, kUploadJob<B>));              // JSR $8171
  FORM_BLOCK(f, 0x80C4, 8);
  f.ldx8(0x02);                                        // LDX #$02
  FORM_TRY(f.jsr(0x80C6, kUploadJob<B>));              // JSR $8171
  FORM_BLOCK(f, 0x80C9, 8);
  f.ldx8(0x04);                                        // LDX #$04
  FORM_TRY(f.jsr(0x80CB, kUploadJob<B>));              // JSR $8171
  FORM_BLOCK(f, 0x80CE, 8);
  f.ldx8(0x06);                                        // LDX #$06
  FORM_TRY(f.jsr(0x80D0, kUploadJob<B>));              // JSR $8171
  FORM_BLOCK(f, 0x80D3, 17);
  f.rep(0x30);                                         // REP #$30
  f.lda16(0x1C00);                                     // LDA #$1C00
  f.sta16(f.abs(0x2116));                              // STA $2116
  f.ldx16(0x0000);                                     // LDX #$0000
  f.lda16(0x1C00);                                     // LDA #$1C00
tilemap:
  FORM_BLOCK(f, 0x80E1, 15);
  f.sta16(f.lng(0x002118));                            // STA $002118
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.cpx16(0x0800);                                     // CPX #$0800
  if (f.bne()) goto tilemap;                           // BNE $80E1
  FORM_BLOCK(f, 0x80EC, 6);
  f.ldx16(0x0000);                                     // LDX #$0000
  f.lda16(0x00FF);                                     // LDA #$00FF
after:
  FORM_BLOCK(f, 0x80F2, 14);
  f.sta16(f.abs(0x2118));                              // STA $2118
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.cpx16(0x0400);                                     // CPX #$0400
  if (f.bne()) goto after;                             // BNE $80F2
  // The first colour call belongs to this block: $8109 starts a block only
  // when the loop comes back to it.
  FORM_BLOCK(f, 0x80FC, 21);
  f.sep(0x20);                                         // SEP #$20
  f.lda8(0x00);                                        // LDA #$00
  f.sta8(f.abs(0x2121));                               // STA $2121
  f.ldy16(0x0000);                                     // LDY #$0000
  f.ldx16(0x4000);                                     // LDX #$4000
  goto colour_call;
colour:
  FORM_BLOCK(f, 0x8109, 6);
colour_call:
  FORM_TRY(f.jsr(0x8109, kColour<B>));                 // JSR $9EC4
  FORM_BLOCK(f, 0x810C, 5);
  f.cpy16(0x0200);                                     // CPY #$0200
  if (f.bne()) goto colour;                            // BNE $8109
  FORM_BLOCK(f, 0x8111, 57);
  f.rep(0x30);                                         // REP #$30
  f.lda16(0x8054);                                     // LDA #$8054
  f.sta16(f.abs(0x0300));                              // STA $0300
  f.lda16(0x0C9D);                                     // LDA #$0C9D
  f.sta16(f.abs(0x0302));                              // STA $0302
  f.sta16(f.abs(0x0306));                              // STA $0306
  f.sta16(f.abs(0x030A));                              // STA $030A
  f.sta16(f.abs(0x030E));                              // STA $030E
  f.ldx16(0x0000);                                     // LDX #$0000
  f.ldy16(0x0000);                                     // LDY #$0000
  f.lda16(0x8064);                                     // LDA #$8064
  f.sta16(f.abs(0x0079));                              // STA $0079
  f.lda16(0x8064);                                     // LDA #$8064
  FORM_TRY(f.jsr(0x8137, kLabels<B>));                 // JSR $88CB
  FORM_BLOCK(f, 0x813A, 17);
  f.ldx16(0x0002);                                     // LDX #$0002
  f.lda16(0x9064);                                     // LDA #$9064
  f.sta16(f.abs(0x0079));                              // STA $0079
  FORM_TRY(f.jsr(0x8143, kLabels<B>));                 // JSR $88CB
  FORM_BLOCK(f, 0x8146, 9);
  f.sep(0x30);                                         // SEP #$30
  return f.rts(0x8148);                                // RTS
}

}  // namespace

FORM_FUNCTION(05, 80B9, M1X1, setup_80B9)
FORM_FUNCTION(85, 80B9, M1X1, setup_80B9)
FORM_ALIAS(05, 80B9, nullptr, nullptr, nullptr, bank_05_80B9_M1X1)
FORM_ALIAS(85, 80B9, nullptr, nullptr, nullptr, bank_85_80B9_M1X1)
