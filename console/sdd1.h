// S-DD1 decompressor and memory controller: the parts the DMA unit calls.
#pragma once
#include <cstdint>

struct Sdd1;

uint8_t sdd1_read(Sdd1 *sdd1, uint16_t adr);
// Arms the decompressed stream of a DMA channel that reads from src (24-bit)
// for count bytes (0 means 65,536).
void sdd1_dma_init(Sdd1 *sdd1, int channel, uint32_t src, uint16_t count);
bool sdd1_dma_active(Sdd1 *sdd1, int channel);
uint8_t sdd1_dma_get_byte(Sdd1 *sdd1, int channel);
