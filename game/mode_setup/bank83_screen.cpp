// The bank-$83 screen (bank $83 only). $FB04 runs the eight-character
// scene's set-up and then $FB85: BG3 and sprites on the main screen, the
// sprite high table, the brightness byte $0078 and its neighbours, four
// eight-word arrays at $1800-$185F, VRAM from word $1C00 (1024 words of 0,
// then 512 of $0F0F, at the increment VMAIN already has), twelve colours
// from the palette image into CGRAM ($FC9B, three at a time), sixteen
// sprites in pairs from the tables at $83:FF7A (position) and $83:FF6A
// (tile and attributes) plus one parked below the screen, and last the
// scene's background and sprite animations. $FB76 is the vertical-blank
// hook of the NMI mode handler $82E4: INIDISP := $0078.
#include "game/form.h"
#include "game/mode_setup/screens_records.h"
#include "game/scene/scene.h"

using form::kM0X0;
using form::kM1X1;
using form::Rt;
using form::variant;

namespace {

// The eight-character scene of bank $85: its set-up is called after SEP
// #$30, its animations after $FB85's REP #$30 (its callees give the widths
// back as they found them).
constexpr form::Target kSceneSetup = variant(0x8584C5, kM1X1, bank_85_84C5_M1X1);
constexpr form::Target kSceneBackground = variant(0x85BAC8, kM0X0, bank_85_BAC8_M0X0);
constexpr form::Target kSceneSprites = variant(0x85BAD0, kM0X0, bank_85_BAD0_M0X0);

constexpr form::Target kScreenBody = variant(0x83FB85, kM1X1, bank_83_FB85_M1X1);
constexpr form::Target kColours = variant(0x83FC9B, kM0X0, bank_83_FC9B_M0X0);
constexpr form::Target kNextSprite = variant(0x83FCBC, kM0X0, bank_83_FCBC_M0X0);

template <uint8_t B>
uint32_t screen_setup_FB04(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xFB04, 13);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  f.sep(0x30);                                         // SEP #$30
  FORM_BLOCK(f, 0xFB09, 8);
  FORM_TRY(f.jsl(0xFB09, kSceneSetup));                // JSL $85:84C5
  FORM_BLOCK(f, 0xFB0D, 6);
  FORM_TRY(f.jsr(0xFB0D, kScreenBody));                // JSR $FB85
  FORM_BLOCK(f, 0xFB10, 13);
  f.rep(0x30);                                         // REP #$30
  f.plb();                                             // PLB
  return f.rtl(0xFB13);                                // RTL
}

template <uint8_t B>
uint32_t brightness_hook_FB76(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xFB76, 34);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  f.sep(0x20);                                         // SEP #$20
  f.lda8(f.abs(0x0078));                               // LDA $0078
  f.sta8(f.abs(0x2100));                               // STA $2100     INIDISP
  f.rep(0x20);                                         // REP #$20
  f.plb();                                             // PLB
  return f.rtl(0xFB84);                                // RTL
}

// One word loop: word Base+X := A for X = 0, 2, ... below End.
template <typename F>
uint32_t fill_words(F &f, uint16_t head, uint16_t base, uint16_t end) {
  do {
    FORM_BLOCK(f, head, 15);
    f.sta16(f.abx_w(base));                            // STA base,X
    f.inx();                                           // INX
    f.inx();                                           // INX
    f.cpx16(end);                                      // CPX #end
  } while (f.bne());                                   // BNE head
  return form::kNext;
}

