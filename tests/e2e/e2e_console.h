// The whole console started on one of the assembled test cartridges the way
// game start does it (game registered, SnesInit on the ROM payload, the PPU
// drawing into a 256 x 256 frame buffer of pitch 1024), then driven frame by
// frame through RtlRunFrame with no window. The S-DSP output ring is drained
// after every frame into `left` and `right`, as the host audio path would.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/audio/apu.h"
#include "console/audio/dsp.h"
#include "console/audio_lock.h"
#include "console/cart/cart.h"
#include "console/ppu/ppu.h"
#include "console/snes/snes.h"
#include "machine/frame_driver.h"
#include "machine/frame_driver_internal.h"
#include "machine/game_rtl.h"
#include "machine/session.h"
#include "runtime/cpu_state.h"
#include "runtime/interp_bridge.h"
#include "support/captured_output.h"

namespace e2e {

// Appended in place: gcc 12 warns falsely (-Warray-bounds) about the
// temporaries of a chain of operator+ once it is inlined.
inline std::string cart_path(const char *name) {
  std::string path = BWK_E2E_CART_DIR;
  path += '/';
  path += name;
  path += ".sfc";
  return path;
}

inline std::vector<uint8_t> read_cart(const char *name) {
  std::ifstream f(cart_path(name), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// One frame-buffer pixel as 8-bit components.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

inline void PrintTo(const Rgb &c, std::ostream *os) { *os << "rgb(" << c.r << "," << c.g << "," << c.b << ")"; }

// A 5-bit component as the compositor writes it at full brightness:
// (v << 3) | (v >> 2).
constexpr int expand5(int v) { return (v << 3) | (v >> 2); }
// A BGR555 colour as it reaches the frame buffer at brightness 15.
constexpr Rgb from_bgr555(uint16_t c) { return {expand5(c & 31), expand5((c >> 5) & 31), expand5((c >> 10) & 31)}; }

class ConsoleRun : public ::testing::Test {
 protected:
  static constexpr int kPitch = 1024;

  void TearDown() override {
    if (g_ppu) PpuBeginDrawing(g_ppu, nullptr, 0, 0);
    snes_free(g_snes);
  }

  // Starts the console on the named cartridge.
  void boot(const char *name) {
    std::vector<uint8_t> image = read_cart(name);
    ASSERT_EQ(image.size(), 524288u) << cart_path(name) << " (assembled by the bwk_e2e_carts target with ca65 and ld65)";
    snes_free(g_snes);
    RtlSessionReset();
    RtlRegisterGame(&kGameInfo);
    testkit::CapturedOutput captured(testkit::kStdout);
    Snes *snes = SnesInit(image.data(), (int32_t)image.size());
    load_output_ = captured.out();
    ASSERT_NE(snes, nullptr) << load_output_;
    ASSERT_NE(snes->cart, nullptr);
    ASSERT_EQ(snes->cart->kind, kCartDspHiRom) << load_output_;
    RtlSessionReset();
    frame_driver_set_line_renderer(nullptr);
    frames_.assign(256 * kPitch, 0);
    PpuBeginDrawing(g_ppu, frames_.data(), kPitch, 0);
    left.clear();
    right.clear();
  }

  // One frame with this pad word, then the new S-DSP output.
  void run_frame(uint32_t pad = 0) {
    RtlRunFrame(pad);
    drain_audio();
  }

  void run_frames(int n, uint32_t pad = 0) {
    for (int i = 0; i < n; i++) run_frame(pad);
  }

  Rgb pixel(int x, int row) const {
    const uint8_t *p = frames_.data() + (size_t)row * kPitch + (size_t)x * 4;
    return {p[2], p[1], p[0]};
  }

  uint16_t wram16(uint32_t addr) const { return (uint16_t)(g_ram[addr] | g_ram[addr + 1] << 8); }

  // The drawn rows (224 of kPitch bytes).
  const uint8_t *frame_bytes() const { return frames_.data(); }

  std::vector<int16_t> left, right;

 private:
  void drain_audio() {
    Dsp *dsp = g_snes && g_snes->apu ? g_snes->apu->dsp : nullptr;
    if (!dsp) return;
    RtlApuLock();
    const uint32_t n = dsp_available(dsp);
    for (uint32_t i = 0; i < n; i++) {
      int16_t l = 0, r = 0;
      dsp_peek(dsp, i, &l, &r);
      left.push_back(l);
      right.push_back(r);
    }
    dsp_advance(dsp, n);
    RtlApuUnlock();
  }

  std::vector<uint8_t> frames_;
  std::string load_output_;
};

}  // namespace e2e
