// The BG1-only screen's content, sent once when the screen starts
// ($84:F61B, entered with 8-bit registers, left with 16-bit ones).
//
// Inputs: $0030 the layout (0: three items and mark field 1; 4: four items
// and field 2; other: four items and field 0; also the byte offset of the
// label in $F8E9), $0150 the current item and dp $6E the previous one,
// the mark bytes $30:67F2-$30:67F5, and the images staged in bank $7F:
// palette $F700-$F8FF, tilemap $EF00-$F6FF, 2-bit tiles $F900-$FEFF.
// Item 3 may stay current only in a four-item layout whose first three
// mark bytes have field 0 = 1; it is drawn shaded otherwise.
#include "game/form.h"
#include "game/menus/bg1_screen.h"

using form::kM0X0;
using form::Rt;
using form::SplitReturnRules;
using form::variant;

namespace {

template <uint8_t B>
using Frame = Rt<B, SplitReturnRules>;

constexpr form::Target kItemText = variant(0x84F97D, kM0X0, bank_84_F97D_M0X0);
constexpr form::Target kField1Word = variant(0x84F9EA, kM0X0, bank_84_F9EA_M0X0);
constexpr form::Target kField0Word = variant(0x84F9F1, kM0X0, bank_84_F9F1_M0X0);
constexpr form::Target kField2Word = variant(0x84F9F8, kM0X0, bank_84_F9F8_M0X0);
constexpr form::Target kSpriteTiles = variant(0x84F9FF, kM0X0, bank_84_F9FF_M0X0);
constexpr form::Target kNextSprite = variant(0x84FA4D, kM0X0, bank_84_FA4D_M0X0);
constexpr form::Target kTiles = variant(0x84FA52, kM0X0, bank_84_FA52_M0X0);
constexpr form::Target kField1 = variant(0x84FCBD, kM0X0, bank_84_FCBD_M0X0);
constexpr form::Target kField0 = variant(0x84FCCC, kM0X0, bank_84_FCCC_M0X0);
constexpr form::Target kField2 = variant(0x84FCDB, kM0X0, bank_84_FCDB_M0X0);

// One item-3 test: field 0 of the mark byte at `mark` (a 16-bit read).
template <class F>
void field0_is_one(F &f, uint32_t mark) {
  f.lda16(f.lng(mark));                                // LDA mark
  f.and16(0x0003);                                     // AND #$0003
  f.cmp16(0x0001);                                     // CMP #$0001
}

template <uint8_t B>
uint32_t screen_F61B(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  // Palette: all 512 bytes from $7F:F700.
  FORM_BLOCK(f, 0xF61B, 22);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  f.rep(0x10);                                         // REP #$10
  f.lda8(0x00);                                        // LDA #$00
  f.sta8(f.abs(0x2121));                               // STA $2121
  f.ldx16(0x0000);                                     // LDX #$0000
palette:
  FORM_BLOCK(f, 0xF628, 27);
  f.lda8(f.lngx(0x7FF700));                            // LDA $7FF700,X
  f.sta8(f.abs(0x2122));                               // STA $2122
  f.inx();                                             // INX
  f.lda8(f.lngx(0x7FF700));                            // LDA $7FF700,X
  f.sta8(f.abs(0x2122));                               // STA $2122
  f.inx();                                             // INX
  f.cpx16(0x0200);                                     // CPX #$0200
  if (f.bne()) goto palette;                           // BNE $F628
  // Tiles to VRAM $0000.
  FORM_BLOCK(f, 0xF63D, 20);
  f.rep(0x30);                                         // REP #$30
  f.lda16(0x0000);                                     // LDA #$0000
  f.sta16(f.abs(0x2116));                              // STA $2116
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsr(0xF648, kTiles));                     // JSR $FA52
  // May item 3 stay current?
  FORM_BLOCK(f, 0xF64B, 7);
  f.lda16(f.abs(0x0030));                              // LDA $0030
  if (f.bne()) goto four_items;                        // BNE $F660
  FORM_BLOCK(f, 0xF650, 10);
  f.lda16(f.abs(0x0150));                              // LDA $0150
  f.cmp16(0x0003);                                     // CMP #$0003
  if (f.bne()) goto tilemap;                           // BNE $F694
  FORM_BLOCK(f, 0xF658, 12);
  f.stz16(f.abs(0x0150));                              // STZ $0150
  f.stz16(f.dp(0x6E));                                 // STZ $6E
  goto tilemap;                                        // JMP $F694
four_items:
  FORM_BLOCK(f, 0xF660, 10);
  f.lda16(f.abs(0x0150));                              // LDA $0150
  f.cmp16(0x0003);                                     // CMP #$0003
  if (f.bne()) goto tilemap;                           // BNE $F694
  FORM_BLOCK(f, 0xF668, 14);
  field0_is_one(f, 0x3067F2);
  if (f.bne()) goto leave_item3;                       // BNE $F68F
  FORM_BLOCK(f, 0xF674, 14);
  field0_is_one(f, 0x3067F3);
  if (f.bne()) goto leave_item3;                       // BNE $F68F
  FORM_BLOCK(f, 0xF680, 14);
  field0_is_one(f, 0x3067F4);
  if (f.bne()) goto leave_item3;                       // BNE $F68F
  FORM_BLOCK(f, 0xF68C, 3);
  goto tilemap;                                        // JMP $F694
leave_item3:
  FORM_BLOCK(f, 0xF68F, 9);
  f.stz16(f.abs(0x0150));                              // STZ $0150
  f.stz16(f.dp(0x6E));                                 // STZ $6E
  // Tilemap: 1024 words to VRAM $2400, each plus $F440.
tilemap:
  FORM_BLOCK(f, 0xF694, 11);
  f.ldx16(0x0000);                                     // LDX #$0000
  f.lda16(0x2400);                                     // LDA #$2400
  f.sta16(f.abs(0x2116));                              // STA $2116
map:
  FORM_BLOCK(f, 0xF69D, 25);
  f.lda16(f.lngx(0x7FEF00));                           // LDA $7FEF00,X
  f.clc();                                             // CLC
  f.adc16(0xF440);                                     // ADC #$F440
  f.sta16(f.abs(0x2118));                              // STA $2118
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.cpx16(0x0800);                                     // CPX #$0800
  if (f.bne()) goto map;                               // BNE $F69D
  // Items 0-2 plain, item 3 plain or shaded.
  FORM_BLOCK(f, 0xF6AF, 12);
  f.ldy16(0x0000);                                     // LDY #$0000
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsr(0xF6B5, kItemText));                  // JSR $F97D
  FORM_BLOCK(f, 0xF6B8, 12);
  f.ldy16(0x0000);                                     // LDY #$0000
  f.ldx16(0x0002);                                     // LDX #$0002
  FORM_TRY(f.jsr(0xF6BE, kItemText));                  // JSR $F97D
  FORM_BLOCK(f, 0xF6C1, 12);
  f.ldy16(0x0000);                                     // LDY #$0000
  f.ldx16(0x0004);                                     // LDX #$0004
  FORM_TRY(f.jsr(0xF6C7, kItemText));                  // JSR $F97D
  FORM_BLOCK(f, 0xF6CA, 7);
  f.lda16(f.abs(0x0030));                              // LDA $0030
  if (f.beq()) goto positions_start;                   // BEQ $F702
  FORM_BLOCK(f, 0xF6CF, 14);
  field0_is_one(f, 0x3067F2);
  if (f.bne()) goto shaded;                            // BNE $F6F9
  FORM_BLOCK(f, 0xF6DB, 14);
  field0_is_one(f, 0x3067F3);
  if (f.bne()) goto shaded;                            // BNE $F6F9
  FORM_BLOCK(f, 0xF6E7, 14);
  field0_is_one(f, 0x3067F4);
  if (f.bne()) goto shaded;                            // BNE $F6F9
  FORM_BLOCK(f, 0xF6F3, 6);
  f.ldy16(0x0000);                                     // LDY #$0000
  goto item3;                                          // JMP $F6FC
