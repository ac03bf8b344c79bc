// The statistics screen (bank $85): its set-up with the background layout
// and the picture build, and its vertical-blank routine with the four steps
// of its jump table.
//
// Set-up, once from the mode start-up: the screen's objects from the list
// at $BE72, the screen reset, then BG mode 1 with BG3 priority (BG2 map at
// $1400, BG3 map at $1C00), and the picture: six graphics jobs, the fixed
// BG3 rows and word lists, two border lines, the three texts chosen by
// $0150, $0152 and $0030 on the BG3 map and again at $1000, 32 tiles
// expanded at $5000, two sprite groups and the 256 colours at $7F:4200.
//
// Vertical blank, every frame: by the phase dp $80, the variant dp $8E and
// the step dp $9E, one to three rows go to VRAM; phase 1 moves the BG3 map
// to $1000 once and becomes phase 2; then the BG2 scroll from dp $7E/$7F and
// the frame tick of the object list.
//
// Data bank $85 while they run; D is 0.
#include "game/asset_loading/vram_jobs.h"
#include "game/form.h"
#include "game/frame_core/screens.h"
#include "game/menus/bg1_screen.h"
#include "game/mode_setup/views_objects.h"
#include "game/screens/stats_screen.h"
#include "game/sprites/object_sprites.h"

using form::kM0X0;
using form::kM1X1;
using form::variant;

namespace {

template <uint8_t B>
using Rt = form::Rt<B, form::SplitReturnRules>;

constexpr form::Target kObjectSetup = variant(0x81CB98, kM0X0, bank_81_CB98_M0X0);
constexpr form::Target kScreenReset = variant(0x84F38C, kM1X1, bank_84_F38C_M1X1);
constexpr form::Target kLayout = variant(0x85BC14, kM1X1, bank_85_BC14_M1X1);
constexpr form::Target kPicture = variant(0x85BC55, kM1X1, bank_85_BC55_M1X1);
constexpr form::Target kFrameTick = variant(0x81CB35, kM0X0, bank_81_CB35_M0X0);

constexpr form::Target kRowBufferFill = variant(0x85C42B, kM0X0, bank_85_C42B_M0X0);
constexpr form::Target kUploadJob = variant(0x858171, kM1X1, bank_85_8171_M1X1);
constexpr form::Target kBorderLine = variant(0x85BD8D, kM0X0, bank_85_BD8D_M0X0);
constexpr form::Target kText0150 = variant(0x85BD9D, kM0X0, bank_85_BD9D_M0X0);
constexpr form::Target kText0152 = variant(0x85BDAA, kM0X0, bank_85_BDAA_M0X0);
constexpr form::Target kText0030 = variant(0x85BDB8, kM0X0, bank_85_BDB8_M0X0);
constexpr form::Target kSpriteRow = variant(0x85BDD8, kM0X0, bank_85_BDD8_M0X0);
constexpr form::Target kSpriteTiles = variant(0x85BD72, kM0X0, bank_85_BD72_M0X0);
constexpr form::Target kColour = {0x859EC4, {bank_85_9EC4_M0X0, nullptr, bank_85_9EC4_M1X0, nullptr}};
constexpr form::Target kTileExpand = variant(0x84FA79, kM0X0, bank_84_FA79_M0X0);
constexpr form::Target kNextSprite = {0x85B945, {bank_85_B945_M0X0, nullptr, bank_85_B945_M1X0, nullptr}};

constexpr form::Target kRowUpload = variant(0x85C726, kM0X0, bank_85_C726_M0X0);
constexpr form::Target kBlinkAnd = variant(0x85C741, kM0X0, bank_85_C741_M0X0);
constexpr form::Target kBlinkOr = variant(0x85C78F, kM0X0, bank_85_C78F_M0X0);
constexpr form::Target kSteps[] = {
    variant(0x85BBDE, kM0X0, bank_85_BBDE_M0X0),
    variant(0x85BBE4, kM0X0, bank_85_BBE4_M0X0),
    variant(0x85BBED, kM0X0, bank_85_BBED_M0X0),
    variant(0x85BBF3, kM0X0, bank_85_BBF3_M0X0),
};

// ---- Set-up ----

// $85:BB35: far entry.
template <uint8_t B>
uint32_t setup_BB35(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xBB35, 21);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  f.ldy16(0xBE72);                                     // LDY #$BE72
  FORM_TRY(f.jsl(0xBB3B, kObjectSetup));               // JSL $81:CB98
  FORM_BLOCK(f, 0xBB3F, 11);
  f.sep(0x30);                                         // SEP #$30
  FORM_TRY(f.jsl(0xBB41, kScreenReset));               // JSL $84:F38C
  FORM_BLOCK(f, 0xBB45, 6);
  FORM_TRY(f.jsr(0xBB45, kLayout));                    // JSR $BC14
  FORM_BLOCK(f, 0xBB48, 6);
  FORM_TRY(f.jsr(0xBB48, kPicture));                   // JSR $BC55
  FORM_BLOCK(f, 0xBB4B, 13);
  f.rep(0x30);                                         // REP #$30
  f.plb();                                             // PLB
  return f.rtl(0xBB4E);                                // RTL
}

