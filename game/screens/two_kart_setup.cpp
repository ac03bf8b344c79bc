// Two-kart screen set-up: the screen reset, the cursor positions by game
// type, the Mode 0 layout, four graphics jobs, the BG4 map, all 256
// colours, the cursors of the players who take part, and the object list.
//
// ROM tables of the bank (read through DB = $85): $9283 cursor position by
// character word, $92E5 cursor VRAM word address by position, $91DA the two
// players' cursor tile words, $92A3 the screen's object list.
#include "game/asset_loading/vram_jobs.h"
#include "game/form.h"
#include "game/frame_core/screens.h"
#include "game/mode_setup/views_objects.h"
#include "game/screens/two_kart.h"

using form::kM0X0;
using form::kM1X0;
using form::kM1X1;
using form::twin;
using form::variant;

namespace {

template <uint8_t B>
using Frame = form::Rt<B, form::SplitReturnRules>;

constexpr form::Target kScreenReset = variant(0x84F38C, kM1X1, bank_84_F38C_M1X1);
constexpr form::Target kScreenWords = variant(0x84F421, kM1X1, bank_84_F421_M1X1);
constexpr form::Target kMode0Layout = variant(0x84F45A, kM0X0, bank_84_F45A_M0X0);
constexpr form::Target kObjectSetup = variant(0x81CB98, kM0X0, bank_81_CB98_M0X0);
constexpr form::Target kUploadJob = variant(0x858171, kM1X1, bank_85_8171_M1X1);
constexpr form::Target kColour = [] {
  form::Target t = variant(0x859EC4, kM0X0, bank_85_9EC4_M0X0);
  t.fn[kM1X0] = bank_85_9EC4_M1X0;
  return t;
}();

constexpr form::Target kPositions = variant(0x8591DE, kM1X1, bank_85_91DE_M1X1);
constexpr form::Target kPicture = variant(0x85915F, kM1X1, bank_85_915F_M1X1);
constexpr form::Target kObjectList = variant(0x859239, kM0X0, bank_85_9239_M0X0);
constexpr form::Target kPlayer1Cursor = variant(0x8591B4, kM0X0, bank_85_91B4_M0X0);

template <uint8_t B>
constexpr form::Target kPlayer2Cursor =
    variant(Frame<B>::at(0x91BB), kM0X0, twin<B>(bank_05_91BB_M0X0, bank_85_91BB_M0X0));
template <uint8_t B>
constexpr form::Target kCursor = variant(Frame<B>::at(0x91C2), kM0X0, twin<B>(bank_05_91C2_M0X0, bank_85_91C2_M0X0));
template <uint8_t B>
constexpr form::Target kAddressPrevious =
    variant(Frame<B>::at(0x96D6), kM0X0, twin<B>(bank_05_96D6_M0X0, bank_85_96D6_M0X0));
template <uint8_t B>
constexpr form::Target kCursorPair = variant(Frame<B>::at(0x96E2), kM0X0, twin<B>(bank_05_96E2_M0X0, bank_85_96E2_M0X0));

// $909B: the set-up, far-called once by the mode start-up.
template <uint8_t B>
uint32_t setup_909B(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x909B, 21);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB         DB = $85
  f.sep(0x30);                                         // SEP #$30
  FORM_TRY(f.jsl(0x90A0, kScreenReset));               // JSL $84:F38C
  FORM_BLOCK(f, 0x90A4, 6);
  FORM_TRY(f.jsr(0x90A4, kPositions));                 // JSR $91DE
  FORM_BLOCK(f, 0x90A7, 6);
  FORM_TRY(f.jsr(0x90A7, kPicture));                   // JSR $915F
  FORM_BLOCK(f, 0x90AA, 3);
  f.rep(0x30);                                         // REP #$30
  FORM_BLOCK(f, 0x90AC, 6);
  FORM_TRY(f.jsr(0x90AC, kObjectList));                // JSR $9239
  FORM_BLOCK(f, 0x90AF, 10);
  f.plb();                                             // PLB
  return f.rtl(0x90B0);                                // RTL
}

// $91DE: the screen words, both cursor positions (player 2 parked at $00F0
// and locked when the game type is not 0), then the Mode 0 layout.
template <uint8_t B>
uint32_t positions_91DE(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x91DE, 8);
  FORM_TRY(f.jsl(0x91DE, kScreenWords));               // JSL $84:F421
  FORM_BLOCK(f, 0x91E2, 9);
  f.rep(0x30);                                         // REP #$30
  f.lda16(f.dp(0x2E));                                 // LDA $2E     game type
  if (f.bne()) goto by_type;                           // BNE $920D
  FORM_BLOCK(f, 0x91E8, 12);
  f.lda16(f.abs(0x1012));                              // LDA $1012
  f.cmp16(f.abs(0x1112));                              // CMP $1112
  if (f.beq()) goto same_character;                    // BEQ $9203
  FORM_BLOCK(f, 0x91F0, 31);
  f.ldx16(f.abs(0x1012));                              // LDX $1012
  f.lda16(f.abx(0x9283));                              // LDA $9283,X
  f.sta16(f.dp(0x66));                                 // STA $66
  f.ldx16(f.abs(0x1112));                              // LDX $1112
  f.lda16(f.abx(0x9283));                              // LDA $9283,X
  f.sta16(f.dp(0x68));                                 // STA $68
  goto layout;                                         // JMP $9234