shaded:
  FORM_BLOCK(f, 0xF6F9, 3);
  f.ldy16(0x0004);                                     // LDY #$0004
item3:
  FORM_BLOCK(f, 0xF6FC, 9);
  f.ldx16(0x0006);                                     // LDX #$0006
  FORM_TRY(f.jsr(0xF6FF, kItemText));                  // JSR $F97D
  // Sprites 0, 1, ...: positions from $F92B up to its $FFFF; tile words.
positions_start:
  FORM_BLOCK(f, 0xF702, 9);
  f.rep(0x20);                                         // REP #$20
  f.ldx16(0x0000);                                     // LDX #$0000
  f.ldy16(0x0000);                                     // LDY #$0000
positions:
  FORM_BLOCK(f, 0xF70A, 10);
  f.lda16(f.abx(0xF92B));                              // LDA $F92B,X
  f.cmp16(0xFFFF);                                     // CMP #$FFFF
  if (f.beq()) goto sprite_tiles;                      // BEQ $F71D
  FORM_BLOCK(f, 0xF712, 12);
  f.sta16(f.aby_w(0x0200));                            // STA $0200,Y
  FORM_TRY(f.jsr(0xF715, kNextSprite));                // JSR $FA4D
  FORM_BLOCK(f, 0xF718, 7);
  f.inx();                                             // INX
  f.inx();                                             // INX
  goto positions;                                      // JMP $F70A
