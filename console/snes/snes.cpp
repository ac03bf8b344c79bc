// The console record, its creation and reset, the console-bus and B-bus
// decoders, the CPU's own registers and the DRAM refresh charge.
#include "console/snes/snes.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/audio/apu.h"
#include "console/audio/apu_sync.h"
#include "console/audio/audio_trace.h"
#include "console/audio_lock.h"
#include "console/cart/cart.h"
#include "console/cart/sdd1.h"
#include "console/cpu/snes_cpu.h"
#include "console/debug_hooks.h"
#include "console/dma/dma.h"
#include "console/joypad.h"
#include "console/ppu/ppu.h"
#include "console/ppu_dma_trace.h"

// The saved console block is the record from h_pos to its end, byte for
// byte; these offsets are the block's layout.
#define SNES_BLOCK_AT(field, off) static_assert(offsetof(Snes, field) - offsetof(Snes, h_pos) == (off), #field)
SNES_BLOCK_AT(v_pos, 2);
SNES_BLOCK_AT(apu_catchup, 8);
SNES_BLOCK_AT(h_irq_enabled, 16);
SNES_BLOCK_AT(nmi_enabled, 18);
SNES_BLOCK_AT(h_timer, 20);
SNES_BLOCK_AT(v_timer, 22);
SNES_BLOCK_AT(nmi_flag, 24);
SNES_BLOCK_AT(irq_flag, 25);
SNES_BLOCK_AT(irq_count, 28);
SNES_BLOCK_AT(irq_missed_vtimer, 36);
SNES_BLOCK_AT(irq_fired_this_frame, 38);
SNES_BLOCK_AT(irq_late_count, 40);
SNES_BLOCK_AT(vtime_behind_position, 56);
SNES_BLOCK_AT(reserved, 60);
SNES_BLOCK_AT(in_vblank, 80);
SNES_BLOCK_AT(auto_joy_enabled, 82);
SNES_BLOCK_AT(auto_joy_timer, 84);
SNES_BLOCK_AT(wrio_latch_bit, 86);
SNES_BLOCK_AT(multiply_result, 88);
SNES_BLOCK_AT(quotient, 92);
static_assert(sizeof(Snes) - offsetof(Snes, h_pos) == 96, "console block is 96 bytes");
#undef SNES_BLOCK_AT

Snes *g_snes;
Cpu *g_snes_cpu;
uint8_t g_ram[0x20000];
uint8_t *g_rom;
uint8_t *g_sram;
int32_t g_sram_size;
Dma *g_dma;
Ppu *g_ppu;
uint8_t g_quellforge_last_hdmaen;

constinit SnesUnitState g_snes_unit{};

namespace {

void standin_start(uint8_t *) { g_snes_unit.standin_master = g_snes_unit.standin_master_at_block = 0; }

}  // namespace

SnesCpuLink g_snes_cpu_link = {&g_snes_unit.standin_master, &g_snes_unit.standin_master_at_block, standin_start};

void snes_link_cpu(const SnesCpuLink &link) { g_snes_cpu_link = link; }

void snes_set_start_hook(void (*hook)()) { g_snes_unit.start_hook = hook; }
uint64_t g_refresh_charged_upto;

