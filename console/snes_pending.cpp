// Temporary weak stand-ins for the console record, so that units built in
// parallel link before it lands. The console core replaces this file.
#include "console/snes.h"

#define W __attribute__((weak))
W Snes *g_snes;
W Cpu *g_snes_cpu;
// Real storage, 0x20000 = 131,072 zeroed bytes, whereas the pointers around it start null.
W uint8_t g_ram[0x20000];
W uint8_t *g_rom;
W uint8_t *g_sram;
W int32_t g_sram_size;
W Dma *g_dma;
W Ppu *g_ppu;
W uint8_t g_quellforge_last_hdmaen;
W Snes *SnesInit(uint8_t *, int32_t) { return nullptr; }
W void SnesEnterNativeMode() {}
W Snes *snes_init(uint8_t *) { return nullptr; }
W void snes_free(Snes *) {}
W void snes_reset(Snes *, bool) {}
W uint8_t snes_read(Snes *, uint32_t) { return 0; }
W void snes_write(Snes *, uint32_t, uint8_t) {}
W uint8_t snes_readBBus(Snes *, uint8_t) { return 0; }
W void snes_writeBBus(Snes *, uint8_t, uint8_t) {}
W uint8_t snes_readReg(Snes *, uint16_t) { return 0; }
W void snes_writeReg(Snes *, uint16_t, uint8_t) {}
W void snes_set_hdma_beam_enabled(Snes *, int) {}
W uint32_t SwapInputBits(uint32_t w) { return w; }
W void snes_refresh_charge() {}
W void snes_refresh_exempt() {}
// Leaves both outputs unwritten, so a caller must set them beforehand.
W void snes_refresh_state_get(uint64_t *, uint64_t *) {}
W void snes_refresh_state_set(uint64_t, uint64_t) {}
// Returning all of n reports a full advance: a result below n is how the real beam signals a stop
// at an interrupt point.
W uint32_t snes_advance_beam(Snes *, uint32_t n) { return n; }
W uint32_t snes_sync_master_clock(Snes *, uint64_t) { return 0; }
W uint32_t snes_advance_master_cycles(Snes *, uint32_t n) { return n; }
W void snes_beam_hold(int32_t) {}
W int32_t snes_beam_held() { return 0; }
W uint32_t snes_master_clocks_until_irq(Snes *) { return 0; }
W uint32_t snes_master_clocks_until_line(Snes *, int) { return 0; }
// False means no interrupt is coming, and the output stays unwritten.
W bool snes_next_irq_master(Snes *, uint64_t, uint64_t *) { return false; }
W double snes_catchupApu(Snes *) { return 0; }
W void snes_catchup_stats(uint64_t *, uint64_t *) {}
W bool snes_loadRom(Snes *, const uint8_t *, int32_t) { return false; }
