// PPU record, CPU-visible registers $2100-$213F, the three video memories,
// the snapshot block and the rollback residue.
#include "console/ppu/ppu.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "console/ppu/ws_shadow.h"
#include "console/saveload.h"
#include "console/snes/snes.h"
#include "console/spare_block.h"

// CPU writes reach one register switch through function tables built at compile time, one entry
// for each register and one for each DMA mode and start register, and change the Ppu record in
// place. Two-byte ports keep their half-finished state in latches and toggles in that record, so
// the order of accesses matters, and many reads move that state too. The snapshot copies two raw
// byte ranges of the record, which makes the field order a file format. State outside those ranges
// travels through the ports block and the rollback residue, which callers must save and restore
// beside it.
static_assert(std::endian::native == std::endian::little,
              "the PPU save blocks are copied verbatim as little-endian");
// These offsets pin the 64 bytes that ppu_saveload copies from the start of the record. Moving,
// resizing or inserting a field here would change the meaning of existing snapshots, so the build
// stops instead.
static_assert(offsetof(Ppu, inidisp) == 0);
static_assert(offsetof(Ppu, setini) == 13);
static_assert(offsetof(Ppu, hofs) == 14);
static_assert(offsetof(Ppu, vofs) == 22);
static_assert(offsetof(Ppu, m7a) == 30);
static_assert(offsetof(Ppu, m7x) == 38);
static_assert(offsetof(Ppu, m7hofs) == 42);
static_assert(offsetof(Ppu, fixed_color) == 46);
static_assert(offsetof(Ppu, w12sel) == 48);
static_assert(offsetof(Ppu, wh0) == 52);
static_assert(offsetof(Ppu, wbglog) == 56);
static_assert(offsetof(Ppu, tm) == 58);
static_assert(offsetof(Ppu, cgadsub) == 62);
static_assert(offsetof(Ppu, cgwsel) == 63);
static_assert(offsetof(Ppu, vram_addr) == kPpuRegBlockSize);
// The four memories must follow each other without padding, because they are saved as one run from
// cgram on: 512 bytes of CGRAM, 512 of OAM, 32 of high OAM and 65,536 of VRAM make 66,592.
static_assert(offsetof(Ppu, oam) - offsetof(Ppu, cgram) == 512);
static_assert(offsetof(Ppu, high_oam) - offsetof(Ppu, cgram) == 1024);
static_assert(offsetof(Ppu, vram) - offsetof(Ppu, cgram) == 1056);
static_assert(offsetof(Ppu, vram) + sizeof(Ppu::vram) - offsetof(Ppu, cgram) == kPpuMemBlockSize);

uint8_t g_snes_ppu_dbg_layer_mask = 0xFF;

