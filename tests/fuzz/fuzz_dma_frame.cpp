// DMA and HDMA set-ups run for a frame on the DSP-1 HiROM console, through
// the CPU's registers as a cartridge's program writes them.
//
// Input:
//   bytes 0-127   $4300-$437F, written in order; to keep runs short a
//                 byte count keeps its low byte only, and a count of 0
//                 (65536 bytes) stays only when bit 15 was set, becoming
//                 256 otherwise (counts are cut so before each MDMAEN
//                 write too, as HDMA leaves its indirect addresses there;
//                 for the same reason an MDMAEN write leaves out channels
//                 in indirect HDMA, which would rewrite the count of the
//                 transfer during the time it is charged);
//   byte 128      HDMAEN, written on line 261 so that the frame runs the
//                 tables from their start;
//   bytes 129-134 two MDMAEN writes: value, line (mod 262), dot / 8;
//   byte 135      MPYL ($2134, the product M7A x M7B = 1 x this byte), a
//                 B-bus source that is not 0;
//   bytes 136-138 the work-RAM port address;
//   the rest      work RAM from $0000 on (also at $7F:0000).
//
// Invariants: no crash, no hang, no undefined behaviour; every MDMAEN
// write completes inside the write, charged 12 + 8 x (count + 1) per
// channel, with every selected channel's count run out and the unit idle;
// the beam reaches the end of the frame; nothing but the program changes
// the channels' control, B-address, bank, indirect-bank and spare
// registers, or the A address of a channel no general DMA ran on; and no
// transfer reaches the CPU's own registers (interrupt enables, timers,
// multiply and divide unit, RDNMI and TIMEUP flags stay as they were);
// the line's byte of channels on is the HDMAEN byte written.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console/cart/cart.h"
#include "console/dma/dma.h"
#include "console/snes/snes.h"
#include "fuzz_support.h"
#include "runtime/cpu_state.h"

