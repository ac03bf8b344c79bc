// A CX4 over a synthetic LoROM image with its data ROM computed: programs
// are placed as instruction words at ROM offsets and started through the
// chip's registers as the console CPU starts them; time is given to the
// chip in master clocks.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "console/cart/cx4.h"

namespace testkit {

struct Cx4Deleter {
  void operator()(Cx4 *c) const { cx4_destroy(c); }
};
using Cx4Ptr = std::unique_ptr<Cx4, Cx4Deleter>;

// Bus address (LoROM decoding) of a ROM offset.
inline uint32_t cx4_rom_address(uint32_t offset) {
  return ((offset << 1) & 0x7F0000) | 0x8000 | (offset & 0x7FFF);
}

struct Cx4Rig {
  std::vector<uint8_t> rom;
  std::vector<uint8_t> sram;
  Cx4Ptr chip;
  uint64_t master = 0;

  explicit Cx4Rig(size_t rom_size = 1u << 20, size_t sram_size = 0) : rom(rom_size), sram(sram_size) {
    for (size_t i = 0; i < rom.size(); i++) rom[i] = (uint8_t)(i * 31 + (i >> 9));
    chip.reset(cx4_create(rom.data(), (uint32_t)rom.size(), sram.empty() ? nullptr : sram.data(),
                          (uint32_t)sram.size()));
    cx4_synthesize_data_rom(chip.get());
  }
  Cx4 *c() const { return chip.get(); }

  void place(uint32_t offset, const std::vector<uint16_t> &words) {
    for (size_t i = 0; i < words.size(); i++) {
      rom[offset + 2 * i] = (uint8_t)words[i];
      rom[offset + 2 * i + 1] = (uint8_t)(words[i] >> 8);
    }
  }
  void io(uint16_t addr, uint8_t v) { cx4_write(c(), addr, v); }
  uint8_t io(uint16_t addr) { return cx4_read(c(), addr); }
  void io24(uint16_t addr, uint32_t v) {
    for (int i = 0; i < 3; i++) io((uint16_t)(addr + i), (uint8_t)(v >> (8 * i)));
  }
  // Starts the program whose page begins at the bus address base.
  void start(uint32_t base, uint16_t pb = 0, uint8_t pc = 0) {
    io24(0x7F49, base);
    io(0x7F4D, (uint8_t)pb);
    io(0x7F4E, (uint8_t)(pb >> 8));
    io(0x7F4F, pc);
  }
  void run(uint64_t master_clocks) {
    master += master_clocks;
    cx4_sync(c(), master);
  }
  // Runs until the chip halts; false when it does not within the limit.
  bool run_to_halt(uint64_t limit = 10000000) {
    for (uint64_t spent = 0; spent < limit; spent += 1000) {
      run(1000);
      if (c()->io.halt && !cx4_owns_bus(c())) return true;
    }
    return false;
  }
};

}  // namespace testkit