sprite_tiles:
  FORM_BLOCK(f, 0xF71D, 6);
  FORM_TRY(f.jsr(0xF71D, kSpriteTiles));               // JSR $F9FF
  // Mark sprites 40-42 (three items) or 40-43.
  FORM_BLOCK(f, 0xF720, 7);
  f.lda16(f.abs(0x0030));                              // LDA $0030
  if (f.bne()) goto four_marks;                        // BNE $F755
  FORM_BLOCK(f, 0xF725, 6);
  f.ldx16(0x0000);                                     // LDX #$0000
  f.ldy16(0x00A0);                                     // LDY #$00A0
three_positions:
  FORM_BLOCK(f, 0xF72B, 21);
  f.lda16(f.abx(0xF825));                              // LDA $F825,X
  f.sta16(f.aby_w(0x0200));                            // STA $0200,Y
  f.inx();                                             // INX
  f.inx();                                             // INX
  FORM_TRY(f.jsr(0xF733, kNextSprite));                // JSR $FA4D
  FORM_BLOCK(f, 0xF736, 5);
  f.cpy16(0x00AC);                                     // CPY #$00AC
  if (f.bne()) goto three_positions;                   // BNE $F72B
  FORM_BLOCK(f, 0xF73B, 6);
  f.ldx16(0x0000);                                     // LDX #$0000
  f.ldy16(0x00A2);                                     // LDY #$00A2
three_tiles:
  FORM_BLOCK(f, 0xF741, 10);
  f.phx16();                                           // PHX
  FORM_TRY(f.jsr(0xF742, kField1));                    // JSR $FCBD
  FORM_BLOCK(f, 0xF745, 6);
  FORM_TRY(f.jsr(0xF745, kField1Word));                // JSR $F9EA
  FORM_BLOCK(f, 0xF748, 13);
  f.plx16();                                           // PLX
  f.inx();                                             // INX
  FORM_TRY(f.jsr(0xF74A, kNextSprite));                // JSR $FA4D
  FORM_BLOCK(f, 0xF74D, 5);
  f.cpx16(0x0003);                                     // CPX #$0003
  if (f.bne()) goto three_tiles;                       // BNE $F741
  FORM_BLOCK(f, 0xF752, 3);
  goto highlight;                                      // JMP $F7A4
