// The per-screen vertical-blank handlers, the service chain they share, the
// handshake claim without work, and the per-frame counter routine.
//
// The handshake word $00:0044 (long addressing, whatever D and DB): 0 lets
// the next handler do the frame's work and take the word ($FFFF); the
// game's interpreted code clears it again.
#include "game/form.h"
#include "game/frame_core/frame_core.h"
#include "game/frame_core/input.h"
#include "game/mode_setup/screens_records.h"
#include "game/scene/scene.h"
#include "game/screens/bg1_screen.h"
#include "game/screens/mode7_screen.h"
#include "game/screens/stats_screen.h"
#include "game/screens/two_kart.h"
#include "game/sound/sound.h"

using form::interp;
using form::kM0X0;
using form::Rt;
using form::twin;
using form::variant;

namespace {

constexpr uint32_t kHandshake = 0x000044;

// Near callees of the handlers, in the handler's own bank.
template <uint8_t B>
constexpr form::Target kOamUpload = variant(Rt<B>::at(0x946E), kM0X0, twin<B>(bank_00_946E_M0X0, bank_80_946E_M0X0));
template <uint8_t B>
constexpr form::Target kVramQueueFlush =
    variant(Rt<B>::at(0x8E01), kM0X0, twin<B>(bank_00_8E01_M0X0, bank_80_8E01_M0X0));
template <uint8_t B>
constexpr form::Target kServiceChain =
    variant(Rt<B>::at(0x81B5), kM0X0, twin<B>(bank_00_81B5_M0X0, bank_80_81B5_M0X0));
template <uint8_t B>
constexpr form::Target kJoypadRead = variant(Rt<B>::at(0x843C), kM0X0, twin<B>(bank_00_843C_M0X0, bank_80_843C_M0X0));
template <uint8_t B>
constexpr form::Target kQuitCheck = variant(Rt<B>::at(0x9EB2), kM0X0, twin<B>(bank_00_9EB2_M0X0, bank_80_9EB2_M0X0));
template <uint8_t B>
constexpr form::Target kSoundService =
    variant(Rt<B>::at(0x9632), kM0X0, twin<B>(bank_00_9632_M0X0, bank_80_9632_M0X0));

// Screen routines, far calls with 16-bit registers.
constexpr form::Target kModeSevenScreen = variant(0x85989F, kM0X0, bank_85_989F_M0X0);
constexpr form::Target kTwoKartFrameLogic = variant(0x8590B1, kM0X0, bank_85_90B1_M0X0);
// Every handler's screen routine is named below with its function; one
// without would run in the interpreter.
template <uint32_t Screen>
constexpr form::Target kScreen = interp(Screen);
template <>
constexpr form::Target kScreen<0x83FB76> = variant(0x83FB76, kM0X0, bank_83_FB76_M0X0);
template <>
constexpr form::Target kScreen<0x85809B> = variant(0x85809B, kM0X0, bank_85_809B_M0X0);
template <>
constexpr form::Target kScreen<0x8590D7> = variant(0x8590D7, kM0X0, bank_85_90D7_M0X0);
template <>
constexpr form::Target kScreen<0x8597C0> = variant(0x8597C0, kM0X0, bank_85_97C0_M0X0);
template <>
constexpr form::Target kScreen<0x85BBAE> = variant(0x85BBAE, kM0X0, bank_85_BBAE_M0X0);

// Handlers $8237, $824D, $8263, $8279 and $82E4: claim the frame, send the
// sprite table, run the screen's routine, then the service chain.
template <uint8_t B, uint16_t H, uint32_t Screen>
uint32_t vblank_handler(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, H, 8);
  f.lda16(f.lng(kHandshake));                          // LDA $000044
  if (f.bne()) goto done;                              // BNE H+$15
  FORM_BLOCK(f, H + 0x06, 14);
  f.dec_a16();                                         // DEC A
  f.sta16(f.lng(kHandshake));                          // STA $000044
  FORM_TRY(f.jsr(H + 0x0B, kOamUpload<B>));            // JSR $946E
  FORM_BLOCK(f, H + 0x0E, 8);
  FORM_TRY(f.jsl(H + 0x0E, kScreen<Screen>));          // JSL screen routine
  FORM_BLOCK(f, H + 0x12, 6);
  FORM_TRY(f.jsr(H + 0x12, kServiceChain<B>));         // JSR $81B5
done:
  FORM_BLOCK(f, H + 0x15, 6);
  return f.rts(H + 0x15);                              // RTS
}

template <uint8_t B>
uint32_t handler_8237(CpuState *cpu) {
  return vblank_handler<B, 0x8237, 0x85809B>(cpu);  // eight-character screen
}
template <uint8_t B>
uint32_t handler_824D(CpuState *cpu) {
  return vblank_handler<B, 0x824D, 0x8590D7>(cpu);  // two-kart screen
}
template <uint8_t B>
uint32_t handler_8263(CpuState *cpu) {
  return vblank_handler<B, 0x8263, 0x8597C0>(cpu);  // BG1-only screen
}
template <uint8_t B>
uint32_t handler_8279(CpuState *cpu) {
  return vblank_handler<B, 0x8279, 0x85BBAE>(cpu);  // statistics screen
}
template <uint8_t B>
uint32_t handler_82E4(CpuState *cpu) {
  return vblank_handler<B, 0x82E4, 0x83FB76>(cpu);  // brightness from $0078
}

