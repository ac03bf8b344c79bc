// Sample-set loading (banks $01/$81): the dispatcher $F3AA chosen by the
// next-mode word dp $32 while the reload flag $0120 is armed, the set
// loaders that unpack one set to $7F:C000 and send it through the boot
// protocol, and the dispatch presets $F346/$F352.
//
// Set table at $F47E: 3-byte entries (address word, bank byte) by byte
// offset. Per-course entry offsets at $F46D by the course word $0126.
//
// Yields come only at the routines' own addresses (the $F352 presets that
// $F346 runs on into included); the blocks inside them charge their time
// without a deadline test, as their addresses come from a rebuilt listing.
#include "game/asset_loading/unpack.h"
#include "game/form.h"
#include "game/sound/sound.h"

using form::kM0X0;
using form::kM1X0;
using form::Rt;
using form::twin;
using form::variant;

namespace {

constexpr form::Target kUnpack = variant(0x84E09E, kM0X0, bank_84_E09E_M0X0);
constexpr form::Target kUpload = {0x81F504, {bank_81_F504_M0X0, nullptr, bank_81_F504_M1X0, nullptr}};
constexpr form::Target kDelay = {0x81F4FD, {bank_81_F4FD_M0X0, nullptr, bank_81_F4FD_M1X0, nullptr}};

template <uint8_t B>
constexpr form::Target kPresets = variant(Rt<B>::at(0xF346), kM0X0, twin<B>(bank_01_F346_M0X0, bank_81_F346_M0X0));
template <uint8_t B>
constexpr form::Target kPresetsSecond =
    variant(Rt<B>::at(0xF352), kM0X0, twin<B>(bank_01_F352_M0X0, bank_81_F352_M0X0));

// $F346, running on into $F352.
template <uint8_t B>
uint32_t presets_F346(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF346, 16);
  f.lda16(0x0001);                                     // LDA #$0001
  f.sta16(f.abs(0x0E0C));                              // STA $0E0C
  f.lda16(0x0004);                                     // LDA #$0004
  f.sta16(f.abs(0x0E18));                              // STA $0E18
  FORM_BLOCK(f, 0xF352, 33);
  f.lda16(0x7F00);                                     // LDA #$7F00
  f.sta16(f.dp(0x40));                                 // STA $40
  f.stz16(f.dp(0x42));                                 // STZ $42
  f.lda16(0x0001);                                     // LDA #$0001
  f.sta16(f.abs(0x0E46));                              // STA $0E46
  f.lda16(0x007C);                                     // LDA #$007C
  f.sta16(f.abs(0x0E48));                              // STA $0E48
  return f.rts(0xF365);                                // RTS
}

template <uint8_t B>
uint32_t presets_F352(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF352, 33);
  f.lda16(0x7F00);                                     // LDA #$7F00
  f.sta16(f.dp(0x40));                                 // STA $40
  f.stz16(f.dp(0x42));                                 // STZ $42
  f.lda16(0x0001);                                     // LDA #$0001
  f.sta16(f.abs(0x0E46));                              // STA $0E46
  f.lda16(0x007C);                                     // LDA #$007C
  f.sta16(f.abs(0x0E48));                              // STA $0E48
  return f.rts(0xF365);                                // RTS
}

// The shared load from $F427 with X = entry offset, and its tail at $F366.
template <uint8_t B>
uint32_t shared_load(Rt<B> &f) {
  FORM_STEP(f, 7);  // $F427
  f.lda16(f.abs(0x0E32));                              // LDA $0E32
  if (f.bne()) goto done;                              // BNE $F463
  FORM_STEP(f, 24);  // $F42C
  f.ldy16(f.abx(0xF47E));                              // LDY $F47E,X
  f.lda16(f.abx(0xF480));                              // LDA $F480,X
  f.and16(0x00FF);                                     // AND #$00FF
  f.ldx16(0xC000);                                     // LDX #$C000
  FORM_TRY(f.jsl(0xF438, kUnpack));                    // JSL $84:E09E
  FORM_STEP(f, 27);  // $F43C
  f.sep(0x20);                                         // SEP #$20
  f.stz8(f.abs(0x2143));                               // STZ $2143
  f.stz8(f.abs(0x2142));                               // STZ $2142
  f.stz8(f.abs(0x2141));                               // STZ $2141
  f.stz8(f.abs(0x2140));                               // STZ $2140
  FORM_TRY(f.jsl(0xF44A, kDelay));                     // JSL $81:F4FD
  FORM_STEP(f, 14);  // $F44E
  f.lda8(0x1F);                                        // LDA #$1F
  f.sta8(f.abs(0x2140));                               // STA $2140
  FORM_TRY(f.jsl(0xF453, kDelay));                     // JSL $81:F4FD
  FORM_STEP(f, 13);  // $F457
  f.ldy16(0xC000);                                     // LDY #$C000
  f.lda8(0x7F);                                        // LDA #$7F
  FORM_TRY(f.jsl(0xF45C, kUpload));                    // JSL $81:F504
  FORM_STEP(f, 3);  // $F460
  goto finish;                                         // JMP $F366
done:
  FORM_STEP(f, 6);  // $F463
  return f.rts(0xF463);                                // RTS
finish:
  FORM_STEP(f, 21);  // $F366
  f.rep(0x30);                                         // REP #$30
  f.stz16(f.abs(0x2140));                              // STZ $2140
  f.stz16(f.abs(0x2142));                              // STZ $2142
  FORM_TRY(f.jsl(0xF36E, kDelay));                     // JSL $81:F4FD
  FORM_STEP(f, 6);  // $F372
  return f.rts(0xF372);                                // RTS
}