// $85:BC14: the row buffer, the VRAM words of the rows, the layout.
template <uint8_t B>
uint32_t layout_BC14(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xBC14, 9);
  f.rep(0x30);                                         // REP #$30
  FORM_TRY(f.jsr(0xBC16, kRowBufferFill));             // JSR $C42B
  FORM_BLOCK(f, 0xBC19, 81);
  f.lda16(0x1D23);                                     // LDA #$1D23
  f.sta16(f.dp(0x64));                                 // STA $64     row buffer's VRAM word
  f.lda16(0x01A8);                                     // LDA #$01A8
  f.sta16(f.dp(0x86));                                 // STA $86
  f.lda16(0x0027);                                     // LDA #$0027
  f.sta16(f.dp(0x72));                                 // STA $72
  f.sep(0x20);                                         // SEP #$20
  f.sep(0x10);                                         // SEP #$10
  f.lda8(0x09);                                        // LDA #$09
  f.sta8(f.abs(0x2105));                               // STA $2105   BGMODE 1, BG3 priority
  f.lda8(0x16);                                        // LDA #$16
  f.sta8(f.abs(0x212C));                               // STA $212C   TM: BG2, BG3, sprites
  f.lda8(0x15);                                        // LDA #$15
  f.sta8(f.abs(0x2108));                               // STA $2108   BG2SC
  f.lda8(0x1C);                                        // LDA #$1C
  f.sta8(f.abs(0x2109));                               // STA $2109   BG3SC: map at $1C00
  f.lda8(0x22);                                        // LDA #$22
  f.sta8(f.abs(0x210B));                               // STA $210B   BG12NBA
  f.lda8(0x00);                                        // LDA #$00
  f.sta8(f.abs(0x210C));                               // STA $210C   BG34NBA
  f.lda8(0x80);                                        // LDA #$80
  f.sta8(f.abs(0x2115));                               // STA $2115   VMAIN
  f.lda8(0x02);                                        // LDA #$02
  f.sta8(f.abs(0x2101));                               // STA $2101   OBSEL
  return f.rts(0xBC54);                                // RTS
}

