// VRAM row copies, the channel-0 DMA descriptor and the multiplier word
// fills of bank $81 (16-bit A and index on entry; no direct-page access).
//
// Rows: 32 little-endian words at $7F:X go through the VRAM data port, the
// port's address set by the caller's A. A `VramDmaDescriptor` (10 bytes at
// DB:X) holds VMAIN, the VRAM word address, DMAP0, BBAD0, the source address
// and bank and the byte count. A `WordFillDescriptor` (7 bytes at DB:X)
// holds the fill word, the destination address and bank and the byte count;
// the word goes into M7A with M7B = $0101, and channel 0 copies the product
// registers MPYL/MPYM to the destination. A `WordFillList` is a run of
// descriptor offsets in the data bank ended by a word 0.
#include "game/asset_loading/vram_jobs.h"
#include "game/form.h"

using form::kM0X0;
using form::Rt;
using form::variant;

namespace {

constexpr form::Target kRowCopy = variant(0x819409, kM0X0, bank_81_9409_M0X0);
constexpr form::Target kTwoRows = variant(0x8193FA, kM0X0, bank_81_93FA_M0X0);
constexpr form::Target kWordFill = variant(0x819587, kM0X0, bank_81_9587_M0X0);
constexpr form::Target kWordFillList = variant(0x819578, kM0X0, bank_81_9578_M0X0);

// $940F: the row loop, 32 words from $7F:X to the data port, then RTS.
template <class F>
uint32_t row_words_940F(F &f) {
next_word:
  FORM_BLOCK(f, 0x940F, 19);
  f.lda16(f.lngx(0x7F0000));                           // LDA $7F0000,X
  f.sta16(f.abs(0x2118));                              // STA $2118
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.dey();                                             // DEY
  if (f.bne()) goto next_word;                         // BNE $940F
  FORM_BLOCK(f, 0x941B, 6);
  return f.rts(0x941B);                                // RTS
}

// $9409: one row at VRAM word A; VMAIN as the caller left it.
template <uint8_t B>
uint32_t row_copy_9409(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x9409, 8);
  f.sta16(f.abs(0x2116));                              // STA $2116
  f.ldy16(0x0020);                                     // LDY #$0020
  return row_words_940F(f);
}

// $93FA: a row at A and the next 64 source bytes at A + $100. The second
// row is the code of $9409, run on into from $9404.
template <uint8_t B>
uint32_t two_rows_93FA(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x93FA, 18);
  f.ldy16(0x0080);                                     // LDY #$0080
  f.sty16(f.abs(0x2115));                              // STY $2115   VMAIN = $80
  f.pha16();                                           // PHA
  FORM_TRY(f.jsr(0x9401, kRowCopy));                   // JSR $9409
  FORM_BLOCK(f, 0x9404, 18);
  f.pla16();                                           // PLA
  f.clc();                                             // CLC
  f.adc16(0x0100);                                     // ADC #$0100
  f.sta16(f.abs(0x2116));                              // STA $2116   (code of $9409)
  f.ldy16(0x0020);                                     // LDY #$0020
  return row_words_940F(f);
}

// $CBE4: row pairs at $5000, $5020 and $5040 from $7F:8000, $8280, $8500;
// the last pair by a jump, so $93FA returns to this routine's caller.
template <uint8_t B>
uint32_t three_row_pairs_CBE4(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xCBE4, 12);
  f.lda16(0x5000);                                     // LDA #$5000
  f.ldx16(0x8000);                                     // LDX #$8000
  FORM_TRY(f.jsr(0xCBEA, kTwoRows));                   // JSR $93FA
  FORM_BLOCK(f, 0xCBED, 12);
  f.lda16(0x5020);                                     // LDA #$5020
  f.ldx16(0x8280);                                     // LDX #$8280
  FORM_TRY(f.jsr(0xCBF3, kTwoRows));                   // JSR $93FA
  FORM_BLOCK(f, 0xCBF6, 9);
  f.lda16(0x5040);                                     // LDA #$5040
  f.ldx16(0x8500);                                     // LDX #$8500
  return f.jump(0xCBFC, kTwoRows);                     // JMP $93FA
}