same_character:
  FORM_BLOCK(f, 0x9203, 14);
  f.stz16(f.dp(0x66));                                 // STZ $66
  f.lda16(0x0008);                                     // LDA #$0008
  f.sta16(f.dp(0x68));                                 // STA $68
  goto layout;                                         // JMP $9234
by_type:
  FORM_BLOCK(f, 0x920D, 9);
  f.lda16(f.dp(0x2E));                                 // LDA $2E
  f.cmp16(0x0004);                                     // CMP #$0004
  if (f.beq()) goto from_player2;                      // BEQ $921F
  FORM_BLOCK(f, 0x9214, 17);
  f.ldx16(f.abs(0x1012));                              // LDX $1012
  f.lda16(f.abx(0x9283));                              // LDA $9283,X
  f.sta16(f.dp(0x66));                                 // STA $66
  goto player2_absent;                                 // JMP $9227
from_player2:
  FORM_BLOCK(f, 0x921F, 14);
  f.ldx16(f.abs(0x1112));                              // LDX $1112
  f.lda16(f.abx(0x9283));                              // LDA $9283,X
  f.sta16(f.dp(0x66));                                 // STA $66
player2_absent:
  FORM_BLOCK(f, 0x9227, 19);                           // one more than its instructions
  f.ldx16(0x0002);                                     // LDX #$0002
  f.lda16(0x00F0);                                     // LDA #$00F0
  f.sta16(f.dp(0x68));                                 // STA $68
  f.lda16(0x0002);                                     // LDA #$0002
  f.sta16(f.dpx(0x70));                                // STA $70,X   $72 = 2
layout:
  FORM_BLOCK(f, 0x9234, 8);
  FORM_TRY(f.jsl(0x9234, kMode0Layout));               // JSL $84:F45A
  FORM_BLOCK(f, 0x9238, 6);
  return f.rts(0x9238);                                // RTS
}

// $915F: graphics jobs 8, $0A, $0C and $0E; $3014 into the BG4 map
// $3800-$3BFF; the 512 colour bytes of $7F:E800 into CGRAM from colour 0;
// player 1's cursor, and player 2's in game type 0.
template <uint8_t B>
uint32_t picture_915F(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x915F, 8);
  f.ldx8(0x08);                                        // LDX #$08
  FORM_TRY(f.jsr(0x9161, kUploadJob));                 // JSR $8171
  FORM_BLOCK(f, 0x9164, 8);
  f.ldx8(0x0A);                                        // LDX #$0A
  FORM_TRY(f.jsr(0x9166, kUploadJob));                 // JSR $8171
  FORM_BLOCK(f, 0x9169, 8);
  f.ldx8(0x0C);                                        // LDX #$0C
  FORM_TRY(f.jsr(0x916B, kUploadJob));                 // JSR $8171
  FORM_BLOCK(f, 0x916E, 8);
  f.ldx8(0x0E);                                        // LDX #$0E
  FORM_TRY(f.jsr(0x9170, kUploadJob));                 // JSR $8171
  FORM_BLOCK(f, 0x9173, 17);
  f.rep(0x30);                                         // REP #$30
  f.lda16(0x3800);                                     // LDA #$3800
  f.sta16(f.abs(0x2116));                              // STA $2116
  f.ldx16(0x0000);                                     // LDX #$0000
  f.lda16(0x3014);                                     // LDA #$3014
map_fill:
  FORM_BLOCK(f, 0x9181, 15);
  f.sta16(f.lng(0x002118));                            // STA $002118
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.cpx16(0x0800);                                     // CPX #$0800
  if (f.bne()) goto map_fill;                          // BNE $9181
  FORM_BLOCK(f, 0x918C, 21);
  f.sep(0x20);                                         // SEP #$20
  f.lda8(0x00);                                        // LDA #$00
  f.sta8(f.abs(0x2121));                               // STA $2121
  f.ldy16(0x0000);                                     // LDY #$0000
  f.ldx16(0xE800);                                     // LDX #$E800
  goto colour_call;                                    // (runs on into the call)
colour_loop:
  FORM_BLOCK(f, 0x9199, 6);
