// Screen asset loaders of banks $01 and $81: one packed block each from a
// fixed place in the cartridge into a fixed work-RAM area, three of them
// followed by the set-up of the screen that uses it. 16-bit A and index,
// D = 0; the data bank is not used.
//   $E10A  $C7:1996 into $7F:0000
//   $E118  $C7:0B29 into $7F:C000
//   $E126  $E118, then the two-kart screen set-up $85:909B
//   $E12E  $E118, then the BG1-only screen set-up $85:9799
//   $E66C  $C3:1F7F into $7E:3B80 (colours 128-255 of CgramBuffer)
//   $E136  $E66C, then the eight-character screen set-up $83:FB04
#include "game/asset_loading/course_loaders.h"
#include "game/asset_loading/unpack.h"
#include "game/form.h"
#include "game/mode_setup/screens_records.h"
#include "game/screens/bg1_screen.h"
#include "game/screens/two_kart.h"

using form::kM0X0;
using form::Rt;
using form::twin;
using form::variant;

namespace {

// Unpackers into bank $7F and bank $7E.
constexpr form::Target kUnpack7F = variant(0x84E09E, kM0X0, bank_84_E09E_M0X0);
constexpr form::Target kUnpack7E = variant(0x84DF38, kM0X0, bank_84_DF38_M0X0);
// Screen set-ups.
constexpr form::Target kTwoKartSetup = variant(0x85909B, kM0X0, bank_85_909B_M0X0);
constexpr form::Target kBg1OnlySetup = variant(0x859799, kM0X0, bank_85_9799_M0X0);
constexpr form::Target kEightCharacterSetup = variant(0x83FB04, kM0X0, bank_83_FB04_M0X0);

template <uint8_t B>
constexpr form::Target kE118 = variant(Rt<B>::at(0xE118), kM0X0, twin<B>(bank_01_E118_M0X0, bank_81_E118_M0X0));
template <uint8_t B>
constexpr form::Target kE66C = variant(Rt<B>::at(0xE66C), kM0X0, twin<B>(bank_01_E66C_M0X0, bank_81_E66C_M0X0));

// Y = source address, A = source bank, X = destination offset, then the
// far call to the unpacker; RTS after it.
template <uint8_t B, uint16_t At, uint16_t Source, uint8_t Bank, uint16_t Dest>
uint32_t unpack_loader(CpuState *cpu, const form::Target &unpacker) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, At, 17);
  f.ldy16(Source);                                     // LDY #Source
  f.lda16(Bank);                                       // LDA #Bank
  f.ldx16(Dest);                                       // LDX #Dest
  FORM_TRY(f.jsl(At + 9, unpacker));                   // JSL unpacker
  FORM_BLOCK(f, At + 13, 6);
  return f.rts(At + 13);                               // RTS
}

template <uint8_t B>
uint32_t loader_E10A(CpuState *cpu) {
  return unpack_loader<B, 0xE10A, 0x1996, 0xC7, 0x0000>(cpu, kUnpack7F);
}
template <uint8_t B>
uint32_t loader_E118(CpuState *cpu) {
  return unpack_loader<B, 0xE118, 0x0B29, 0xC7, 0xC000>(cpu, kUnpack7F);
}
template <uint8_t B>
uint32_t loader_E66C(CpuState *cpu) {
  return unpack_loader<B, 0xE66C, 0x1F7F, 0xC3, 0x3B80>(cpu, kUnpack7E);
}

// JSR to the loader, JSL to the screen set-up, RTS.
template <uint8_t B, uint16_t At>
uint32_t chained_loader(CpuState *cpu, const form::Target &loader, const form::Target &setup) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, At, 6);
  FORM_TRY(f.jsr(At, loader));                         // JSR loader
  FORM_BLOCK(f, At + 3, 8);
  FORM_TRY(f.jsl(At + 3, setup));                      // JSL set-up
  FORM_BLOCK(f, At + 7, 6);
  return f.rts(At + 7);                                // RTS
}

template <uint8_t B>
uint32_t loader_E126(CpuState *cpu) {
  return chained_loader<B, 0xE126>(cpu, kE118<B>, kTwoKartSetup);
}
template <uint8_t B>
uint32_t loader_E12E(CpuState *cpu) {
  return chained_loader<B, 0xE12E>(cpu, kE118<B>, kBg1OnlySetup);
}
template <uint8_t B>
uint32_t loader_E136(CpuState *cpu) {
  return chained_loader<B, 0xE136>(cpu, kE66C<B>, kEightCharacterSetup);
}

}  // namespace

#define LOADER_FUNCTIONS(addr, body)           \
  FORM_FUNCTION(01, addr, M0X0, body)          \
  FORM_FUNCTION(81, addr, M0X0, body)          \
  FORM_ALIAS(01, addr, bank_01_##addr##_M0X0, nullptr, nullptr, nullptr) \
  FORM_ALIAS(81, addr, bank_81_##addr##_M0X0, nullptr, nullptr, nullptr)

LOADER_FUNCTIONS(E10A, loader_E10A)
LOADER_FUNCTIONS(E118, loader_E118)
LOADER_FUNCTIONS(E126, loader_E126)
LOADER_FUNCTIONS(E12E, loader_E12E)
LOADER_FUNCTIONS(E66C, loader_E66C)
LOADER_FUNCTIONS(E136, loader_E136)
#undef LOADER_FUNCTIONS