namespace {

constexpr uint32_t kSaveBlockBytes = kPpuRegBlockSize + kPpuMemBlockSize;  // 66,656
// Indexed by the low two bits of $2115; values 2 and 3 both step by 128 words.
constexpr uint8_t kVramSteps[4] = {1, 32, 128, 128};

uint8_t *reg_block(Ppu *ppu) { return reinterpret_cast<uint8_t *>(ppu); }
uint8_t *mem_block(Ppu *ppu) { return reinterpret_cast<uint8_t *>(ppu->cgram); }

// Fills the read buffer from the current address without moving it. The address writes call it, so
// the first data read after them already has its word.
void prefetch_vram(Ppu *ppu) {
  ppu->vram_read_buf = ppu->vram[ppu_translateVramAddr(ppu->vram_addr, ppu->vram_remap)];
}

// Replaces one half of the addressed word and hands the merged word to the shadow. The address
// moves only after the half that vram_inc_on_high selects. With step 1 and the flag set, writing
// $34 low and $12 high at $1000 leaves $1234 there and the address at $1001. The read buffer is
// not refreshed.
void write_vram_byte(Ppu *ppu, bool high, uint8_t val) {
  uint16_t w = ppu_translateVramAddr(ppu->vram_addr, ppu->vram_remap);
  uint16_t word = ppu->vram[w];
  word = high ? (uint16_t)((word & 0x00FF) | (val << 8)) : (uint16_t)((word & 0xFF00) | val);
  ppu->vram[w] = word;
  WsShadowOnVramWrite(w, word);
  if ((ppu->vram_inc_on_high != 0) == high) ppu->vram_addr += ppu->vram_step;
}

// Returns a byte of the buffer, not of VRAM itself, so reads lag behind the address.
uint8_t read_vram_byte(Ppu *ppu, bool high) {
  uint8_t r = high ? (uint8_t)(ppu->vram_read_buf >> 8) : (uint8_t)ppu->vram_read_buf;
  if ((ppu->vram_inc_on_high != 0) == high) {
    // The refill comes before the step. After address A is set, stepping reads therefore return
    // the words at A, A again, then A+1; swapping these two lines would lose the repeated word.
    prefetch_vram(ppu);
    ppu->vram_addr += ppu->vram_step;
  }
  return r;
}

// In the low table the first byte is only latched and the second stores the whole word; in the
// high table each byte is stored at once. oam_second tells the two halves apart and flips on every
// call.
void write_oam_data(Ppu *ppu, uint8_t val) {
  if (ppu->oam_in_high) {
    // Four address bits and the toggle select one of 32 bytes, for example address 3 with the
    // toggle set gives byte 7. Higher addresses repeat the table until the 8-bit address wraps to
    // 0, which returns the port to the low table.
    ppu->high_oam[((ppu->oam_addr & 0xF) << 1) | ppu->oam_second] = val;
    if (ppu->oam_second && ++ppu->oam_addr == 0) ppu->oam_in_high = 0;
  } else if (!ppu->oam_second) {
    ppu->oam_latch = val;
  } else {
    ppu->oam[ppu->oam_addr] = (uint16_t)((val << 8) | ppu->oam_latch);
    if (++ppu->oam_addr == 0) ppu->oam_in_high = 1;
  }
  ppu->oam_second ^= 1;
}

// Walks the tables as write_oam_data does, but leaves oam_latch alone. Both share the address and
// toggle, so mixing reads and writes moves one common position.
uint8_t read_oam_data(Ppu *ppu) {
  uint8_t r;
  if (ppu->oam_in_high) {
    r = ppu->high_oam[((ppu->oam_addr & 0xF) << 1) | ppu->oam_second];
    if (ppu->oam_second && ++ppu->oam_addr == 0) ppu->oam_in_high = 0;
  } else {
    uint16_t word = ppu->oam[ppu->oam_addr];
    if (!ppu->oam_second) {
      r = (uint8_t)word;
    } else {
      r = (uint8_t)(word >> 8);
      if (++ppu->oam_addr == 0) ppu->oam_in_high = 1;
    }
  }
  ppu->oam_second ^= 1;
  return r;
}

// The new byte gives bits 8-9, scroll_latch bits 3-7 and scroll_latch2 bits 0-2. Writing $34 and
// then $01 gives $134. Vertical scroll writes replace scroll_latch but not scroll_latch2, so one
// falling between the two horizontal writes changes bits 3-7 and leaves the low three.
void write_hofs(Ppu *ppu, int n, uint8_t val) {
  ppu->hofs[n] = (uint16_t)(((val << 8) | (ppu->scroll_latch & 0xF8) | (ppu->scroll_latch2 & 7)) & 0x3FF);
  ppu->scroll_latch = ppu->scroll_latch2 = val;
}

void write_vofs(Ppu *ppu, int n, uint8_t val) {
  ppu->vofs[n] = (uint16_t)(((val << 8) | ppu->scroll_latch) & 0x3FF);
  ppu->scroll_latch = val;
}

// Joins the new byte, as the high half, with the previous byte written to any Mode 7 register that
// uses this latch. Each write yields a value at once, but it is the intended one only after the
// second byte: $00 then $01 gives $0100.
uint16_t m7_pair(Ppu *ppu, uint8_t val) {
  uint16_t v = (uint16_t)((val << 8) | ppu->m7_latch);
  ppu->m7_latch = val;
  return v;
}

// Sets the sticky error of the file and memory stream forms, so the caller's
// single check at the end sees the refusal; other stream kinds have no flag.
void mark_stream_failed(SaveLoadStream *s) {
  // The transfer function identifies the concrete stream type, so it has to be compared before the
  // cast.
  if (s->transfer == memory_sli_func) reinterpret_cast<MemorySaveLoadStream *>(s)->error = 1;
  else if (s->transfer == file_sli_func) reinterpret_cast<FileSaveLoadStream *>(s)->error = 1;
}

}  // namespace

