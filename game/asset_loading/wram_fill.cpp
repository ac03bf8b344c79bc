// Work-RAM fills by DMA channel 0 through the work-RAM data port, and the
// fixed block unpacks of the mode start-up.
//
// A fill reads one fixed ROM byte for the whole transfer: $81:F637 for the
// plain fill, $81:F636 for the guarded one. The port address is one 17-bit
// counter over banks $7E and $7F, so a fill runs on from $7E:FFFF into
// $7F:0000 (and from $7F:FFFF into $7E:0000). Registers are reached through
// the data bank; D is 0.
#include "game/asset_loading/unpack.h"
#include "game/form.h"

using form::kM0X0;
using form::Rt;
using form::twin;
using form::variant;

namespace {

// From $F613 on: port address, bank, channel 0 set-up and start.
template <class F>
void fill_from_F613(F &f) {
  f.stx16(f.abs(0x2181));                              // STX $2181   WMADDL/M
  f.sep(0x20);                                         // SEP #$20
  f.and8(0x01);                                        // AND #$01
  f.sta8(f.abs(0x2183));                               // STA $2183   WMADDH
  f.lda8(0x81);                                        // LDA #$81
  f.sta8(f.abs(0x4304));                               // STA $4304   A1B0
  f.lda8(0x08);                                        // LDA #$08
  f.sta8(f.abs(0x4300));                               // STA $4300   fixed source, one register
  f.lda8(0x80);                                        // LDA #$80
  f.sta8(f.abs(0x4301));                               // STA $4301   WMDATA
  f.lda8(0x01);                                        // LDA #$01
  f.sta8(f.abs(0x420B));                               // STA $420B   start channel 0
  f.rep(0x20);                                         // REP #$20
}

// $F60A: fill Y bytes from bank (A & 1):X with the byte at $81:F637.
template <uint8_t B>
uint32_t wram_fill_F60A(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF60A, 60);
  f.sty16(f.abs(0x4305));                              // STY $4305   byte count
  f.ldy16(0xF637);                                     // LDY #$F637
  f.sty16(f.abs(0x4302));                              // STY $4302   source
  fill_from_F613(f);
  return f.rtl(0xF633);                                // RTL
}

// $F5F8: nothing while $0E50 is set; otherwise the fill with $81:F636.
template <uint8_t B>
uint32_t guarded_fill_F5F8(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF5F8, 11);
  f.pha16();                                           // PHA
  f.lda16(f.abs(0x0E50));                              // LDA $0E50
  if (f.bne()) goto skip;                              // BNE $F634
  FORM_BLOCK(f, 0xF5FE, 21);
  f.pla16();                                           // PLA
  f.sty16(f.abs(0x4305));                              // STY $4305
  f.ldy16(0xF636);                                     // LDY #$F636
  f.sty16(f.abs(0x4302));                              // STY $4302
                                                       // BRA $F613
  FORM_BLOCK(f, 0xF613, 47);
  fill_from_F613(f);
  return f.rtl(0xF633);                                // RTL
skip:
  FORM_BLOCK(f, 0xF634, 11);
  f.pla16();                                           // PLA
  return f.rtl(0xF635);                                // RTL
}

constexpr form::Target kUnpack7F = variant(0x84E09E, kM0X0, bank_84_E09E_M0X0);

// $E584 and $E592: one fixed block into bank $7F.
template <uint8_t B, uint16_t At, uint16_t Dest, uint16_t Src, uint16_t Bank>
uint32_t fixed_unpack(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, At, 17);
  f.ldx16(Dest);                                       // LDX #dest
  f.ldy16(Src);                                        // LDY #source
  f.lda16(Bank);                                       // LDA #bank
  FORM_TRY(f.jsl(At + 9, kUnpack7F));                  // JSL $84:E09E
  FORM_BLOCK(f, At + 13, 6);
  return f.rts(At + 13);                               // RTS
}

template <uint8_t B>
uint32_t unpack_E584(CpuState *cpu) {
  return fixed_unpack<B, 0xE584, 0x8000, 0x0594, 0x00C4>(cpu);
}
template <uint8_t B>
uint32_t unpack_E592(CpuState *cpu) {
  return fixed_unpack<B, 0xE592, 0x4400, 0x0000, 0x00C7>(cpu);
}

