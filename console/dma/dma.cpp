// DMA unit: channel registers $4300-$437F, general DMA stepped from the
// MDMAEN write, HDMA driven by the beam, and the save block.
#include "console/dma/dma.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/cart/cart.h"
#include "console/cart/dsp1.h"
#include "console/cart/sdd1.h"
#include "console/dma/dma_internal.h"
#include "console/ppu/ppu.h"
#include "console/saveload.h"
#include "console/snes/snes.h"

namespace {
constexpr uint8_t bAdrOffsets_init[8][4] = {
    {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 1, 1},
    {0, 1, 2, 3}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 1, 1},
};
}  // namespace
const uint8_t bAdrOffsets[8][4] = {
    {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 1, 1},
    {0, 1, 2, 3}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 1, 1},
};
const uint8_t transferLength[8] = {1, 2, 2, 4, 4, 4, 2, 4};
const uint8_t bytesPerUnit[8] = {1, 2, 2, 4, 4, 4, 2, 4};

namespace {

DmaVramNotifyHook g_vram_notify_hook = nullptr;

// The unit's own state beside the console's Dma record. None of it is game
// state: a snapshot holds none of it and nothing in it follows on load. It
// is all host-side, the switches and the traces' counts; the report and
// the trace lines are limited per run, so the session reset leaves the
// record alone and dma_unit_reset puts it back as start-up has it (the
// test kit's consoles).
struct DmaUnitState {
  // Host: HDMA reads plain pages where they are (dma_set_hdma_direct).
  bool hdma_direct = true;
  // Host: hdma_direct with the traces off, as HDMA last worked it out; -1
  // to be worked out again.
  int8_t hdma_plain = -1;
  // Host: QUELLFORGE_DMA_DEBUG, -1 not read yet, 0 off, 1 on.
  int debug = -1;
  // Host: the not-ROM report has been given.
  bool offmap_reported = false;
  // Host: trace lines printed so far, one counter per message.
  int cfg_lo_lines = 0, cfg_hi_lines = 0, cfg_bank_lines = 0;
  int sdd1_arm_lines = 0, channel_lines = 0, sdd1_byte_lines = 0, cgram_byte_lines = 0;
};
DmaUnitState s_dma_unit;

bool debug_on() {
  if (s_dma_unit.debug < 0) s_dma_unit.debug = getenv("QUELLFORGE_DMA_DEBUG") ? 1 : 0;
  return s_dma_unit.debug == 1;
}

Cart *cart_of(const Dma *dma) { return dma->snes ? dma->snes->cart : nullptr; }
int cart_kind(const Dma *dma) {
  Cart *c = cart_of(dma);
  return c ? (int)c->kind : (int)kCartNone;
}
Sdd1 *sdd1_of(const Dma *dma) {
  Cart *c = cart_of(dma);
  return c ? c->sdd1 : nullptr;
}
Ppu *ppu_of(const Dma *dma) { return dma->snes ? dma->snes->ppu : nullptr; }

// The A-bus side of a transfer does not reach the console's own registers:
// the B bus seen from the A bus ($2100-$21FF) and the CPU's registers
// ($4200-$421F, $4300-$437F) in the banks where they answer. There a read
// gives the byte last on the bus and a write does nothing, so no transfer
// can start another, rewrite its own channel or move the beam from inside
// HDMA.
bool a_bus_reaches_registers(uint8_t bank, uint16_t adr) {
  if (bank & 0x40) return false;
  return (adr >= 0x2100 && adr < 0x2200) || (adr >= 0x4200 && adr < 0x4220) || (adr >= 0x4300 && adr < 0x4380);
}

uint8_t read_a(Dma *dma, uint8_t bank, uint16_t adr) {
  if (!a_bus_reaches_registers(bank, adr)) dma->open_bus = snes_read(dma->snes, (uint32_t)bank << 16 | adr);
  return dma->open_bus;
}

void write_a(Dma *dma, uint8_t bank, uint16_t adr, uint8_t val) {
  dma->open_bus = val;
  if (!a_bus_reaches_registers(bank, adr)) snes_write(dma->snes, (uint32_t)bank << 16 | adr, val);
}

// Work RAM cannot answer both buses at once: a general DMA between work RAM
// on the A bus and its own port WMDATA ($2180) on the B bus does not reach
// the port. A to B writes nothing there (the port keeps its address); B to
// A writes the byte last on the bus.
bool wram_port_conflict(uint8_t b_adr, uint8_t bank, uint16_t adr) {
  return b_adr == 0x80 && (bank == 0x7E || bank == 0x7F || (!(bank & 0x40) && adr < 0x2000));
}

// The channels' hdma_active as one byte: Dma::hdma_on, rebuilt from them
// on load. An HDMA pass starts from it on the bus (a general DMA from its
// MDMAEN byte); both come from saved state, so a loaded snapshot moves the
// same bytes.
uint8_t hdma_enable_byte(const Dma *dma) {
  unsigned v = 0;
  for (int i = 7; i >= 0; i--) v = v * 2 + dma->channel[i].hdma_active;
  return (uint8_t)v;
}

void report_offmap(Dma *dma, uint8_t val) {
  if (s_dma_unit.offmap_reported) return;
  int kind = cart_kind(dma);
  for (int i = 0; i < 8; i++) {
    const DmaChannel &ch = dma->channel[i];
    if (!(val & (1 << i)) || !dma_source_is_offmap(kind, ch.from_b, ch.a_bank, ch.a_adr)) continue;
    fprintf(stderr, "[dma] channel %d armed from $%02X:%04X, which is not ROM on this cartridge (%u bytes to $21%02X)\n",
            i, ch.a_bank, ch.a_adr, (unsigned)ch.size, ch.b_adr);
    s_dma_unit.offmap_reported = true;
    return;
  }
}

void start_general(Dma *dma, uint8_t val) {
  report_offmap(dma, val);

  for (int i = 0; i < 8; i++) dma->channel[i].dma_active = (val >> i) & 1;
  dma->dma_busy = val != 0;
  dma->open_bus = val;
  if (val) dma->dma_wait += 16;

  Sdd1 *sdd1 = sdd1_of(dma);
  if (sdd1 && debug_on() && s_dma_unit.sdd1_arm_lines < 20) {
    for (int i = 0; i < 8; i++) {
      if (!(val & (1 << i))) continue;
      const DmaChannel &ch = dma->channel[i];
      fprintf(stderr, "[DMA_SDD1_ARM] ch%d mode=%d bAdr=$%02X src=%02X:%04X size=$%04X r4800=$%02X r4801=$%02X\n", i,
              ch.mode, ch.b_adr, ch.a_bank, ch.a_adr, ch.size, sdd1_read(sdd1, 0x4800), sdd1_read(sdd1, 0x4801));
      s_dma_unit.sdd1_arm_lines++;
    }
  }
  if (sdd1 && cart_kind(dma) == kCartSdd1) {
    for (int i = 0; i < 8; i++) {
      const DmaChannel &ch = dma->channel[i];
      if ((val & (1 << i)) && !ch.from_b && ch.a_bank >= 0xC0)
        sdd1_dma_init(sdd1, i, (uint32_t)ch.a_bank << 16 | ch.a_adr, ch.size);
    }
  }

  Ppu *ppu = ppu_of(dma);
  if (!val || !ppu) return;
  for (int i = 0; i < 8; i++) {
    if (!(val & (1 << i))) continue;
    const DmaChannel &ch = dma->channel[i];
    if ((ch.b_adr == 0x18 || ch.b_adr == 0x19) && g_vram_notify_hook)
      g_vram_notify_hook(ch.a_bank, ch.a_adr, ppu->vram_addr, ch.size);
    bool traced_port = ch.b_adr == 0x18 || ch.b_adr == 0x19 || ch.b_adr == 0x21 || ch.b_adr == 0x22;
    if (traced_port && debug_on() && s_dma_unit.channel_lines < 50) {
      s_dma_unit.channel_lines++;
      fprintf(stderr, "[DMA_CH%d] mode=%d bAdr=$%02X src=%02X:%04X size=$%04X vmadd=$%04X fixed=%d dec=%d fromB=%d\n", i,
              ch.mode, ch.b_adr, ch.a_bank, ch.a_adr, ch.size, ppu->vram_addr, ch.fixed, ch.decrement, ch.from_b);
    }
  }
}

void start_hdma(Dma *dma, uint8_t val) {
  for (int i = 0; i < 8; i++) {
    DmaChannel &ch = dma->channel[i];
    bool on = (val >> i) & 1;
    if (on && !ch.hdma_active) dma->hdma_init_pending |= (uint8_t)(1 << i);
    if (!on) dma->hdma_init_pending &= (uint8_t)~(1 << i);
    dma_set_hdma_active(dma, i, on);
  }
}

// ---------------------------------------------------------------------------
// HDMA's reads of the A bus
//
// Tables and indirect data lie in work RAM or in the cartridge's ROM almost
// always. There a bus read is a plain memory read, whose only other effect,
// bringing the DSP-1 up to the console's clock on a read of a DSP board's
// ROM, is made once for the line: HDMA takes no time, so every read of the
// line would bring it to the same clock. Such bytes are read where they lie,
// through the 4 KiB page each channel's table and data were last read from;
// everything else takes the console's bus read.

// The bytes of 4 KiB page `page` of `bank` when the bus read of every address
// in it is a plain memory read: work RAM, or the ROM of a board whose bus
// reads of ROM are plain (no mapper, no coprocessor answering there); null
// elsewhere. *rom tells ROM.
const uint8_t *plain_page(const Dma *dma, uint8_t bank, int page, bool *rom) {
  *rom = false;
  const uint16_t adr = (uint16_t)(page << 12);
  if (bank == 0x7E || bank == 0x7F) return dma->snes->ram + ((uint32_t)(bank & 1) << 16 | adr);
  if (!(bank & 0x40) && page < 2) return dma->snes->ram + adr;
  if (!(bank & 0x40) && page < 8) return nullptr;
  Cart *cart = cart_of(dma);
  if (!cart) return nullptr;
  switch (cart->kind) {
    case kCartLoRom:
    case kCartHiRom:
    case kCartDspLoRom:
    case kCartDspHiRom:
      break;
    default:
      return nullptr;
  }
  const uint8_t *first = cart_getRomPtr(cart, bank, adr);
  if (!first || cart_getRomPtr(cart, bank, (uint16_t)(adr | 0xFFF)) != first + 0xFFF) return nullptr;
  *rom = true;
  return first;
}

void forget_pages(Dma *dma) {
  for (auto &slots : dma->hdma_page)
    for (Dma::HdmaPage &pg : slots) pg = {nullptr, kHdmaNoPage, kHdmaNoPage, false};
}

// The pages were looked up for a cartridge: another one (or the same record
// loaded again) needs them looked up afresh. Returns the cartridge.
inline Cart *check_pages(Dma *dma) {
  Cart *cart = cart_of(dma);
  const uint8_t *ram = dma->snes ? dma->snes->ram : nullptr;
  const Dma::HdmaPagesFor now = cart ? Dma::HdmaPagesFor{ram, cart, cart->rom, cart->rom_size, cart->kind}
                                     : Dma::HdmaPagesFor{ram, nullptr, nullptr, 0, kCartNone};
  if (__builtin_expect(!(dma->hdma_pages_for == now), 0)) {
    forget_pages(dma);
    dma->hdma_pages_for = now;
  }
  return cart;
}

// The bytes from the 24-bit address `at` on where they lie, n of them
// within the page, read through page slot pg; or null where the bus read
// must be taken (another kind of memory, or the bytes leave the page). A
// read of a DSP board's ROM brings the DSP-1 to the console's clock, once
// in a pass (`synced` tells it made).
[[gnu::noinline]] const uint8_t *page_bytes_slow(Dma *dma, Dma::HdmaPage &pg, uint32_t at, int n, bool synced) {
  const uint32_t page = at & 0xFFF000;
  if (pg.looked_up != page) {
    bool rom = false;
    pg.looked_up = page;
    pg.base = plain_page(dma, (uint8_t)(page >> 16), (int)(page >> 12 & 15), &rom);
    pg.start = pg.base ? page : kHdmaNoPage;
    // (The DSP-1 is such a board's only coprocessor.)
    pg.sync = rom && cart_of(dma)->dsp1;
  }
  if (pg.start != page || (at & 0xFFF) + n > 0x1000) return nullptr;
  if (pg.sync && !synced) {
    Cart *cart = cart_of(dma);
    dsp1_sync(cart->dsp1, cart->master_clock_source ? *cart->master_clock_source : 0);
  }
  return pg.base + (at - page);
}

// The most bytes read at once: an indirect entry, or a unit of four and the
// entry after it.
constexpr int kMaxRead = 5;

// page_bytes_slow, answered inline where the bytes lie in the page last
// read through pg at least kMaxRead bytes before its end and no sync is
// due.
[[gnu::always_inline]] inline const uint8_t *page_bytes(Dma *dma, Dma::HdmaPage &pg, uint8_t bank, uint16_t adr,
                                                         int n, bool &synced) {
  const uint32_t at = (uint32_t)bank << 16 | adr;
  const uint32_t off = at - pg.start;
  if (__builtin_expect(off <= 0x1000 - kMaxRead && (!pg.sync || synced), 1)) {
    const uint8_t *p = pg.base + off;
    if (!p) __builtin_unreachable();
    return p;
  }
  const uint8_t *p = page_bytes_slow(dma, pg, at, n, synced);
  if (p && pg.sync) synced = true;
  return p;
}

// One pass of HDMA reads at one clock (a line, or the frame's start).
struct HdmaPass {
  Dma *dma;
  Cart *cart;
  bool direct;  // plain bytes may be read where they lie
  bool synced;  // the DSP-1 has been brought to the console's clock
};

inline HdmaPass begin_pass(Dma *dma) {
  Cart *cart = check_pages(dma);
  int8_t plain = s_dma_unit.hdma_plain;
  if (__builtin_expect(plain < 0, 0)) plain = s_dma_unit.hdma_plain = s_dma_unit.hdma_direct && !debug_on();
  return {dma, cart, plain != 0, false};
}

// The n bytes from bank:adr on where they lie, read through slot `slot` (0
// the table, 1 the indirect data) of channel i, or null where the bus read
// must be taken.
[[gnu::always_inline]] inline const uint8_t *plain_bytes(HdmaPass &pass, int i, int slot, uint8_t bank,
                                                          uint16_t adr, int n) {
  if (!pass.direct) return nullptr;
  return page_bytes(pass.dma, pass.dma->hdma_page[i][slot], bank, adr, n, pass.synced);
}

// One byte onto the B bus.
[[gnu::always_inline]] inline void write_b(Dma *dma, uint8_t reg, uint8_t v) {
  dma->open_bus = v;
  if (reg < 0x40) ppu_write(dma->snes->ppu, reg, v);
  else snes_writeBBus(dma->snes, reg, v);
}

// The next table entry of channel i from table_adr on: its line counter
// and, indirect, its data address.
[[gnu::always_inline]] inline void load_descriptor(HdmaPass &pass, int i) {
  Dma *dma = pass.dma;
  DmaChannel &ch = dma->channel[i];
  if (const uint8_t *p = plain_bytes(pass, i, 0, ch.a_bank, ch.table_adr, ch.indirect ? 3 : 1)) {
    const uint8_t count = p[0];
    ch.rep_count = count;
    ch.terminated = count == 0;
    ch.do_transfer = count != 0;
    if (ch.indirect && count) {
      ch.size = (uint16_t)(p[1] | p[2] << 8);
      dma->open_bus = p[2];
      ch.table_adr += 3;
    } else {
      dma->open_bus = count;
      ch.table_adr++;
    }
    return;
  }
  ch.rep_count = read_a(dma, ch.a_bank, ch.table_adr++);
  ch.terminated = ch.rep_count == 0;
  if (ch.indirect && !ch.terminated) {
    uint8_t lo = read_a(dma, ch.a_bank, ch.table_adr++);
    uint8_t hi = read_a(dma, ch.a_bank, ch.table_adr++);
    ch.size = (uint16_t)(lo | hi << 8);
  }
  ch.do_transfer = !ch.terminated;
}

// One HDMA unit of channel i's current entry, A bus to B bus.
[[gnu::always_inline]] inline void hdma_transfer(HdmaPass &pass, int i) {
  Dma *dma = pass.dma;
  DmaChannel &ch = dma->channel[i];
  const int n = transferLength[ch.mode];
  uint16_t &adr = ch.indirect ? ch.size : ch.table_adr;
  const uint8_t bank = ch.indirect ? ch.ind_bank : ch.a_bank;
  const uint8_t *offsets = bAdrOffsets[ch.mode];
  const uint8_t b_adr = ch.b_adr;
  const uint8_t *src = plain_bytes(pass, i, ch.indirect ? 1 : 0, bank, adr, n);
  // Only the work-RAM port ($2180) among the B-bus registers writes memory:
  // a unit from work RAM with a byte for it, which could write a place the
  // unit reads next, takes the bus reads.
  const uint8_t *ram = dma->snes->ram;
  if (src && (uint8_t)(0x80 - b_adr) < 4 && src >= ram && src < ram + 0x20000) {
    for (int j = 0; j < n; j++)
      if ((uint8_t)(b_adr + offsets[j]) == 0x80) src = nullptr;
  }
  if (src) {
    adr = (uint16_t)(adr + n);
    for (int j = 0; j < n; j++) write_b(dma, (uint8_t)(b_adr + offsets[j]), src[j]);
    return;
  }
  for (int j = 0; j < n; j++) {
    uint8_t b = (uint8_t)(b_adr + offsets[j]);
    if (ch.indirect)
      dma_transferByte(dma, ch.size++, ch.ind_bank, b, i);
    else
      dma_transferByte(dma, ch.table_adr++, ch.a_bank, b, i);
  }
}

void put16(uint8_t *p, uint16_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}
uint16_t get16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }

void channel_to_bytes(const DmaChannel &ch, uint8_t *p) {
  memset(p, 0, 26);
  p[0] = ch.b_adr;
  put16(p + 2, ch.a_adr);
  p[4] = ch.a_bank;
  put16(p + 6, ch.size);
  p[8] = ch.ind_bank;
  put16(p + 10, ch.table_adr);
  p[12] = ch.rep_count;
  p[13] = ch.spare_reg;
  p[14] = ch.dma_active;
  p[15] = ch.hdma_active;
  p[16] = ch.mode;
  p[17] = ch.fixed;
  p[18] = ch.decrement;
  p[19] = ch.indirect;
  p[20] = ch.from_b;
  p[21] = ch.spare_bit;
  p[22] = ch.do_transfer;
  p[23] = ch.terminated;
  p[24] = ch.off_index;
}

// Indexes into the pattern tables are masked, so a damaged block cannot
// reach outside them.
void channel_from_bytes(DmaChannel &ch, const uint8_t *p) {
  ch.b_adr = p[0];
  ch.a_adr = get16(p + 2);
  ch.a_bank = p[4];
  ch.size = get16(p + 6);
  ch.ind_bank = p[8];
  ch.table_adr = get16(p + 10);
  ch.rep_count = p[12];
  ch.spare_reg = p[13];
  ch.dma_active = p[14] != 0;
  ch.hdma_active = p[15] != 0;
  ch.mode = p[16] & 7;
  ch.fixed = p[17] != 0;
  ch.decrement = p[18] != 0;
  ch.indirect = p[19] != 0;
  ch.from_b = p[20] != 0;
  ch.spare_bit = p[21] != 0;
  ch.do_transfer = p[22] != 0;
  ch.terminated = p[23] != 0;
  ch.off_index = p[24] & 3;
}