// Loaders with presets: JSR $F346, LDX #offset, BRA $F427.
template <uint8_t B, uint16_t Entry, uint16_t Offset>
uint32_t preset_loader(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, Entry, 6);
  FORM_TRY(f.jsr(Entry, kPresets<B>));                 // JSR $F346
  FORM_STEP(f, 6);  // entry + 3
  f.ldx16(Offset);                                     // LDX #offset
  return shared_load(f);                               // BRA $F427
}

template <uint8_t B>
uint32_t loader_F3E8(CpuState *cpu) {
  return preset_loader<B, 0xF3E8, 0x0000>(cpu);
}
template <uint8_t B>
uint32_t loader_F3F0(CpuState *cpu) {
  return preset_loader<B, 0xF3F0, 0x0024>(cpu);
}
template <uint8_t B>
uint32_t loader_F40A(CpuState *cpu) {
  return preset_loader<B, 0xF40A, 0x0003>(cpu);
}

// $F3F8: entry offset 30, or 33 while $190E is not 0.
template <uint8_t B>
uint32_t loader_F3F8(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF3F8, 6);
  FORM_TRY(f.jsr(0xF3F8, kPresets<B>));                // JSR $F346
  FORM_STEP(f, 10);  // $F3FB
  f.ldx16(0x001E);                                     // LDX #$001E
  f.lda16(f.abs(0x190E));                              // LDA $190E
  if (f.beq()) goto load;                              // BEQ $F406
  FORM_STEP(f, 3);  // $F403
  f.ldx16(0x0021);                                     // LDX #$0021
load:
  FORM_STEP(f, 3);  // $F406
  return shared_load(f);                               // BRA $F427
}

template <uint8_t B>
uint32_t empty_F412(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF412, 6);
  return f.rts(0xF412);                                // RTS
}

template <uint8_t B>
uint32_t loader_F413(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF413, 6);
  f.ldx16(0x001B);                                     // LDX #$001B
  return shared_load(f);                               // BRA $F427
}

// $F418: the course's entry, unless $0E50 is set.
template <uint8_t B>
uint32_t loader_F418(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF418, 7);
  f.lda16(f.abs(0x0E50));                              // LDA $0E50
  if (f.bne()) goto done;                              // BNE $F463
  FORM_STEP(f, 15);  // $F41D
  f.ldx16(f.abs(0x0126));                              // LDX $0126
  f.lda16(f.abx(0xF46D));                              // LDA $F46D,X
  f.and16(0x00FF);                                     // AND #$00FF
  f.tax();                                             // TAX
  return shared_load(f);
done:
  FORM_STEP(f, 6);  // $F463
  return f.rts(0xF463);                                // RTS
}

