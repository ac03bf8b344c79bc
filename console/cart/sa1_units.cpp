// SA-1 units that act inside the register write that triggers them: the
// DMA between ROM, BW-RAM and I-RAM, the two character conversions that turn
// packed bitmap pixels into bitplane tiles in I-RAM, the multiply / divide /
// multiply-accumulate unit and the variable-length bit reader.
#include <cstdint>

#include "console/cart/sa1.h"

namespace {

// Carries out SA-1 register writes on the shared Sa1 record, whose regs hold parameters and
// results alike. Parameters arrive a byte at a time and certain bytes start the work, so modes,
// counts and the other address bytes must be in place before the triggering write. Type 1
// conversion is split in two: the write only marks it active, and sa1_cc1_read builds a tile when
// its first byte is read. The bit reader likewise fetches its data at read time.
constexpr uint32_t kIramMask = 0x7FF;

inline bool low_bank(uint8_t b) { return !(b & 0x40); }
inline unsigned depth_of(const Sa1 *s) { return s->regs.cdma_depth > 2 ? 2u : s->regs.cdma_depth; }
// Bitplanes per pixel for the colour depth: 8, 4 or 2.
inline unsigned planes_of(unsigned depth) { return 2u << (2 - depth); }

// Replaces byte i of w and keeps the rest: w = 0x123456, i = 1, v = 0xAB gives 0x12AB56.
void set_byte(uint32_t &w, unsigned i, uint8_t v) { w = (w & ~(0xFFu << (8 * i))) | (uint32_t)v << (8 * i); }

// One row of a tile: plane p of pixel x becomes bit 7 - x of output byte p,
// stored at `base` + (p >> 1) * 16 + (p & 1) in I-RAM.
void store_row(Sa1 *s, uint32_t base, const uint8_t pixels[8], unsigned planes) {
  for (unsigned p = 0; p < planes; p++) {
    uint8_t out = 0;
    for (unsigned x = 0; x < 8; x++) out |= (uint8_t)(((pixels[x] >> p) & 1) << (7 - x));
    s->iram[(base + (p >> 1) * 16 + (p & 1)) & kIramMask] = out;
  }
}

void convert_type2_row(Sa1 *s) {
  const Sa1Regs &r = s->regs;
  const unsigned depth = depth_of(s);
  const unsigned planes = planes_of(depth);
  const unsigned line = s->cc2_line;
  const uint32_t base = ((r.dda & kIramMask) & ~((1u << (7 - depth)) - 1)) + (line & 8) * planes + (line & 7) * 2;
  // Even lines take the first eight bytes of brf and odd lines the last eight, so the halves must
  // be filled in turn, starting with the first.
  store_row(s, base, &r.brf[8 * (line & 1)], planes);
  s->cc2_line = (uint8_t)((line + 1) & 15);
}

void arithmetic(Sa1 *s) {
  Sa1Regs &r = s->regs;
  const int32_t a = (int16_t)r.ma;
  // Accumulation wins when both mode bits are set. It keeps ma, so a series with one constant
  // factor needs only new mb values.
  if (r.mcnt_sum) {
    const int64_t sum = (int64_t)r.mr + (int64_t)a * (int16_t)r.mb;
    r.overflow = (uint64_t)sum > 0xFFFFFFFFFFull ? 1 : 0;
    r.mr = (uint64_t)sum & 0xFFFFFFFFFFull;
    r.mb = 0;
  } else if (r.mcnt_divide) {
    if (r.mb == 0) {
      r.mr = 0;
    } else {
      const int32_t d = r.mb;
      int32_t rem = a % d;
      // C++ division truncates toward zero, so the remainder is brought into 0 to d - 1 before the
      // quotient is taken. With a = -7 and d = 2, rem goes from -1 to 1 and q becomes -4.
      if (rem < 0) rem += d;
      const int32_t q = (a - rem) / d;
      r.mr = (uint64_t)(uint32_t)rem << 16 | (uint16_t)q;
    }
    r.ma = r.mb = 0;
  } else {
    r.mr = (uint32_t)(a * (int16_t)r.mb);
    r.mb = 0;
  }
}

void bit_reader_advance(Sa1 *s) {
  Sa1Regs &r = s->regs;
  const unsigned bits = r.vb_bit + r.vbd_length;
  r.vda = (r.vda + (bits >> 3)) & 0xFFFFFF;
  r.vb_bit = (uint8_t)(bits & 7);
}

// The byte of the DMA source at `sda`.
uint8_t dma_source_byte(Sa1 *s) {
  const Sa1Regs &r = s->regs;
  switch (r.dcnt_source) {
    case 0: return rom_cpu_read(s, (uint8_t)(r.sda >> 16), (uint16_t)r.sda, s->open_bus);
    case 1: return sa1_bwram_read(s, r.sda, s->open_bus);
    case 2: return s->iram[r.sda & kIramMask];
    default: return s->open_bus;
  }
}

}  // namespace