bool is_ppu_block_start(const uint8_t *p) {
  static const uint8_t tag[8] = {'P', 'P', 'U', '0', 0x60, 0x04, 0x01, 0x00};  // 66,656
  return memcmp(p, tag, 8) == 0;
}

}  // namespace

Dma *dma_init(Snes *snes) {
  Dma *dma = static_cast<Dma *>(calloc(1, sizeof(Dma)));
  if (!dma) return nullptr;
  dma->snes = snes;
  forget_pages(dma);
  return dma;
}

void dma_free(Dma *dma) { free(dma); }

void dma_reset(Dma *dma) {
  if (!dma) return;
  for (DmaChannel &ch : dma->channel) {
    ch.b_adr = 0xFF;
    ch.a_adr = 0xFFFF;
    ch.a_bank = 0xFF;
    ch.size = 0xFFFF;
    ch.ind_bank = 0xFF;
    ch.table_adr = 0xFFFF;
    ch.rep_count = 0xFF;
    ch.spare_reg = 0xFF;
    ch.mode = 7;
    ch.fixed = ch.decrement = ch.indirect = ch.from_b = ch.spare_bit = true;
    ch.dma_active = ch.hdma_active = ch.do_transfer = ch.terminated = false;
    ch.off_index = 0;
  }
  dma->hdma_init_pending = 0;
  dma->hdma_on = 0;
  dma->dma_wait = 0;
  dma->dma_busy = 0;
  dma->open_bus = 0;
  forget_pages(dma);
}