// $F3AA: the dispatcher.
template <uint8_t B>
uint32_t dispatcher_F3AA(CpuState *cpu) {
  static constexpr form::Target kLoaders[15] = {
      variant(Rt<B>::at(0xF412), kM0X0, twin<B>(bank_01_F412_M0X0, bank_81_F412_M0X0)),  // 0
      variant(Rt<B>::at(0xF412), kM0X0, twin<B>(bank_01_F412_M0X0, bank_81_F412_M0X0)),  // 2
      variant(Rt<B>::at(0xF3E8), kM0X0, twin<B>(bank_01_F3E8_M0X0, bank_81_F3E8_M0X0)),  // 4
      variant(Rt<B>::at(0xF40A), kM0X0, twin<B>(bank_01_F40A_M0X0, bank_81_F40A_M0X0)),  // 6
      variant(Rt<B>::at(0xF40A), kM0X0, twin<B>(bank_01_F40A_M0X0, bank_81_F40A_M0X0)),  // 8
      variant(Rt<B>::at(0xF352), kM0X0, twin<B>(bank_01_F352_M0X0, bank_81_F352_M0X0)),  // 10
      variant(Rt<B>::at(0xF3F0), kM0X0, twin<B>(bank_01_F3F0_M0X0, bank_81_F3F0_M0X0)),  // 12
      variant(Rt<B>::at(0xF412), kM0X0, twin<B>(bank_01_F412_M0X0, bank_81_F412_M0X0)),  // 14
      variant(Rt<B>::at(0xF412), kM0X0, twin<B>(bank_01_F412_M0X0, bank_81_F412_M0X0)),  // 16
      variant(Rt<B>::at(0xF412), kM0X0, twin<B>(bank_01_F412_M0X0, bank_81_F412_M0X0)),  // 18
      variant(Rt<B>::at(0xF412), kM0X0, twin<B>(bank_01_F412_M0X0, bank_81_F412_M0X0)),  // 20
      variant(Rt<B>::at(0xF40A), kM0X0, twin<B>(bank_01_F40A_M0X0, bank_81_F40A_M0X0)),  // 22
      variant(Rt<B>::at(0xF3F8), kM0X0, twin<B>(bank_01_F3F8_M0X0, bank_81_F3F8_M0X0)),  // 24
      variant(Rt<B>::at(0xF412), kM0X0, twin<B>(bank_01_F412_M0X0, bank_81_F412_M0X0)),  // 26
      variant(Rt<B>::at(0xF412), kM0X0, twin<B>(bank_01_F412_M0X0, bank_81_F412_M0X0)),  // 28
  };
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF3AA, 7);
  f.lda16(f.abs(0x0120));                              // LDA $0120
  if (f.bne()) goto loaded;                            // BNE $F3A2
  FORM_STEP(f, 39);  // $F3AF
  f.dec16(f.abs(0x0120));                              // DEC $0120
  f.stz16(f.abs(0x0E0C));                              // STZ $0E0C
  f.stz16(f.abs(0x0E6A));                              // STZ $0E6A
  f.lda16(0x3F00);                                     // LDA #$3F00
  f.sta16(f.abs(0x2140));                              // STA $2140
  f.stz16(f.abs(0x2142));                              // STZ $2142
  FORM_TRY(f.jsl(0xF3C1, kDelay));                     // JSL $81:F4FD
  FORM_STEP(f, 10);  // $F3C5
  f.ldx16(f.dp(0x32));                                 // LDX $32
  return f.jump_table_own(0xF3C7, 0xF3CA, kLoaders, 15, kM0X0);  // JMP ($F3CA,X)
loaded:
  FORM_STEP(f, 9);  // $F3A2
  f.ldx16(f.dp(0x32));                                 // LDX $32
  f.cpx16(0x000A);                                     // CPX #$000A
  if (f.beq()) return f.jump(0xF3A7, kPresetsSecond<B>);  // BEQ $F352
  FORM_STEP(f, 6);  // $F3A9
  return f.rts(0xF3A9);                                // RTS
}

}  // namespace

#define SOUND_SAMPLE_SET_DEF(bank)                                                                         \
  FORM_FUNCTION(bank, F346, M0X0, presets_F346)                                                            \
  FORM_FUNCTION(bank, F352, M0X0, presets_F352)                                                            \
  FORM_FUNCTION(bank, F3AA, M0X0, dispatcher_F3AA)                                                         \
  FORM_FUNCTION(bank, F3E8, M0X0, loader_F3E8)                                                             \
  FORM_FUNCTION(bank, F3F0, M0X0, loader_F3F0)                                                             \
  FORM_FUNCTION(bank, F3F8, M0X0, loader_F3F8)                                                             \
  FORM_FUNCTION(bank, F40A, M0X0, loader_F40A)                                                             \
  FORM_FUNCTION(bank, F412, M0X0, empty_F412)                                                              \
  FORM_FUNCTION(bank, F413, M0X0, loader_F413)                                                             \
  FORM_FUNCTION(bank, F418, M0X0, loader_F418)                                                             \
  FORM_ALIAS(bank, F346, bank_##bank##_F346_M0X0, nullptr, nullptr, nullptr)                               \
  FORM_ALIAS(bank, F352, bank_##bank##_F352_M0X0, nullptr, nullptr, nullptr)                               \
  FORM_ALIAS(bank, F3AA, bank_##bank##_F3AA_M0X0, nullptr, nullptr, nullptr)                               \
  FORM_ALIAS(bank, F3E8, bank_##bank##_F3E8_M0X0, nullptr, nullptr, nullptr)                               \
  FORM_ALIAS(bank, F3F0, bank_##bank##_F3F0_M0X0, nullptr, nullptr, nullptr)                               \
  FORM_ALIAS(bank, F3F8, bank_##bank##_F3F8_M0X0, nullptr, nullptr, nullptr)                               \
  FORM_ALIAS(bank, F40A, bank_##bank##_F40A_M0X0, nullptr, nullptr, nullptr)                               \
  FORM_ALIAS(bank, F412, bank_##bank##_F412_M0X0, nullptr, nullptr, nullptr)                               \
  FORM_ALIAS(bank, F413, bank_##bank##_F413_M0X0, nullptr, nullptr, nullptr)                               \
  FORM_ALIAS(bank, F418, bank_##bank##_F418_M0X0, nullptr, nullptr, nullptr)

SOUND_SAMPLE_SET_DEF(01)
SOUND_SAMPLE_SET_DEF(81)
