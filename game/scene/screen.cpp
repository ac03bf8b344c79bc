// The character scene's screen: its set-up ($84C5 with the register routine
// $8277), its vertical-blank step ($809B), the BG2 scroll step ($84D1, also
// in bank $05), and the one-time upload of 64 sprite tiles from the
// cartridge to VRAM words $5400-$57FF ($BAC8 and the routines under it).
//
// Mode 1: BG1-BG3 and sprites, window 1 masking BG1 and BG2 on the main
// screen with its edges written line by line by HDMA channel 1 (indirect,
// table at $0180, data in bank $85). BG2 has a 64x32 map and scrolls
// horizontally by the word $0064.
#include "game/frame_core/screens.h"
#include "game/mode_setup/views_objects.h"
#include "game/scene/scene_form.h"

namespace {

using form::kM1X1;
using form::Rt;
using form::variant;
using scene::own;

constexpr form::Target kScreenReset = variant(0x84F38C, kM1X1, bank_84_F38C_M1X1);
constexpr form::Target kFrameTick = variant(0x81CB35, form::kM0X0, bank_81_CB35_M0X0);
constexpr form::Target kRegisters = variant(0x858277, kM1X1, bank_85_8277_M1X1);

constexpr uint16_t kScrollWord = 0x0064;
constexpr uint16_t kWindowTable = 0x0180;
constexpr uint16_t kWindowTableRom = 0x82E2;

// $84C5 (8-bit registers): screen reset, then the scene's registers.
template <uint8_t B>
uint32_t setup_84C5(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x84C5, 18);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  FORM_TRY(f.jsl(0x84C8, kScreenReset));               // JSL $84:F38C
  FORM_BLOCK(f, 0x84CC, 6);
  FORM_TRY(f.jsr(0x84CC, kRegisters));                 // JSR $8277
  FORM_STEP(f, 10);
  f.plb();                                             // PLB
  return f.rtl(0x84D0);                                // RTL
}

// $8277 (8-bit registers): nineteen register writes, then the 13-byte
// window table from $82E2 to $0180.
template <uint8_t B>
uint32_t registers_8277(CpuState *cpu) {
  struct Write {
    uint16_t reg;
    uint8_t value;
  };
  static constexpr Write kWrites[] = {
      {0x2105, 0x01},  // BGMODE: mode 1
      {0x212C, 0x17},  // TM: BG1, BG2, BG3, sprites
      {0x2123, 0x22},  // W12SEL: window 1 on BG1 and BG2
      {0x212E, 0x03},  // TMW: windows mask BG1 and BG2
      {0x2107, 0x10},  // BG1SC: map at $1000
      {0x2108, 0x15},  // BG2SC: map at $1400, 64x32
      {0x2109, 0x1C},  // BG3SC: map at $1C00
      {0x210B, 0x00},  // BG12NBA: characters at $0000
      {0x210C, 0x22},  // BG34NBA: characters at $2000
      {0x2101, 0x02},  // OBSEL: sprites at $4000, 8x8 and 16x16
      {0x2115, 0x80},  // VMAIN: step after $2119
      {0x4310, 0x41},  // DMAP1: HDMA indirect, two registers
      {0x4311, 0x26},  // BBAD1: WH0, WH1
      {0x4312, 0x80},  // A1T1: table $00:0180
      {0x4313, 0x01},
      {0x4314, 0x00},
      {0x4315, 0x00},  // DAS1 (the same zero goes to $4316)
  };
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8277, 114);
  for (const Write &w : kWrites) {
    f.lda8(w.value);                                   // LDA #value
    f.sta8(f.abs(w.reg));                              // STA register
  }
  f.sta8(f.abs(0x4316));                               // STA $4316
  f.lda8(0x85);                                        // LDA #$85
  f.sta8(f.abs(0x4317));                               // STA $4317     DASB1: data in bank $85
  f.ldx8(0x00);                                        // LDX #$00
  do {
    FORM_STEP(f, 15);
    f.lda8(f.abx(kWindowTableRom));                    // LDA $82E2,X
    f.sta8(f.abx_w(kWindowTable));                     // STA $0180,X
    f.inx();                                           // INX
    f.cpx8(0x0D);                                      // CPX #$0D
  } while (f.bne());                                   // BNE
  FORM_BLOCK(f, 0x82E1, 6);
  return f.rts(0x82E1);                                // RTS
}