uint8_t dma_read(Dma *dma, uint16_t adr) {
  if (!dma) return 0;
  const DmaChannel &ch = dma->channel[(adr >> 4) & 7];
  switch (adr & 0xF) {
    case 0x0:
      return (uint8_t)(ch.from_b << 7 | ch.indirect << 6 | ch.spare_bit << 5 | ch.decrement << 4 | ch.fixed << 3 |
                       ch.mode);
    case 0x1: return ch.b_adr;
    case 0x2: return (uint8_t)ch.a_adr;
    case 0x3: return (uint8_t)(ch.a_adr >> 8);
    case 0x4: return ch.a_bank;
    case 0x5: return (uint8_t)ch.size;
    case 0x6: return (uint8_t)(ch.size >> 8);
    case 0x7: return ch.ind_bank;
    case 0x8: return (uint8_t)ch.table_adr;
    case 0x9: return (uint8_t)(ch.table_adr >> 8);
    case 0xA: return ch.rep_count;
    case 0xB: case 0xF: return ch.spare_reg;
    default: return 0;
  }
}

void dma_write(Dma *dma, uint16_t adr, uint8_t val) {
  if (!dma) return;
  int c = (adr >> 4) & 7;
  DmaChannel &ch = dma->channel[c];
  switch (adr & 0xF) {
    case 0x0:
      ch.mode = val & 7;
      ch.fixed = (val >> 3) & 1;
      ch.decrement = (val >> 4) & 1;
      ch.spare_bit = (val >> 5) & 1;
      ch.indirect = (val >> 6) & 1;
      ch.from_b = (val >> 7) & 1;
      break;
    case 0x1: ch.b_adr = val; break;
    case 0x2:
      ch.a_adr = (uint16_t)((ch.a_adr & 0xFF00) | val);
      if (debug_on() && s_dma_unit.cfg_lo_lines < 40) {
        s_dma_unit.cfg_lo_lines++;
        fprintf(stderr, "[DMA_CFG] ch%d $43%01X(aAdr_lo)=$%02X -> aAdr=$%04X\n", c, 2, val, ch.a_adr);
      }
      break;
    case 0x3:
      ch.a_adr = (uint16_t)((ch.a_adr & 0x00FF) | val << 8);
      if (debug_on() && s_dma_unit.cfg_hi_lines < 40) {
        s_dma_unit.cfg_hi_lines++;
        fprintf(stderr, "[DMA_CFG] ch%d $43%01X(aAdr_hi)=$%02X -> aAdr=$%04X\n", c, 3, val, ch.a_adr);
      }
      break;
    case 0x4: {
      uint8_t was = ch.a_bank;
      ch.a_bank = val;
      if (debug_on() && s_dma_unit.cfg_bank_lines < 40) {
        s_dma_unit.cfg_bank_lines++;
        fprintf(stderr, "[DMA_CFG] ch%d $43%01X(bank)=$%02X (was $%02X) src=$%02X:%04X\n", c, 4, val, was, ch.a_bank,
                ch.a_adr);
      }
      break;
    }
    case 0x5: ch.size = (uint16_t)((ch.size & 0xFF00) | val); break;
    case 0x6: ch.size = (uint16_t)((ch.size & 0x00FF) | val << 8); break;
    case 0x7: ch.ind_bank = val; break;
    case 0x8: ch.table_adr = (uint16_t)((ch.table_adr & 0xFF00) | val); break;
    case 0x9: ch.table_adr = (uint16_t)((ch.table_adr & 0x00FF) | val << 8); break;
    case 0xA: ch.rep_count = val; break;
    case 0xB: case 0xF: ch.spare_reg = val; break;
    default: break;  // $43xC-$43xE
  }
}