four_marks:
  FORM_BLOCK(f, 0xF755, 6);
  f.ldy16(0x00A0);                                     // LDY #$00A0
  f.ldx16(0x0000);                                     // LDX #$0000
four_positions:
  FORM_BLOCK(f, 0xF75B, 21);
  f.lda16(f.abx(0xF82B));                              // LDA $F82B,X
  f.sta16(f.aby_w(0x0200));                            // STA $0200,Y
  f.inx();                                             // INX
  f.inx();                                             // INX
  FORM_TRY(f.jsr(0xF763, kNextSprite));                // JSR $FA4D
  FORM_BLOCK(f, 0xF766, 5);
  f.cpy16(0x00B0);                                     // CPY #$00B0
  if (f.bne()) goto four_positions;                    // BNE $F75B
  FORM_BLOCK(f, 0xF76B, 10);
  f.lda16(f.abs(0x0030));                              // LDA $0030
  f.cmp16(0x0004);                                     // CMP #$0004
  if (f.beq()) goto field2_marks;                      // BEQ $F78D
  FORM_BLOCK(f, 0xF773, 6);
  f.ldx16(0x0000);                                     // LDX #$0000
  f.ldy16(0x00A2);                                     // LDY #$00A2
field0_tiles:
  FORM_BLOCK(f, 0xF779, 10);
  f.phx16();                                           // PHX
  FORM_TRY(f.jsr(0xF77A, kField0));                    // JSR $FCCC
  FORM_BLOCK(f, 0xF77D, 6);
  FORM_TRY(f.jsr(0xF77D, kField0Word));                // JSR $F9F1
  FORM_BLOCK(f, 0xF780, 13);
  f.plx16();                                           // PLX
  f.inx();                                             // INX
  FORM_TRY(f.jsr(0xF782, kNextSprite));                // JSR $FA4D
  FORM_BLOCK(f, 0xF785, 5);
  f.cpx16(0x0004);                                     // CPX #$0004
  if (f.bne()) goto field0_tiles;                      // BNE $F779
  FORM_BLOCK(f, 0xF78A, 3);
  goto highlight;                                      // JMP $F7A4
field2_marks:
  FORM_BLOCK(f, 0xF78D, 6);
  f.ldx16(0x0000);                                     // LDX #$0000
  f.ldy16(0x00A2);                                     // LDY #$00A2
field2_tiles:
  FORM_BLOCK(f, 0xF793, 10);
  f.phx16();                                           // PHX
  FORM_TRY(f.jsr(0xF794, kField2));                    // JSR $FCDB
  FORM_BLOCK(f, 0xF797, 6);
  FORM_TRY(f.jsr(0xF797, kField2Word));                // JSR $F9F8
  FORM_BLOCK(f, 0xF79A, 13);
  f.plx16();                                           // PLX
  f.inx();                                             // INX
  FORM_TRY(f.jsr(0xF79C, kNextSprite));                // JSR $FA4D
  FORM_BLOCK(f, 0xF79F, 5);
  f.cpx16(0x0004);                                     // CPX #$0004
  if (f.bne()) goto field2_tiles;                      // BNE $F793
  // The current item again, highlighted.
highlight:
  FORM_BLOCK(f, 0xF7A4, 18);
  f.ldy16(0x0002);                                     // LDY #$0002
  f.lda16(f.abs(0x0150));                              // LDA $0150
  f.asl_a16();                                         // ASL A
  f.tax();                                             // TAX
  FORM_TRY(f.jsr(0xF7AC, kItemText));                  // JSR $F97D
  // Sprite 96, then the ten-character label in sprites 97-116.
  FORM_BLOCK(f, 0xF7AF, 33);
  f.lda16(0x1870);                                     // LDA #$1870
  f.sta16(f.abs(0x0380));                              // STA $0380
  f.lda16(0x366A);                                     // LDA #$366A
  f.sta16(f.abs(0x0382));                              // STA $0382
  f.lda16(f.abs(0x0030));                              // LDA $0030
  f.tax();                                             // TAX
  f.ldy16(0x0000);                                     // LDY #$0000
  f.lda16(f.abx(0xF8E9));                              // LDA $F8E9,X
  f.tax();                                             // TAX
