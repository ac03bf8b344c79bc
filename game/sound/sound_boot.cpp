// The boot-protocol upload to the sound CPU ($81:F504), its stream-byte
// fetch ($81:F56C) and the fixed delay between port commands ($81:F4FD).
//
// Block stream: (length word, address word, length data bytes)..., ended by
// a header of length 0 whose address is where the sound CPU starts. Bytes
// come from [dp $10-$12] + Y; at Y = $8000 the bank byte steps and Y
// restarts at 0.
#include "game/form.h"
#include "game/sound/sound.h"

using form::kM1X0;
using form::Rt;
using form::variant;

namespace {

constexpr uint16_t kPort0 = 0x2140, kPort1 = 0x2141, kPort2 = 0x2142, kPort3 = 0x2143;

constexpr form::Target kFetch = variant(0x81F56C, kM1X0, bank_81_F56C_M1X0);

// $F504 (M set by its first instruction, X = 0).
template <uint8_t B>
uint32_t upload_F504(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF504, 16);
  f.sep(0x20);                                         // SEP #$20
  f.sty16(f.dp(0x10));                                 // STY $10
  f.sta8(f.dp(0x12));                                  // STA $12
  f.ldy16(0x0000);                                     // LDY #$0000
  f.ldx16(0xBBAA);                                     // LDX #$BBAA
ready:
  FORM_BLOCK(f, 0xF510, 7);
  f.cpx16(f.abs(kPort0));                              // CPX $2140
  if (f.bne()) goto ready;                             // BNE $F510
  FORM_BLOCK(f, 0xF515, 2);
  f.lda8(0xCC);                                        // LDA #$CC
header:
  FORM_BLOCK(f, 0xF517, 9);
  f.pha8();                                            // PHA
  FORM_TRY(f.jsr(0xF518, kFetch));                     // JSR $F56C
  FORM_BLOCK(f, 0xF51B, 9);
  f.xba();                                             // XBA
  FORM_TRY(f.jsr(0xF51C, kFetch));                     // JSR $F56C
  FORM_BLOCK(f, 0xF51F, 11);
  f.xba();                                             // XBA
  f.tax();                                             // TAX
  FORM_TRY(f.jsr(0xF521, kFetch));                     // JSR $F56C
  FORM_BLOCK(f, 0xF524, 10);
  f.sta8(f.abs(kPort2));                               // STA $2142
  FORM_TRY(f.jsr(0xF527, kFetch));                     // JSR $F56C
  FORM_BLOCK(f, 0xF52A, 25);
  f.sta8(f.abs(kPort3));                               // STA $2143
  f.cpx16(0x0001);                                     // CPX #$0001
  f.lda8(0x00);                                        // LDA #$00
  f.rol_a8();                                          // ROL A
  f.sta8(f.abs(kPort1));                               // STA $2141
  f.adc8(0x7F);                                        // ADC #$7F
  f.pla8();                                            // PLA
  f.sta8(f.abs(kPort0));                               // STA $2140
kick_echo:
  FORM_BLOCK(f, 0xF53C, 6);
  f.cmp8(f.abs(kPort0));                               // CMP $2140
  if (f.bne()) goto kick_echo;                         // BNE $F53C
  FORM_BLOCK(f, 0xF541, 2);
  if (f.bvs()) goto data;                              // BVS $F544
  FORM_BLOCK(f, 0xF543, 6);
  return f.rtl(0xF543);                                // RTL
data:
  FORM_BLOCK(f, 0xF544, 6);
  FORM_TRY(f.jsr(0xF544, kFetch));                     // JSR $F56C
  FORM_BLOCK(f, 0xF547, 5);
  f.xba();                                             // XBA
  f.lda8(0x00);                                        // LDA #$00
send:
  FORM_BLOCK(f, 0xF54A, 15);
  f.rep(0x20);                                         // REP #$20
  f.sta16(f.abs(kPort0));                              // STA $2140
  f.sep(0x20);                                         // SEP #$20
  f.dex();                                             // DEX
  if (f.beq()) goto last;                              // BEQ $F561
  FORM_BLOCK(f, 0xF554, 9);
  f.xba();                                             // XBA
  FORM_TRY(f.jsr(0xF555, kFetch));                     // JSR $F56C
  FORM_BLOCK(f, 0xF558, 3);
  f.xba();                                             // XBA
byte_echo:
  FORM_BLOCK(f, 0xF559, 6);
  f.cmp8(f.abs(kPort0));                               // CMP $2140
  if (f.bne()) goto byte_echo;                         // BNE $F559
  FORM_BLOCK(f, 0xF55E, 5);
  f.inc_a8();                                          // INC A
  goto send;                                           // BRA $F54A
last:
  FORM_BLOCK(f, 0xF561, 6);
  f.cmp8(f.abs(kPort0));                               // CMP $2140
  if (f.bne()) goto last;                              // BNE $F561
kick:
  FORM_BLOCK(f, 0xF566, 4);
  f.adc8(0x03);                                        // ADC #$03
  if (f.beq()) goto kick;                              // BEQ $F566
  FORM_BLOCK(f, 0xF56A, 3);
  goto header;                                         // BRA $F517
}

// $F56C (M = 1, X = 0).
template <uint8_t B>
uint32_t fetch_F56C(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF56C, 13);
  f.lda8(f.indly(0x10));                               // LDA [$10],Y
  f.iny();                                             // INY
  f.cpy16(0x8000);                                     // CPY #$8000
  if (f.bne()) goto done;                              // BNE $F579
  FORM_BLOCK(f, 0xF574, 8);
  f.inc8(f.dp(0x12));                                  // INC $12
  f.ldy16(0x0000);                                     // LDY #$0000
done:
  FORM_BLOCK(f, 0xF579, 6);
  return f.rts(0xF579);                                // RTS
}

// $F4FD (M either, X = 0).
template <uint8_t B>
uint32_t delay_F4FD(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF4FD, 3);
  f.ldx16(0x4000);                                     // LDX #$4000
loop:
  FORM_BLOCK(f, 0xF500, 4);
  f.dex();                                             // DEX
  if (f.bne()) goto loop;                              // BNE $F500
  FORM_BLOCK(f, 0xF503, 6);
  return f.rtl(0xF503);                                // RTL
}

}  // namespace

FORM_FUNCTION_GATED(81, F504, M0X0, upload_F504)
FORM_FUNCTION_GATED(81, F504, M1X0, upload_F504)
FORM_FUNCTION(81, F56C, M1X0, fetch_F56C)
FORM_FUNCTION(81, F4FD, M0X0, delay_F4FD)
FORM_FUNCTION(81, F4FD, M1X0, delay_F4FD)
FORM_ALIAS(81, F504, bank_81_F504_M0X0, nullptr, bank_81_F504_M1X0, nullptr)
FORM_ALIAS(81, F56C, nullptr, nullptr, bank_81_F56C_M1X0, nullptr)
FORM_ALIAS(81, F4FD, bank_81_F4FD_M0X0, nullptr, bank_81_F4FD_M1X0, nullptr)