// $85:BC55: the picture.
template <uint8_t B>
uint32_t picture_BC55(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xBC55, 8);
  f.ldx8(0x18);                                        // LDX #$18
  FORM_TRY(f.jsr(0xBC57, kUploadJob));                 // JSR $8171
  FORM_BLOCK(f, 0xBC5A, 8);
  f.ldx8(0x10);                                        // LDX #$10
  FORM_TRY(f.jsr(0xBC5C, kUploadJob));                 // JSR $8171
  FORM_BLOCK(f, 0xBC5F, 8);
  f.ldx8(0x04);                                        // LDX #$04
  FORM_TRY(f.jsr(0xBC61, kUploadJob));                 // JSR $8171
  FORM_BLOCK(f, 0xBC64, 8);
  f.ldx8(0x12);                                        // LDX #$12
  FORM_TRY(f.jsr(0xBC66, kUploadJob));                 // JSR $8171
  FORM_BLOCK(f, 0xBC69, 8);
  f.ldx8(0x14);                                        // LDX #$14
  FORM_TRY(f.jsr(0xBC6B, kUploadJob));                 // JSR $8171
  FORM_BLOCK(f, 0xBC6E, 8);
  f.ldx8(0x16);                                        // LDX #$16
  FORM_TRY(f.jsr(0xBC70, kUploadJob));                 // JSR $8171
  // Two rows of 19 blank words on the BG3 map.
  FORM_BLOCK(f, 0xBC73, 17);
  f.rep(0x30);                                         // REP #$30
  f.lda16(0x1C62);                                     // LDA #$1C62
  f.sta16(f.abs(0x2116));                              // STA $2116
  f.ldx16(0x0000);                                     // LDX #$0000
  f.lda16(0x202F);                                     // LDA #$202F
first_row:
  FORM_BLOCK(f, 0xBC81, 12);
  f.sta16(f.abs(0x2118));                              // STA $2118
  f.inx();                                             // INX
  f.cpx16(0x0013);                                     // CPX #$0013
  if (f.bne()) goto first_row;                         // BNE $BC81
  FORM_BLOCK(f, 0xBC8A, 14);
  f.lda16(0x1C82);                                     // LDA #$1C82
  f.sta16(f.abs(0x2116));                              // STA $2116
  f.ldx16(0x0000);                                     // LDX #$0000
  f.lda16(0x202F);                                     // LDA #$202F
second_row:
  FORM_BLOCK(f, 0xBC96, 12);
  f.sta16(f.abs(0x2118));                              // STA $2118
  f.inx();                                             // INX
  f.cpx16(0x0013);                                     // CPX #$0013
  if (f.bne()) goto second_row;                        // BNE $BC96
  // The word lists at $BE24 and $BE34, each up to its $FFFF.
  FORM_BLOCK(f, 0xBC9F, 11);
  f.lda16(0x1C6D);                                     // LDA #$1C6D
  f.sta16(f.abs(0x2116));                              // STA $2116
  f.ldx16(0x0000);                                     // LDX #$0000
first_list:
  FORM_BLOCK(f, 0xBCA8, 10);
  f.lda16(f.abx(0xBE24));                              // LDA $BE24,X
  f.cmp16(0xFFFF);                                     // CMP #$FFFF
  if (f.beq()) goto first_list_end;                    // BEQ $BCB8
  FORM_BLOCK(f, 0xBCB0, 12);
  f.sta16(f.abs(0x2118));                              // STA $2118
  f.inx();                                             // INX
  f.inx();                                             // INX
  goto first_list;                                     // JMP $BCA8
first_list_end:
  FORM_BLOCK(f, 0xBCB8, 11);
  f.lda16(0x1C8D);                                     // LDA #$1C8D
  f.sta16(f.abs(0x2116));                              // STA $2116
  f.ldx16(0x0000);                                     // LDX #$0000
second_list:
  FORM_BLOCK(f, 0xBCC1, 10);
  f.lda16(f.abx(0xBE34));                              // LDA $BE34,X
  f.cmp16(0xFFFF);                                     // CMP #$FFFF
  if (f.beq()) goto second_list_end;                   // BEQ $BCD1
  FORM_BLOCK(f, 0xBCC9, 12);
  f.sta16(f.abs(0x2118));                              // STA $2118
  f.inx();                                             // INX
  f.inx();                                             // INX
  goto second_list;                                    // JMP $BCC1
