// Whole-console output of the assembled cartridges, held against digests
// recorded from a known-good build: every picture, the S-DSP output and the
// machine state at the end (work RAM, video memories, audio RAM, the game
// CPU's registers and clocks, the beam and its interrupt bookkeeping). Any
// change in what is drawn or heard, or in the time of a single access, moves
// one of them; a change of work order that is meant to leave the output as
// it was is checked here.
//
// When a change is meant to alter the output, the failure message gives the
// new digests to record.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/audio/apu.h"
#include "console/audio/apu_sync.h"
#include "console/audio/dsp.h"
#include "console/cpu/interp816.h"
#include "console/ppu/ppu.h"
#include "e2e_console.h"
#include "runtime/korvex_stack.h"
#include "support/scene_cart.h"

namespace {

// FNV-1a, 64 bits.
struct Digest {
  uint64_t h = 0xCBF29CE484222325ull;
  void bytes(const void *p, size_t n) {
    const uint8_t *b = static_cast<const uint8_t *>(p);
    for (size_t i = 0; i < n; i++) h = (h ^ b[i]) * 0x100000001B3ull;
  }
  template <typename T>
  void value(T v) {
    bytes(&v, sizeof v);
  }
};

struct Digests {
  uint64_t picture, audio, state;
};

std::string hex(uint64_t v) {
  char s[24];
  snprintf(s, sizeof s, "0x%016llXull", (unsigned long long)v);
  return s;
}

uint64_t frozen_clock() { return 0; }

// Every module the run reaches as a fresh process has it, so that the
// digests do not depend on what ran before in the same test program.
void fresh_modules() {
  g_memsel = 0;
  interp_bridge_reset_between_frames();
  interp_bridge_reset_dynamic_cache();
  uint8_t fresh_bridge[kInterpBridgeRbStateSize] = {'S', 'R', 'B', 'I'};
  interp_bridge_rb_state_load(fresh_bridge);
  KorvexStackReset();
}

class GoldenRun : public e2e::ConsoleRun {
 protected:
  void SetUp() override { rtl_apu_set_pacing_clock(frozen_clock); }
  void TearDown() override {
    e2e::ConsoleRun::TearDown();
    rtl_apu_set_pacing_clock(nullptr);
  }

  void fresh_boot(const char *cart) {
    boot(cart);
    fresh_modules();
  }

  // Runs `frames` frames, the pad word of frame f given by pad(f).
  template <typename Pad>
  Digests run(int frames, Pad pad) {
    Digest picture, audio;
    const uint64_t insns0 = interp816_insns_total(), cycles0 = interp816_cycles_total();
    for (int f = 0; f < frames; f++) {
      run_frame(pad(f));
      picture.bytes(frame_bytes(), 224 * kPitch);
      for (size_t i = 0; i < left.size(); i++) {
        audio.value(left[i]);
        audio.value(right[i]);
      }
      left.clear();
      right.clear();
    }
    Digest state;
    state.bytes(g_ram, sizeof g_ram);
    state.bytes(g_ppu->vram, sizeof g_ppu->vram);
    state.bytes(g_ppu->cgram, sizeof g_ppu->cgram);
    state.bytes(g_ppu->oam, sizeof g_ppu->oam);
    state.bytes(g_ppu->high_oam, sizeof g_ppu->high_oam);
    if (g_sram && g_sram_size > 0) state.bytes(g_sram, (size_t)g_sram_size);
    const Apu *apu = g_snes->apu;
    state.bytes(apu->ram, sizeof apu->ram);
    state.value(apu->cycles);
    state.value(apu->total_cycles);
    state.bytes(apu->in_ports, sizeof apu->in_ports);
    state.bytes(apu->out_ports, sizeof apu->out_ports);
    for (const ApuTimer &t : apu->timer) {
      state.value(t.prescale);
      state.value(t.divider);
      state.value(t.counter);
    }
    state.value(g_cpu.master);
    state.value(g_cpu.cycles);
    for (uint16_t r : {g_cpu.a, g_cpu.x, g_cpu.y, g_cpu.s, g_cpu.d}) state.value(r);
    for (uint8_t r : {g_cpu.db, g_cpu.pb, g_cpu.p}) state.value(r);
    const Snes *s = g_snes;
    state.value(s->master_clock);
    state.value(s->h_pos);
    state.value(s->v_pos);
    state.value(s->apu_catchup);
    for (uint32_t v : {s->irq_count, s->irq_missed_frames, s->irq_late_count, s->irq_late_position, s->irq_lateness,
                       s->vtime_behind_count, s->vtime_behind_position})
      state.value(v);
    state.value(s->irq_flag);
    state.value(s->auto_joy_timer);
    state.value(interp816_insns_total() - insns0);
    state.value(interp816_cycles_total() - cycles0);
    return {picture.h, audio.h, state.h};
  }