void dma_startDma(Dma *dma, uint8_t val, bool hdma) {
  if (!dma) return;
  if (hdma)
    start_hdma(dma, val);
  else
    start_general(dma, val);
}

bool dma_cycle(Dma *dma) {
  if (!dma || !dma->dma_busy) return false;
  dma_doDma(dma);
  return true;
}

void dma_doDma(Dma *dma) {
  if (!dma) return;
  // Idle steps. Only even counts occur; an odd or negative count from a
  // damaged save block runs out here instead of stepping past zero.
  if (dma->dma_wait > 0) {
    dma->dma_wait = dma->dma_wait > 2 ? dma->dma_wait - 2 : 0;
    return;
  }
  dma->dma_wait = 0;
  int i = 0;
  while (i < 8 && !dma->channel[i].dma_active) i++;
  if (i == 8) {
    dma->dma_busy = 0;
    return;
  }
  DmaChannel &ch = dma->channel[i];
  uint8_t b = (uint8_t)(ch.b_adr + bAdrOffsets[ch.mode][ch.off_index]);
  ch.off_index = (ch.off_index + 1) & 3;
  const bool conflict = wram_port_conflict(b, ch.a_bank, ch.a_adr);
  if (!ch.from_b) {
    if (conflict)
      read_a(dma, ch.a_bank, ch.a_adr);
    else
      dma_transferByte(dma, ch.a_adr, ch.a_bank, b, i);
  } else {
    write_a(dma, ch.a_bank, ch.a_adr, conflict ? dma->open_bus : snes_readBBus(dma->snes, b));
  }
  dma->dma_wait += 6;
  if (!ch.fixed) ch.a_adr += ch.decrement ? -1 : 1;
  if (--ch.size == 0) {
    ch.off_index = 0;
    ch.dma_active = false;
    dma->dma_wait += 8;
  }
}

