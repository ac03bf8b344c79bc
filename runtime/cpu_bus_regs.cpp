// Register decoder of the memory bus of translated code: $2000-$5FFF of
// banks $00-$3F and $80-$BF. Reads fall back to the open-bus byte where
// nothing answers; writes to unmapped registers are dropped.
#include <cstdint>

#include "console/audio/apu.h"
#include "console/audio/apu_sync.h"
#include "console/audio/msu1.h"
#include "console/audio_lock.h"
#include "console/cart/cart.h"
#include "console/cart/sa1.h"
#include "console/dma/dma.h"
#include "console/ppu/ppu.h"
#include "console/ppu/ppu_raster.h"
#include "console/ppu/ws_shadow.h"
#include "console/snes/snes.h"
#include "runtime/cpu_bus.h"
#include "runtime/cpu_state.h"

namespace {

Cart *bus_cart() { return g_snes ? g_snes->cart : nullptr; }

bool in_range(uint16_t addr, uint16_t lo, uint16_t hi) { return addr >= lo && addr <= hi; }

// The $3000-$37FF part overlaps the Super FX window at $3000-$32FF, so the cartridge kind decides
// which chip answers. The null tests come first, which lets callers pass the result of bus_cart()
// unchecked.
bool sa1_window(const Cart *cart, uint16_t addr) {
  return cart && cart->kind == kCartSa1 && cart->sa1 &&
         (in_range(addr, 0x2200, 0x23FF) || in_range(addr, 0x3000, 0x37FF));
}

bool is_kind(const Cart *cart, uint8_t kind) { return cart && cart->kind == kind; }

uint16_t beam_line() { return g_snes ? g_snes->v_pos : 0; }

// Address of the port after `addr` within the audio-port window.
uint16_t next_audio_port(uint16_t addr) { return (uint16_t)(0x2140 + ((addr + 1 - 0x2140) & 0x3F)); }

}  // namespace

// The first matching test wins, so the order matters where ranges overlap. `open_bus` comes back
// wherever the device behind an address is absent or the cartridge is of another kind.
uint8_t ReadRegOpenBus(uint16_t addr, uint8_t open_bus) {
  Cart *cart = bus_cart();
  if (sa1_window(cart, addr)) {
    // The coprocessor is run up to the CPU's present clock before the access, so that it answers
    // with its state at this moment and not at its last sync.
    cart_sync_coprocessors(cart, g_cpu.master);
    return sa1_cpu_read(cart->sa1, 0, addr, open_bus);
  }
  if (in_range(addr, 0x2000, 0x2007)) return msu1_enabled() ? msu1_read(addr) : open_bus;
  // Must stay ahead of the $2100-$213F test, which would also match but does not sync. Reading
  // $2137 latches the beam counters, so the console clock has to be current first.
  if (addr == 0x2137) {
    if (g_snes) snes_sync_master_clock(g_snes, g_cpu.master);
    return g_ppu ? ppu_read(g_ppu, 0x37) : open_bus;
  }
  if (in_range(addr, 0x3000, 0x32FF)) {
    if (!is_kind(cart, kCartSuperFx)) return open_bus;
    cart_sync_coprocessors(cart, g_cpu.master);
    return cart_read(cart, 0, addr);
  }
  if (in_range(addr, 0x2100, 0x213F)) return g_ppu ? ppu_read(g_ppu, (uint8_t)addr) : open_bus;
  if (in_range(addr, 0x2140, 0x217F)) return g_snes ? snes_read(g_snes, addr) : open_bus;
  if (addr == 0x2180) return g_snes ? snes_readBBus(g_snes, 0x80) : open_bus;
  if (addr == 0x4016 || addr == 0x4017) return g_snes ? snes_readReg(g_snes, addr) : open_bus;
  if (in_range(addr, 0x4200, 0x421F)) return korvex_read_internal_reg(addr);
  if (in_range(addr, 0x4300, 0x437F)) return g_dma ? dma_read(g_dma, addr) : open_bus;
  if (in_range(addr, 0x4800, 0x4807) && is_kind(cart, kCartSdd1)) {
    cart_sync_coprocessors(cart, g_cpu.master);
    return cart_read(cart, 0, addr);
  }
  return open_bus;
}

// Uses the open-bus byte of g_cpu and leaves it unchanged; ReadRegWord does update it.
uint8_t ReadReg(uint16_t addr) { return ReadRegOpenBus(addr, g_cpu.open_bus); }