// $83A7, the Mode 7 screen's handler: the VRAM queue goes first, and the
// screen routine runs also when the handshake is taken.
template <uint8_t B>
uint32_t handler_83A7(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x83A7, 8);
  f.lda16(f.lng(kHandshake));                          // LDA $000044
  if (f.bne()) goto taken;                             // BNE $83C0
  FORM_BLOCK(f, 0x83AD, 14);
  f.dec_a16();                                         // DEC A
  f.sta16(f.lng(kHandshake));                          // STA $000044
  FORM_TRY(f.jsr(0x83B2, kVramQueueFlush<B>));         // JSR $8E01
  FORM_BLOCK(f, 0x83B5, 6);
  FORM_TRY(f.jsr(0x83B5, kOamUpload<B>));              // JSR $946E
  FORM_BLOCK(f, 0x83B8, 8);
  FORM_TRY(f.jsl(0x83B8, kModeSevenScreen));           // JSL $85:989F
  FORM_BLOCK(f, 0x83BC, 6);
  FORM_TRY(f.jsr(0x83BC, kServiceChain<B>));           // JSR $81B5
  FORM_BLOCK(f, 0x83BF, 6);
  return f.rts(0x83BF);                                // RTS
taken:
  FORM_BLOCK(f, 0x83C0, 8);
  FORM_TRY(f.jsl(0x83C0, kModeSevenScreen));           // JSL $85:989F
  FORM_BLOCK(f, 0x83C4, 6);
  return f.rts(0x83C4);                                // RTS
}

// $81B5, the service chain: sound requests, joypads, then the quit check
// on the joypad words just read.
template <uint8_t B>
uint32_t service_chain_81B5(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x81B5, 6);
  FORM_TRY(f.jsr(0x81B5, kSoundService<B>));           // JSR $9632
  FORM_BLOCK(f, 0x81B8, 6);
  FORM_TRY(f.jsr(0x81B8, kJoypadRead<B>));             // JSR $843C
  FORM_BLOCK(f, 0x81BB, 6);
  FORM_TRY(f.jsr(0x81BB, kQuitCheck<B>));              // JSR $9EB2
  FORM_BLOCK(f, 0x81BE, 6);
  return f.rts(0x81BE);                                // RTS
}

// $81DD: takes the handshake for this frame without doing its work.
template <uint8_t B>
uint32_t claim_81DD(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x81DD, 8);
  f.lda16(f.lng(kHandshake));                          // LDA $000044
  if (f.bne()) goto done;                              // BNE $81E8
  FORM_BLOCK(f, 0x81E3, 8);
  f.dec_a16();                                         // DEC A
  f.sta16(f.lng(kHandshake));                          // STA $000044
done:
  FORM_BLOCK(f, 0x81E8, 6);
  return f.rts(0x81E8);                                // RTS
}

// $80CA: frame counter dp $38, fade step $015E = $0060, then the two-kart
// screen's per-frame logic.
template <uint8_t B>
uint32_t frame_tick_80CA(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x80CA, 23);
  f.inc16(f.dp(0x38));                                 // INC $38
  f.lda16(0x0060);                                     // LDA #$0060
  f.sta16(f.abs(0x015E));                              // STA $015E
  FORM_TRY(f.jsl(0x80D2, kTwoKartFrameLogic));         // JSL $85:90B1
  FORM_BLOCK(f, 0x80D6, 6);
  return f.rts(0x80D6);                                // RTS
}

}  // namespace

FORM_FUNCTION(00, 8237, M0X0, handler_8237)
FORM_FUNCTION(80, 8237, M0X0, handler_8237)
FORM_FUNCTION(00, 824D, M0X0, handler_824D)
FORM_FUNCTION(80, 824D, M0X0, handler_824D)
FORM_FUNCTION(00, 8263, M0X0, handler_8263)
FORM_FUNCTION(80, 8263, M0X0, handler_8263)
FORM_FUNCTION(00, 8279, M0X0, handler_8279)
FORM_FUNCTION(80, 8279, M0X0, handler_8279)
FORM_FUNCTION(00, 82E4, M0X0, handler_82E4)
FORM_FUNCTION(80, 82E4, M0X0, handler_82E4)
FORM_FUNCTION(00, 83A7, M0X0, handler_83A7)
FORM_FUNCTION(80, 83A7, M0X0, handler_83A7)
FORM_FUNCTION(00, 81B5, M0X0, service_chain_81B5)
FORM_FUNCTION(80, 81B5, M0X0, service_chain_81B5)
FORM_FUNCTION(00, 81DD, M0X0, claim_81DD)
FORM_FUNCTION(80, 81DD, M0X0, claim_81DD)
FORM_FUNCTION(00, 80CA, M0X0, frame_tick_80CA)

FORM_ALIAS(00, 8237, bank_00_8237_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, 8237, bank_80_8237_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(00, 824D, bank_00_824D_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, 824D, bank_80_824D_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(00, 8263, bank_00_8263_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, 8263, bank_80_8263_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(00, 8279, bank_00_8279_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, 8279, bank_80_8279_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(00, 82E4, bank_00_82E4_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, 82E4, bank_80_82E4_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(00, 83A7, bank_00_83A7_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, 83A7, bank_80_83A7_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(00, 81B5, bank_00_81B5_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, 81B5, bank_80_81B5_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(00, 81DD, bank_00_81DD_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, 81DD, bank_80_81DD_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(00, 80CA, bank_00_80CA_M0X0, nullptr, nullptr, nullptr)