void dma_transferByte(Dma *dma, uint16_t a_adr, uint8_t a_bank, uint8_t b_adr, int channel) {
  if (!dma) return;
  uint8_t v;
  Sdd1 *sdd1 = sdd1_of(dma);
  if (sdd1 && cart_kind(dma) == kCartSdd1 && sdd1_dma_active(sdd1, channel)) {
    v = sdd1_dma_get_byte(sdd1, channel);
    if (debug_on() && s_dma_unit.sdd1_byte_lines < 30) {
      s_dma_unit.sdd1_byte_lines++;
      fprintf(stderr, "[SDD1_DMA] ch%d bAdr=$%02X val=$%02X\n", channel, b_adr, v);
    }
  } else {
    v = read_a(dma, a_bank, a_adr);
    if ((b_adr == 0x21 || b_adr == 0x22) && debug_on() && s_dma_unit.cgram_byte_lines < 30) {
      s_dma_unit.cgram_byte_lines++;
      fprintf(stderr, "[DMA_CGRAM] ch%d bAdr=$%02X val=$%02X src=%02X:%04X fullAddr=%06X\n", channel, b_adr, v, a_bank,
              a_adr, (unsigned)((uint32_t)a_bank << 16 | a_adr));
    }
  }
  dma->open_bus = v;
  snes_writeBBus(dma->snes, b_adr, v);
}

void dma_initHdma(Dma *dma) {
  if (!dma) return;
  dma->open_bus = dma->hdma_on;
  HdmaPass pass = begin_pass(dma);
  for (int i = 0; i < 8; i++) {
    DmaChannel &ch = dma->channel[i];
    if (!ch.hdma_active) continue;
    dma->hdma_init_pending &= (uint8_t)~(1 << i);
    ch.table_adr = ch.a_adr;
    load_descriptor(pass, i);
    ch.off_index = 0;
  }
}

void dma_hdmaLoadDescriptor(Dma *dma, int channel) {
  HdmaPass pass = begin_pass(dma);
  load_descriptor(pass, channel & 7);
}

