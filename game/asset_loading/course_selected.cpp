// Course-selected loaders of banks $01 and $81 (16-bit A and index, data
// bank $01 or $81, which reaches the tables, the low-RAM words and the
// registers):
//   $E970 unpacks the course's graphics block, chosen through the pointer
//         table $EBD3 (3-byte entries), into $7F:4000 and sends
//         $7F:4000-$455F to VRAM $4C00 and $7F:4600-$475F to VRAM $4F00;
//         $0E30 gets a value derived from the course words.
//   $EB11 unpacks the table block $87:FDBA into $7F:0000 and copies the 192
//         bytes at the variant's offset (word table $EB4B indexed by $0126)
//         and then the block's first 64 bytes to $0B00-$0BFF.
#include "game/asset_loading/course_loaders.h"
#include "game/asset_loading/unpack.h"
#include "game/form.h"
#include "game/mode_setup/course_words.h"

using form::interp;
using form::kM0X0;
using form::Rt;
using form::twin;
using form::variant;

namespace {

// Index helper of the course set-up; not translated yet.
template <uint8_t B>
constexpr form::Target kVariantIndex = variant(Rt<B>::at(0xE84C), kM0X0, twin<B>(bank_01_E84C_M0X0, bank_81_E84C_M0X0));  // X = $0126 + ($0126 >> 1)
// Unpacker into bank $7F.
constexpr form::Target kUnpack7F = variant(0x84E09E, kM0X0, bank_84_E09E_M0X0);

template <uint8_t B>
uint32_t course_graphics_E970(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE970, 6);
  FORM_TRY(f.jsr(0xE970, kVariantIndex<B>));           // JSR $E84C
  FORM_BLOCK(f, 0xE973, 10);
  f.ldy16(f.abs(0x0126));                              // LDY $0126
  f.cpy16(0x000E);                                     // CPY #$000E
  if (f.bne()) goto store_value;                       // BNE $E97E
  FORM_BLOCK(f, 0xE97B, 3);
  f.ldy16(0x000C);                                     // LDY #$000C
store_value:
  FORM_BLOCK(f, 0xE97E, 15);
  f.sty16(f.abs(0x0E30));                              // STY $0E30
  f.ldy16(f.abs(0x0124));                              // LDY $0124
  f.cpy16(0x0013);                                     // CPY #$0013
  if (f.bne()) goto unpack;                            // BNE $E992
  FORM_BLOCK(f, 0xE989, 11);
  f.ldy16(0x0002);                                     // LDY #$0002
  f.sty16(f.abs(0x0E30));                              // STY $0E30
  f.ldx16(0x0003);                                     // LDX #$0003
unpack:
  FORM_BLOCK(f, 0xE992, 24);
  f.ldy16(f.abx(0xEBD3));                              // LDY $EBD3,X
  f.lda16(f.abx(0xEBD5));                              // LDA $EBD5,X
  f.and16(0x00FF);                                     // AND #$00FF
  f.ldx16(0x4000);                                     // LDX #$4000
  FORM_TRY(f.jsl(0xE99E, kUnpack7F));                  // JSL $84:E09E
  FORM_BLOCK(f, 0xE9A2, 96);
  f.lda16(0x0080);                                     // LDA #$0080
  f.sta16(f.abs(0x2115));                              // STA $2115
  f.lda16(0x4C00);                                     // LDA #$4C00
  f.sta16(f.abs(0x2116));                              // STA $2116
  f.ldx16(0x0001);                                     // LDX #$0001
  f.stx16(f.abs(0x4300));                              // STX $4300
  f.lda16(0x0018);                                     // LDA #$0018
  f.sta16(f.abs(0x4301));                              // STA $4301
  f.lda16(0x7F40);                                     // LDA #$7F40
  f.sta16(f.abs(0x4303));                              // STA $4303
  f.lda16(0x0560);                                     // LDA #$0560
  f.sta16(f.abs(0x4305));                              // STA $4305
  f.stx16(f.abs(0x420B));                              // STX $420B
  f.lda16(0x4F00);                                     // LDA #$4F00
  f.sta16(f.abs(0x2116));                              // STA $2116
  f.lda16(0x4600);                                     // LDA #$4600
  f.sta16(f.abs(0x4302));                              // STA $4302
  f.lda16(0x007F);                                     // LDA #$007F
  f.sta16(f.abs(0x4304));                              // STA $4304
  f.lda16(0x0160);                                     // LDA #$0160
  f.sta16(f.abs(0x4305));                              // STA $4305
  f.stx16(f.abs(0x420B));                              // STX $420B
  return f.rts(0xE9E4);                                // RTS
}

template <uint8_t B>
uint32_t course_table_EB11(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xEB11, 17);
  f.ldy16(0xFDBA);                                     // LDY #$FDBA
  f.lda16(0x0087);                                     // LDA #$0087
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsl(0xEB1A, kUnpack7F));                  // JSL $84:E09E
  FORM_BLOCK(f, 0xEB1E, 16);
  f.ldy16(f.abs(0x0126));                              // LDY $0126
  f.ldx16(f.aby(0xEB4B));                              // LDX $EB4B,Y
  f.ldy16(0x0000);                                     // LDY #$0000
  f.sep(0x20);                                         // SEP #$20
variant_part:
  FORM_BLOCK(f, 0xEB29, 19);
  f.lda8(f.lngx(0x7F0000));                            // LDA $7F0000,X
  f.sta8(f.aby_w(0x0B00));                             // STA $0B00,Y
  f.inx();                                             // INX
  f.iny();                                             // INY
  f.cpy16(0x00C0);                                     // CPY #$00C0
  if (f.bne()) goto variant_part;                      // BNE $EB29
  FORM_BLOCK(f, 0xEB37, 3);
  f.ldx16(0x0000);                                     // LDX #$0000
fixed_tail:
  FORM_BLOCK(f, 0xEB3A, 19);
  f.lda8(f.lngx(0x7F0000));                            // LDA $7F0000,X
  f.sta8(f.aby_w(0x0B00));                             // STA $0B00,Y
  f.inx();                                             // INX
  f.iny();                                             // INY
  f.cpy16(0x0100);                                     // CPY #$0100
  if (f.bcc()) goto fixed_tail;                        // BCC $EB3A
  FORM_BLOCK(f, 0xEB48, 9);
  f.rep(0x20);                                         // REP #$20
  return f.rts(0xEB4A);                                // RTS
}

}  // namespace

FORM_FUNCTION(01, E970, M0X0, course_graphics_E970)
FORM_FUNCTION(81, E970, M0X0, course_graphics_E970)
FORM_FUNCTION(01, EB11, M0X0, course_table_EB11)
FORM_FUNCTION(81, EB11, M0X0, course_table_EB11)

FORM_ALIAS(01, E970, bank_01_E970_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, E970, bank_81_E970_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, EB11, bank_01_EB11_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, EB11, bank_81_EB11_M0X0, nullptr, nullptr, nullptr)
