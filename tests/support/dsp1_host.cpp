/*
 * Creates a DSP-1 isolated from the surroundings and drives it by polling: time passes only
 * through advance, which wait_ready calls between status reads, and command builds whole exchanges
 * from these steps.
 */
#include "support/dsp1_host.h"

#include <gtest/gtest.h>

namespace testkit {

Dsp1Ptr make_hle_dsp1() {
  TempDir dir;
  // Declared after dir, so it is destroyed first and the working directory is left before its
  // removal.
  ScopedCwd cwd(dir.path());
  ScopedEnv env("QUELLFORGE_DSP1_ROM", nullptr);
  Dsp1Ptr d(dsp1_create());
  dsp1_load_firmware(d.get(), nullptr);
  return d;
}

void Dsp1Host::advance(uint64_t clocks) {
  master_ += clocks;
  dsp1_sync(dsp_, master_);
}

bool Dsp1Host::wait_ready(int max_polls) {
  for (int i = 0; i < max_polls; ++i) {
    if (sr() & 0x80) return true;
    advance(16);
  }
  // One last look, since the final advance may have raised the bit.
  return (sr() & 0x80) != 0;
}

void Dsp1Host::write_word(uint16_t w) {
  write(static_cast<uint8_t>(w));
  write(static_cast<uint8_t>(w >> 8));
}

int16_t Dsp1Host::read_word() {
  uint8_t lo = read();
  uint8_t hi = read();
  return static_cast<int16_t>(lo | (hi << 8));
}

// A timeout records a failure but does not stop the exchange, so the returned vector still has one
// entry per requested result.
std::vector<int16_t> Dsp1Host::command(uint8_t cmd, const std::vector<int16_t> &params,
                                       int results) {
  std::vector<int16_t> out;
  EXPECT_TRUE(wait_ready()) << "chip not ready for command " << int(cmd);
  write(cmd);
  for (int16_t p : params) {
    EXPECT_TRUE(wait_ready()) << "chip not ready for a parameter of " << int(cmd);
    write_word(static_cast<uint16_t>(p));
  }
  for (int i = 0; i < results; ++i) {
    EXPECT_TRUE(wait_ready()) << "result " << i << " of " << int(cmd) << " never ready";
    out.push_back(read_word());
  }
  return out;
}

}  // namespace testkit