// $809B, every vertical blank: BG2HOFS from the scroll word (low byte,
// then high byte), HDMA channel 1 on (only it), then the frame tick and
// VRAM queue flush of $81:CB35.
template <uint8_t B>
uint32_t vblank_809B(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x809B, 46);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  f.sep(0x30);                                         // SEP #$30
  f.lda8(f.abs(kScrollWord));                          // LDA $0064
  f.sta8(f.abs(0x210F));                               // STA $210F     BG2HOFS
  f.lda8(f.abs(kScrollWord + 1));                      // LDA $0065
  f.sta8(f.abs(0x210F));                               // STA $210F
  f.lda8(0x02);                                        // LDA #$02
  f.sta8(f.abs(0x420C));                               // STA $420C     HDMAEN: channel 1
  f.rep(0x30);                                         // REP #$30
  FORM_TRY(f.jsl(0x80B3, kFrameTick));                 // JSL $81:CB35
  FORM_BLOCK(f, 0x80B7, 10);
  f.plb();                                             // PLB
  return f.rtl(0x80B8);                                // RTL
}

// $84D1 (8-bit registers; also in bank $05): the scroll word one further.
template <uint8_t B>
uint32_t scroll_84D1(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x84D1, 19);
  f.rep(0x20);                                         // REP #$20
  f.inc16(f.dp(0x64));                                 // INC $64
  f.sep(0x20);                                         // SEP #$20
  return f.rts(0x84D7);                                // RTS
}

// ---- Sprite graphics upload ----

constexpr uint16_t kSourcePointer = 0x60;   // dp, 3 bytes
constexpr uint16_t kOffsetVariant = 0x01EE;
constexpr uint16_t kSourceTable = 0x9EEF;   // 8 entries of 3 bytes
constexpr uint16_t kOffsetTable = 0x9A6B;   // 8 words

constexpr form::Target kBlockList = own(0x99AE, bank_85_99AE_M0X0);
constexpr form::Target kBlock = own(0x9A0F, bank_85_9A0F_M0X0);
constexpr form::Target kWord = own(0x9A45, bank_85_9A45_M0X0);
constexpr form::Target kPointer = own(0x9A4D, bank_85_9A4D_M0X0);
constexpr form::Target kRun = own(0x9A5C, bank_85_9A5C_M0X0);

template <uint8_t B>
uint32_t upload_BAC8(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xBAC8, 16);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  FORM_TRY(f.jsr(0xBACB, kBlockList));                 // JSR $99AE
  FORM_STEP(f, 10);
  f.plb();                                             // PLB
  return f.rtl(0xBACF);                                // RTL
}

// $99AE: the eight blocks (VRAM word, source entry offset, offset variant).
template <uint8_t B>
uint32_t blocks_99AE(CpuState *cpu) {
  struct Block {
    uint16_t vram, entry, variant;
  };
  static constexpr Block kBlocks[] = {
      {0x5400, 0, 0},  {0x5600, 3, 4},  {0x5440, 6, 0},  {0x5480, 9, 0},
      {0x54C0, 12, 0}, {0x5640, 15, 0}, {0x5680, 18, 0}, {0x56C0, 21, 0},
  };
  auto f = Rt<B>::begin(cpu);
  int i;
  FORM_BLOCK(f, 0x99AE, 15);
  for (i = 0; i < 8; i++) {
    if (i > 0) FORM_STEP(f, 15);
    f.lda16(kBlocks[i].vram);                          // LDA #vram
    f.ldx16(kBlocks[i].entry);                         // LDX #entry
    f.ldy16(kBlocks[i].variant);                       // LDY #variant
    FORM_TRY(f.jsr((uint16_t)(0x99B7 + 12 * i), kBlock));  // JSR $9A0F
  }
  FORM_BLOCK(f, 0x9A0E, 6);
  return f.rts(0x9A0E);                                // RTS
}

