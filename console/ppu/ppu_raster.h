// Raster recorder: keeps one frame's mid-frame writes to INIDISP, BG1HOFS,
// BG1VOFS, TM, TMW, CGADSUB and HDMAEN with their lines, plus the values
// those registers had outside the visible lines, so the frame's register
// changes can be replayed line by line or dumped as JSON. Disarmed until
// ppu_rasterBegin.
#pragma once
#include <cstddef>
#include <cstdint>

struct Ppu;

void ppu_rasterBegin(Ppu *ppu);
// After every write to $2100-$213F and every HDMAEN ($420C) write, with the
// beam line of the write. Does nothing while disarmed.
void ppu_rasterRecord(uint16_t adr, uint16_t line, uint8_t val);
void ppu_rasterRenderBegin(Ppu *ppu);
void ppu_rasterApplyLine(Ppu *ppu, int line);
int ppu_rasterTakeHdmaen(uint8_t *out);
// Writes the recording as JSON into buf (bounded by size) and returns the
// length of the whole text, as snprintf counts it.
int ppu_rasterDebugDump(char *buf, size_t size);