void io_write_shared(Sa1 *s, uint16_t adr, uint8_t v) {
  Sa1Regs &r = s->regs;
  switch (adr) {
    case 0x2231: {
      const uint8_t depth = v & 3;
      const uint8_t size = (v >> 2) & 7;
      r.cdma_depth = depth == 3 ? 2 : depth;
      r.cdma_size = size > 5 ? 5 : size;
      r.cdma_end = v >> 7;
      if (v & 0x80) s->cc1_active = 0;
      return;
    }
    case 0x2232:
    case 0x2233:
    case 0x2234: set_byte(r.sda, adr - 0x2232, v); return;
    case 0x2235: set_byte(r.dda, 0, v); return;
    case 0x2236:
      set_byte(r.dda, 1, v);
      // An I-RAM address needs only 11 bits, so a transfer to I-RAM starts on the middle byte,
      // while one to BW-RAM waits for the top byte at 0x2237.
      if (!r.dcnt_enable) return;
      if (r.dcnt_char_conv && r.dcnt_char_type1) {
        s->cc1_active = 1;
        r.chdma_irq_flag = 1;
      } else if (!r.dcnt_char_conv && r.dcnt_dest == 0) {
        dma_normal(s);
      }
      return;
    case 0x2237:
      set_byte(r.dda, 2, v);
      if (r.dcnt_enable && !r.dcnt_char_conv && r.dcnt_dest == 1) dma_normal(s);
      return;
    default: return;
  }
}

bool sa1_units_write(Sa1 *s, uint16_t adr, uint8_t v) {
  Sa1Regs &r = s->regs;
  if (adr >= 0x2240 && adr <= 0x224F) {
    r.brf[adr - 0x2240] = v;
    if ((adr == 0x2247 || adr == 0x224F) && r.dcnt_enable && r.dcnt_char_conv && !r.dcnt_char_type1)
      convert_type2_row(s);
    return true;
  }
  switch (adr) {
    case 0x2238: r.dtc = (uint16_t)((r.dtc & 0xFF00) | v); return true;
    case 0x2239: r.dtc = (uint16_t)((r.dtc & 0x00FF) | v << 8); return true;
    case 0x223F: r.bbf = v >> 7; return true;
    case 0x2250:
      r.mcnt_divide = v & 1;
      r.mcnt_sum = v >> 1 & 1;
      if (v & 0x02) r.mr = 0;
      return true;
    case 0x2251: r.ma = (uint16_t)((r.ma & 0xFF00) | v); return true;
    case 0x2252: r.ma = (uint16_t)((r.ma & 0x00FF) | v << 8); return true;
    case 0x2253: r.mb = (uint16_t)((r.mb & 0xFF00) | v); return true;
    case 0x2254:
      r.mb = (uint16_t)((r.mb & 0x00FF) | v << 8);
      arithmetic(s);
      return true;
    case 0x2258:
      // A length field of 0 stands for 16. Without the auto bit this write itself consumes the
      // bits, using the new length; with it, reading the high byte does.
      r.vbd_length = (v & 0x0F) ? (v & 0x0F) : 16;
      r.vbd_auto = v >> 7;
      if (!(v & 0x80)) bit_reader_advance(s);
      return true;
    case 0x2259:
    case 0x225A:
    case 0x225B:
      set_byte(r.vda, adr - 0x2259, v);
      if (adr == 0x225B) r.vb_bit = 0;
      return true;
    default: return false;
  }
}