// Rotates the low 8, 9 or 10 bits left by three for remap 1, 2 or 3 and keeps the bits above them.
// With remap 1, address $0021 becomes $0009. The final mask drops bit 15, which keeps the result
// inside the 32,768 words of VRAM.
uint16_t ppu_translateVramAddr(uint16_t a, uint8_t remap) {
  switch (remap & 3) {
    case 1: a = (uint16_t)((a & 0xFF00) | ((a & 0x1F) << 3) | ((a >> 5) & 7)); break;
    case 2: a = (uint16_t)((a & 0xFE00) | ((a & 0x3F) << 3) | ((a >> 6) & 7)); break;
    case 3: a = (uint16_t)((a & 0xFC00) | ((a & 0x7F) << 3) | ((a >> 7) & 7)); break;
    default: break;
  }
  return a & 0x7FFF;
}

namespace {
// The last picture unit freed, for the next (console/spare_block.h): a
// host buffer, kept for the whole run.
SpareBlock s_spare_ppu;

// The unit's own state beside the console's Ppu record, with
// g_snes_ppu_dbg_layer_mask. No game state: a snapshot holds none of it.
// The session reset leaves it alone (the mask is read once, when drawing
// starts, and holds for the run); ppu_unit_reset puts it back as start-up
// has it.
struct PpuUnitState {
  // Host: QUELLFORGE_LAYER_MASK has been read into the layer mask.
  bool layer_mask_read = false;
};
PpuUnitState s_ppu_unit;
}  // namespace

void ppu_unit_reset() {
  s_ppu_unit = PpuUnitState{};
  g_snes_ppu_dbg_layer_mask = 0xFF;
}

// A reused block still holds the previous unit's contents, so it is cleared to match what calloc
// gives. The result is null when no memory can be had. vram_step stays 0 here; ppu_reset, a $2115
// write or ppu_ports_load sets it.
Ppu *ppu_init() {
  Ppu *ppu = static_cast<Ppu *>(spare_block_take(&s_spare_ppu, sizeof(Ppu)));
  if (ppu)
    memset(ppu, 0, sizeof(Ppu));
  else
    ppu = static_cast<Ppu *>(calloc(1, sizeof(Ppu)));
  if (ppu) ppu->last_line = -1;
  return ppu;
}

void ppu_free(Ppu *ppu) { spare_block_keep(&s_spare_ppu, ppu, sizeof(Ppu)); }

// Carries the host's surfaces and render flags across a clear of the whole record, video memories
// included. A new host field that should survive must be copied out before the memset and back
// after it. vram_override and the line enhancer are not carried over, so the host has to set them
// again.
void ppu_reset(Ppu *ppu) {
  if (!ppu) return;
  uint32_t pitch = ppu->pitch;
  uint8_t *pixels = ppu->pixels;
  uint32_t render_flags = ppu->render_flags;
  uint32_t *m7hd_pixels = ppu->m7hd_pixels;
  uint64_t m7hd_pitch = ppu->m7hd_pitch;
  uint32_t m7hd_width = ppu->m7hd_width, m7hd_height = ppu->m7hd_height, m7hd_scale = ppu->m7hd_scale;
  uint32_t overlay_pitch[5];
  uint32_t *overlay_pixels[5];
  memcpy(overlay_pitch, ppu->overlay_pitch, sizeof overlay_pitch);
  memcpy(overlay_pixels, ppu->overlay_pixels, sizeof overlay_pixels);

  memset(static_cast<void *>(ppu), 0, sizeof(Ppu));

  ppu->pitch = pitch;
  ppu->pixels = pixels;
  ppu->render_flags = render_flags;
  ppu->m7hd_pixels = m7hd_pixels;
  ppu->m7hd_pitch = m7hd_pitch;
  ppu->m7hd_width = m7hd_width;
  ppu->m7hd_height = m7hd_height;
  ppu->m7hd_scale = m7hd_scale;
  memcpy(ppu->overlay_pitch, overlay_pitch, sizeof overlay_pitch);
  memcpy(ppu->overlay_pixels, overlay_pixels, sizeof overlay_pixels);
  // A step of 0 would leave the VRAM address standing still; 1 is what $2115 selects when it holds
  // 0.
  ppu->vram_step = 1;
  ppu->last_line = -1;
}