second_list_end:
  // Border lines, then the three texts with OR word $C2FD+8 on the BG3
  // map and with OR word $C2FD+$14 at $1000.
  FORM_BLOCK(f, 0xBCD1, 14);
  f.lda16(0x1CC2);                                     // LDA #$1CC2
  f.sta16(f.abs(0x2116));                              // STA $2116
  FORM_TRY(f.jsr(0xBCD7, kBorderLine));                // JSR $BD8D
  FORM_BLOCK(f, 0xBCDA, 14);
  f.lda16(0x1D02);                                     // LDA #$1D02
  f.sta16(f.abs(0x2116));                              // STA $2116
  FORM_TRY(f.jsr(0xBCE0, kBorderLine));                // JSR $BD8D
  FORM_BLOCK(f, 0xBCE3, 17);
  f.ldy16(0x0008);                                     // LDY #$0008
  f.lda16(0x1CE8);                                     // LDA #$1CE8
  f.sta16(f.abs(0x2116));                              // STA $2116
  FORM_TRY(f.jsr(0xBCEC, kText0150));                  // JSR $BD9D
  FORM_BLOCK(f, 0xBCEF, 14);
  f.lda16(0x1CF6);                                     // LDA #$1CF6
  f.sta16(f.abs(0x2116));                              // STA $2116
  FORM_TRY(f.jsr(0xBCF5, kText0152));                  // JSR $BDAA
  FORM_BLOCK(f, 0xBCF8, 14);
  f.lda16(0x1CE3);                                     // LDA #$1CE3
  f.sta16(f.abs(0x2116));                              // STA $2116
  FORM_TRY(f.jsr(0xBCFE, kText0030));                  // JSR $BDB8
  FORM_BLOCK(f, 0xBD01, 17);
  f.ldy16(0x0014);                                     // LDY #$0014
  f.lda16(0x10E8);                                     // LDA #$10E8
  f.sta16(f.abs(0x2116));                              // STA $2116
  FORM_TRY(f.jsr(0xBD0A, kText0150));                  // JSR $BD9D
  FORM_BLOCK(f, 0xBD0D, 14);
  f.lda16(0x10F6);                                     // LDA #$10F6
  f.sta16(f.abs(0x2116));                              // STA $2116
  FORM_TRY(f.jsr(0xBD13, kText0152));                  // JSR $BDAA
  FORM_BLOCK(f, 0xBD16, 14);
  f.lda16(0x10E3);                                     // LDA #$10E3
  f.sta16(f.abs(0x2116));                              // STA $2116
  FORM_TRY(f.jsr(0xBD1C, kText0030));                  // JSR $BDB8
  // 32 two-bitplane tiles from $7F:FD00 as four-bitplane tiles at $5000.
  FORM_BLOCK(f, 0xBD1F, 19);
  f.lda16(0x5000);                                     // LDA #$5000
  f.sta16(f.abs(0x2116));                              // STA $2116
  f.ldx16(0x0400);                                     // LDX #$0400
  FORM_TRY(f.jsl(0xBD28, kTileExpand));                // JSL $84:FA79
  // Sprites: the row of six, the positions from $BE68, their tile words.
  FORM_BLOCK(f, 0xBD2C, 9);
  f.ldy16(0x0000);                                     // LDY #$0000
  FORM_TRY(f.jsr(0xBD2F, kSpriteRow));                 // JSR $BDD8
  FORM_BLOCK(f, 0xBD32, 17);
  f.ldx16(0x0000);                                     // LDX #$0000
  f.lda16(0x00FF);                                     // LDA #$00FF
  f.sta16(f.abs(0x0410));                              // STA $0410   high table, sprites 64-71
  f.ldy16(0x0000);                                     // LDY #$0000
  f.ldx16(0x0000);                                     // LDX #$0000