namespace {

constexpr uint32_t kWramMask = 0x1FFFF;
constexpr uint64_t kLineClocks = 1364;
// HVBJOY's H-blank bit: from dot 274 to 2 clocks into the next line.
constexpr uint32_t kHBlankStart = 1096, kHBlankEnd = 2;
// RDNMI's and TIMEUP's flags stay up through a read in the 4 clocks after
// they rose.
constexpr uint64_t kFlagHoldClocks = 4;

bool reg_trace_on() {
  if (g_snes_unit.reg_trace < 0) {
    const char *v = getenv("QUELLFORGE_REG_TRACE");
    g_snes_unit.reg_trace = v && v[0] && v[0] != '0' ? 1 : 0;
  }
  return g_snes_unit.reg_trace == 1;
}

void wram_store(Snes *snes, uint32_t offset, uint8_t val) {
  offset &= kWramMask;
  uint8_t old = snes->ram[offset];
  snes->ram[offset] = val;
  debug_on_wram_write_byte(offset, old, val);
}

uint8_t apu_port_read(Snes *snes, uint8_t r) {
  RtlApuLock();
  rtl_sync_apu_to_cpu_locked();
  Apu *apu = snes->apu;
  uint8_t val = apu ? apu->out_ports[r & 3] : 0;
  val = rtl_apu_port_observers_read((uint16_t)(0x2100 | r), val);
  audio_trace_on_cpu_port_read(r & 3, val);
  RtlApuUnlock();
  return val;
}

void start_general_dma(Snes *snes, uint8_t val) {
  Dma *dma = snes->dma;
  if (val && reg_trace_on() && g_snes_unit.trace_mdmaen_writes < 30) {
    g_snes_unit.trace_mdmaen_writes++;
    for (int ch = 0; dma && ch < 8; ch++) {
      if (!(val >> ch & 1)) continue;
      const DmaChannel &c = dma->channel[ch];
      fprintf(stderr, "[DMA_TRIG] ch%d bAdr=$%02X src=%02X:%04X size=$%04X\n", ch, c.b_adr, c.a_bank, c.a_adr,
              c.size);
    }
  }
  uint64_t cost = 12;
  for (int ch = 0; dma && ch < 8; ch++) {
    if (!(val >> ch & 1)) continue;
    const DmaChannel &c = dma->channel[ch];
    ppudma_record_dma(ch, c.from_b, c.a_bank, c.a_adr, c.b_adr, c.size);
    uint64_t bytes = c.size ? c.size : 65536;
    cost += 8 * (bytes + 1);
  }
  // The whole transfer happens inside this write: charge it in one lump
  // and let the beam (HDMA, timers, automatic joypad read) follow first.
  *g_snes_cpu_link.master += cost;
  if (!snes_beam_held()) snes_sync_master_clock(snes, *g_snes_cpu_link.master);
  dma_startDma(dma, val, false);
  while (dma_cycle(dma)) {
  }
}

}  // namespace

Snes *snes_init(uint8_t *ram) {
  Snes *snes = static_cast<Snes *>(calloc(1, sizeof(Snes)));
  if (!snes) return nullptr;
  snes->ram = ram;
  snes->cpu = cpu_init();
  snes->apu = apu_init();
  snes->dma = dma_init(snes);
  snes->ppu = ppu_init();
  snes->cart = cart_init(snes);
  return snes;
}

void snes_free(Snes *snes) {
  if (!snes) return;
  cpu_free(snes->cpu);
  apu_free(snes->apu);
  dma_free(snes->dma);
  ppu_free(snes->ppu);
  cart_free(snes->cart);
  if (snes == g_snes) {
    // Nothing may keep reaching the released units through the globals.
    g_snes = nullptr;
    g_snes_cpu = nullptr;
    g_dma = nullptr;
    g_ppu = nullptr;
    g_rom = nullptr;
    g_sram = nullptr;
    g_sram_size = 0;
  }
  free(snes);
}

void snes_reset(Snes *snes, bool clear_ram) {
  cart_reset(snes->cart);
  cpu_reset(snes->cpu);
  apu_reset(snes->apu);
  dma_reset(snes->dma);
  ppu_reset(snes->ppu);
  if (clear_ram) memset(snes->ram, 0, sizeof(g_ram));
  snes->wram_port_addr = 0;
  snes->h_irq_enabled = snes->v_irq_enabled = snes->nmi_enabled = 0;
  snes->nmi_flag = snes->irq_flag = 0;
  snes->h_pos = snes->v_pos = 0;
  snes->master_clock = 0;
  snes->irq_fire_clock = snes->auto_joy_start = 0;
  snes->irq_deferred = snes->nmi_pending = snes->nmi_raised = 0;
  snes->apu_catchup = 0;
  snes->h_timer = snes->v_timer = 0x1FF;
  snes->in_vblank = 0;
  snes->auto_joy_enabled = 0;
  snes->auto_joy_timer = 0;
  snes->strobe = 0;
  snes->serial_index[0] = snes->serial_index[1] = 0;
  snes->serial_shift[0] = snes->serial_shift[1] = 0;
  joypad_reset_state();
  snes->wrio_latch_bit = 0;
  snes->multiply_a = 0xFF;
  snes->multiply_result = 0xFE01;
  snes->dividend = 0xFFFF;
  snes->quotient = 0x0101;
}

