// Fixed graphics loaders: packed blocks from fixed ROM places unpacked into
// bank $7F and sent to VRAM by DMA channel 0 (mode 1 towards VMDATAL/H).
//
// Every register store is a 16-bit store through the data bank, so each also
// writes the register after it; a store of X = $0001 at MDMAEN runs the
// transfer at once and writes $00 to HDMAEN. While the word $0E50 is set,
// $E9F0 loads nothing and $E86A leaves out its two transfers of $7F:C180 and
// $7F:C200 on.
#include "game/asset_loading/unpack.h"
#include "game/form.h"

using form::kM0X0;
using form::Rt;
using form::twin;
using form::variant;

namespace {

constexpr form::Target kUnpack7F = variant(0x84E09E, kM0X0, bank_84_E09E_M0X0);

template <class F>
void store(F &f, uint16_t reg, uint16_t value) {
  f.lda16(value);                                      // LDA #value
  f.sta16(f.abs(reg));                                 // STA reg
}

// One transfer: VMADD, source, bank, length, start.
template <class F>
void transfer(F &f, uint16_t vram, uint16_t src, uint16_t bytes) {
  store(f, 0x2116, vram);
  store(f, 0x4302, src);
  store(f, 0x4304, 0x007F);
  store(f, 0x4305, bytes);
  f.stx16(f.abs(0x420B));                              // STX $420B
}

// Unpacker arguments: Y = source, A = bank, X = destination in bank $7F.
template <class F>
void unpack_args(F &f, uint16_t src, uint16_t bank, uint16_t dest) {
  f.ldy16(src);                                        // LDY #source
  f.lda16(bank);                                       // LDA #bank
  f.ldx16(dest);                                       // LDX #dest
}

// $E856: VMAIN = $80, $C1:0000 into $7F:C000.
template <uint8_t B>
uint32_t loader_E856(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE856, 25);
  store(f, 0x2115, 0x0080);                            // VMAIN
  unpack_args(f, 0x0000, 0x00C1, 0xC000);
  FORM_TRY(f.jsl(0xE865, kUnpack7F));                  // JSL $84:E09E
  FORM_BLOCK(f, 0xE869, 6);
  return f.rts(0xE869);                                // RTS
}

template <uint8_t B>
constexpr form::Target kLoadE856 = variant(Rt<B>::at(0xE856), kM0X0, twin<B>(bank_01_E856_M0X0, bank_81_E856_M0X0));

// $E86A: the $C1:0000 block's parts to VRAM.
template <uint8_t B>
uint32_t loader_E86A(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE86A, 6);
  FORM_TRY(f.jsr(0xE86A, kLoadE856<B>));               // JSR $E856
  FORM_BLOCK(f, 0xE86D, 50);
  store(f, 0x2116, 0x4400);                            // VMADD
  store(f, 0x4300, 0x0001);                            // DMAP0 = $01, BBAD0 = $00
  store(f, 0x4301, 0x0018);                            // BBAD0 = $18, A1T0L = $00
  store(f, 0x4303, 0x7FC2);                            // A1T0H = $C2, A1B0 = $7F
  f.ldx16(0x0001);                                     // LDX #$0001
  f.lda16(f.abs(0x0E50));                              // LDA $0E50
  if (f.bne()) goto common;                            // BNE $E8B1
  FORM_BLOCK(f, 0xE893, 42);
  store(f, 0x4305, 0x1000);
  f.stx16(f.abs(0x420B));                              // STX $420B   $7F:C200 to $4400
  store(f, 0x2116, 0x4FB0);
  store(f, 0x4302, 0xC180);
  store(f, 0x4305, 0x0080);
  f.stx16(f.abs(0x420B));                              // STX $420B   $7F:C180 to $4FB0
common:
  FORM_BLOCK(f, 0xE8B1, 183);
  store(f, 0x2116, 0x4EB0);
  store(f, 0x4302, 0xC120);
  store(f, 0x4305, 0x0060);
  f.stx16(f.abs(0x420B));                              // STX $420B   $7F:C120 to $4EB0
  transfer(f, 0x5680, 0xD200, 0x00C0);
  transfer(f, 0x5780, 0xD2C0, 0x00C0);
  transfer(f, 0x6680, 0xD200, 0x00C0);
  transfer(f, 0x6780, 0xD2C0, 0x00C0);
  return f.rts(0xE932);                                // RTS
}

// $01:E933: the first 64 bytes of $7F:D200 and $7F:D2C0 to $5060 and $5160;
// channel 0's mode and register are left from an earlier transfer.
template <uint8_t B>
uint32_t loader_E933(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE933, 6);
  FORM_TRY(f.jsr(0xE933, kLoadE856<B>));               // JSR $E856
  FORM_BLOCK(f, 0xE936, 83);
  f.ldx16(0x0001);                                     // LDX #$0001
  transfer(f, 0x5060, 0xD200, 0x0040);
  transfer(f, 0x5160, 0xD2C0, 0x0040);
  return f.rts(0xE96F);                                // RTS
}