position:
  FORM_BLOCK(f, 0xBD41, 10);
  f.lda16(f.abx(0xBE68));                              // LDA $BE68,X
  f.cmp16(0xFFFF);                                     // CMP #$FFFF
  if (f.beq()) goto positions_done;                    // BEQ $BD54
  FORM_BLOCK(f, 0xBD49, 16);
  f.sta16(f.aby_w(0x0300));                            // STA $0300,Y
  f.inx();                                             // INX
  f.inx();                                             // INX
  FORM_TRY(f.jsr(0xBD4E, kNextSprite));                // JSR $B945
  FORM_BLOCK(f, 0xBD51, 3);
  goto position;                                       // JMP $BD41
positions_done:
  FORM_BLOCK(f, 0xBD54, 9);
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsr(0xBD57, kSpriteTiles));               // JSR $BD72
  // The palette: 256 colours from $7F:4200.
  FORM_BLOCK(f, 0xBD5A, 21);
  f.sep(0x20);                                         // SEP #$20
  f.lda8(0x00);                                        // LDA #$00
  f.sta8(f.abs(0x2121));                               // STA $2121   CGADD = 0
  f.ldy16(0x0000);                                     // LDY #$0000
  f.ldx16(0x4200);                                     // LDX #$4200
  FORM_TRY(f.jsr(0xBD67, kColour));                    // JSR $9EC4
  goto colour_sent;
next_colour:
  FORM_BLOCK(f, 0xBD67, 6);
  FORM_TRY(f.jsr(0xBD67, kColour));                    // JSR $9EC4
colour_sent:
  FORM_BLOCK(f, 0xBD6A, 5);
  f.cpy16(0x0200);                                     // CPY #$0200
  if (f.bne()) goto next_colour;                       // BNE $BD67
  FORM_BLOCK(f, 0xBD6F, 9);
  f.sep(0x30);                                         // SEP #$30
  return f.rts(0xBD71);                                // RTS
}

// ---- Vertical blank ----

// $BBFE-$BC13, the end of the routine and of each table step: the BG2
// scroll bytes dp $7E and $7F, the frame tick, the caller's data bank.
template <uint8_t B>
uint32_t scroll_and_tick(Rt<B> &f) {
  FORM_BLOCK(f, 0xBBFE, 30);
  f.sep(0x20);                                         // SEP #$20
  f.lda8(f.dp(0x7E));                                  // LDA $7E
  f.sta8(f.lng(0x00210F));                             // STA $00210F BG2HOFS
  f.lda8(f.dp(0x7F));                                  // LDA $7F
  f.sta8(f.lng(0x00210F));                             // STA $00210F
  f.rep(0x20);                                         // REP #$20
  FORM_TRY(f.jsl(0xBC0E, kFrameTick));                 // JSL $81:CB35
  FORM_BLOCK(f, 0xBC12, 10);
  f.plb();                                             // PLB
  return f.rtl(0xBC13);                                // RTL
}

// $85:BBAE: far entry.
template <uint8_t B>
uint32_t vblank_BBAE(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xBBAE, 16);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  f.lda16(f.dp(0x80));                                 // LDA $80
  if (f.bne()) goto phased;                            // BNE $BBC5
  FORM_BLOCK(f, 0xBBB5, 6);
  f.lda16(f.dp(0x8E));                                 // LDA $8E
  if (f.bne()) goto blink;                             // BNE $BBBF
  FORM_BLOCK(f, 0xBBB9, 6);
  FORM_TRY(f.jsr(0xBBB9, kRowUpload));                 // JSR $C726
  FORM_BLOCK(f, 0xBBBC, 3);
  return scroll_and_tick(f);                           // JMP $BBFE
blink:
  FORM_BLOCK(f, 0xBBBF, 6);
  FORM_TRY(f.jsr(0xBBBF, kBlinkAnd));                  // JSR $C741
  FORM_BLOCK(f, 0xBBC2, 3);
  return scroll_and_tick(f);                           // JMP $BBFE
