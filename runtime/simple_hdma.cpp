// Host-driven HDMA channel (see simple_hdma.h).
#include "runtime/simple_hdma.h"

#include <cstdint>

#include "console/cart/cart.h"
#include "console/dma/dma.h"
#include "console/ppu/ppu.h"
#include "console/snes/snes.h"
#include "runtime/cpu_bus.h"

namespace {

// Taken from the array itself, so the range check follows the size g_ram is declared with.
constexpr uint32_t kWramSize = sizeof g_ram;

// The pointers are compared as integers because ordering pointers into different objects is not
// defined. The end is exclusive, and testing a >= b first keeps the difference from wrapping.
bool inside(const uint8_t *p, const uint8_t *base, uint32_t size) {
  if (!p || !base) return false;
  const uintptr_t a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(base);
  return a >= b && a - b < size;
}

}  // namespace

// For example, $7F:0010 gives g_ram + 0x10010, and $00:0100 gives g_ram + 0x100 through the low 8
// KB mirror.
const uint8_t *simple_hdma_resolve(uint8_t bank, uint16_t addr) {
  if (bank == 0x7E) return g_ram + addr;
  if (bank == 0x7F) return g_ram + 0x10000 + addr;
  if ((bank & 0x40) || addr > 0x1FFF) return RomPtr((uint32_t)bank << 16 | addr);
  return g_ram + addr;
}

bool simple_hdma_valid(const uint8_t *p) {
  if (inside(p, g_ram, kWramSize)) return true;
  const Cart *cart = g_snes ? g_snes->cart : nullptr;
  return cart && inside(p, cart->rom, cart->rom_size);
}

void SimpleHdma_Init(SimpleHdmaChannel *chan, const DmaChannel *regs) {
  if (!chan) return;
  if (g_snes) snes_set_hdma_beam_enabled(g_snes, false);
  *chan = SimpleHdmaChannel{};
  if (!regs || !regs->hdma_active) return;
  chan->table = simple_hdma_resolve(regs->a_bank, regs->a_adr);
  // A count of zero makes the first SimpleHdma_DoLine load an entry.
  chan->line_counter = 0;
  chan->flags = (uint8_t)((regs->indirect ? 1 : 0) << 6 | (regs->mode & 7));
  chan->b_adr = regs->b_adr;
  chan->ind_bank = regs->ind_bank;
}

void SimpleHdma_DoLine(SimpleHdmaChannel *chan) {
  if (!chan || !chan->table) return;
  const bool indirect = (chan->flags & 0x40) != 0;
  const uint8_t mode = chan->flags & 7;

  // The low seven bits count the lines left in the entry; with bit 7 clear the remaining lines
  // only count down.
  if (chan->line_counter & 0x7F) {
    if (!(chan->line_counter & 0x80)) {
      chan->line_counter--;
      return;
    }
  } else {
    // The next entry.
    if (!simple_hdma_valid(chan->table)) {
      chan->table = nullptr;
      return;
    }
    chan->line_counter = *chan->table++;
    if (chan->line_counter == 0) {
      chan->table = nullptr;
      return;
    }
    if (indirect) {
      if (!simple_hdma_valid(chan->table) || !simple_hdma_valid(chan->table + 1)) {
        chan->table = nullptr;
        return;
      }
      const uint16_t ptr = (uint16_t)(chan->table[0] | chan->table[1] << 8);
      chan->data = simple_hdma_resolve(chan->ind_bank, ptr);
      chan->table += 2;
    }
  }

  for (int i = 0; i < transferLength[mode]; i++) {
    // A reference, so the advance below stays in the channel for its next line.
    const uint8_t *&src = indirect ? chan->data : chan->table;
    if (!simple_hdma_valid(src)) {
      chan->table = nullptr;
      break;
    }
    const uint8_t v = *src++;
    if (g_ppu) ppu_write(g_ppu, (uint8_t)(chan->b_adr + bAdrOffsets[mode][i]), v);
  }
  // Count $03 transfers once and then idles two lines; $83 transfers on three lines and stops at
  // $80, whose low bits are zero, so the next call loads an entry.
  chan->line_counter--;
}