template <uint8_t B>
uint32_t screen_body_FB85(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xFB85, 18);
  f.sep(0x20);                                         // SEP #$20
  f.lda8(0x14);                                        // LDA #$14
  f.sta8(f.abs(0x212C));                               // STA $212C     TM: BG3, sprites
  f.rep(0x30);                                         // REP #$30
  f.ldx16(0x0000);                                     // LDX #$0000
  f.lda16(0xAAAA);                                     // LDA #$AAAA
  FORM_TRY(fill_words(f, 0xFB94, 0x0400, 0x0020));     // sprite high table: all large
  FORM_BLOCK(f, 0xFB9E, 45);
  f.stz16(f.abs(0x040C));                              // STZ $040C     sprites 48-71 small
  f.stz16(f.abs(0x040E));                              // STZ $040E
  f.stz16(f.abs(0x0410));                              // STZ $0410
  f.lda16(0x00FF);                                     // LDA #$00FF
  f.sta16(f.abs(0x0074));                              // STA $0074
  f.lda16(0x000F);                                     // LDA #$000F
  f.sta16(f.abs(0x0078));                              // STA $0078     brightness of the hook
  f.lda16(0x000C);                                     // LDA #$000C
  f.sta16(f.abs(0x007A));                              // STA $007A
  f.ldx16(0x0000);                                     // LDX #$0000
  f.lda16(0xFC00);                                     // LDA #$FC00
  FORM_TRY(fill_words(f, 0xFBBF, 0x1800, 0x0010));
  FORM_BLOCK(f, 0xFBC9, 6);
  f.ldx16(0x0000);                                     // LDX #$0000
  f.lda16(0x00A0);                                     // LDA #$00A0
  FORM_TRY(fill_words(f, 0xFBCF, 0x1810, 0x0010));
  FORM_BLOCK(f, 0xFBD9, 19);
  f.lda16(0x009C);                                     // LDA #$009C
  f.sta16(f.abs(0x1814));                              // STA $1814
  f.sta16(f.abs(0x181E));                              // STA $181E
  f.ldx16(0x0000);                                     // LDX #$0000
  f.lda16(0x00A3);                                     // LDA #$00A3
  FORM_TRY(fill_words(f, 0xFBE8, 0x1840, 0x0010));
  FORM_BLOCK(f, 0xFBF2, 19);
  f.lda16(0x009F);                                     // LDA #$009F
  f.sta16(f.abs(0x1844));                              // STA $1844
  f.sta16(f.abs(0x184E));                              // STA $184E
  f.ldx16(0x0000);                                     // LDX #$0000
  f.lda16(0x0400);                                     // LDA #$0400
  FORM_TRY(fill_words(f, 0xFC01, 0x1850, 0x0010));
  FORM_BLOCK(f, 0xFC0B, 14);
  f.lda16(0x1C00);                                     // LDA #$1C00
  f.sta16(f.abs(0x2116));                              // STA $2116     VRAM word $1C00
  f.ldx16(0x0000);                                     // LDX #$0000
  f.lda16(0x0000);                                     // LDA #$0000
  do {
    FORM_BLOCK(f, 0xFC17, 15);
    f.sta16(f.lng(0x002118));                          // STA $002118   VMDATA
    f.inx();                                           // INX
    f.inx();                                           // INX
    f.cpx16(0x0800);                                   // CPX #$0800
  } while (f.bne());                                   // BNE $FC17
  FORM_BLOCK(f, 0xFC22, 6);
  f.ldx16(0x0000);                                     // LDX #$0000
  f.lda16(0x0F0F);                                     // LDA #$0F0F
  do {
    FORM_BLOCK(f, 0xFC28, 14);
    f.sta16(f.abs(0x2118));                            // STA $2118     VMDATA
    f.inx();                                           // INX
    f.inx();                                           // INX
    f.cpx16(0x0400);                                   // CPX #$0400
  } while (f.bne());                                   // BNE $FC28
  FORM_BLOCK(f, 0xFC32, 12);
  f.ldx16(0x0182);                                     // LDX #$0182
  f.lda16(0x00C1);                                     // LDA #$00C1
  FORM_TRY(f.jsr(0xFC38, kColours));                   // JSR $FC9B
  FORM_BLOCK(f, 0xFC3B, 12);
  f.ldx16(0x018A);                                     // LDX #$018A
  f.lda16(0x00D1);                                     // LDA #$00D1
  FORM_TRY(f.jsr(0xFC41, kColours));                   // JSR $FC9B
  FORM_BLOCK(f, 0xFC44, 12);
  f.ldx16(0x0192);                                     // LDX #$0192
  f.lda16(0x00E1);                                     // LDA #$00E1
  FORM_TRY(f.jsr(0xFC4A, kColours));                   // JSR $FC9B
  FORM_BLOCK(f, 0xFC4D, 12);
  f.ldx16(0x019A);                                     // LDX #$019A
  f.lda16(0x00F1);                                     // LDA #$00F1
  FORM_TRY(f.jsr(0xFC53, kColours));                   // JSR $FC9B
  FORM_BLOCK(f, 0xFC56, 6);
  f.ldx16(0x0000);                                     // LDX #$0000
  f.ldy16(0x00C0);                                     // LDY #$00C0    sprite 48
  do {
    FORM_BLOCK(f, 0xFC5C, 28);
    f.lda16(f.abx(0xFF7A));                            // LDA $FF7A,X   X and Y position
    f.sta16(f.aby_w(0x0200));                          // STA $0200,Y
    f.lda16(f.abx(0xFF6A));                            // LDA $FF6A,X   tile, attributes
    f.sta16(f.aby_w(0x0202));                          // STA $0202,Y
    FORM_TRY(f.jsr(0xFC68, kNextSprite));              // JSR $FCBC
    FORM_BLOCK(f, 0xFC6B, 35);
    f.clc();                                           // CLC
    f.lda16(f.abx(0xFF7A));                            // LDA $FF7A,X
    f.adc16(0x0800);                                   // ADC #$0800    8 lines lower
    f.sta16(f.aby_w(0x0200));                          // STA $0200,Y
    f.lda16(f.abx(0xFF6A));                            // LDA $FF6A,X
    f.inc_a16();                                       // INC A         next tile
    f.sta16(f.aby_w(0x0202));                          // STA $0202,Y
    FORM_TRY(f.jsr(0xFC7C, kNextSprite));              // JSR $FCBC
    FORM_BLOCK(f, 0xFC7F, 9);
    f.inx();                                           // INX
    f.inx();                                           // INX
    f.cpx16(0x0010);                                   // CPX #$0010
  } while (f.bne());                                   // BNE $FC5C
  FORM_BLOCK(f, 0xFC86, 24);
  f.lda16(0xF038);                                     // LDA #$F038
  f.sta16(f.abs(0x0300));                              // STA $0300     sprite 64 parked
  f.lda16(0x08DA);                                     // LDA #$08DA
  f.sta16(f.abs(0x0302));                              // STA $0302
  FORM_TRY(f.jsl(0xFC92, kSceneBackground));           // JSL $85:BAC8
  FORM_STEP(f, 8);
  FORM_TRY(f.jsl(0xFC96, kSceneSprites));              // JSL $85:BAD0
  FORM_BLOCK(f, 0xFC9A, 6);
  return f.rts(0xFC9A);                                // RTS
}