// $94F4: channel 0 and the VRAM port from the descriptor at DB:X, then
// the transfer. Each word store also sets the register after it.
template <uint8_t B>
uint32_t vram_dma_94F4(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x94F4, 78);
  f.lda16(f.abx(0x0003));                              // LDA $0003,X
  f.sta16(f.abs(0x4300));                              // STA $4300   DMAP0, BBAD0
  f.lda16(f.abx(0x0005));                              // LDA $0005,X
  f.sta16(f.abs(0x4302));                              // STA $4302   A1T0
  f.lda16(f.abx(0x0007));                              // LDA $0007,X
  f.sta16(f.abs(0x4304));                              // STA $4304   A1B0 (and DAS0L)
  f.lda16(f.abx(0x0008));                              // LDA $0008,X
  f.sta16(f.abs(0x4305));                              // STA $4305   DAS0
  f.lda16(f.abx(0x0000));                              // LDA $0000,X
  f.sta16(f.abs(0x2115));                              // STA $2115   VMAIN (and VMADDL)
  f.lda16(f.abx(0x0001));                              // LDA $0001,X
  f.sta16(f.abs(0x2116));                              // STA $2116   VMADD
  f.sep(0x30);                                         // SEP #$30
  f.lda8(0x01);                                        // LDA #$01
  f.sta8(f.abs(0x420B));                               // STA $420B
  f.rep(0x30);                                         // REP #$30
  return f.rtl(0x9521);                                // RTL
}

// $9587: the fill word through the multiplier (M7A = word, M7B = $0101),
// channel 0 reading MPYL/MPYM into the destination.
template <uint8_t B>
uint32_t word_fill_9587(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x9587, 89);
  f.phy16();                                           // PHY
  f.sep(0x20);                                         // SEP #$20
  f.lda8(f.abx(0x0000));                               // LDA $0000,X
  f.sta8(f.abs(0x211B));                               // STA $211B
  f.lda8(f.abx(0x0001));                               // LDA $0001,X
  f.sta8(f.abs(0x211B));                               // STA $211B   M7A = fill word
  f.lda8(0x01);                                        // LDA #$01
  f.sta8(f.abs(0x211C));                               // STA $211C
  f.sta8(f.abs(0x211C));                               // STA $211C   M7B = $0101
  f.ldy16(0x3481);                                     // LDY #$3481
  f.sty16(f.abs(0x4300));                              // STY $4300   B to A, MPYL/MPYM
  f.ldy16(f.abx(0x0002));                              // LDY $0002,X
  f.sty16(f.abs(0x4302));                              // STY $4302
  f.lda8(f.abx(0x0004));                               // LDA $0004,X
  f.sta8(f.abs(0x4304));                               // STA $4304
  f.ldy16(f.abx(0x0005));                              // LDY $0005,X
  f.sty16(f.abs(0x4305));                              // STY $4305
  f.lda8(0x01);                                        // LDA #$01
  f.sta8(f.abs(0x420B));                               // STA $420B
  f.rep(0x20);                                         // REP #$20
  f.ply16();                                           // PLY
  return f.rtl(0x95BE);                                // RTL
}

// $9578: runs the word fill of every offset in the list at DB:X.
template <uint8_t B>
uint32_t word_fill_list_9578(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x9578, 2);
  f.txy();                                             // TXY
next_descriptor:
  FORM_BLOCK(f, 0x9579, 7);
  f.ldx16(f.aby(0x0000));                              // LDX $0000,Y
  if (f.beq()) goto done;                              // BEQ $9586
  FORM_BLOCK(f, 0x957E, 8);
  FORM_TRY(f.jsl(0x957E, kWordFill));                  // JSL $819587
  FORM_BLOCK(f, 0x9582, 7);
  f.iny();                                             // INY
  f.iny();                                             // INY
  goto next_descriptor;                                // BRA $9579
done:
  FORM_BLOCK(f, 0x9586, 6);
  return f.rtl(0x9586);                                // RTL
}

// $94C2: the list at $81:94CE, with the data bank set to $81.
template <uint8_t B>
uint32_t rom_fill_list_94C2(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x94C2, 21);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  f.ldx16(0x94CE);                                     // LDX #$94CE
  FORM_TRY(f.jsl(0x94C8, kWordFillList));              // JSL $819578
  FORM_BLOCK(f, 0x94CC, 10);
  f.plb();                                             // PLB
  return f.rtl(0x94CD);                                // RTL
}

}  // namespace

FORM_FUNCTION(81, 9409, M0X0, row_copy_9409)
FORM_FUNCTION(81, 93FA, M0X0, two_rows_93FA)
FORM_FUNCTION(81, CBE4, M0X0, three_row_pairs_CBE4)
FORM_FUNCTION(81, 94F4, M0X0, vram_dma_94F4)
FORM_FUNCTION(81, 9587, M0X0, word_fill_9587)
FORM_FUNCTION(81, 9578, M0X0, word_fill_list_9578)
FORM_FUNCTION(81, 94C2, M0X0, rom_fill_list_94C2)

FORM_ALIAS(81, 9409, bank_81_9409_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, 93FA, bank_81_93FA_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, CBE4, bank_81_CBE4_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, 94F4, bank_81_94F4_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, 9587, bank_81_9587_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, 9578, bank_81_9578_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, 94C2, bank_81_94C2_M0X0, nullptr, nullptr, nullptr)
