// Bank $84 routines that put the picture unit and some work RAM into a
// known state before a screen is built: the screen reset with its RAM
// clear, the screen words set-up, and the Mode 0 and Mode 7 layouts.
// Low-RAM words are reached through the data bank; D is 0.
#include "game/form.h"
#include "game/frame_core/screens.h"

using form::kM1X1;
using form::Rt;
using form::variant;

namespace {

constexpr form::Target kRamClear = variant(0x84F3ED, kM1X1, bank_84_F3ED_M1X1);

// $84:F38C: HDMA and DMA off, forced blank, windows and colour math off,
// every scroll register 0, every sprite off screen, then the RAM clear.
template <uint8_t B>
uint32_t screen_reset_F38C(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF38C, 60);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  f.stz8(f.abs(0x420C));                               // STZ $420C   HDMAEN
  f.stz8(f.abs(0x420B));                               // STZ $420B   MDMAEN
  f.lda8(0x80);                                        // LDA #$80
  f.sta8(f.abs(0x2100));                               // STA $2100   forced blank
  f.stz8(f.abs(0x212E));                               // STZ $212E   TMW
  f.stz8(f.abs(0x212F));                               // STZ $212F   TSW
  f.stz8(f.abs(0x2123));                               // STZ $2123   W12SEL
  f.stz8(f.abs(0x2124));                               // STZ $2124   W34SEL
  f.stz8(f.abs(0x2125));                               // STZ $2125   WOBJSEL
  f.stz8(f.abs(0x2130));                               // STZ $2130   CGWSEL
  f.stz8(f.abs(0x2131));                               // STZ $2131   CGADSUB
  f.lda8(0xE0);                                        // LDA #$E0
  f.sta8(f.abs(0x2132));                               // STA $2132   fixed colour 0
  f.ldx8(0x07);                                        // LDX #$07
scroll:
  FORM_BLOCK(f, 0xF3B6, 14);
  f.stz8(f.abx_w(0x210D));                             // STZ $210D,X
  f.stz8(f.abx_w(0x210D));                             // STZ $210D,X
  f.dex();                                             // DEX
  if (f.bpl()) goto scroll;                            // BPL $F3B6
  FORM_BLOCK(f, 0xF3BF, 18);
  f.stz8(f.abs(0x2106));                               // STZ $2106   MOSAIC
  f.stz8(f.abs(0x2133));                               // STZ $2133   SETINI
  f.stz8(f.abs(0x212D));                               // STZ $212D   TS
  f.rep(0x30);                                         // REP #$30
  f.ldx16(0x0000);                                     // LDX #$0000
sprites:
  FORM_BLOCK(f, 0xF3CD, 18);
  f.lda16(0xE0F8);                                     // LDA #$E0F8
  f.sta16(f.abx_w(0x0200));                            // STA $0200,X
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.cpx16(0x0200);                                     // CPX #$0200
  if (f.bne()) goto sprites;                           // BNE $F3CD
  FORM_BLOCK(f, 0xF3DA, 5);
  f.sep(0x30);                                         // SEP #$30
  f.ldx8(0x00);                                        // LDX #$00
high_table:
  FORM_BLOCK(f, 0xF3DE, 13);
  f.lda8(0x00);                                        // LDA #$00
  f.sta8(f.abx_w(0x0400));                             // STA $0400,X
  f.inx();                                             // INX
  f.cpx8(0x20);                                        // CPX #$20
  if (f.bne()) goto high_table;                        // BNE $F3DE
  FORM_BLOCK(f, 0xF3E8, 6);
  FORM_TRY(f.jsr(0xF3E8, kRamClear));                  // JSR $F3ED
  FORM_BLOCK(f, 0xF3EB, 10);
  f.plb();                                             // PLB
  return f.rtl(0xF3EC);                                // RTL
}

// $84:F3ED: clears $0060-$009F, $0180-$01FF and $1800-$19FF.
template <uint8_t B>
uint32_t ram_clear_F3ED(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF3ED, 6);
  f.rep(0x30);                                         // REP #$30
  f.ldx16(0x0000);                                     // LDX #$0000
first:
  FORM_BLOCK(f, 0xF3F2, 15);
  f.stz16(f.abx_w(0x0060));                            // STZ $0060,X
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.cpx16(0x0040);                                     // CPX #$0040
  if (f.bne()) goto first;                             // BNE $F3F2
  FORM_BLOCK(f, 0xF3FC, 3);
  f.ldx16(0x0000);                                     // LDX #$0000