namespace {

// The write of register $2100 + adr (one case a register; $2134 and above
// are read-only or not the PPU's).
[[gnu::always_inline]] inline void write_register(Ppu *ppu, uint8_t adr, uint8_t val) {
  // Both callers pass adr as a template constant, so each inlined copy can shrink to its single
  // case.
  switch (adr) {
    case 0x00: ppu->inidisp = val; break;
    case 0x01: ppu->obsel = val; break;
    // Writing either OAM address register reloads the full position from both stored halves and
    // starts again at the first byte, even when the value is unchanged.
    case 0x02:
      ppu->oamaddl = val;
      ppu->oam_addr = val;
      ppu->oam_second = 0;
      ppu->oam_in_high = ppu->oamaddh & 1;
      break;
    case 0x03:
      ppu->oamaddh = val;
      ppu->oam_in_high = val & 1;
      ppu->oam_second = 0;
      ppu->oam_addr = ppu->oamaddl;
      break;
    case 0x04: write_oam_data(ppu, val); break;
    case 0x05: ppu->bgmode = val; break;
    case 0x06:
      ppu->mosaic = val;
      ppu->mosaic_start_line = 0;
      break;
    case 0x07: case 0x08: case 0x09: case 0x0A: ppu->bgsc[adr - 0x07] = val; break;
    case 0x0B: ppu->bg12nba = val; break;
    case 0x0C: ppu->bg34nba = val; break;
    // One write feeds both the Mode 7 offset and the BG1 scroll. Each keeps its own latch, so
    // neither disturbs the other's byte pairing.
    case 0x0D:
      ppu->m7hofs = m7_pair(ppu, val) & 0x1FFF;
      write_hofs(ppu, 0, val);
      break;
    case 0x0E:
      ppu->m7vofs = m7_pair(ppu, val) & 0x1FFF;
      write_vofs(ppu, 0, val);
      break;
    // Maps the odd offsets to layers: $0F gives 1, $11 gives 2 and $13 gives 3.
    case 0x0F: case 0x11: case 0x13: write_hofs(ppu, (adr - 0x0D) >> 1, val); break;
    case 0x10: case 0x12: case 0x14: write_vofs(ppu, (adr - 0x0E) >> 1, val); break;
    case 0x15:
      ppu->vram_inc_on_high = val >> 7;
      ppu->vram_remap = (val >> 2) & 3;
      ppu->vram_step = kVramSteps[val & 3];
      break;
    case 0x16:
      ppu->vram_addr = (uint16_t)((ppu->vram_addr & 0xFF00) | val);
      prefetch_vram(ppu);
      break;
    case 0x17:
      ppu->vram_addr = (uint16_t)((ppu->vram_addr & 0x00FF) | (val << 8));
      prefetch_vram(ppu);
      break;
    case 0x18: write_vram_byte(ppu, false, val); break;
    case 0x19: write_vram_byte(ppu, true, val); break;
    case 0x1A: ppu->m7sel = val; break;
    case 0x1B: ppu->m7a = (int16_t)m7_pair(ppu, val); break;
    case 0x1C: ppu->m7b = (int16_t)m7_pair(ppu, val); break;
    case 0x1D: ppu->m7c = (int16_t)m7_pair(ppu, val); break;
    case 0x1E: ppu->m7d = (int16_t)m7_pair(ppu, val); break;
    case 0x1F: ppu->m7x = m7_pair(ppu, val) & 0x1FFF; break;
    case 0x20: ppu->m7y = m7_pair(ppu, val) & 0x1FFF; break;
    case 0x21:
      ppu->cgram_addr = val;
      ppu->cgram_second = 0;
      break;
    case 0x22:
      // A colour reaches CGRAM only with its second byte. The 8-bit address then steps, wrapping
      // from 255 to 0, and a write to $2121 drops a half-finished pair.
      if (!ppu->cgram_second) {
        ppu->cgram_latch = val;
      } else {
        ppu->cgram[ppu->cgram_addr] = (uint16_t)((val << 8) | ppu->cgram_latch);
        ppu->cgram_addr++;
      }
      ppu->cgram_second ^= 1;
      break;
    case 0x23: ppu->w12sel = val; break;
    case 0x24: ppu->w34sel = val; break;
    case 0x25: ppu->wobjsel = val; break;
    case 0x26: ppu->wh0 = val; break;
    case 0x27: ppu->wh1 = val; break;
    case 0x28: ppu->wh2 = val; break;
    case 0x29: ppu->wh3 = val; break;
    case 0x2A: ppu->wbglog = val; break;
    case 0x2B: ppu->wobjlog = val; break;
    case 0x2C: ppu->tm = val; break;
    case 0x2D: ppu->ts = val; break;
    case 0x2E: ppu->tmw = val; break;
    case 0x2F: ppu->tsw = val; break;
    case 0x30: ppu->cgwsel = val; break;
    case 0x31: ppu->cgadsub = val; break;
    case 0x32: {
      // Bits 7, 6 and 5 pick the blue, green and red fields the low five
      // bits go to.
      static constexpr uint16_t kPick[8] = {0, 0x1F, 0x3E0, 0x3FF, 0x7C00, 0x7C1F, 0x7FE0, 0x7FFF};
      const unsigned pick = kPick[val >> 5];
      // Multiplying by $421 copies the five-bit level into all three fields, and pick keeps the
      // chosen ones. Writing $3F sets red to 31 and leaves green and blue as they were.
      ppu->fixed_color = (uint16_t)((ppu->fixed_color & ~pick) | ((val & 0x1Fu) * 0x421u & pick));
      break;
    }
    case 0x33: ppu->setini = val; break;
    default: break;  // $2134 and above are read-only or not the PPU's
  }
}

template <int kAdr>
void write_one(Ppu *ppu, uint8_t val) {
  write_register(ppu, (uint8_t)kAdr, val);
}

template <size_t... kAdrs>
constexpr std::array<PpuRegWrite, 256> register_writes(std::index_sequence<kAdrs...>) {
  return {&write_one<(int)kAdrs>...};
}

// The B-bus offsets of a DMA unit's bytes by mode, and its length.
constexpr uint8_t kUnitOffsets[8][4] = {
    {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 1, 1},
    {0, 1, 2, 3}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 1, 1},
};
// This length sets how many entries of a kUnitOffsets row are used; the rest of the row is
// padding.
constexpr int kUnitLength[8] = {1, 2, 2, 4, 4, 4, 2, 4};