void SnesEnterNativeMode() {
  Cpu *cpu = g_snes_cpu;
  if (!cpu) return;
  cpu->e = 0;
  cpu->s = 0x01FF;
  cpu->d = 0;
  cpu->i = 1;
  cpu->dflag = 0;
  cpu->xflag = 0;
  cpu->m = 0;
}

Snes *SnesInit(uint8_t *rom, int32_t size) {
  g_snes = snes_init(g_ram);
  if (!g_snes) return nullptr;
  g_snes_cpu_link.start(g_ram);
  Cart *cart = g_snes->cart;
  cart_set_master_clock_source(cart, g_snes_cpu_link.master_at_block);
  g_snes_cpu = g_snes->cpu;
  g_dma = g_snes->dma;
  g_ppu = g_snes->ppu;
  void (*init_hook)() = g_snes_unit.start_hook;
  if (size != 0) {
    if (!snes_loadRom(g_snes, rom, size)) {
      // No half-made console stays behind the globals.
      snes_free(g_snes);
      return nullptr;
    }
    g_rom = cart ? cart->rom : nullptr;
    if (init_hook) init_hook();
    snes_reset(g_snes, true);
    rtl_reset_host_pacing();
    snes_refresh_restart();
    g_snes->master_clock = *g_snes_cpu_link.master;
    SnesEnterNativeMode();
  } else {
    cart_load(cart, kCartNone, nullptr, 0, 2048);
    if (init_hook) init_hook();
    ppu_reset(g_snes->ppu);
    dma_reset(g_snes->dma);
  }
  g_sram = cart ? cart->sram : nullptr;
  g_sram_size = cart ? (int32_t)cart->sram_size : 0;
  return g_snes;
}

uint8_t snes_read(Snes *snes, uint32_t addr) {
  uint8_t bank = (uint8_t)(addr >> 16);
  uint16_t a = (uint16_t)addr;
  if (bank == 0x7E || bank == 0x7F) return snes->ram[addr & kWramMask];
  if (bank & 0x40) return cart_read(snes->cart, bank, a);
  if (a < 0x2000) return snes->ram[a];
  if (a >= 0x2100 && a < 0x2200) {
    if (a >= 0x2181) return 0;
    return snes_readBBus(snes, (uint8_t)a);
  }
  if (a == 0x4016 || a == 0x4017 || (a >= 0x4200 && a < 0x4220)) return snes_readReg(snes, a);
  if (a >= 0x4300 && a < 0x4380) return dma_read(snes->dma, a);
  return cart_read(snes->cart, bank, a);
}

void snes_write(Snes *snes, uint32_t addr, uint8_t val) {
  uint8_t bank = (uint8_t)(addr >> 16);
  uint16_t a = (uint16_t)addr;
  if (bank == 0x7E || bank == 0x7F) {
    wram_store(snes, addr, val);
  } else if (bank & 0x40) {
    // Cartridge space: only the cartridge below sees it.
  } else if (a < 0x2000) {
    wram_store(snes, a, val);
  } else if (a >= 0x2100 && a < 0x2200) {
    snes_writeBBus(snes, (uint8_t)a, val);
  } else if (a >= 0x4200 && a < 0x4220) {
    snes_writeReg(snes, a, val);
  } else if (a == 0x4016) {
    joypad_write_strobe(snes, val);
  } else if (a >= 0x4300 && a < 0x4380) {
    dma_write(snes->dma, a, val);
    if (snes->cart && snes->cart->kind == kCartSdd1) sdd1_dma_channel_write(snes->cart->sdd1, a, val);
  }
  cart_write(snes->cart, bank, a, val);
}

