// Temporary weak stand-ins for the picture unit and DMA, so that units
// built in parallel link before they land. The PPU and DMA replace this file.
#include "console/dma.h"
#include "console/ppu.h"

#define W __attribute__((weak))
W Ppu *ppu_init() { return nullptr; }
W void ppu_free(Ppu *) {}
W void ppu_reset(Ppu *) {}
W void ppu_write(Ppu *, uint8_t, uint8_t) {}
W uint8_t ppu_read(Ppu *, uint8_t) { return 0; }
W void ppu_saveload(Ppu *, SaveLoadStream *) {}
W void ppu_checkOverscan(Ppu *) {}
W void ppu_handleVblank(Ppu *) {}
W void PpuBeginDrawing(Ppu *, uint8_t *, size_t, uint32_t) {}
W void ppu_runLine(Ppu *, int) {}

W Dma *dma_init(Snes *) { return nullptr; }
W void dma_free(Dma *) {}
W void dma_reset(Dma *) {}
W uint8_t dma_read(Dma *, uint16_t) { return 0; }
W void dma_write(Dma *, uint16_t, uint8_t) {}
W void dma_startDma(Dma *, uint8_t, bool) {}
W bool dma_cycle(Dma *) { return false; }
W void dma_doDma(Dma *) {}
W void dma_transferByte(Dma *, uint16_t, uint8_t, uint8_t, int) {}
W void dma_initHdma(Dma *) {}
W void dma_doHdma(Dma *) {}
W void dma_saveload(Dma *, SaveLoadStream *) {}
