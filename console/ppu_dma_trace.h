// PPU/DMA trace hooks. The trace itself is switched off in this edition;
// the hooks stay as call points.
#pragma once
#include <cstdint>

// Told about every channel of a general DMA when MDMAEN starts it.
void ppudma_record_dma(int channel, bool from_b, uint8_t a_bank, uint16_t a_adr, uint8_t b_adr, uint16_t size);