namespace {

// Brings the DSP-1 to the console's clock for the line's reads of a DSP
// board's ROM. (Out of the line's way, as cold code: though a DSP board
// takes it every line, the loop is leaner without it.)
[[gnu::noinline, gnu::cold]] void sync_for_rom(Cart *cart) {
  dsp1_sync(cart->dsp1, cart->master_clock_source ? *cart->master_clock_source : 0);
}

// The offset of bank:adr in the page last read through pg: at most
// kPlainOffsetMax when the page is plain and the address at least kMaxRead
// bytes before its end.
[[gnu::always_inline]] inline uint32_t page_offset(const Dma::HdmaPage &pg, uint8_t bank, uint16_t adr) {
  return ((uint32_t)bank << 16 | adr) - pg.start;
}
constexpr uint32_t kPlainOffsetMax = 0x1000 - kMaxRead;

// Why a channel's step of the usual line stopped short.
enum PlainStep {
  kStepMade,         // made
  kStepGeneral,      // needs the general step; nothing of it made
  kStepGeneralNext,  // its unit made; its next entry needs the general read
};

// One channel's step of the usual line (see below). Reads only pages
// looked up before (the general step looks them up), at least kMaxRead
// bytes before a page's end; every check comes before anything is made.
// Sets rom where it reads a DSP board's ROM; bus is the unit's bus byte.
// kXfer: the channel transfers a unit on this line; kNext: its entry ends
// with this line (rep the counter less one), so the next one is read.
template <bool kIndirect, bool kXfer, bool kNext>
[[gnu::always_inline]] inline int plain_step_as(DmaChannel &ch, uint8_t rep, const Dma::HdmaPage *pages, bool &rom,
                                                uint8_t &bus, Ppu *ppu) {
  uint16_t table = ch.table_adr;
  const uint8_t *src = nullptr, *p = nullptr;
  bool general = false;
  int n = 0;
  if (kIndirect) {
    bool sync = false;
    if (kXfer) {
      if (ch.b_adr > 0x3C) return kStepGeneral;  // a byte may reach past the PPU's registers
      const uint32_t off = page_offset(pages[1], ch.ind_bank, ch.size);
      if (off > kPlainOffsetMax) return kStepGeneral;
      sync = pages[1].sync;
      src = pages[1].base + off;
    }
    if (kNext) {
      const uint32_t off = page_offset(pages[0], ch.a_bank, table);
      if (off <= kPlainOffsetMax) {
        sync |= pages[0].sync;
        p = pages[0].base + off;
      } else if (kXfer) {
        general = true;
      } else {
        return kStepGeneral;
      }
    }
    rom |= sync;
  } else if (kXfer | kNext) {
    if (kXfer && ch.b_adr > 0x3C) return kStepGeneral;
    const uint32_t off = page_offset(pages[0], ch.a_bank, table);
    if (off > kPlainOffsetMax) return kStepGeneral;
    rom |= pages[0].sync;
    src = p = pages[0].base + off;
  }
  // (The unit is written last: the channel's record and the bus byte are
  // not the PPU's, so nothing needs holding across the call.)
  PpuUnitWrite write = nullptr;
  uint32_t bytes = 0;
  if (kXfer) {
    if (!src) __builtin_unreachable();
    const uint8_t mode = ch.mode;
    n = transferLength[mode];
    memcpy(&bytes, src, 4);
    write = kPpuUnitWrites[mode][ch.b_adr];
    bus = src[n - 1];
    if (kIndirect) {
      ch.size = (uint16_t)(ch.size + n);
    } else {
      table = (uint16_t)(table + n);  // the next entry comes after the unit
      p = src + n;
    }
  }
  int made = kStepMade;
  if (!kNext || general) {
    ch.rep_count = rep;
    ch.do_transfer = rep >> 7;
    ch.table_adr = table;
    if (general) made = kStepGeneralNext;
  } else {
    if (!p) __builtin_unreachable();
    const uint8_t count = p[0];
    ch.rep_count = count;
    ch.terminated = count == 0;
    ch.do_transfer = count != 0;
    if (kIndirect && count) {
      ch.size = (uint16_t)(p[1] | p[2] << 8);
      bus = p[2];
      ch.table_adr = (uint16_t)(table + 3);
    } else {
      bus = count;
      ch.table_adr = (uint16_t)(table + 1);
    }
  }
  if (kXfer) write(ppu, bytes);
  return made;
}

// plain_step_as for the channel's case, each with its own straight path.
template <bool kIndirect>
[[gnu::always_inline]] inline int plain_step(DmaChannel &ch, const Dma::HdmaPage *pages, bool &rom, uint8_t &bus,
                                             Ppu *ppu) {
  const uint8_t rep = (uint8_t)(ch.rep_count - 1);
  if (rep & 0x7F)
    return ch.do_transfer ? plain_step_as<kIndirect, true, false>(ch, rep, pages, rom, bus, ppu)
                          : plain_step_as<kIndirect, false, false>(ch, rep, pages, rom, bus, ppu);
  return ch.do_transfer ? plain_step_as<kIndirect, true, true>(ch, rep, pages, rom, bus, ppu)
                        : plain_step_as<kIndirect, false, true>(ch, rep, pages, rom, bus, ppu);
}

// The usual HDMA line: channel by channel, as long as the entries and units
// a channel reads lie in plain memory (work RAM or ROM, within a page read
// before) and its unit goes to the PPU's registers (below $2140: no B-bus
// register that reaches memory, the work-RAM port, is among them), its
// reads are made where the bytes lie and its unit written straight to the
// PPU. A read of a DSP board's ROM among them brings the DSP-1 to the clock
// once, after them (before any read of the general step): nothing the
// DSP-1 holds is read by them. Returns the channels of `on` left for the
// general step, from the first that needs it on, having made everything
// before it as the general step would.
unsigned hdma_plain_channels(HdmaPass &pass, unsigned on) {
  Dma *dma = pass.dma;
  Ppu *ppu = dma->snes->ppu;
  if (!ppu || (dma->hdma_init_pending & on)) return on;  // late starts the general way
  bool synced = pass.synced, rom = false;
  int step = kStepMade;
  DmaChannel *ch = dma->channel;
  const Dma::HdmaPage(*pages)[2] = dma->hdma_page;
  unsigned m = on;
  for (; m; m >>= 1, ch++, pages++) {
    if (!(m & 1) || ch->terminated) continue;
    step = ch->indirect ? plain_step<true>(*ch, *pages, rom, dma->open_bus, ppu)
                        : plain_step<false>(*ch, *pages, rom, dma->open_bus, ppu);
    if (step != kStepMade) break;
  }
  // (The cartridge and the channels on are fetched again: holding them
  // across the loop's unit writes costs more than the loads.)
  if (step == kStepMade) {
    if (rom > synced) sync_for_rom(cart_of(dma));
    return 0;
  }
  if (rom > synced) {
    sync_for_rom(cart_of(dma));
    pass.synced = true;
  }
  // (The channel stopped at: m, the channels on from it up, is on >> i.)
  const unsigned on_now = dma->hdma_on;
  int i = __builtin_clz(m) - __builtin_clz(on_now);
  if (step == kStepGeneralNext) {
    load_descriptor(pass, i);
    i++;
  }
  return on_now & (0xFFu << i);
}

}  // namespace

