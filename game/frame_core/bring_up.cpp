// $80:8BEA: brings up a sprite-only picture. Sprite, window, screen and
// colour-math registers; 1024 bytes of sprite tiles from $84:C500 to VRAM
// word $4000; the palette block at $C4:1313 unpacked into $7E:3A80 and sent
// whole; the ROM word-fill list; four sprites from the table right after
// the routine ($80:8C7D) into the sprite image; the image to OAM; display
// on at full brightness. The caller keeps the display blanked until then.
#include "game/asset_loading/unpack.h"
#include "game/form.h"
#include "game/frame_core/frame_core.h"
#include "game/frame_core/screens.h"

using form::kM0X0;
using form::Rt;
using form::variant;

namespace {

constexpr form::Target kUnpack = variant(0x84DF38, kM0X0, bank_84_DF38_M0X0);
constexpr form::Target kFullPalette = variant(0x808413, kM0X0, bank_80_8413_M0X0);
constexpr form::Target kWordFill = variant(0x80B93E, kM0X0, bank_80_B93E_M0X0);
constexpr form::Target kOamUpload = variant(0x80946E, kM0X0, bank_80_946E_M0X0);

template <uint8_t B>
uint32_t bring_up_8BEA(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8BEA, 145);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  f.sep(0x30);                                         // SEP #$30
  f.lda8(0x02);                                        // LDA #$02
  f.sta8(f.abs(0x2101));                               // STA $2101   OBSEL
  f.stz8(f.abs(0x2106));                               // STZ $2106   MOSAIC
  f.stz8(f.abs(0x2123));                               // STZ $2123   W12SEL
  f.stz8(f.abs(0x2124));                               // STZ $2124   W34SEL
  f.stz8(f.abs(0x2125));                               // STZ $2125   WOBJSEL
  f.lda8(0x10);                                        // LDA #$10
  f.sta8(f.abs(0x212C));                               // STA $212C   TM: sprites
  f.sta8(f.abs(0x212D));                               // STA $212D   TS: sprites
  f.stz8(f.abs(0x212E));                               // STZ $212E   TMW
  f.stz8(f.abs(0x212F));                               // STZ $212F   TSW
  f.stz8(f.abs(0x2133));                               // STZ $2133   SETINI
  f.stz8(f.abs(0x2130));                               // STZ $2130   CGWSEL
  f.stz8(f.abs(0x2131));                               // STZ $2131   CGADSUB
  f.stz8(f.abs(0x2132));                               // STZ $2132   COLDATA
  f.rep(0x30);                                         // REP #$30
  f.lda16(0x0080);                                     // LDA #$0080
  f.sta16(f.abs(0x2115));                              // STA $2115   VMAIN, VMADDL
  f.lda16(0x4000);                                     // LDA #$4000
  f.sta16(f.abs(0x2116));                              // STA $2116   VRAM word $4000
  f.ldx16(0x0001);                                     // LDX #$0001
  f.lda16(0x1801);                                     // LDA #$1801
  f.sta16(f.abs(0x4300));                              // STA $4300   DMAP0, BBAD0 VMDATAL
  f.lda16(0xC500);                                     // LDA #$C500
  f.sta16(f.abs(0x4302));                              // STA $4302
  f.lda16(0x0084);                                     // LDA #$0084
  f.sta16(f.abs(0x4304));                              // STA $4304   A1B0 $84
  f.lda16(0x0400);                                     // LDA #$0400
  f.sta16(f.abs(0x4305));                              // STA $4305   1024 bytes
  f.stx16(f.abs(0x420B));                              // STX $420B   channel 0
  f.ldy16(0x1313);                                     // LDY #$1313
  f.lda16(0x00C4);                                     // LDA #$00C4
  f.ldx16(0x3A80);                                     // LDX #$3A80
  FORM_TRY(f.jsl(0x8C4F, kUnpack));                    // JSL $84:DF38  palette block
  FORM_BLOCK(f, 0x8C53, 6);
  FORM_TRY(f.jsr(0x8C53, kFullPalette));               // JSR $8413
  FORM_BLOCK(f, 0x8C56, 6);
  FORM_TRY(f.jsr(0x8C56, kWordFill));                  // JSR $B93E
  FORM_BLOCK(f, 0x8C59, 3);
  f.ldx16(0x0000);                                     // LDX #$0000
copy:
  FORM_BLOCK(f, 0x8C5C, 20);
  f.lda16(f.abx(0x8C7D));                              // LDA $8C7D,X
  f.sta16(f.abx_w(0x0200));                            // STA $0200,X
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.cpx16(0x0010);                                     // CPX #$0010
  if (f.bne()) goto copy;                              // BNE $8C5C
  FORM_BLOCK(f, 0x8C69, 14);
  f.lda16(0x55AA);                                     // LDA #$55AA
  f.sta16(f.abs(0x0400));                              // STA $0400   sizes and X bit 8
  FORM_TRY(f.jsr(0x8C6F, kOamUpload));                 // JSR $946E
  FORM_BLOCK(f, 0x8C72, 22);
  f.sep(0x20);                                         // SEP #$20
  f.lda8(0x0F);                                        // LDA #$0F
  f.sta8(f.abs(0x2100));                               // STA $2100   display on
  f.rep(0x30);                                         // REP #$30
  f.plb();                                             // PLB
  return f.rtl(0x8C7C);                                // RTL
}

}  // namespace

FORM_FUNCTION(80, 8BEA, M0X0, bring_up_8BEA)

FORM_ALIAS(80, 8BEA, bank_80_8BEA_M0X0, nullptr, nullptr, nullptr)