// $E5A0: 512 two-bitplane characters at $7F:4400 widened to four bitplanes
// at $7F:A000, bitplanes 2 and 3 empty. Word $1C counts the words.
template <uint8_t B>
uint32_t widen_E5A0(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE5A0, 20);
  f.phb();                                             // PHB
  f.lda16(0x007F);                                     // LDA #$007F
  f.pha16();                                           // PHA
  f.plb();                                             // PLB         DB = $7F, $00 stays
  f.ldx16(0x0000);                                     // LDX #$0000
  f.ldy16(0x0000);                                     // LDY #$0000
character:
  FORM_BLOCK(f, 0xE5AC, 7);
  f.lda16(0x0008);                                     // LDA #$0008
  f.sta16(f.dp(0x1C));                                 // STA $1C
planes01:
  FORM_BLOCK(f, 0xE5B1, 28);
  f.lda16(f.aby(0x4400));                              // LDA $4400,Y
  f.sta16(f.abx_w(0xA000));                            // STA $A000,X
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.iny();                                             // INY
  f.iny();                                             // INY
  f.dec16(f.dp(0x1C));                                 // DEC $1C
  if (f.bne()) goto planes01;                          // BNE $E5B1
  FORM_BLOCK(f, 0xE5BF, 7);
  f.lda16(0x0008);                                     // LDA #$0008
  f.sta16(f.dp(0x1C));                                 // STA $1C
planes23:
  FORM_BLOCK(f, 0xE5C4, 19);
  f.stz16(f.abx_w(0xA000));                            // STZ $A000,X
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.dec16(f.dp(0x1C));                                 // DEC $1C
  if (f.bne()) goto planes23;                          // BNE $E5C4
  FORM_BLOCK(f, 0xE5CD, 5);
  f.cpy16(0x2000);                                     // CPY #$2000
  if (f.bne()) goto character;                         // BNE $E5AC
  FORM_BLOCK(f, 0xE5D2, 14);
  f.plb();                                             // PLB         the stray $00
  f.plb();                                             // PLB         caller's DB
  return f.rts(0xE5D4);                                // RTS
}

template <uint8_t B>
constexpr form::Target kUnpackE592 = variant(Rt<B>::at(0xE592), kM0X0, bank_81_E592_M0X0);
template <uint8_t B>
constexpr form::Target kWiden = variant(Rt<B>::at(0xE5A0), kM0X0, bank_81_E5A0_M0X0);
template <uint8_t B>
constexpr form::Target kUnpackE584 = variant(Rt<B>::at(0xE584), kM0X0, bank_81_E584_M0X0);

// $E576: the three in the order $E592, $E5A0, $E584, with DB = $81.
template <uint8_t B>
uint32_t fixed_blocks_E576(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE576, 16);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  FORM_TRY(f.jsr(0xE579, kUnpackE592<B>));             // JSR $E592
  FORM_BLOCK(f, 0xE57C, 6);
  FORM_TRY(f.jsr(0xE57C, kWiden<B>));                  // JSR $E5A0
  FORM_BLOCK(f, 0xE57F, 6);
  FORM_TRY(f.jsr(0xE57F, kUnpackE584<B>));             // JSR $E584
  FORM_BLOCK(f, 0xE582, 10);
  f.plb();                                             // PLB
  return f.rtl(0xE583);                                // RTL
}

}  // namespace

FORM_FUNCTION(81, F60A, M0X0, wram_fill_F60A)
FORM_FUNCTION(81, F5F8, M0X0, guarded_fill_F5F8)
FORM_FUNCTION(01, E584, M0X0, unpack_E584)
FORM_FUNCTION(81, E584, M0X0, unpack_E584)
FORM_FUNCTION(01, E592, M0X0, unpack_E592)
FORM_FUNCTION(81, E592, M0X0, unpack_E592)
FORM_FUNCTION(81, E5A0, M0X0, widen_E5A0)
FORM_FUNCTION(81, E576, M0X0, fixed_blocks_E576)

FORM_ALIAS(81, F60A, bank_81_F60A_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, F5F8, bank_81_F5F8_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, E584, bank_01_E584_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, E584, bank_81_E584_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, E592, bank_01_E592_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, E592, bank_81_E592_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, E5A0, bank_81_E5A0_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, E576, bank_81_E576_M0X0, nullptr, nullptr, nullptr)