template <uint8_t B>
uint32_t colours_FC9B(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xFC9B, 10);
  f.sep(0x20);                                         // SEP #$20
  f.sta8(f.abs(0x2121));                               // STA $2121     CGADD
  f.ldy16(0x0000);                                     // LDY #$0000
  do {
    FORM_BLOCK(f, 0xFCA3, 29);
    f.lda8(f.lngx(0x7E3A80));                          // LDA $7E3A80,X
    f.sta8(f.abs(0x2122));                             // STA $2122     CGDATA
    f.inx();                                           // INX
    f.lda8(f.lngx(0x7E3A80));                          // LDA $7E3A80,X
    f.sta8(f.abs(0x2122));                             // STA $2122
    f.inx();                                           // INX
    f.iny();                                           // INY
    f.cpy16(0x0003);                                   // CPY #$0003
  } while (f.bne());                                   // BNE $FCA3
  FORM_BLOCK(f, 0xFCB9, 9);
  f.rep(0x20);                                         // REP #$20
  return f.rts(0xFCBB);                                // RTS
}

template <uint8_t B>
uint32_t next_sprite_FCBC(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xFCBC, 14);
  f.iny();                                             // INY
  f.iny();                                             // INY
  f.iny();                                             // INY
  f.iny();                                             // INY
  return f.rts(0xFCC0);                                // RTS
}

}  // namespace

FORM_FUNCTION(83, FB04, M0X0, screen_setup_FB04)
FORM_FUNCTION(83, FB76, M0X0, brightness_hook_FB76)
FORM_FUNCTION(83, FB85, M1X1, screen_body_FB85)
FORM_FUNCTION(83, FC9B, M0X0, colours_FC9B)
FORM_FUNCTION(83, FCBC, M0X0, next_sprite_FCBC)

FORM_ALIAS(83, FB04, bank_83_FB04_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(83, FB76, bank_83_FB76_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(83, FB85, nullptr, nullptr, nullptr, bank_83_FB85_M1X1)
FORM_ALIAS(83, FC9B, bank_83_FC9B_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(83, FCBC, bank_83_FCBC_M0X0, nullptr, nullptr, nullptr)