// The comma fold runs strictly left to right, which latched ports depend on. In mode 1 at register
// $18, bytes $1234 write $34 to $2118 and then $12 to $2119.
template <int kMode, int kReg, size_t... kBytes>
[[gnu::always_inline]] inline void write_unit_bytes(Ppu *ppu, uint32_t bytes, std::index_sequence<kBytes...>) {
  (write_register(ppu, (uint8_t)(kReg + kUnitOffsets[kMode][kBytes]), (uint8_t)(bytes >> (8 * kBytes))), ...);
}

template <int kMode, int kReg>
void write_unit(Ppu *ppu, uint32_t bytes) {
  write_unit_bytes<kMode, kReg>(ppu, bytes, std::make_index_sequence<kUnitLength[kMode]>());
}

template <int kMode, size_t... kRegs>
constexpr std::array<PpuUnitWrite, 64> unit_writes_of(std::index_sequence<kRegs...>) {
  // Modes 6 and 7 move their units as modes 2 and 3 do.
  constexpr int kSame = kMode == 6 ? 2 : kMode == 7 ? 3 : kMode;
  // The highest start register, $3F, plus offset 3 gives $42, which write_register ignores, so no
  // entry needs a range check.
  return {&write_unit<kSame, (int)kRegs>...};
}

template <size_t... kModes>
constexpr std::array<std::array<PpuUnitWrite, 64>, 8> unit_writes(std::index_sequence<kModes...>) {
  return {unit_writes_of<(int)kModes>(std::make_index_sequence<64>())...};
}

}  // namespace