// $9A0F: one block, two tile rows of 64 words each, every row two runs of
// 32 words whose source offsets come from the offset table by the variant.
template <uint8_t B>
uint32_t block_9A0F(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x9A0F, 15);
  f.pha16();                                           // PHA
  f.sta16(f.abs(0x2116));                              // STA $2116     VRAM word address
  FORM_TRY(f.jsr(0x9A13, kPointer));                   // JSR $9A4D
  FORM_STEP(f, 19);
  f.sty16(f.abs(kOffsetVariant));                      // STY $01EE
  f.rep(0x20);                                         // REP #$20
  f.lda16(f.aby(kOffsetTable));                        // LDA $9A6B,Y
  FORM_TRY(f.jsr(0x9A1E, kRun));                       // JSR $9A5C
  FORM_STEP(f, 16);
  f.ldy16(f.abs(kOffsetVariant));                      // LDY $01EE
  f.lda16(f.aby(kOffsetTable + 2));                    // LDA $9A6D,Y
  FORM_TRY(f.jsr(0x9A27, kRun));                       // JSR $9A5C
  FORM_STEP(f, 31);
  f.pla16();                                           // PLA
  f.clc();                                             // CLC
  f.adc16(0x0100);                                     // ADC #$0100    next tile row
  f.sta16(f.abs(0x2116));                              // STA $2116
  f.ldy16(f.abs(kOffsetVariant));                      // LDY $01EE
  f.lda16(f.aby(kOffsetTable + 8));                    // LDA $9A73,Y
  FORM_TRY(f.jsr(0x9A38, kRun));                       // JSR $9A5C
  FORM_STEP(f, 16);
  f.ldy16(f.abs(kOffsetVariant));                      // LDY $01EE
  f.lda16(f.aby(kOffsetTable + 10));                   // LDA $9A75,Y
  FORM_TRY(f.jsr(0x9A41, kRun));                       // JSR $9A5C
  FORM_BLOCK(f, 0x9A44, 6);
  return f.rts(0x9A44);                                // RTS
}

// $9A45: one word from the source pointer + Y (carrying into the bank) to
// VRAM.
template <uint8_t B>
uint32_t word_9A45(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x9A45, 22);
  f.lda16(f.indly(kSourcePointer));                    // LDA [$60],Y
  f.sta16(f.abs(0x2118));                              // STA $2118     VMDATA
  f.iny();                                             // INY
  f.iny();                                             // INY
  return f.rts(0x9A4C);                                // RTS
}

// $9A4D: the source pointer of entry offset X; returns with 8-bit A.
template <uint8_t B>
uint32_t pointer_9A4D(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x9A4D, 29);
  f.lda16(f.abx(kSourceTable));                        // LDA $9EEF,X
  f.sta16(f.dp(kSourcePointer));                       // STA $60
  f.sep(0x20);                                         // SEP #$20
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.lda8(f.abx(kSourceTable));                         // LDA $9EEF,X
  f.sta8(f.dp(kSourcePointer + 2));                    // STA $62
  return f.rts(0x9A5B);                                // RTS
}

// $9A5C: a run of 32 words from source offset A.
template <uint8_t B>
uint32_t run_9A5C(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x9A5C, 5);
  f.tay();                                             // TAY
  f.ldx16(0x0000);                                     // LDX #$0000
  do {
    FORM_BLOCK(f, 0x9A60, 6);
    FORM_TRY(f.jsr(0x9A60, kWord));                    // JSR $9A45
    FORM_STEP(f, 9);
    f.inx();                                           // INX
    f.inx();                                           // INX
    f.cpx16(0x0040);                                   // CPX #$0040
  } while (f.bne());                                   // BNE $9A60
  FORM_BLOCK(f, 0x9A6A, 6);
  return f.rts(0x9A6A);                                // RTS
}

}  // namespace

FORM_FUNCTION(05, 84D1, M1X1, scroll_84D1)
FORM_FUNCTION(85, 809B, M0X0, vblank_809B)
FORM_FUNCTION(85, 8277, M1X1, registers_8277)
FORM_FUNCTION(85, 84C5, M1X1, setup_84C5)
FORM_FUNCTION(85, 84D1, M1X1, scroll_84D1)
FORM_FUNCTION(85, 99AE, M0X0, blocks_99AE)
FORM_FUNCTION(85, 9A0F, M0X0, block_9A0F)
FORM_FUNCTION(85, 9A45, M0X0, word_9A45)
FORM_FUNCTION(85, 9A4D, M0X0, pointer_9A4D)
FORM_FUNCTION(85, 9A5C, M0X0, run_9A5C)
FORM_FUNCTION(85, BAC8, M0X0, upload_BAC8)

FORM_ALIAS(05, 84D1, nullptr, nullptr, nullptr, bank_05_84D1_M1X1)
FORM_ALIAS(85, 809B, bank_85_809B_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8277, nullptr, nullptr, nullptr, bank_85_8277_M1X1)
FORM_ALIAS(85, 84C5, nullptr, nullptr, nullptr, bank_85_84C5_M1X1)
FORM_ALIAS(85, 84D1, nullptr, nullptr, nullptr, bank_85_84D1_M1X1)
FORM_ALIAS(85, 99AE, bank_85_99AE_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 9A0F, bank_85_9A0F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 9A45, bank_85_9A45_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 9A4D, bank_85_9A4D_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 9A5C, bank_85_9A5C_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, BAC8, bank_85_BAC8_M0X0, nullptr, nullptr, nullptr)
