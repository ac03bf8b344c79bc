// Picture processing unit: registers, video memories and the per-line
// renderer that writes the 256x224 frame buffer.
#pragma once
#include <cstddef>
#include <cstdint>

struct Ppu;
struct SaveLoadStream;

Ppu *ppu_init();
void ppu_free(Ppu *ppu);
void ppu_reset(Ppu *ppu);
void ppu_write(Ppu *ppu, uint8_t adr, uint8_t val);
uint8_t ppu_read(Ppu *ppu, uint8_t adr);
void ppu_saveload(Ppu *ppu, SaveLoadStream *s);
void ppu_checkOverscan(Ppu *ppu);
void ppu_handleVblank(Ppu *ppu);
void PpuBeginDrawing(Ppu *ppu, uint8_t *pixels, size_t pitch, uint32_t render_flags);
void ppu_runLine(Ppu *ppu, int line);