// One function a register, so that a write is a table look-up and a call
// of exactly its own work.
constinit const std::array<PpuRegWrite, 256> kPpuRegWrites = register_writes(std::make_index_sequence<256>());
constinit const std::array<std::array<PpuUnitWrite, 64>, 8> kPpuUnitWrites =
    unit_writes(std::make_index_sequence<8>());

// The null test is made here and not in the table's functions, so code that calls kPpuRegWrites
// directly must hold a valid record.
void ppu_write(Ppu *ppu, uint8_t adr, uint8_t val) {
  if (!ppu) return;
  kPpuRegWrites[adr](ppu, val);
}

// Reading is not passive: the data ports advance, and the beam counter ports flip their byte
// toggles. A null unit and write-only registers read as 0.
uint8_t ppu_read(Ppu *ppu, uint8_t adr) {
  if (!ppu) return 0;
  switch (adr) {
    case 0x34: case 0x35: case 0x36: {
      // Signed product of m7a and the high byte of m7b, computed on each read; the register
      // chooses the byte. With m7a $0100 and m7b $0200 the product is 512, read as $00, $02, $00.
      int32_t p = (int32_t)ppu->m7a * (int8_t)(ppu->m7b >> 8);
      return (uint8_t)(p >> ((adr - 0x34) * 8));
    }
    case 0x37: {
      // The beam at the CPU's clock, also where the console has run ahead.
      const SnesBeamPos at = g_snes ? snes_beam_at_cpu(g_snes) : SnesBeamPos{0, 0};
      // The position is frozen here, and both toggles are cleared so that the next reads of $213C
      // and $213D start with the low byte.
      ppu->h_count = (uint16_t)snes_beam_dot(at.h);
      ppu->v_count = at.v;
      ppu->counters_latched = 1;
      ppu->h_count_second = ppu->v_count_second = 0;
      return 0;
    }
    case 0x38: return read_oam_data(ppu);
    case 0x39: return read_vram_byte(ppu, false);
    case 0x3A: return read_vram_byte(ppu, true);
    case 0x3B: {
      uint16_t c = ppu->cgram[ppu->cgram_addr];
      uint8_t r;
      if (!ppu->cgram_second) {
        r = (uint8_t)c;
      } else {
        // Colours have 15 bits, so bit 7 of the high byte reads as 0. The address and toggle are
        // shared with writes through $2122.
        r = (uint8_t)((c >> 8) & 0x7F);
        ppu->cgram_addr++;
      }
      ppu->cgram_second ^= 1;
      return r;
    }
    case 0x3C: {
      uint8_t r = ppu->h_count_second ? (uint8_t)((ppu->h_count >> 8) & 1) : (uint8_t)ppu->h_count;
      ppu->h_count_second ^= 1;
      return r;
    }
    case 0x3D: {
      uint8_t r = ppu->v_count_second ? (uint8_t)((ppu->v_count >> 8) & 1) : (uint8_t)ppu->v_count;
      ppu->v_count_second ^= 1;
      return r;
    }
    case 0x3E: return (uint8_t)((ppu->time_over << 7) | (ppu->range_over << 6) | 0x01);
    case 0x3F: {
      // The result is built before the latch flag is cleared, so the read that acknowledges a
      // latch still reports it.
      uint8_t r = (uint8_t)((ppu->even_frame << 7) | (ppu->counters_latched << 6) | 0x03);
      ppu->counters_latched = 0;
      ppu->h_count_second = ppu->v_count_second = 0;
      return r;
    }
    default: return 0;  // write-only registers
  }
}

