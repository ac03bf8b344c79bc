// Host-driven HDMA: native code steps one channel's HDMA table itself, one
// call per rendered line, instead of leaving HDMA to the beam. Starting a
// channel switches the beam's own HDMA off.
#pragma once
#include <cstdint>

struct DmaChannel;

struct SimpleHdmaChannel {
  const uint8_t *table;  // next table byte; null = finished or invalid
  const uint8_t *data;   // indirect-mode data pointer
  uint8_t line_counter;  // bit 7 = repeat
  uint8_t flags;         // indirect << 6 | transfer mode (0-7)
  uint8_t b_adr;         // destination register, low byte of $21xx
  uint8_t ind_bank;      // bank of indirect data
};

// Sets the channel up from a DMA channel's registers; the table stays null
// when the channel has no HDMA enabled.
void SimpleHdma_Init(SimpleHdmaChannel *chan, const DmaChannel *regs);
// Runs one line of the channel's table.
void SimpleHdma_DoLine(SimpleHdmaChannel *chan);

// A 24-bit address as a host pointer (work RAM or the cartridge ROM).
const uint8_t *simple_hdma_resolve(uint8_t bank, uint16_t addr);
// Whether a pointer lies inside work RAM or the cartridge ROM image.
bool simple_hdma_valid(const uint8_t *p);