second:
  FORM_BLOCK(f, 0xF3FF, 15);
  f.stz16(f.abx_w(0x0180));                            // STZ $0180,X
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.cpx16(0x0080);                                     // CPX #$0080
  if (f.bne()) goto second;                            // BNE $F3FF
  FORM_BLOCK(f, 0xF409, 3);
  f.ldx16(0x0000);                                     // LDX #$0000
third:
  FORM_BLOCK(f, 0xF40C, 15);
  f.stz16(f.abx_w(0x1800));                            // STZ $1800,X
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.cpx16(0x0200);                                     // CPX #$0200
  if (f.bne()) goto third;                             // BNE $F40C
  FORM_BLOCK(f, 0xF416, 9);
  f.sep(0x30);                                         // SEP #$30
  return f.rts(0xF418);                                // RTS
}

// $84:F421: screen words and the slot flags; returns 16 bits wide.
template <uint8_t B>
uint32_t ram_setup_F421(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF421, 87);
  f.rep(0x30);                                         // REP #$30
  f.lda16(0x0802);                                     // LDA #$0802
  f.sta16(f.dp(0x84));                                 // STA $84
  f.lda16(0x2713);                                     // LDA #$2713
  f.sta16(f.dp(0x86));                                 // STA $86
  f.lda16(0x2718);                                     // LDA #$2718
  f.sta16(f.dp(0x88));                                 // STA $88
  f.lda16(0x0008);                                     // LDA #$0008
  f.sta16(f.abs(0x0180));                              // STA $0180
  f.sta16(f.abs(0x0182));                              // STA $0182
  f.lda16(0x0002);                                     // LDA #$0002
  f.sta16(f.abs(0x0184));                              // STA $0184
  f.sta16(f.abs(0x0186));                              // STA $0186
  f.stz16(f.abs(0x0E66));                              // STZ $0E66
  f.lda16(f.abs(0x10E2));                              // LDA $10E2
  f.and16(0xBFFF);                                     // AND #$BFFF
  f.sta16(f.abs(0x10E2));                              // STA $10E2
  f.lda16(f.abs(0x11E2));                              // LDA $11E2
  f.and16(0xBFFF);                                     // AND #$BFFF
  f.sta16(f.abs(0x11E2));                              // STA $11E2
  return f.rtl(0xF459);                                // RTL
}

// $84:F45A: Mode 0, four backgrounds and sprites on the main screen;
// returns 8 bits wide.
template <uint8_t B>
uint32_t mode0_layout_F45A(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF45A, 67);
  f.sep(0x30);                                         // SEP #$30
  f.lda8(0x00);                                        // LDA #$00
  f.sta8(f.abs(0x2105));                               // STA $2105   BGMODE
  f.lda8(0x1F);                                        // LDA #$1F
  f.sta8(f.abs(0x212C));                               // STA $212C   TM
  f.lda8(0x24);                                        // LDA #$24
  f.sta8(f.abs(0x2107));                               // STA $2107   BG1SC
  f.lda8(0x28);                                        // LDA #$28
  f.sta8(f.abs(0x2108));                               // STA $2108   BG2SC
  f.lda8(0x2C);                                        // LDA #$2C
  f.sta8(f.abs(0x2109));                               // STA $2109   BG3SC
  f.lda8(0x38);                                        // LDA #$38
  f.sta8(f.abs(0x210A));                               // STA $210A   BG4SC
  f.lda8(0x33);                                        // LDA #$33
  f.sta8(f.abs(0x210B));                               // STA $210B   BG12NBA
  f.sta8(f.abs(0x210C));                               // STA $210C   BG34NBA
  f.lda8(0x02);                                        // LDA #$02
  f.sta8(f.abs(0x2101));                               // STA $2101   OBSEL
  f.lda8(0x80);                                        // LDA #$80
  f.sta8(f.abs(0x2115));                               // STA $2115   VMAIN
  return f.rtl(0xF48C);                                // RTL
}