label_codes:
  FORM_BLOCK(f, 0xF7C6, 21);
  f.lda16(f.abx(0x0000));                              // LDA $0000,X
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.sta16(f.aby_w(0x0386));                            // STA $0386,Y
  FORM_TRY(f.jsr(0xF7CE, kNextSprite));                // JSR $FA4D
  FORM_BLOCK(f, 0xF7D1, 5);
  f.cmp16(0x00E5);                                     // CMP #$00E5
  if (f.beq()) goto lower_code;                        // BEQ $F7D7
  FORM_BLOCK(f, 0xF7D6, 2);
  f.inc_a16();                                         // INC A
lower_code:
  FORM_BLOCK(f, 0xF7D7, 12);
  f.sta16(f.aby_w(0x0386));                            // STA $0386,Y
  FORM_TRY(f.jsr(0xF7DA, kNextSprite));                // JSR $FA4D
  FORM_BLOCK(f, 0xF7DD, 5);
  f.cpy16(0x0050);                                     // CPY #$0050
  if (f.bne()) goto label_codes;                       // BNE $F7C6
  FORM_BLOCK(f, 0xF7E2, 6);
  f.ldy16(0x0000);                                     // LDY #$0000
  f.lda16(0x1058);                                     // LDA #$1058
label_positions:
  FORM_BLOCK(f, 0xF7E8, 16);
  f.sta16(f.aby_w(0x0384));                            // STA $0384,Y
  f.pha16();                                           // PHA
  FORM_TRY(f.jsr(0xF7EC, kNextSprite));                // JSR $FA4D
  FORM_BLOCK(f, 0xF7EF, 27);
  f.clc();                                             // CLC
  f.adc16(0x0800);                                     // ADC #$0800
  f.sta16(f.aby_w(0x0384));                            // STA $0384,Y
  f.pla16();                                           // PLA
  f.clc();                                             // CLC
  f.adc16(0x0008);                                     // ADC #$0008
  FORM_TRY(f.jsr(0xF7FB, kNextSprite));                // JSR $FA4D
  FORM_BLOCK(f, 0xF7FE, 5);
  f.cpy16(0x0050);                                     // CPY #$0050
  if (f.bne()) goto label_positions;                   // BNE $F7E8
  // High table: 16 x 16 sprites 0-95, 8 x 8 sprites 96-127.
  FORM_BLOCK(f, 0xF803, 3);
  f.ldx16(0x0000);                                     // LDX #$0000
large:
  FORM_BLOCK(f, 0xF806, 18);
  f.lda16(0xAAAA);                                     // LDA #$AAAA
  f.sta16(f.abx_w(0x0400));                            // STA $0400,X
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.cpx16(0x0018);                                     // CPX #$0018
  if (f.bne()) goto large;                             // BNE $F806
small:
  FORM_BLOCK(f, 0xF813, 15);
  f.stz16(f.abx_w(0x0400));                            // STZ $0400,X
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.cpx16(0x0020);                                     // CPX #$0020
  if (f.bne()) goto small;                             // BNE $F813
  FORM_BLOCK(f, 0xF81D, 10);
  f.plb();                                             // PLB
  return f.rtl(0xF81E);                                // RTL
}

}  // namespace

FORM_FUNCTION(84, F61B, M1X1, screen_F61B)
FORM_ALIAS(84, F61B, nullptr, nullptr, nullptr, bank_84_F61B_M1X1)