namespace {

constexpr size_t kInputHeader = 139;
constexpr uint64_t kLine = 1364;

struct CpuRegisters {
  uint8_t h_irq, v_irq, nmi, auto_joy, wrio, multiply_a, nmi_flag, irq_flag;
  uint16_t h_timer, v_timer, multiply_result, dividend, quotient;
  bool operator==(const CpuRegisters &) const = default;
};

CpuRegisters cpu_registers() {
  const Snes &s = *g_snes;
  return {s.h_irq_enabled, s.v_irq_enabled, s.nmi_enabled, s.auto_joy_enabled, s.wrio_latch_bit, s.multiply_a,
          s.nmi_flag,      s.irq_flag,      s.h_timer,     s.v_timer,          s.multiply_result, s.dividend,
          s.quotient};
}

std::vector<uint8_t> channel_registers() {
  std::vector<uint8_t> r(0x80);
  for (uint16_t i = 0; i < 0x80; i++) r[i] = dma_read(g_snes->dma, (uint16_t)(0x4300 + i));
  return r;
}

// Registers only the program writes: control, B address, bank, indirect
// bank and the spare byte; the A address too for channels no general DMA
// ran on.
void check_program_registers(const std::vector<uint8_t> &want, uint8_t dma_channels) {
  const std::vector<uint8_t> now = channel_registers();
  for (int c = 0; c < 8; c++) {
    for (int r : {0x0, 0x1, 0x4, 0x7, 0xB}) {
      const int i = c << 4 | r;
      FUZZ_CHECK_MSG(now[i] == want[i], "$43" + std::to_string(c) + std::to_string(r) + " changed");
    }
    if (!(dma_channels >> c & 1)) {
      FUZZ_CHECK_MSG(now[c << 4 | 2] == want[c << 4 | 2] && now[c << 4 | 3] == want[c << 4 | 3],
                     "channel " + std::to_string(c) + "'s A address changed without a DMA");
    }
  }
}

void advance_to(uint64_t target) {
  if (target <= g_snes->master_clock) return;
  g_cpu.master = target;
  snes_sync_master_clock(g_snes, target);
  FUZZ_CHECK(g_snes->master_clock == target);
}

void cut_counts() {
  for (DmaChannel &ch : g_snes->dma->channel) {
    const uint16_t low = ch.size & 0xFF;
    ch.size = low ? low : (ch.size & 0x8000) ? 0 : 0x100;
  }
}

void mdmaen(uint8_t val, uint8_t &ran) {
  Dma *dma = g_snes->dma;
  cut_counts();
  for (int c = 0; c < 8; c++)
    if (dma->channel[c].hdma_active && dma->channel[c].indirect) val &= (uint8_t)~(1 << c);
  uint64_t cost = 12;
  for (int c = 0; c < 8; c++) {
    const uint16_t size = dma->channel[c].size;
    if (val >> c & 1) cost += 8 * ((size ? size : 65536) + 1);
  }
  const uint64_t before = g_cpu.master;
  snes_writeReg(g_snes, 0x420B, val);
  FUZZ_CHECK(g_cpu.master - before == cost);
  FUZZ_CHECK(g_snes->master_clock == g_cpu.master);
  FUZZ_CHECK(dma->dma_busy == 0 && dma->dma_wait == 0);
  for (int c = 0; c < 8; c++) {
    if (!(val >> c & 1)) continue;
    FUZZ_CHECK(dma->channel[c].size == 0 && !dma->channel[c].dma_active && dma->channel[c].off_index == 0);
  }
  ran |= val;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzkit::keep_report_channel();
  FUZZ_CHECK(SnesInit(nullptr, 0) != nullptr);
  std::vector<uint8_t> rom(0x80000);
  for (size_t i = 0; i < rom.size(); i++) rom[i] = (uint8_t)(i * 5 + (i >> 8));
  cart_load(g_snes->cart, kCartDspHiRom, rom.data(), (uint32_t)rom.size(), 0x800);
  g_sram = g_snes->cart->sram;
  g_sram_size = (int32_t)g_snes->cart->sram_size;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < kInputHeader) return 0;
  g_cpu.master = 0;
  snes_refresh_state_set(0, 0);
  snes_reset(g_snes, true);
  const size_t tail = size - kInputHeader;
  memcpy(g_ram, data + kInputHeader, tail < 0x10000 ? tail : 0x10000);
  memcpy(g_ram + 0x10000, data + kInputHeader, tail < 0x10000 ? tail : 0x10000);

  for (uint16_t r = 0; r < 0x80; r++) snes_write(g_snes, (uint16_t)(0x4300 + r), data[r]);
  cut_counts();
  snes_write(g_snes, 0x211B, 0x01);
  snes_write(g_snes, 0x211B, 0x00);
  snes_write(g_snes, 0x211C, data[135]);
  for (int i = 0; i < 3; i++) snes_write(g_snes, (uint16_t)(0x2181 + i), data[136 + i]);

  advance_to(261 * kLine);
  snes_writeReg(g_snes, 0x420C, data[128]);
  g_snes->nmi_flag = 1;
  g_snes->irq_flag = 1;
  const CpuRegisters cpu = cpu_registers();
  const std::vector<uint8_t> program = channel_registers();

  uint8_t ran = 0;
  for (int k = 0; k < 2; k++) {
    const uint8_t *w = data + 129 + 3 * k;
    advance_to(262 * kLine + (w[1] % 262) * kLine + (uint64_t)(w[2] % 171) * 8);
    mdmaen(w[0], ran);
    check_program_registers(program, ran);
    FUZZ_CHECK(cpu_registers() == cpu);
  }
  // The rest of the frame and the start of the next.
  advance_to(((g_snes->master_clock / (262 * kLine)) + 1) * 262 * kLine + 225 * kLine);
  FUZZ_CHECK(g_snes->v_pos == 225 && g_snes->h_pos == 0);
  check_program_registers(program, ran);
  FUZZ_CHECK(cpu_registers() == cpu);
  FUZZ_CHECK(g_snes->dma->hdma_on == data[128]);
  return 0;
}