uint8_t snes_readBBus(Snes *snes, uint8_t reg) {
  if (reg < 0x40) return ppu_read(snes->ppu, reg);
  if (reg < 0x80) return apu_port_read(snes, reg);
  if (reg == 0x80) {
    uint8_t val = snes->ram[snes->wram_port_addr & kWramMask];
    snes->wram_port_addr = (snes->wram_port_addr + 1) & kWramMask;
    return val;
  }
  return 0;
}

void snes_writeBBus(Snes *snes, uint8_t reg, uint8_t val) {
  if (reg < 0x40) {
    ppu_write(snes->ppu, reg, val);
    return;
  }
  if (reg < 0x80) {
    RtlApuWrite((uint16_t)(0x2100 | reg), val);
    return;
  }
  uint32_t &port = snes->wram_port_addr;
  switch (reg) {
    case 0x80:
      wram_store(snes, port, val);
      port = (port + 1) & kWramMask;
      break;
    case 0x81: port = (port & 0x1FF00) | val; break;
    case 0x82: port = (port & 0x100FF) | (uint32_t)val << 8; break;
    case 0x83: port = (port & 0x0FFFF) | (uint32_t)(val & 1) << 16; break;
    default: break;
  }
}

uint8_t snes_readReg(Snes *snes, uint16_t addr) {
  switch (addr) {
    case 0x4016: return joypad_read_port(snes, 0);
    case 0x4017: return joypad_read_port(snes, 1);
    case 0x4210: {
      // The flag rises kNmiFlagDelay clocks into the line vertical blank
      // begins with, which the CPU's clock may reach before the frame
      // driver has come to it; a read in the 4 clocks after that leaves it
      // up.
      const uint64_t now = *g_snes_cpu_link.master;
      if (!g_interp_apu_driving) snes_sync_master_clock(snes, now);
      const SnesBeamPos at = snes_beam_at(snes, now);
      const bool first_line = at.v == 225;
      if (first_line && at.h < kNmiFlagDelay) return 2;
      if (!snes->nmi_raised && at.v >= 225) snes->nmi_flag = snes->nmi_raised = 1;
      const uint8_t val = (uint8_t)(snes->nmi_flag << 7 | 2);
      if (!first_line || at.h >= kNmiFlagDelay + kFlagHoldClocks) snes->nmi_flag = 0;
      return val;
    }
    case 0x4211: {
      // (A read in the 4 clocks after the flag rose leaves it up.)
      const uint64_t now = *g_snes_cpu_link.master;
      snes_reveal_irq(snes, now);
      const uint8_t val = (uint8_t)(snes->irq_flag << 7);
      if (now >= snes->irq_fire_clock + kFlagHoldClocks) snes->irq_flag = 0;
      return val;
    }
    case 0x4212: {
      const uint64_t now = *g_snes_cpu_link.master;
      if (!g_interp_apu_driving) snes_sync_master_clock(snes, now);
      // At the CPU's clock, also where the console has run ahead of it.
      const SnesBeamPos at = snes_beam_at(snes, now);
      uint8_t val = 0;
      if (at.v > 224) val |= 0x80;
      if (at.h >= kHBlankStart || at.h <= kHBlankEnd) val |= 0x40;
      if (snes_auto_joy_busy_at(snes, now)) val |= 0x01;
      return val;
    }
    case 0x4213: return joypad_read_iobit();
    case 0x4214: return (uint8_t)snes->quotient;
    case 0x4215: return (uint8_t)(snes->quotient >> 8);
    case 0x4216: return (uint8_t)snes->multiply_result;
    case 0x4217: return (uint8_t)(snes->multiply_result >> 8);
    default: break;
  }
  if (addr >= 0x4218 && addr < 0x4220) return joypad_auto_read_reg_addr(snes, addr);
  return 0;
}

