#include "machine/session.h"
#include "support/scene_cart.h"

#include <cstring>

#include "console/audio/apu.h"
#include "console/audio/apu_sync.h"
#include "console/audio/dsp.h"
#include "console/audio/spc.h"
#include "console/audio_lock.h"
#include "console/ppu/ppu.h"
#include "console/snes/snes.h"
#include "machine/frame_driver.h"
#include "machine/frame_driver_internal.h"
#include "machine/game_rtl.h"
#include "runtime/cpu_state.h"
#include "runtime/dispatch.h"
#include "runtime/interp_bridge.h"
#include "runtime/korvex_stack.h"

namespace testkit {

namespace {

// Reset, native mode: screen on, backdrop colour 0, V-IRQ at line 112,
// NMI and V-IRQ enabled, then WAI forever.
const std::vector<uint8_t> kReset = {
    0x78,              // SEI
    0x18, 0xFB,        // CLC; XCE
    0xC2, 0x30,        // REP #$30
    0xA2, 0xFF, 0x01,  // LDX #$01FF
    0x9A,              // TXS
    0xE2, 0x20,        // SEP #$20
    0xA9, 0x0F,        // LDA #$0F
    0x8D, 0x00, 0x21,  // STA $2100
    0x9C, 0x21, 0x21,  // STZ $2121
    0x9C, 0x22, 0x21,  // STZ $2122
    0x9C, 0x22, 0x21,  // STZ $2122
    0xA9, 0x70,        // LDA #112
    0x8D, 0x09, 0x42,  // STA $4209
    0x9C, 0x0A, 0x42,  // STZ $420A
    0xA9, 0xA0,        // LDA #$A0
    0x8D, 0x00, 0x42,  // STA $4200
    0x58,              // CLI
    0xCB,              // loop: WAI
    0x80, 0xFD,        // BRA loop
};

// NMI: count the frame, backdrop = (n * 8) ^ n, port 0 = n.
const std::vector<uint8_t> kNmi = {
    0xC2, 0x30,        // REP #$30
    0x48, 0xDA,        // PHA; PHX
    0xE2, 0x20,        // SEP #$20
    0xAD, 0x10, 0x42,  // LDA $4210
    0xC2, 0x20,        // REP #$20
    0xE6, 0x10,        // INC $10
    0xA5, 0x10,        // LDA $10
    0x0A, 0x0A, 0x0A,  // ASL A x3
    0x45, 0x10,        // EOR $10
    0x29, 0xFF, 0x7F,  // AND #$7FFF
    0x85, 0x12,        // STA $12
    0xE2, 0x20,        // SEP #$20
    0x9C, 0x21, 0x21,  // STZ $2121
    0xA5, 0x12,        // LDA $12
    0x8D, 0x22, 0x21,  // STA $2122
    0xA5, 0x13,        // LDA $13
    0x8D, 0x22, 0x21,  // STA $2122
    0xA5, 0x10,        // LDA $10
    0x8D, 0x40, 0x21,  // STA $2140
    0xC2, 0x30,        // REP #$30
    0xFA, 0x68,        // PLX; PLA
    0x40,              // RTI
};

// V-IRQ: acknowledge, backdrop = colour ^ $7FFF for the lower band.
const std::vector<uint8_t> kIrq = {
    0xC2, 0x30,        // REP #$30
    0x48,              // PHA
    0xE2, 0x20,        // SEP #$20
    0xAD, 0x11, 0x42,  // LDA $4211
    0x9C, 0x21, 0x21,  // STZ $2121
    0xC2, 0x20,        // REP #$20
    0xA5, 0x12,        // LDA $12
    0x49, 0xFF, 0x7F,  // EOR #$7FFF
    0xE2, 0x20,        // SEP #$20
    0x8D, 0x22, 0x21,  // STA $2122
    0xEB,              // XBA
    0x8D, 0x22, 0x21,  // STA $2122
    0xC2, 0x30,        // REP #$30
    0x68,              // PLA
    0x40,              // RTI
};

// Audio program at $0200: voice 0's pitch (high byte) follows port 0.
const uint8_t kSpcProgram[] = {
    0x8F, 0x03, 0xF2,  // MOV $F2,#$03
    0xE4, 0xF4,        // loop: MOV A,$F4
    0x28, 0x1F,        // AND A,#$1F
    0x08, 0x08,        // OR A,#$08
    0xC4, 0xF3,        // MOV $F3,A
    0x2F, 0xF6,        // BRA loop
};

void start_audio(Apu *apu) {
  memcpy(apu->ram + 0x0200, kSpcProgram, sizeof kSpcProgram);
  // Directory at $0300: sample 0 starts and loops at $0400, two BRR blocks
  // of a saw wave (shift 11, filter 0; the second ends and loops).
  apu->ram[0x0300] = 0x00;
  apu->ram[0x0301] = 0x04;
  apu->ram[0x0302] = 0x00;
  apu->ram[0x0303] = 0x04;
  for (int b = 0; b < 2; b++) {
    uint8_t *block = apu->ram + 0x0400 + 9 * b;
    block[0] = (uint8_t)(0xB0 | (b == 1 ? 0x03 : 0x00));
    for (int i = 0; i < 8; i++) {
      const int hi = (2 * i + 8 * b) % 16 - 8, lo = (2 * i + 1 + 8 * b) % 16 - 8;
      block[1 + i] = (uint8_t)(((hi & 15) << 4) | (lo & 15));
    }
  }
  Dsp *dsp = apu->dsp;
  const uint8_t regs[][2] = {
      {0x6C, 0x38},  // FLG: echo writes off, noise rate $18
      {0x5D, 0x03},  // DIR
      {0x0C, 0x7F}, {0x1C, 0x7F},  // main volume
      {0x2C, 0x00}, {0x3C, 0x00}, {0x4D, 0x00},  // no echo
      {0x00, 0x40}, {0x01, 0x30}, {0x02, 0x00}, {0x03, 0x10}, {0x04, 0x00}, {0x05, 0x00}, {0x07, 0x7F},
      {0x10, 0x20}, {0x11, 0x28}, {0x12, 0x00}, {0x13, 0x08}, {0x14, 0x00}, {0x15, 0x00}, {0x17, 0x40},
      {0x3D, 0x02},  // voice 1 plays noise
      {0x5C, 0x00}, {0x4C, 0x03},  // key on voices 0 and 1
  };
  for (const auto &r : regs) dsp_write(dsp, r[0], r[1]);
  apu->spc->pc = 0x0200;
  apu->spc->sp = 0xEF;
}

}  // namespace

CartBuilder scene_cart() {
  CartBuilder cart = CartBuilder::dsp_hirom();
  cart.place(0x008000, kReset).place(0x008100, kNmi).place(0x008200, kIrq);
  cart.reset_vector(0x8000).nmi_vector(0x8100).irq_vector(0x8200);
  return cart;
}

bool SceneConsole::start(const GameInfo *game) { return start(game, scene_cart()); }

bool SceneConsole::start(const GameInfo *game, const CartBuilder &cart) {
  stop();
  image_ = cart.build();
  // The session as a fresh process starts it.
  RtlSessionReset();
  saved_game_ = g_rtl_game_info;
  static const DispatchEntry kNone[1] = {};
  cpu_select_program(kNone, 0, nullptr, 0);
  RtlRegisterGame(game);
  if (!SnesInit(image_.data(), (int32_t)image_.size())) {
    cpu_select_program(nullptr, 0, nullptr, 0);
    g_rtl_game_info = saved_game_;
    return false;
  }
  started_ = true;
  cpu_state_init(&g_cpu, g_ram);
  frame_driver_set_line_renderer(nullptr);
  start_audio(g_snes->apu);
  frame_.assign((size_t)kWidth * 240, 0);
  PpuBeginDrawing(g_ppu, reinterpret_cast<uint8_t *>(frame_.data()), kWidth * 4, 0);
  return true;
}

void SceneConsole::stop() {
  if (!started_) return;
  started_ = false;
  if (g_ppu) PpuBeginDrawing(g_ppu, nullptr, 0, 0);
  snes_free(g_snes);
  g_rom = nullptr;
  cpu_select_program(nullptr, 0, nullptr, 0);
  RtlSessionReset();
  g_rtl_game_info = saved_game_;
}

std::vector<int16_t> SceneConsole::drain_audio() {
  std::vector<int16_t> out;
  Dsp *dsp = g_snes && g_snes->apu ? g_snes->apu->dsp : nullptr;
  if (!dsp) return out;
  RtlApuLock();
  const uint32_t n = dsp_available(dsp);
  for (uint32_t i = 0; i < n; i++) {
    int16_t l = 0, r = 0;
    dsp_peek(dsp, i, &l, &r);
    out.push_back(l);
    out.push_back(r);
  }
  dsp_advance(dsp, n);
  RtlApuUnlock();
  return out;
}

uint16_t SceneConsole::scene_frames() { return (uint16_t)(g_ram[0x10] | g_ram[0x11] << 8); }

}  // namespace testkit
