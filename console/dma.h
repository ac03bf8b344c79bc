// DMA and HDMA: eight channels moving bytes between the A bus and the B
// bus ($2100-$21FF); general DMA completes inside the MDMAEN write, HDMA
// runs one table entry per channel at the HDMA point of lines 0-224.
#pragma once
#include <cstdint>

struct Snes;
struct SaveLoadStream;

struct DmaChannel {
  uint8_t b_adr;
  uint16_t a_adr;
  uint8_t a_bank;
  uint16_t size;
  uint8_t ind_bank;
  uint16_t table_adr;
  uint8_t rep_count;
  uint8_t spare_reg;
  bool dma_active;
  bool hdma_active;
  uint8_t mode;
  bool fixed;
  bool decrement;
  bool indirect;
  bool from_b;
  bool spare_bit;
  bool do_transfer;
  bool terminated;
  uint8_t off_index;
};

struct Dma {
  Snes *snes;
  uint8_t hdma_init_pending;
  DmaChannel channel[8];
  int32_t dma_wait;
  uint8_t dma_busy;
};

Dma *dma_init(Snes *snes);
void dma_free(Dma *dma);
void dma_reset(Dma *dma);
uint8_t dma_read(Dma *dma, uint16_t adr);
void dma_write(Dma *dma, uint16_t adr, uint8_t val);
void dma_startDma(Dma *dma, uint8_t val, bool hdma);
bool dma_cycle(Dma *dma);
void dma_doDma(Dma *dma);
void dma_transferByte(Dma *dma, uint16_t a_adr, uint8_t a_bank, uint8_t b_adr, int channel);
void dma_initHdma(Dma *dma);
void dma_doHdma(Dma *dma);
void dma_saveload(Dma *dma, SaveLoadStream *s);