void snes_writeReg(Snes *snes, uint16_t addr, uint8_t val) {
  // The timer interrupt's settings: looked at again from the CPU's clock
  // once the write has changed them.
  const bool timer_setting = addr == 0x4200 || (addr >= 0x4207 && addr <= 0x420A);
  const SnesIrqSettings before = snes_irq_settings(snes);
  switch (addr) {
    case 0x4016: joypad_write_strobe(snes, val); break;
    case 0x4200:
      snes->auto_joy_enabled = val & 1;
      if (!snes->auto_joy_enabled) snes->auto_joy_timer = 0;
      snes->h_irq_enabled = val >> 4 & 1;
      snes->v_irq_enabled = val >> 5 & 1;
      if (reg_trace_on() && g_snes_unit.trace_nmitimen_lines < 20) {
        g_snes_unit.trace_nmitimen_lines++;
        fprintf(stderr, "[CPU_W] $4200=$%02X (NMI=%d IRQ_h=%d IRQ_v=%d AJR=%d)\n", val, val >> 7 & 1, val >> 4 & 1,
                val >> 5 & 1, val & 1);
      }
      // Enabled while RDNMI is still set (in vertical blank, before the
      // flag is read): the NMI is signalled with the write, each time.
      if (!snes->nmi_enabled && (val & 0x80) && snes->nmi_flag) {
        snes->nmi_pending = 1;
        snes->nmi_signal_clock = *g_snes_cpu_link.master;
      }
      snes->nmi_enabled = val >> 7 & 1;
      if (!snes->h_irq_enabled && !snes->v_irq_enabled) snes->irq_flag = snes->irq_deferred = 0;
      break;
    case 0x4201:
      if (snes->wrio_latch_bit && !(val & 0x80)) ppu_read(snes->ppu, 0x37);
      snes->wrio_latch_bit = val >> 7;
      joypad_write_iobit(snes, val);
      break;
    case 0x4202: snes->multiply_a = val; break;
    case 0x4203: snes->multiply_result = (uint16_t)(snes->multiply_a * val); break;
    case 0x4204: snes->dividend = (uint16_t)((snes->dividend & 0xFF00) | val); break;
    case 0x4205: snes->dividend = (uint16_t)((snes->dividend & 0x00FF) | val << 8); break;
    case 0x4206:
      if (val) {
        snes->quotient = (uint16_t)(snes->dividend / val);
        snes->multiply_result = (uint16_t)(snes->dividend % val);
      } else {
        snes->quotient = 0xFFFF;
        snes->multiply_result = snes->dividend;
      }
      break;
    case 0x4207: snes->h_timer = (uint16_t)((snes->h_timer & 0x100) | val); break;
    case 0x4208: snes->h_timer = (uint16_t)((snes->h_timer & 0xFF) | (val & 1) << 8); break;
    case 0x4209:
      snes->v_timer = (uint16_t)((snes->v_timer & 0x100) | val);
      if (snes->v_irq_enabled && snes->v_pos <= 224 && snes->v_timer < snes->v_pos) {
        snes->vtime_behind_count++;
        snes->vtime_behind_position = (uint32_t)snes->v_pos << 16 | snes->v_timer;
      }
      break;
    case 0x420A: snes->v_timer = (uint16_t)((snes->v_timer & 0xFF) | (val & 1) << 8); break;
    case 0x420B: start_general_dma(snes, val); break;
    case 0x420C:
      g_quellforge_last_hdmaen = val;
      dma_startDma(snes->dma, val, true);
      break;
    default: break;  // MEMSEL and the rest belong to the runtime bus
  }
  if (timer_setting && (snes->h_irq_enabled || snes->v_irq_enabled))
    snes_irq_settings_changed(snes, before, *g_snes_cpu_link.master);
}

void snes_set_hdma_beam_enabled(Snes *snes, int enabled) { snes->hdma_beam_disabled = enabled ? 0 : 1; }