  static void expect(const Digests &got, const Digests &want) {
    EXPECT_EQ(got.picture, want.picture) << "pictures; record " << hex(got.picture);
    EXPECT_EQ(got.audio, want.audio) << "S-DSP output; record " << hex(got.audio);
    EXPECT_EQ(got.state, want.state) << "machine state; record " << hex(got.state);
  }
};

TEST_F(GoldenRun, Cartridges) {
  struct Case {
    const char *cart;
    int frames;
    Digests want;
  } cases[] = {
      {"picture", 40, {0xECD97188A7CAC5F5ull, 0x7DA144B97D054B25ull, 0x2C5981FDF6F5B0ADull}},
      {"sound", 90, {0x0FF454CBD53E2325ull, 0x9A6A4D6277478905ull, 0x7030B3BDAF2E03EDull}},
      {"input", 40, {0x99AC8AF289BC5325ull, 0x223260AB4C6EA7C5ull, 0x9E0FA98793861020ull}},
      {"battery", 20, {0xD02399D9B29A2325ull, 0x55964CF2561AB955ull, 0xF7A9DD8364315F32ull}},
      {"dma_regs", 20, {0xD02399D9B29A2325ull, 0x17D9C15239D081D5ull, 0xD39ACFF29116F8BEull}},
      {"busy", 40, {0x2D8A1A79D6C69389ull, 0xBA88752508435625ull, 0xE0F2E6DD705DEB22ull}},
      {"mode7_hdma", 40, {0x015C1189742394D7ull, 0x9689D25237449315ull, 0x3DD1DF88F7D5ADAAull}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cart);
    ASSERT_NO_FATAL_FAILURE(fresh_boot(c.cart));
    // A pad word that changes every few frames (directions and buttons).
    const Digests got = run(c.frames, [](int f) { return (uint32_t)((f / 5) * 0x0111u) & 0xFFF0u; });
    expect(got, c.want);
  }
}

// The scene cartridge of the tests' support code: a V-IRQ and the NMI
// delivered by the frame driver into interpreted handlers, and an audio
// program driven through port 0.
TEST_F(GoldenRun, SceneCartridge) {
  testkit::SceneConsole scene;
  ASSERT_TRUE(scene.start(&kGameInfo));
  fresh_modules();
  Digest picture, audio;
  for (int f = 0; f < 60; f++) {
    RtlRunFrame(0);
    const std::vector<uint32_t> frame = scene.picture_copy();
    picture.bytes(frame.data(), frame.size() * sizeof frame[0]);
    const std::vector<int16_t> samples = scene.drain_audio();
    audio.bytes(samples.data(), samples.size() * sizeof samples[0]);
  }
  Digest state;
  state.bytes(g_ram, sizeof g_ram);
  state.bytes(g_snes->apu->ram, sizeof g_snes->apu->ram);
  state.value(g_cpu.master);
  state.value(g_cpu.cycles);
  state.value(g_snes->irq_count);
  expect({picture.h, audio.h, state.h}, {0x70CA5F9EBFA6BF25ull, 0x8D05BF6C0172A801ull, 0xE8554C7935B777C6ull});
  scene.stop();
}

}  // namespace