// $E9F0: unless $0E50: $C0:0903 to VRAM $4000, $84:9C19 to $5000 and $6000.
template <uint8_t B>
uint32_t loader_E9F0(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE9F0, 7);
  f.lda16(f.abs(0x0E50));                              // LDA $0E50
  if (f.bne()) goto skip;                              // BNE $E9EF
  FORM_BLOCK(f, 0xE9F5, 25);
  store(f, 0x2115, 0x0080);                            // VMAIN
  unpack_args(f, 0x0903, 0x00C0, 0xC000);
  FORM_TRY(f.jsl(0xEA04, kUnpack7F));                  // JSL $84:E09E
  FORM_BLOCK(f, 0xEA08, 62);
  store(f, 0x2116, 0x4000);
  f.ldx16(0x0001);                                     // LDX #$0001
  f.stx16(f.abs(0x4300));                              // STX $4300   DMAP0 = $01, BBAD0 = $00
  store(f, 0x4301, 0x0018);
  store(f, 0x4303, 0x7FC0);
  store(f, 0x4305, 0x0800);
  f.stx16(f.abs(0x420B));                              // STX $420B   $7F:C000 to $4000
  unpack_args(f, 0x9C19, 0x0084, 0x6C00);
  FORM_TRY(f.jsl(0xEA32, kUnpack7F));                  // JSL $84:E09E
  FORM_BLOCK(f, 0xEA36, 83);
  f.ldx16(0x0001);                                     // LDX #$0001
  transfer(f, 0x5000, 0x6C00, 0x0400);
  transfer(f, 0x6000, 0x6C00, 0x0400);
  return f.rts(0xEA6F);                                // RTS
skip:
  FORM_BLOCK(f, 0xE9EF, 6);
  return f.rts(0xE9EF);                                // RTS
}

// One $EA70 transfer, its channel mode set each time.
template <class F>
void mode_transfer(F &f, uint16_t vram, uint16_t src, uint16_t bytes) {
  store(f, 0x2116, vram);
  store(f, 0x4300, 0x1801);
  store(f, 0x4302, src);
  store(f, 0x4304, 0x007F);
  store(f, 0x4305, bytes);
  f.stx16(f.abs(0x420B));                              // STX $420B
}

// $EA70: $C3:0000 to VRAM $5200, $6200 and $6400, then three blocks left
// in bank $7F for later code.
template <uint8_t B>
uint32_t loader_EA70(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xEA70, 17);
  unpack_args(f, 0x0000, 0x00C3, 0xC000);
  FORM_TRY(f.jsl(0xEA79, kUnpack7F));                  // JSL $84:E09E
  FORM_BLOCK(f, 0xEA7D, 163);
  f.ldx16(0x0001);                                     // LDX #$0001
  mode_transfer(f, 0x5200, 0xC800, 0x0680);
  mode_transfer(f, 0x6200, 0xC800, 0x0400);
  mode_transfer(f, 0x6400, 0xCC80, 0x0280);
  unpack_args(f, 0x1C0E, 0x00C1, 0xCC00);
  FORM_TRY(f.jsl(0xEAF2, kUnpack7F));                  // JSL $84:E09E
  FORM_BLOCK(f, 0xEAF6, 17);
  unpack_args(f, 0x8000, 0x0084, 0xC800);
  FORM_TRY(f.jsl(0xEAFF, kUnpack7F));                  // JSL $84:E09E
  FORM_BLOCK(f, 0xEB03, 17);
  unpack_args(f, 0x0000, 0x00C6, 0xD580);
  FORM_TRY(f.jsl(0xEB0C, kUnpack7F));                  // JSL $84:E09E
  FORM_BLOCK(f, 0xEB10, 6);
  return f.rts(0xEB10);                                // RTS
}

template <uint8_t B>
constexpr form::Target kLoadE9F0 = variant(Rt<B>::at(0xE9F0), kM0X0, twin<B>(bank_01_E9F0_M0X0, bank_81_E9F0_M0X0));
template <uint8_t B>
constexpr form::Target kLoadEA70 = variant(Rt<B>::at(0xEA70), kM0X0, twin<B>(bank_01_EA70_M0X0, bank_81_EA70_M0X0));

// $E9E5: $E9F0, then $EA70.
template <uint8_t B>
uint32_t loader_E9E5(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE9E5, 6);
  FORM_TRY(f.jsr(0xE9E5, kLoadE9F0<B>));               // JSR $E9F0
  FORM_BLOCK(f, 0xE9E8, 6);
  FORM_TRY(f.jsr(0xE9E8, kLoadEA70<B>));               // JSR $EA70
  FORM_BLOCK(f, 0xE9EB, 6);
  return f.rts(0xE9EB);                                // RTS
}

}  // namespace

FORM_FUNCTION(01, E856, M0X0, loader_E856)
FORM_FUNCTION(81, E856, M0X0, loader_E856)
FORM_FUNCTION(01, E86A, M0X0, loader_E86A)
FORM_FUNCTION(81, E86A, M0X0, loader_E86A)
FORM_FUNCTION(01, E933, M0X0, loader_E933)
FORM_FUNCTION(01, E9E5, M0X0, loader_E9E5)
FORM_FUNCTION(81, E9E5, M0X0, loader_E9E5)
FORM_FUNCTION(01, E9F0, M0X0, loader_E9F0)
FORM_FUNCTION(81, E9F0, M0X0, loader_E9F0)
FORM_FUNCTION(01, EA70, M0X0, loader_EA70)
FORM_FUNCTION(81, EA70, M0X0, loader_EA70)

FORM_ALIAS(01, E856, bank_01_E856_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, E856, bank_81_E856_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, E86A, bank_01_E86A_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, E86A, bank_81_E86A_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, E933, bank_01_E933_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, E9E5, bank_01_E9E5_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, E9E5, bank_81_E9E5_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, E9F0, bank_01_E9F0_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, E9F0, bank_81_E9F0_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, EA70, bank_01_EA70_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, EA70, bank_81_EA70_M0X0, nullptr, nullptr, nullptr)