uint32_t SwapInputBits(uint32_t w) { return joypad_auto_read_word(w); }

namespace {

// The refresh point of the line that starts at console clock s.
inline uint64_t line_refresh_point(uint64_t s) { return s + kRefreshPoint; }

// The beam's h at clock m (every line is kLineClocks long, so also where
// m lies frames away from the console's clock).
uint32_t beam_h(uint64_t m) {
  const Snes *snes = g_snes;
  if (!snes) return (uint32_t)(m % kLineClocks);
  if (m >= snes->master_clock) return (uint32_t)((snes->h_pos + (m - snes->master_clock)) % kLineClocks);
  const uint32_t back = (uint32_t)((snes->master_clock - m) % kLineClocks);
  return snes->h_pos >= back ? snes->h_pos - back : snes->h_pos + kLineClocks - back;
}

}  // namespace

uint64_t snes_refresh_point_from(uint64_t m) {
  const uint64_t s = m - beam_h(m), point = line_refresh_point(s);
  return m <= point ? point : line_refresh_point(s + kLineClocks);
}

namespace {

void set_refresh_point(uint64_t charged, uint64_t point) {
  g_refresh_charged_upto = charged;
  g_snes_unit.refresh_due = point;
  g_snes_unit.refresh_line_start = point - 1363;
  g_snes_unit.refresh_on_beam = 1;
}

}  // namespace

void snes_refresh_charge_rest() {
  uint64_t m = *g_snes_cpu_link.master;
  const uint64_t c = g_refresh_charged_upto;
  if (c == 0 || c > m || m - g_snes_unit.refresh_line_start > 5588307) {
    // Not started, the clock gone back, or a jump of a whole 4097 lines:
    // time the driver skipped rather than ran. The line starts again from
    // the beam, charging nothing.
    set_refresh_point(m, snes_refresh_point_from(m));
    return;
  }
  if (m <= g_snes_unit.refresh_due) {
    g_refresh_charged_upto = m;
    return;
  }
  // Each refresh point the clock ran into stops it for 40 clocks, which
  // may take it into the next.
  uint64_t point = g_snes_unit.refresh_on_beam ? g_snes_unit.refresh_due + kLineClocks : snes_refresh_point_from(g_snes_unit.refresh_due + 1);
  m += kRefreshClocks;
  // (The points after it a line apart.)
  for (; m > point; point += kLineClocks) m += kRefreshClocks;
  *g_snes_cpu_link.master = m;
  set_refresh_point(m, point);
}

void snes_refresh_exempt_rest() {
  uint64_t m = *g_snes_cpu_link.master;
  const uint64_t s = m - beam_h(m), here = line_refresh_point(s);
  const uint64_t last = here < m ? here : line_refresh_point(s - kLineClocks);
  const uint64_t point = here < m ? line_refresh_point(s + kLineClocks) : here;
  // Inside the refresh of the last point passed: the clock waits for its
  // end.
  if (m - last < kRefreshClocks) {
    m = last + kRefreshClocks;
    *g_snes_cpu_link.master = m;
    *g_snes_cpu_link.master_at_block = m;
  }
  set_refresh_point(m, point);
}

void snes_refresh_state_get(uint64_t *phase, uint64_t *charged) {
  if (phase) *phase = snes_refresh_phase();
  if (charged) *charged = g_refresh_charged_upto;
}

void snes_session_reset() {
  snes_beam_unit_reset();
  g_quellforge_last_hdmaen = 0;
  snes_refresh_restart();
}

void snes_sanitize_loaded_state(Snes *snes) {
  if (!snes) return;
  snes->wram_port_addr &= kWramMask;
  // A loaded console has caught up with the CPU: nothing waits to rise.
  snes->irq_deferred = snes->nmi_pending = 0;
  snes->auto_joy_start = 0;
  if (snes->h_pos > 1363) snes->h_pos = 1363;
  if (snes->v_pos > 261) snes->v_pos = 261;
}
