/*
 * Recording and replay share one file-wide buffer, so one frame is held at a time. ppu_rasterBegin
 * snapshots the registers and empties the list; ppu_rasterRecord then sorts each write into the
 * list or the base values. For drawing, ppu_rasterRenderBegin loads the base into the Ppu, and
 * ppu_rasterApplyLine, called with rising lines, replays the list on top of it. HDMAEN writes are
 * not applied to the Ppu but handed over through ppu_rasterTakeHdmaen.
 */
#include "console/ppu/ppu_raster.h"

#include <cstdarg>
#include <cstdio>

#include "console/ppu/ppu.h"
#include "console/snes/snes.h"

namespace {

struct RasterEntry {
  uint8_t line;
  uint16_t reg;
  uint8_t val;
};

struct RasterBase {
  uint8_t inidisp;
  uint16_t bg1h, bg1v;
  uint8_t tm, tmw, cgadsub, hdmaen;
  uint8_t latch, latch2;
};

RasterEntry s_raster[256];
int s_raster_count;
// Replay cursor: entries before it have already been applied.
int s_raster_next;
uint8_t s_raster_armed;
RasterBase s_raster0;
uint8_t s_raster_hdmaen;
uint8_t s_raster_hdmaen_pending;

bool is_recorded(uint16_t adr) {
  switch (adr) {
    case 0x2100: case 0x210D: case 0x210E: case 0x212C: case 0x212E: case 0x2131: case 0x420C: return true;
    default: return false;
  }
}

void update_base(uint16_t adr, uint8_t val) {
  RasterBase &b = s_raster0;
  switch (adr) {
    case 0x2100: b.inidisp = val; break;
    case 0x210D:
      // The scroll value pairs this byte with the previously latched one: latch 0x34, then 0x12,
      // gives 0x1234 & 0x3FF = 0x234.
      b.bg1h = (uint16_t)(((val << 8) | b.latch) & 0x3FF);
      b.latch = b.latch2 = val;
      break;
    case 0x210E:
      b.bg1v = (uint16_t)(((val << 8) | b.latch) & 0x3FF);
      b.latch = val;
      break;
    case 0x212C: b.tm = val; break;
    case 0x212E: b.tmw = val; break;
    case 0x2131: b.cgadsub = val; break;
    case 0x420C: b.hdmaen = val; break;
    default: break;
  }
}

// Appends formatted text at *pos, never past size, and advances *pos by the
// full length of the text.
void append(char *buf, size_t size, int *pos, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n;
  if (buf && *pos >= 0 && (size_t)*pos < size)
    n = vsnprintf(buf + *pos, size - (size_t)*pos, fmt, ap);
  else
    n = vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  if (n > 0) *pos += n;
}

}  // namespace

void ppu_rasterBegin(Ppu *ppu) {
  s_raster_count = 0;
  s_raster_next = 0;
  s_raster_armed = 1;
  if (!ppu) return;
  s_raster0.inidisp = ppu->inidisp;
  s_raster0.bg1h = ppu->hofs[0];
  s_raster0.bg1v = ppu->vofs[0];
  s_raster0.tm = ppu->tm;
  s_raster0.tmw = ppu->tmw;
  s_raster0.cgadsub = ppu->cgadsub;
  s_raster0.hdmaen = g_quellforge_last_hdmaen;
  s_raster0.latch = ppu->scroll_latch;
  s_raster0.latch2 = ppu->scroll_latch2;
}

void ppu_rasterRecord(uint16_t adr, uint16_t line, uint8_t val) {
  if (!s_raster_armed || !is_recorded(adr)) return;
  if ((uint16_t)(line - 1) <= 223) {
    // Once 256 entries are held, further writes of the frame are dropped.
    if (s_raster_count < 256) s_raster[s_raster_count++] = {(uint8_t)line, adr, val};
  } else {
    update_base(adr, val);
  }
}

void ppu_rasterRenderBegin(Ppu *ppu) {
  if (!s_raster_armed) return;
  s_raster_hdmaen_pending = 0;
  // Rewinding the cursor lets the same recording be replayed more than once.
  s_raster_next = 0;
  if (!ppu) return;
  ppu->inidisp = s_raster0.inidisp;
  ppu->hofs[0] = s_raster0.bg1h;
  ppu->vofs[0] = s_raster0.bg1v;
  ppu->tm = s_raster0.tm;
  ppu->tmw = s_raster0.tmw;
  ppu->cgadsub = s_raster0.cgadsub;
  ppu->scroll_latch = s_raster0.latch;
  ppu->scroll_latch2 = s_raster0.latch2;
}

void ppu_rasterApplyLine(Ppu *ppu, int line) {
  if (!s_raster_armed) return;
  while (s_raster_next < s_raster_count && s_raster[s_raster_next].line <= (uint8_t)line) {
    const RasterEntry &e = s_raster[s_raster_next++];
    if (e.reg == 0x420C) {
      s_raster_hdmaen = e.val;
      s_raster_hdmaen_pending = 1;
    } else {
      ppu_write(ppu, (uint8_t)e.reg, e.val);
    }
  }
}

int ppu_rasterTakeHdmaen(uint8_t *out) {
  if (!s_raster_hdmaen_pending) return 0;
  // Each pending value is delivered once; of several writes replayed before this call, only the
  // last is seen.
  s_raster_hdmaen_pending = 0;
  if (out) *out = s_raster_hdmaen;
  return 1;
}

int ppu_rasterDebugDump(char *buf, size_t size) {
  int pos = 0;
  const RasterBase &b = s_raster0;
  append(buf, size, &pos,
         "{\"count\":%d,\"armed\":%d,\"base\":{\"inidisp\":\"0x%02X\",\"tm\":\"0x%02X\",\"tmw\":\"0x%02X\","
         "\"cgadsub\":\"0x%02X\",\"bg1h\":%u,\"bg1v\":%u},\"entries\":[",
         s_raster_count, (int)s_raster_armed, b.inidisp, b.tm, b.tmw, b.cgadsub, (unsigned)b.bg1h,
         (unsigned)b.bg1v);
  // An entry takes at most 34 characters, so the 64 spare bytes also leave room for the closing
  // brackets. The signed comparison keeps a size below 64 from wrapping.
  for (int i = 0; i < s_raster_count && (long long)pos < (long long)size - 64; i++) {
    const RasterEntry &e = s_raster[i];
    append(buf, size, &pos, "%s{\"l\":%u,\"r\":\"0x%04X\",\"v\":\"0x%02X\"}", i ? "," : "", (unsigned)e.line,
           (unsigned)e.reg, (unsigned)e.val);
  }
  append(buf, size, &pos, "]}");
  return pos;
}