void dma_doHdmaOn(Dma *dma, uint8_t on) {
  dma->open_bus = on;
  HdmaPass pass = begin_pass(dma);
  const unsigned rest = pass.direct ? hdma_plain_channels(pass, on) : on;
  for (unsigned left = rest; left; left &= left - 1) {
    const int i = __builtin_ctz(left);
    DmaChannel &ch = dma->channel[i];
    if (dma->hdma_init_pending & (1 << i)) {
      dma->hdma_init_pending &= (uint8_t)~(1 << i);
      ch.table_adr = ch.a_adr;
      load_descriptor(pass, i);
      ch.off_index = 0;
      continue;
    }
    if (ch.terminated) continue;
    if (ch.do_transfer) hdma_transfer(pass, i);
    ch.rep_count--;
    ch.do_transfer = (ch.rep_count & 0x80) != 0;
    if ((ch.rep_count & 0x7F) == 0) load_descriptor(pass, i);
  }
}

void dma_primeHdmaFirstLine(Dma *dma) {
  if (!dma) return;
  dma->open_bus = dma->hdma_on;
  HdmaPass pass = begin_pass(dma);
  for (int i = 0; i < 8; i++) {
    DmaChannel &ch = dma->channel[i];
    if (!ch.hdma_active || ch.terminated || !ch.do_transfer) continue;
    DmaChannel saved = ch;
    hdma_transfer(pass, i);
    ch = saved;
  }
}

uint64_t dma_hdmaMasterEstimate(const Dma *dma) {
  if (!dma) return 0;
  uint64_t sum = 0;
  bool any = false;
  for (const DmaChannel &ch : dma->channel) {
    if (!ch.hdma_active) continue;
    any = true;
    sum += 8 + 8 * bytesPerUnit[ch.mode & 7] + (ch.indirect ? 16 : 0);
  }
  return any ? 4160 + 224 * sum : 0;
}

int dma_hdma_pending_init_get(const Dma *dma) { return dma ? dma->hdma_init_pending : 0; }

void dma_hdma_pending_init_set(Dma *dma, int mask) {
  if (dma) dma->hdma_init_pending = (uint8_t)mask;
}

void dma_saveload(Dma *dma, SaveLoadStream *s) {
  uint8_t block[kDmaSaveBlockSize];
  memset(block, 0, sizeof block);
  for (int i = 0; i < 8; i++) channel_to_bytes(dma->channel[i], block + 26 * i);
  uint32_t wait = (uint32_t)dma->dma_wait;
  for (int k = 0; k < 4; k++) block[210 + k] = (uint8_t)(wait >> (8 * k));
  block[214] = dma->dma_busy ? 1 : 0;

  // Only a reading stream can peek: an older 216-byte block is recognised by
  // the PPU block starting right after it.
  uint8_t ahead[8];
  bool old_layout = sl_peek(s, kDmaOldSaveBlockSize, ahead, 8) && is_ppu_block_start(ahead);
  size_t wait_at = old_layout ? 208 : 210;
  size_t busy_at = old_layout ? 212 : 214;
  if (old_layout) {
    memmove(block + 208, block + 210, 5);
    memset(block + 213, 0, sizeof block - 213);
  }
  sl_transfer(s, block, old_layout ? kDmaOldSaveBlockSize : kDmaSaveBlockSize);

  for (int i = 0; i < 8; i++) channel_from_bytes(dma->channel[i], block + 26 * i);
  dma->hdma_on = hdma_enable_byte(dma);
  wait = 0;
  for (int k = 0; k < 4; k++) wait |= (uint32_t)block[wait_at + k] << (8 * k);
  // The idle count never exceeds what a transfer's start puts there; a
  // larger one from a damaged or foreign block would stall the next MDMAEN
  // write (and overflow once 16 more are added).
  const int32_t restored = (int32_t)wait;
  dma->dma_wait = restored < 0 ? 0 : restored > kDmaWaitMax ? kDmaWaitMax : restored;
  dma->dma_busy = block[busy_at] ? 1 : 0;
  if (old_layout) dma->hdma_init_pending = 0;
}

void dma_set_hdma_direct(bool on) {
  s_dma_unit.hdma_direct = on;
  s_dma_unit.hdma_plain = -1;
}

void dma_set_vram_notify_hook(DmaVramNotifyHook hook) { g_vram_notify_hook = hook; }

void dma_unit_reset() {
  s_dma_unit = DmaUnitState{};
  g_vram_notify_hook = nullptr;
}

bool dma_source_is_offmap(int cart_kind, bool from_b, uint8_t bank, uint16_t adr) {
  return !from_b && (cart_kind == kCartLoRom || cart_kind == kCartDspLoRom) && (bank & 0x80) && !(adr & 0x8000);
}