uint16_t ReadRegWord(uint16_t addr) {
  uint8_t lo, hi;
  if (!in_range(addr, 0x2140, 0x217F)) {
    lo = ReadRegOpenBus(addr, g_cpu.open_bus);
    // The low byte is the last one on the bus, so it serves as open bus for the high one: if
    // nothing answers at addr + 1, a low byte of $12 gives $1212.
    hi = ReadRegOpenBus((uint16_t)(addr + 1), lo);
  } else {
    // Both output ports in one look, with the audio unit brought up to now.
    RtlApuLock();
    rtl_sync_apu_to_cpu_locked();
    Apu *apu = g_snes ? g_snes->apu : nullptr;
    // The four ports repeat through the window: a word at $2143 takes port 3 as its low byte and
    // port 0 as its high byte.
    lo = apu ? apu->out_ports[addr & 3] : 0;
    hi = apu ? apu->out_ports[(addr + 1) & 3] : 0;
    RtlApuUnlock();
    // The observers run after the unlock and may replace each byte, so the open-bus byte below is
    // taken from their result.
    lo = rtl_apu_port_observers_read(addr, lo);
    hi = rtl_apu_port_observers_read(next_audio_port(addr), hi);
  }
  g_cpu.open_bus = hi;
  return (uint16_t)(lo | hi << 8);
}

void WriteReg(uint16_t addr, uint8_t value) {
  // Comes before the decoding because beam_line() reads v_pos for the raster records below.
  if (g_snes) snes_sync_master_clock(g_snes, g_cpu.master);
  Cart *cart = bus_cart();
  if (sa1_window(cart, addr)) {
    cart_sync_coprocessors(cart, g_cpu.master);
    cart_write(cart, 0, addr, value);
  } else if (in_range(addr, 0x2000, 0x2007)) {
    if (msu1_enabled()) msu1_write(addr, value);
  } else if (in_range(addr, 0x3000, 0x32FF)) {
    if (is_kind(cart, kCartSuperFx)) {
      cart_sync_coprocessors(cart, g_cpu.master);
      cart_write(cart, 0, addr, value);
    }
  } else if (in_range(addr, 0x2100, 0x213F)) {
    if (g_ppu) ppu_write(g_ppu, (uint8_t)addr, value);
    ppu_rasterRecord(addr, beam_line(), value);
  } else if (in_range(addr, 0x2140, 0x217F)) {
    RtlApuWrite(addr, value);
  } else if (in_range(addr, 0x2180, 0x2183)) {
    if (g_snes) snes_writeBBus(g_snes, (uint8_t)addr, value);
  } else if (addr == 0x4016) {
    // The joypad strobe: latches the pads for the serial reads.
    if (g_snes) snes_writeReg(g_snes, addr, value);
  } else if (in_range(addr, 0x4200, 0x421F)) {
    // Both registers are noted here and still go on to the console core below.
    if (addr == 0x420C) {
      g_quellforge_last_hdmaen = value;
      ppu_rasterRecord(0x420C, beam_line(), value);
    } else if (addr == 0x420D) {
      // Only bit 0 counts. It sets the 6 or 8 clocks cpu_region_speed gives for ROM in the upper
      // banks.
      g_memsel = value & 1;
    }
    korvex_write_internal_reg(addr, value);
  } else if (in_range(addr, 0x4300, 0x437F)) {
    if (g_dma) dma_write(g_dma, addr, value);
  } else if (in_range(addr, 0x4800, 0x4807) && is_kind(cart, kCartSdd1)) {
    cart_sync_coprocessors(cart, g_cpu.master);
    cart_write(cart, 0, addr, value);
  }
}

void WriteRegWord(uint16_t addr, uint16_t value) {
  if (addr == 0x2118) {
    // One VRAM word at once: no byte-port remapping, no increment mode.
    Ppu *ppu = g_ppu;
    if (!ppu) return;
    // Only the index is masked: with vram_addr at $8005 the word lands at $0005, while the address
    // itself steps on from $8005.
    uint16_t w = ppu->vram_addr & 0x7FFF;
    ppu->vram[w] = value;
    WsShadowOnVramWrite(w, value);
    ppu->vram_addr = (uint16_t)(ppu->vram_addr + ppu->vram_step);
    return;
  }
  if (in_range(addr, 0x2140, 0x217F)) {
    // High byte first, so that a sound program polling the low port finds the high byte already in
    // place.
    WriteReg((uint16_t)(addr + 1), (uint8_t)(value >> 8));
    WriteReg(addr, (uint8_t)value);
    return;
  }
  // Each half is decoded by itself: $0102 stored at $420C puts $02 there and $01 in $420D, which
  // sets g_memsel.
  WriteReg(addr, (uint8_t)value);
  WriteReg((uint16_t)(addr + 1), (uint8_t)(value >> 8));
}

// Without a console this gives 0, not the open-bus byte.
uint8_t korvex_read_internal_reg(uint16_t addr) { return g_snes ? snes_readReg(g_snes, addr) : 0; }

void korvex_write_internal_reg(uint16_t addr, uint8_t value) {
  if (g_snes) snes_writeReg(g_snes, addr, value);
}