// $84:FEEC: the Mode 7 screen's starting words, bases, sprite settings,
// M7SEL and the Mode 7 matrix and centre.
template <uint8_t B>
uint32_t mode7_layout_FEEC(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xFEEC, 239);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  f.rep(0x30);                                         // REP #$30
  f.lda16(0x0A38);                                     // LDA #$0A38
  f.sta16(f.abs(0x008A));                              // STA $008A
  f.lda16(0x0001);                                     // LDA #$0001
  f.sta16(f.abs(0x01A4));                              // STA $01A4
  f.lda16(0x0001);                                     // LDA #$0001
  f.sta16(f.abs(0x01B6));                              // STA $01B6
  f.lda16(0x6040);                                     // LDA #$6040
  f.sta16(f.abs(0x01B4));                              // STA $01B4
  f.lda16(0x0080);                                     // LDA #$0080
  f.sta16(f.dp(0x9E));                                 // STA $9E
  f.lda16(0x0002);                                     // LDA #$0002
  f.sta16(f.abs(0x01F4));                              // STA $01F4
  f.lda16(0x0180);                                     // LDA #$0180
  f.sta16(f.dp(0x75));                                 // STA $75     M7X
  f.lda16(0x0160);                                     // LDA #$0160
  f.sta16(f.dp(0x81));                                 // STA $81     M7Y
  f.lda16(0x0080);                                     // LDA #$0080
  f.sta16(f.dp(0x73));                                 // STA $73     BG1HOFS
  f.lda16(0x0104);                                     // LDA #$0104
  f.sta16(f.dp(0x84));                                 // STA $84     BG1VOFS
  f.sta16(f.abs(0x0190));                              // STA $0190   M7A
  f.sta16(f.abs(0x0196));                              // STA $0196   M7D
  f.lda16(0x0018);                                     // LDA #$0018
  f.sta16(f.abs(0x1900));                              // STA $1900
  f.lda16(0x00E0);                                     // LDA #$00E0
  f.sta16(f.abs(0x19C8));                              // STA $19C8
  f.lda16(0x0006);                                     // LDA #$0006
  f.sta16(f.abs(0x19CC));                              // STA $19CC   HDMAEN
  f.sep(0x30);                                         // SEP #$30
  f.lda8(0x00);                                        // LDA #$00
  f.sta8(f.abs(0x2107));                               // STA $2107   BG1SC
  f.lda8(0x64);                                        // LDA #$64
  f.sta8(f.abs(0x2108));                               // STA $2108   BG2SC
  f.lda8(0x6C);                                        // LDA #$6C
  f.sta8(f.abs(0x2109));                               // STA $2109   BG3SC
  f.lda8(0x60);                                        // LDA #$60
  f.sta8(f.abs(0x210B));                               // STA $210B   BG12NBA
  f.lda8(0x77);                                        // LDA #$77
  f.sta8(f.abs(0x210C));                               // STA $210C   BG34NBA
  f.lda8(0x80);                                        // LDA #$80
  f.sta8(f.abs(0x2115));                               // STA $2115   VMAIN
  f.lda8(0x02);                                        // LDA #$02
  f.sta8(f.abs(0x2101));                               // STA $2101   OBSEL
  f.lda8(0x80);                                        // LDA #$80
  f.sta8(f.abs(0x211A));                               // STA $211A   M7SEL
  f.stz8(f.abs(0x211B));                               // STZ $211B   M7A
  f.stz8(f.abs(0x211C));                               // STZ $211C   M7B
  f.stz8(f.abs(0x211D));                               // STZ $211D   M7C
  f.stz8(f.abs(0x211E));                               // STZ $211E   M7D
  f.lda8(0x01);                                        // LDA #$01
  f.sta8(f.abs(0x211B));                               // STA $211B   M7A = $0100
  f.sta8(f.abs(0x211E));                               // STA $211E   M7D = $0100
  f.stz8(f.abs(0x211C));                               // STZ $211C
  f.stz8(f.abs(0x211D));                               // STZ $211D
  f.lda8(0x80);                                        // LDA #$80
  f.sta8(f.abs(0x211F));                               // STA $211F   M7X
  f.lda8(0x01);                                        // LDA #$01
  f.sta8(f.abs(0x211F));                               // STA $211F
  f.sta8(f.abs(0x2120));                               // STA $2120   M7Y
  f.lda8(0x60);                                        // LDA #$60
  f.sta8(f.abs(0x2120));                               // STA $2120
  f.plb();                                             // PLB
  return f.rtl(0xFF97);                                // RTL
}

}  // namespace

FORM_FUNCTION(84, F38C, M1X1, screen_reset_F38C)
FORM_FUNCTION(84, F3ED, M1X1, ram_clear_F3ED)
FORM_FUNCTION(84, F421, M1X1, ram_setup_F421)
FORM_FUNCTION(84, F45A, M0X0, mode0_layout_F45A)
FORM_FUNCTION(84, FEEC, M1X1, mode7_layout_FEEC)

FORM_ALIAS(84, F38C, nullptr, nullptr, nullptr, bank_84_F38C_M1X1)
FORM_ALIAS(84, F3ED, nullptr, nullptr, nullptr, bank_84_F3ED_M1X1)
FORM_ALIAS(84, F421, nullptr, nullptr, nullptr, bank_84_F421_M1X1)
FORM_ALIAS(84, F45A, bank_84_F45A_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, FEEC, nullptr, nullptr, nullptr, bank_84_FEEC_M1X1)
