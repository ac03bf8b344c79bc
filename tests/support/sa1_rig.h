// An SA-1 over a ROM and BW-RAM of the test's own, driven from the S-CPU's
// side the way a game drives it. Code for the SA-1 goes into the ROM at
// banks $00-$3F:$8000-$FFFF (the MMC's default view, LoROM offsets).
#pragma once
#include <cstdint>
#include <vector>

#include "console/cart/sa1.h"
#include "console/cpu/interp816.h"

namespace testkit {

class Sa1Rig {
 public:
  explicit Sa1Rig(size_t rom_size = 0x100000, size_t bwram_size = 0x40000) : rom_(rom_size), bwram_(bwram_size) {
    sa1_ = sa1_create(rom_.data(), (uint32_t)rom_.size(), bwram_.empty() ? nullptr : bwram_.data(),
                      (uint32_t)bwram_.size());
  }
  ~Sa1Rig() { sa1_destroy(sa1_); }
  Sa1Rig(const Sa1Rig &) = delete;
  Sa1Rig &operator=(const Sa1Rig &) = delete;

  Sa1 *sa1() { return sa1_; }
  InterpCpu *cpu() { return sa1_->cpu; }
  std::vector<uint8_t> &rom() { return rom_; }
  std::vector<uint8_t> &bwram() { return bwram_; }

  static size_t rom_offset(uint32_t addr) { return ((addr >> 16) & 0x7F) << 15 | (addr & 0x7FFF); }
  void place(uint32_t addr, const std::vector<uint8_t> &code) {
    for (size_t i = 0; i < code.size(); i++) rom_[(rom_offset(addr) + i) % rom_.size()] = code[i];
  }

  // The S-CPU's side.
  void cpu_write(uint16_t addr, uint8_t v, uint8_t bank = 0) { sa1_cpu_write(sa1_, bank, addr, v); }
  uint8_t cpu_read(uint16_t addr, uint8_t bank = 0, uint8_t open_bus = 0xEE) {
    return sa1_cpu_read(sa1_, bank, addr, open_bus);
  }
  // The SA-1's own bus, as its program would reach it.
  void sa1_write(uint32_t addr, uint8_t v) { sa1_bus_write(sa1_, addr, v); }
  uint8_t sa1_read(uint32_t addr) { return sa1_bus_read(sa1_, addr); }

  // Sets the SA-1 reset vector and releases the processor.
  void start(uint16_t pc) {
    cpu_write(0x2203, (uint8_t)pc);
    cpu_write(0x2204, (uint8_t)(pc >> 8));
    cpu_write(0x2200, 0x00);
  }
  void run(uint64_t clocks) { sa1_sync(sa1_, master_ += clocks); }
  // One processor step (an instruction or an interrupt entry).
  uint64_t step() {
    const uint64_t before = sa1_->master;
    sa1_sync(sa1_, sa1_->master + 1);
    master_ = sa1_->master;
    return sa1_->master - before;
  }
  uint64_t master() const { return master_; }

 private:
  std::vector<uint8_t> rom_, bwram_;
  Sa1 *sa1_ = nullptr;
  uint64_t master_ = 0;
};

}  // namespace testkit