// The same path saves and loads. When saving, the header comes back unchanged and the comparison
// passes; when loading, it is overwritten by the stream's bytes and checked before the record is
// touched. True means that the header matched, not that the later transfers were complete.
bool ppu_saveload(Ppu *ppu, SaveLoadStream *s) {
  uint8_t header[8] = {'P', 'P', 'U', '0'};
  const uint32_t size = kSaveBlockBytes;
  memcpy(header + 4, &size, 4);
  uint8_t expected[8];
  memcpy(expected, header, 8);
  sl_transfer(s, header, 8);
  if (memcmp(header, expected, 8) != 0) {
    mark_stream_failed(s);
    return false;
  }
  sl_transfer(s, reg_block(ppu), kPpuRegBlockSize);
  sl_transfer(s, mem_block(ppu), kPpuMemBlockSize);
  return true;
}

// Takes the overscan bit at the moment of the call, so later $2133 writes do not alter
// frame_overscan until it is called again.
void ppu_checkOverscan(Ppu *ppu) {
  if (ppu) ppu->frame_overscan = (ppu->setini >> 2) & 1;
}

void ppu_handleVblank(Ppu *ppu) {
  if (!ppu) return;
  // The OAM position is reloaded only while the screen is not force-blanked; during forced blank a
  // transfer in progress keeps its place. The interlace bit below is taken either way.
  if (!(ppu->inidisp & 0x80)) {
    ppu->oam_addr = ppu->oamaddl;
    ppu->oam_in_high = ppu->oamaddh & 1;
    ppu->oam_second = 0;
  }
  ppu->frame_interlace = ppu->setini & 1;
}

// The valid bits fill the first 16 bytes of sprite_flags and the 128 stability counters the rest;
// ppu_rb_residue_set must split them at the same point. With a null argument, out is left
// unwritten.
void ppu_rb_residue_get(const Ppu *ppu, PpuResidue *out) {
  if (!ppu || !out) return;
  out->oam_addr = ppu->oam_addr;
  out->oam_in_high = ppu->oam_in_high;
  out->oam_second = ppu->oam_second;
  out->oam_latch = ppu->oam_latch;
  out->last_line = ppu->last_line;
  memcpy(out->sprite_pos, ppu->sprite_history.pos, sizeof out->sprite_pos);
  memcpy(out->sprite_sig, ppu->sprite_history.sig, sizeof out->sprite_sig);
  memcpy(out->sprite_flags, ppu->sprite_history.valid, 16);
  memcpy(out->sprite_flags + 16, ppu->sprite_history.stable, 128);
}

void ppu_rb_residue_set(Ppu *ppu, const PpuResidue *in) {
  if (!ppu || !in) return;
  ppu->oam_addr = in->oam_addr;
  // Both flags are reduced to 0 or 1, since oam_second is used directly as the lowest index bit
  // into high_oam.
  ppu->oam_in_high = in->oam_in_high ? 1 : 0;
  ppu->oam_second = in->oam_second ? 1 : 0;
  ppu->oam_latch = in->oam_latch;
  ppu->last_line = in->last_line;
  memcpy(ppu->sprite_history.pos, in->sprite_pos, sizeof in->sprite_pos);
  memcpy(ppu->sprite_history.sig, in->sprite_sig, sizeof in->sprite_sig);
  memcpy(ppu->sprite_history.valid, in->sprite_flags, 16);
  memcpy(ppu->sprite_history.stable, in->sprite_flags + 16, 128);
}

