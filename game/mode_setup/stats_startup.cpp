// Statistics-screen start-up $E2F3 (banks $01 and $81): the common PPU
// start-up, the block at $C0:0BB7 unpacked to $7F:0000 and sent to VRAM
// word $4000 by DMA channel 0 (the store to $420B also clears HDMAEN), then
// $C7:1996 over it at $7F:0000, $C7:0B29 at $7F:C000, $C7:0000 at
// $7F:4400, and the statistics-screen set-up of bank $85. The register
// stores go through the caller's data bank.
#include "game/asset_loading/unpack.h"
#include "game/form.h"
#include "game/mode_setup/mode_start.h"
#include "game/mode_setup/screens_records.h"
#include "game/screens/stats_screen.h"

using form::kM0X0;
using form::Rt;
using form::twin;
using form::variant;

namespace {

constexpr form::Target kUnpack7F = variant(0x84E09E, kM0X0, bank_84_E09E_M0X0);
constexpr form::Target kStatisticsSetup = variant(0x85BB35, kM0X0, bank_85_BB35_M0X0);

template <uint8_t B>
constexpr form::Target kPpuStartup = variant(Rt<B>::at(0xE50D), kM0X0, twin<B>(bank_01_E50D_M0X0, bank_81_E50D_M0X0));
template <uint8_t B>
constexpr form::Target kUnpackC70000 =
    variant(Rt<B>::at(0xE592), kM0X0, twin<B>(bank_01_E592_M0X0, bank_81_E592_M0X0));

template <uint8_t B>
uint32_t statistics_startup_E2F3(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE2F3, 6);
  FORM_TRY(f.jsr(0xE2F3, kPpuStartup<B>));             // JSR $E50D
  FORM_BLOCK(f, 0xE2F6, 17);
  f.ldy16(0x0BB7);                                     // LDY #$0BB7
  f.lda16(0x00C0);                                     // LDA #$00C0
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsl(0xE2FF, kUnpack7F));                  // JSL $84:E09E
  FORM_BLOCK(f, 0xE303, 73);
  f.lda16(0x4000);                                     // LDA #$4000
  f.sta16(f.abs(0x2116));                              // STA $2116     VRAM word $4000
  f.lda16(0x0080);                                     // LDA #$0080
  f.sta16(f.abs(0x2115));                              // STA $2115     VMAIN $80; $2116 := $00
  f.lda16(0x0001);                                     // LDA #$0001
  f.sta16(f.abs(0x4300));                              // STA $4300     DMAP0: two registers
  f.lda16(0x0018);                                     // LDA #$0018
  f.sta16(f.abs(0x4301));                              // STA $4301     BBAD0 = VMDATAL, A1T0L = $00
  f.lda16(0x7F00);                                     // LDA #$7F00
  f.sta16(f.abs(0x4303));                              // STA $4303     A1T0H = $00, A1B0 = $7F
  f.lda16(0x0800);                                     // LDA #$0800
  f.sta16(f.abs(0x4305));                              // STA $4305     2048 bytes
  f.ldx16(0x0001);                                     // LDX #$0001
  f.stx16(f.abs(0x420B));                              // STX $420B     MDMAEN = 1, HDMAEN = 0
  f.ldy16(0x1996);                                     // LDY #$1996
  f.lda16(0x00C7);                                     // LDA #$00C7
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsl(0xE336, kUnpack7F));                  // JSL $84:E09E
  FORM_BLOCK(f, 0xE33A, 17);
  f.ldy16(0x0B29);                                     // LDY #$0B29
  f.lda16(0x00C7);                                     // LDA #$00C7
  f.ldx16(0xC000);                                     // LDX #$C000
  FORM_TRY(f.jsl(0xE343, kUnpack7F));                  // JSL $84:E09E
  FORM_BLOCK(f, 0xE347, 6);
  FORM_TRY(f.jsr(0xE347, kUnpackC70000<B>));           // JSR $E592
  FORM_BLOCK(f, 0xE34A, 8);
  FORM_TRY(f.jsl(0xE34A, kStatisticsSetup));           // JSL $85:BB35
  FORM_BLOCK(f, 0xE34E, 6);
  return f.rts(0xE34E);                                // RTS
}

}  // namespace

FORM_FUNCTION(01, E2F3, M0X0, statistics_startup_E2F3)
FORM_FUNCTION(81, E2F3, M0X0, statistics_startup_E2F3)
FORM_ALIAS(01, E2F3, bank_01_E2F3_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, E2F3, bank_81_E2F3_M0X0, nullptr, nullptr, nullptr)
