// Test-side driver of the DSP-1 host interface: plays the game's CPU,
// stepping the master clock, polling the status register and moving the
// command, parameter and result words through the data register.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/cart/dsp1.h"
#include "support/cart_builder.h"

namespace testkit {

struct Dsp1Deleter {
  void operator()(Dsp1 *d) const { dsp1_destroy(d); }
};
using Dsp1Ptr = std::unique_ptr<Dsp1, Dsp1Deleter>;

// A record in firmware-free mode, created the way the cartridge does it, in
// an empty working directory so that no firmware file can be picked up.
Dsp1Ptr make_hle_dsp1();

class Dsp1Host {
 public:
  explicit Dsp1Host(Dsp1 *dsp) : dsp_(dsp) {}

  uint64_t master() const { return master_; }
  // Moves the master clock on and synchronises the chip to it.
  void advance(uint64_t clocks);
  uint8_t sr() { return dsp1_read(dsp_, 1); }
  uint8_t read() { return dsp1_read(dsp_, 0); }
  void write(uint8_t v) { dsp1_write(dsp_, 0, v); }
  // Polls SR (stepping time) until RQM is set; false if it never rises.
  bool wait_ready(int max_polls = 4000);
  void write_word(uint16_t w);
  int16_t read_word();
  // Sends a command and its parameters and reads back `results` words,
  // waiting for RQM before every byte as the game does.
  std::vector<int16_t> command(uint8_t cmd, const std::vector<int16_t> &params, int results);

 private:
  Dsp1 *dsp_;
  uint64_t master_ = 0;
};

}  // namespace testkit