phased:
  FORM_BLOCK(f, 0xBBC5, 9);
  f.lda16(f.dp(0x80));                                 // LDA $80
  f.cmp16(0x0001);                                     // CMP #$0001
  if (f.bne()) goto step;                              // BNE $BBD5
  // The first frame of phase 1 runs on through the REP at $BBD5.
  FORM_BLOCK(f, 0xBBCC, 19);
  f.inc16(f.dp(0x80));                                 // INC $80
  f.sep(0x20);                                         // SEP #$20
  f.lda8(0x10);                                        // LDA #$10
  f.sta8(f.abs(0x2109));                               // STA $2109   BG3SC: map at $1000
  f.rep(0x30);                                         // REP #$30
  goto dispatch;
step:
  FORM_BLOCK(f, 0xBBD5, 3);
  f.rep(0x30);                                         // REP #$30
dispatch:
  FORM_BLOCK(f, 0xBBD7, 14);
  f.lda16(f.dp(0x9E));                                 // LDA $9E
  f.asl_a16();                                         // ASL A
  f.tax();                                             // TAX
  return f.jump_table_own(0xBBDB, 0xBBA6, kSteps, 4, kM0X0);  // JMP ($BBA6,X)
}

// $85:BBDE, step 0.
template <uint8_t B>
uint32_t step_BBDE(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xBBDE, 6);
  FORM_TRY(f.jsr(0xBBDE, kRowUpload));                 // JSR $C726
  FORM_BLOCK(f, 0xBBE1, 3);
  return scroll_and_tick(f);                           // JMP $BBFE
}

// $85:BBE4, step 1.
template <uint8_t B>
uint32_t step_BBE4(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xBBE4, 6);
  FORM_TRY(f.jsr(0xBBE4, kRowUpload));                 // JSR $C726
  FORM_BLOCK(f, 0xBBE7, 6);
  FORM_TRY(f.jsr(0xBBE7, kBlinkOr));                   // JSR $C78F
  FORM_BLOCK(f, 0xBBEA, 3);
  return scroll_and_tick(f);                           // JMP $BBFE
}

// $85:BBED, step 2.
template <uint8_t B>
uint32_t step_BBED(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xBBED, 6);
  FORM_TRY(f.jsr(0xBBED, kRowUpload));                 // JSR $C726
  FORM_BLOCK(f, 0xBBF0, 3);
  return scroll_and_tick(f);                           // JMP $BBFE
}

// $85:BBF3, step 3: the ORed rows only while the sprite frame index $1904
// is not 0.
template <uint8_t B>
uint32_t step_BBF3(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xBBF3, 6);
  FORM_TRY(f.jsr(0xBBF3, kRowUpload));                 // JSR $C726
  FORM_BLOCK(f, 0xBBF6, 7);
  f.lda16(f.abs(0x1904));                              // LDA $1904
  if (f.beq()) return scroll_and_tick(f);              // BEQ $BBFE
  FORM_BLOCK(f, 0xBBFB, 6);
  FORM_TRY(f.jsr(0xBBFB, kBlinkOr));                   // JSR $C78F
  return scroll_and_tick(f);
}

}  // namespace

FORM_FUNCTION(85, BB35, M0X0, setup_BB35)
FORM_FUNCTION(85, BBAE, M0X0, vblank_BBAE)
FORM_FUNCTION(85, BBDE, M0X0, step_BBDE)
FORM_FUNCTION(85, BBE4, M0X0, step_BBE4)
FORM_FUNCTION(85, BBED, M0X0, step_BBED)
FORM_FUNCTION(85, BBF3, M0X0, step_BBF3)
FORM_FUNCTION(85, BC14, M1X1, layout_BC14)
FORM_FUNCTION(85, BC55, M1X1, picture_BC55)

FORM_ALIAS(85, BB35, bank_85_BB35_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, BBAE, bank_85_BBAE_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, BBDE, bank_85_BBDE_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, BBE4, bank_85_BBE4_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, BBED, bank_85_BBED_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, BBF3, bank_85_BBF3_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, BC14, nullptr, nullptr, nullptr, bank_85_BC14_M1X1)
FORM_ALIAS(85, BC55, nullptr, nullptr, nullptr, bank_85_BC55_M1X1)