// Byte 0 is the marker, bytes 1-8 hold four words, bytes 9-26 eighteen single values, and the last
// five stay 0. A null unit gives an all-zero block, which ppu_ports_load ignores.
void ppu_ports_save(const Ppu *ppu, uint8_t out[kPpuPortsSize]) {
  memset(out, 0, kPpuPortsSize);
  if (!ppu) return;
  const uint16_t words[4] = {ppu->vram_addr, ppu->vram_read_buf, ppu->h_count, ppu->v_count};
  for (int k = 0; k < 4; k++) {
    out[1 + 2 * k] = (uint8_t)words[k];
    out[2 + 2 * k] = (uint8_t)(words[k] >> 8);
  }
  // The order of this list is the stored format: ppu_ports_load reads the values back by position,
  // so new ones belong at the end.
  const uint8_t bytes[] = {ppu->vram_inc_on_high, ppu->vram_remap,     ppu->vram_step,       ppu->cgram_addr,
                           ppu->cgram_second,     ppu->cgram_latch,    ppu->time_over,       ppu->range_over,
                           ppu->scroll_latch,     ppu->scroll_latch2,  ppu->mosaic_start_line, ppu->m7_latch,
                           ppu->even_frame,       ppu->frame_overscan, ppu->frame_interlace, ppu->h_count_second,
                           ppu->v_count_second,   ppu->counters_latched};
  static_assert(9 + sizeof bytes <= kPpuPortsSize);
  memcpy(out + 9, bytes, sizeof bytes);
  out[0] = 1;
}

void ppu_ports_load(Ppu *ppu, const uint8_t in[kPpuPortsSize]) {
  if (!ppu || in[0] != 1) return;
  auto word = [in](int k) { return (uint16_t)(in[1 + 2 * k] | in[2 + 2 * k] << 8); };
  ppu->vram_addr = word(0);
  ppu->vram_read_buf = word(1);
  // The beam counters are kept to nine bits, as many as their two-byte read ports can return.
  ppu->h_count = word(2) & 0x1FF;
  ppu->v_count = word(3) & 0x1FF;
  const uint8_t *b = in + 9;
  ppu->vram_inc_on_high = b[0] != 0;
  ppu->vram_remap = b[1] & 3;
  // Any step other than 32 or 128 becomes 1, so a loaded 0 cannot stop the address from advancing.
  ppu->vram_step = b[2] == 32 || b[2] == 128 ? b[2] : 1;
  ppu->cgram_addr = b[3];
  ppu->cgram_second = b[4] != 0;
  ppu->cgram_latch = b[5];
  ppu->time_over = b[6] != 0;
  ppu->range_over = b[7] != 0;
  ppu->scroll_latch = b[8];
  ppu->scroll_latch2 = b[9];
  ppu->mosaic_start_line = b[10];
  ppu->m7_latch = b[11];
  ppu->even_frame = b[12] != 0;
  ppu->frame_overscan = b[13] != 0;
  ppu->frame_interlace = b[14] != 0;
  ppu->h_count_second = b[15] != 0;
  ppu->v_count_second = b[16] != 0;
  ppu->counters_latched = b[17] != 0;
}

void PpuBeginDrawing(Ppu *ppu, uint8_t *pixels, size_t pitch, uint32_t render_flags) {
  // The variable is read before the null test, so even a call without a unit uses up the single
  // read. Only ppu_unit_reset makes it happen again.
  if (!s_ppu_unit.layer_mask_read) {
    s_ppu_unit.layer_mask_read = true;
    const char *v = getenv("QUELLFORGE_LAYER_MASK");
    // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal. Text with no number gives 0,
    // which hides every layer, and larger values keep their low eight bits.
    if (v && *v) g_snes_ppu_dbg_layer_mask = (uint8_t)strtoul(v, nullptr, 0);
  }
  if (!ppu) return;
  // The buffer is borrowed, not copied, so it must stay valid while lines are drawn into it.
  ppu->pitch = (uint32_t)pitch;
  ppu->pixels = pixels;
  ppu->render_flags = render_flags;
}