colour_call:
  FORM_TRY(f.jsr(0x9199, kColour));                    // JSR $9EC4
  FORM_BLOCK(f, 0x919C, 5);
  f.cpy16(0x0200);                                     // CPY #$0200
  if (f.bne()) goto colour_loop;                       // BNE $9199
  FORM_BLOCK(f, 0x91A1, 9);
  f.rep(0x20);                                         // REP #$20
  f.lda16(f.dp(0x2E));                                 // LDA $2E
  if (f.beq()) goto both_players;                      // BEQ $91AB
  FORM_BLOCK(f, 0x91A7, 6);
  FORM_TRY(f.jsr(0x91A7, kPlayer1Cursor));             // JSR $91B4
  FORM_BLOCK(f, 0x91AA, 6);
  return f.rts(0x91AA);                                // RTS
both_players:
  FORM_BLOCK(f, 0x91AB, 6);
  FORM_TRY(f.jsr(0x91AB, kPlayer1Cursor));             // JSR $91B4
  FORM_BLOCK(f, 0x91AE, 6);
  FORM_TRY(f.jsr(0x91AE, kPlayer2Cursor<B>));          // JSR $91BB
  FORM_BLOCK(f, 0x91B1, 9);
  f.sep(0x20);                                         // SEP #$20
  return f.rts(0x91B3);                                // RTS
}

// $91B4 and $91BB: the cursor of player 1 (X = 0) or player 2 (X = 2).
template <uint8_t B, uint16_t At, uint16_t Offset>
uint32_t player_cursor(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, At, 9);
  f.ldx16(Offset);                                     // LDX #offset
  FORM_TRY(f.jsr(At + 3, kCursor<B>));                 // JSR $91C2
  FORM_BLOCK(f, At + 6, 6);
  return f.rts(At + 6);                                // RTS
}
template <uint8_t B>
uint32_t player1_cursor_91B4(CpuState *cpu) {
  return player_cursor<B, 0x91B4, 0x0000>(cpu);
}
template <uint8_t B>
uint32_t player2_cursor_91BB(CpuState *cpu) {
  return player_cursor<B, 0x91BB, 0x0002>(cpu);
}

// $91C2: player X's cursor address from its position (previous and current
// place alike), its tile word, and the tile pair drawn there.
template <uint8_t B>
uint32_t cursor_91C2(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x91C2, 47);
  f.phx16();                                           // PHX
  f.lda16(f.dpx(0x66));                                // LDA $66,X
  f.tax();                                             // TAX
  f.lda16(f.abx(0x92E5));                              // LDA $92E5,X
  f.plx16();                                           // PLX
  f.sta16(f.dpx(0x74));                                // STA $74,X
  f.sta16(f.dpx(0x7E));                                // STA $7E,X
  f.lda16(f.abx(0x91DA));                              // LDA $91DA,X
  f.sta16(f.dpx(0x78));                                // STA $78,X
  FORM_TRY(f.jsr(0x91D3, kAddressPrevious<B>));        // JSR $96D6
  FORM_BLOCK(f, 0x91D6, 6);
  FORM_TRY(f.jsr(0x91D6, kCursorPair<B>));             // JSR $96E2
  FORM_BLOCK(f, 0x91D9, 6);
  return f.rts(0x91D9);                                // RTS
}

// $9239: the object list at $92A3 set up.
template <uint8_t B>
uint32_t object_list_9239(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x9239, 11);
  f.ldy16(0x92A3);                                     // LDY #$92A3
  FORM_TRY(f.jsl(0x923C, kObjectSetup));               // JSL $81:CB98
  FORM_BLOCK(f, 0x9240, 6);
  return f.rts(0x9240);                                // RTS
}

}  // namespace

FORM_FUNCTION(85, 909B, M0X0, setup_909B)
FORM_FUNCTION(85, 91DE, M1X1, positions_91DE)
FORM_FUNCTION(85, 915F, M1X1, picture_915F)
FORM_FUNCTION(85, 91B4, M0X0, player1_cursor_91B4)
FORM_FUNCTION(05, 91BB, M0X0, player2_cursor_91BB)
FORM_FUNCTION(85, 91BB, M0X0, player2_cursor_91BB)
FORM_FUNCTION(05, 91C2, M0X0, cursor_91C2)
FORM_FUNCTION(85, 91C2, M0X0, cursor_91C2)
FORM_FUNCTION(85, 9239, M0X0, object_list_9239)

FORM_ALIAS(85, 909B, bank_85_909B_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 91DE, nullptr, nullptr, nullptr, bank_85_91DE_M1X1)
FORM_ALIAS(85, 915F, nullptr, nullptr, nullptr, bank_85_915F_M1X1)
FORM_ALIAS(85, 91B4, bank_85_91B4_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 91BB, bank_05_91BB_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 91BB, bank_85_91BB_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 91C2, bank_05_91C2_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 91C2, bank_85_91C2_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 9239, bank_85_9239_M0X0, nullptr, nullptr, nullptr)