void dma_normal(Sa1 *s) {
  Sa1Regs &r = s->regs;
  const uint32_t count = r.dtc ? r.dtc : 0x10000;
  for (uint32_t i = 0; i < count; i++) {
    const uint8_t v = dma_source_byte(s);
    if (r.dcnt_dest == 0)
      s->iram[r.dda & kIramMask] = v;
    else
      sa1_bwram_write(s, r.dda, v);
    s->wait_cycles += r.dcnt_source != 0 ? 2 : (r.dcnt_dest == 0 ? 1 : 2);
    r.sda = (r.sda + 1) & 0xFFFFFF;
    r.dda = (r.dda + 1) & 0xFFFFFF;
  }
  r.dma_irq_flag = 1;
  r.dtc = 0;
}

int variable_read(Sa1 *s, uint32_t addr24) {
  const uint8_t b = (uint8_t)(addr24 >> 16);
  const uint16_t a = (uint16_t)addr24;
  if ((low_bank(b) && a >= 0x8000) || b >= 0xC0) {
    // The MMC's view, without the S-CPU's vector replacement.
    const int64_t off = sa1_mmc_offset(s, b, a);
    if (off < 0 || !s->cart_rom || !s->cart_rom_size) return -1;
    const uint32_t size = s->cart_rom_size;
    return s->cart_rom[(size & (size - 1)) == 0 ? (uint32_t)off & (size - 1) : (uint32_t)off % size];
  }
  if (b >= 0x40 && b <= 0x4F) return sa1_bwram_read(s, addr24 - 0x400000, s->open_bus);
  if (low_bank(b)) {
    if (a >= 0x6000 && a <= 0x7FFF) return sa1_bwram_read(s, (uint32_t)s->regs.bmaps * 0x2000 + (a & 0x1FFF), s->open_bus);
    if (a < 0x0800 || (a >= 0x3000 && a <= 0x37FF)) return s->iram[a & kIramMask];
  }
  return -1;
}

uint8_t sa1_bit_reader_read(Sa1 *s, uint16_t adr) {
  Sa1Regs &r = s->regs;
  uint32_t value = 0;
  // Up to 16 result bits starting as late as bit 7 span 23 bits, hence three bytes.
  for (unsigned i = 0; i < 3; i++) {
    const int b = variable_read(s, (r.vda + i) & 0xFFFFFF);
    value |= (uint32_t)(b < 0 ? 0xFF : b) << (8 * i);
  }
  if (adr == 0x230C) return (uint8_t)(value >> (r.vb_bit & 7));
  const uint8_t v = (uint8_t)(value >> (r.vb_bit & 7) >> 8);
  // Advancing waits for the high byte, so the low byte at 0x230C must be read first; otherwise the
  // two halves come from different positions.
  if (r.vbd_auto) bit_reader_advance(s);
  return v;
}

uint8_t sa1_cc1_read(Sa1 *s, uint32_t d) {
  const Sa1Regs &r = s->regs;
  const unsigned depth = depth_of(s);
  const unsigned size = r.cdma_size > 5 ? 5u : r.cdma_size;
  const uint32_t char_mask = (1u << (6 - depth)) - 1;
  // The whole tile is converted on its first byte and the others come from the I-RAM copy. The
  // next tile overwrites that copy, so a tile must be read from its start.
  if ((d & char_mask) == 0) {
    const unsigned planes = planes_of(depth);
    const uint32_t bpl = (8u << size) >> depth;
    uint32_t rel = (d - r.sda) & 0xFFFFFF;
    if (s->cart_sram_size) rel %= s->cart_sram_size;
    const uint32_t t = rel >> (6 - depth);
    const uint32_t ty = t >> size, tx = t & ((1u << size) - 1);
    // At depth 1 and size 2 a bitmap line is 16 bytes. Tile 5 is row 1, column 1, so its pixels
    // start 1 * 8 * 16 + 1 * 4 = 132 bytes past sda.
    uint32_t source = r.sda + ty * 8 * bpl + tx * planes;
    for (unsigned y = 0; y < 8; y++) {
      uint64_t word = 0;
      for (unsigned i = 0; i < planes; i++) word |= (uint64_t)sa1_bwram_read(s, source + i, s->open_bus) << (8 * i);
      uint8_t pixels[8];
      // Bits of the following pixels may remain above the low planes bits; store_row never looks
      // at them.
      for (unsigned x = 0; x < 8; x++) pixels[x] = (uint8_t)(word >> (x * planes));
      store_row(s, r.dda + 2 * y, pixels, planes);
      source += bpl;
    }
  }
  return s->iram[(r.dda + (d & char_mask)) & kIramMask];
}
