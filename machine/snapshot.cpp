#include "machine/snapshot.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/audio/apu.h"
#include "console/audio/apu_sync.h"
#include "console/audio/audio_resample.h"
#include "console/audio/dsp.h"
#include "console/audio/mod_audio.h"
#include "console/audio_lock.h"
#include "console/cart/cart.h"
#include "console/cart/cx4.h"
#include "console/cart/superfx.h"
#include "console/cpu/snes_cpu.h"
#include "console/dma/dma.h"
#include "console/joypad.h"
#include "console/ppu/ppu.h"
#include "console/saveload.h"
#include "console/snes/snes.h"
#include "machine/battery_save.h"
#include "machine/game_rtl.h"
#include "platform/host_report.h"
#include "runtime/cpu_state.h"
#include "runtime/interp_bridge.h"

static_assert(sizeof(RollbackResidue) == kRollbackResidueSize, "the residue is 18,536 bytes");
static_assert(offsetof(RollbackResidue, apu_sched) == 64);
static_assert(offsetof(RollbackResidue, master_clock) == 16504);
static_assert(offsetof(RollbackResidue, frame_counter) == 16552);
static_assert(offsetof(RollbackResidue, bridge) == 16560);
static_assert(offsetof(RollbackResidue, coprocessor_clock) == 17144);
static_assert(offsetof(RollbackResidue, ppu_ports) == 17184);
static_assert(offsetof(RollbackResidue, reserved) == 17216);
static_assert(offsetof(RollbackResidue, memsel) == 17584);
static_assert(offsetof(RollbackResidue, refresh_phase) == 17592);
static_assert(offsetof(RollbackResidue, hdma_pending_init) == 17608);
static_assert(offsetof(RollbackResidue, ppu) == 17616);
static_assert(kInterpBridgeResidueSize == kInterpBridgeRbStateSize);
static_assert(kApuPortSchedSize <= sizeof(RollbackResidue::apu_sched));
static_assert(sizeof(Snes) - offsetof(Snes, h_pos) == kSnesStateBlockSize, "the console block is 96 bytes");
static_assert(offsetof(CpuState, ram) + sizeof(uint8_t *) <= sizeof(RollbackResidue::cpu));
static_assert(sizeof(CpuState) >= sizeof(RollbackResidue::cpu));

namespace {

// By the names the design gives them: the generation (it only counts up,
// so that what was made from an earlier state never matches a later one),
// and the execution state a file's load read, waiting to be applied.
uint64_t s_state_generation;
RollbackResidue s_loaded_execution;
uint8_t s_loaded_execution_valid;

constexpr uint8_t kOldLayoutTag[8] = {'P', 'P', 'U', '0', 0x60, 0x04, 0x01, 0x00};  // "PPU0", 66,656

bool stream_failed(SaveLoadStream *s) {
  if (s->transfer == memory_sli_func) return reinterpret_cast<MemorySaveLoadStream *>(s)->error != 0;
  if (s->transfer == file_sli_func) return reinterpret_cast<FileSaveLoadStream *>(s)->error != 0;
  return false;
}

void put_le16(uint8_t *p, uint16_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}
uint16_t get_le16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }
uint32_t get_le32(const uint8_t *p) { return (uint32_t)(p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24); }

// The 40-byte console block of versions 6 and 7 (older layout). Fields the
// layout lacks become 0.
void old_console_block(Snes *snes, SaveLoadStream *s) {
  uint8_t b[kSnesOldStateBlockSize] = {};
  put_le16(b + 0, snes->h_pos);
  put_le16(b + 2, snes->v_pos);
  memcpy(b + 8, &snes->apu_catchup, 8);
  b[16] = snes->h_irq_enabled;
  b[17] = snes->v_irq_enabled;
  b[18] = snes->nmi_enabled;
  put_le16(b + 20, snes->h_timer);
  put_le16(b + 22, snes->v_timer);
  b[24] = snes->nmi_flag;
  b[25] = snes->irq_flag;
  b[26] = snes->in_vblank;
  b[27] = snes->auto_joy_enabled;
  put_le16(b + 28, snes->auto_joy_timer);
  put_le16(b + 32, snes->multiply_result);
  put_le16(b + 34, snes->dividend);
  put_le16(b + 36, snes->quotient);
  sl_transfer(s, b, sizeof b);
  memset(&snes->h_pos, 0, kSnesStateBlockSize);
  snes->h_pos = get_le16(b + 0);
  snes->v_pos = get_le16(b + 2);
  memcpy(&snes->apu_catchup, b + 8, 8);
  snes->h_irq_enabled = b[16];
  snes->v_irq_enabled = b[17];
  snes->nmi_enabled = b[18];
  snes->h_timer = get_le16(b + 20);
  snes->v_timer = get_le16(b + 22);
  snes->nmi_flag = b[24];
  snes->irq_flag = b[25];
  snes->in_vblank = b[26] ? 1 : 0;
  snes->auto_joy_enabled = b[27] ? 1 : 0;
  snes->auto_joy_timer = get_le16(b + 28);
  snes->multiply_result = get_le16(b + 32);
  snes->dividend = get_le16(b + 34);
  snes->quotient = get_le16(b + 36);
}

bool header_ok(const uint8_t *h, uint32_t *version) {
  if (memcmp(h, "SLTR", 4) != 0) return false;
  const uint32_t v = get_le32(h + 4);
  const uint32_t min = g_rtl_game_info ? g_rtl_game_info->min_snapshot_version : 0;
  if (v < kSnapshotOldestVersion || v > kSnapshotVersion || v < min) return false;
  *version = v;
  return true;
}

// ---- The layout a snapshot of this console has ----
//
// The stream holds no board field: each board (and its battery RAM) gives
// the cartridge block its own size, so the exact length a version's layout
// implies for this console is what tells a snapshot of another board, one
// with bytes appended or one relabelled with another version from a
// snapshot of this one.

uint64_t counted(void (*blocks)(SaveLoadStream *)) {
  MemorySaveLoadStream count;
  memory_sli_init(&count, nullptr, 0, true);
  blocks(&count.s);
  return count.error ? 0 : count.position;
}

const char *board_name(int kind) {
  static const char *const names[] = {"no",        "LoROM",     "HiROM", "SuperFX", "CX4",
                                      "DSP LoROM", "DSP HiROM", "SA-1",  "S-DD1"};
  return kind >= 0 && kind <= 8 ? names[kind] : "unknown";
}

// The length, header included, of a snapshot of this console at `version`.
// `body` is the reading stream just past the header: versions 6 and 7 may
// have the older layout, recognised by the same look-ahead the load makes.
// 0 when the console cannot be counted.
uint64_t snapshot_layout_size(SaveLoadStream *body, uint32_t version) {
  const uint64_t current = counted([](SaveLoadStream *s) {
    snes_saveload_set_version(kSnapshotVersion);
    snes_saveload(g_snes, s);
  });
  if (!current) return 0;
  uint64_t size = kSnapshotHeaderSize + current;
  if (version <= 8)
    size -= counted([](SaveLoadStream *s) { superfx_saveload(g_snes->cart ? g_snes->cart->superfx : nullptr, s); });
  if (version <= 7) size -= counted(joypad_saveload);
  if (version <= 6) size -= 7;  // the serial latches
  if (version <= 7) {
    const uint64_t dma_at = counted([](SaveLoadStream *s) {
      cpu_saveload(g_snes->cpu, s);
      apu_saveload(g_snes->apu, s);
    });
    uint8_t ahead[8];
    if (sl_peek(body, (size_t)dma_at + kDmaOldSaveBlockSize, ahead, 8) && memcmp(ahead, kOldLayoutTag, 8) == 0)
      size -= (kDmaSaveBlockSize - kDmaOldSaveBlockSize) + (kSnesStateBlockSize - kSnesOldStateBlockSize);
  }
  return size;
}

// Whether a snapshot of `length` bytes fits this console at `version`:
// exactly the layout's length, or at least that when the game reads data
// of its own after the console state. Says why not in one line.
bool snapshot_length_fits(SaveLoadStream *body, uint64_t length, uint32_t version, const char *name) {
  const uint64_t want = snapshot_layout_size(body, version);
  const bool game_data = g_rtl_game_info && g_rtl_game_info->load_extra;
  if (want && (game_data ? length >= want : length == want)) return true;
  const int kind = g_snes->cart ? (int)g_snes->cart->kind : (int)kCartNone;
  printf("[snapshot] %s: %llu bytes, but a version %u snapshot of this console's %s board has %s%llu; not loaded\n",
         name, (unsigned long long)length, (unsigned)version, board_name(kind), game_data ? "at least " : "",
         (unsigned long long)want);
  return false;
}

void make_header(uint8_t *h) {
  memcpy(h, "SLTR", 4);
  const uint32_t v = kSnapshotVersion;
  for (int k = 0; k < 4; k++) h[4 + k] = (uint8_t)(v >> (8 * k));
}

// ---- The console as it was before a load ----
//
// Every unit's block reads straight into the live records, so a stream that
// fails part-way has already overwritten what came before the failure. The
// loaders therefore keep the current state (at the newest version, which
// holds every field an older one can touch) and put it back on failure.

struct StateBackup {
  uint8_t *bytes = nullptr;
  size_t capacity = 0;
  size_t size = 0;
  int hdma_pending_init = 0;
};

// The snapshots' own state: host-side buffers that live within one load
// (the console before it, the sound output's ring around a rollback's),
// kept between loads only so that they are not made again. No snapshot
// holds any of it.
struct SnapshotState {
  StateBackup backup;
  uint8_t ring[kDspRingBlockBytes];
};
SnapshotState s_snap;

bool backup_take() {
  MemorySaveLoadStream count;
  memory_sli_init(&count, nullptr, 0, true);
  snes_saveload_set_version(kSnapshotVersion);
  snes_saveload(g_snes, &count.s);
  if (count.error) return false;
  const size_t need = (size_t)count.position;
  if (need > s_snap.backup.capacity) {
    uint8_t *grown = static_cast<uint8_t *>(realloc(s_snap.backup.bytes, need));
    if (!grown) return false;
    s_snap.backup.bytes = grown;
    s_snap.backup.capacity = need;
  }
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, s_snap.backup.bytes, s_snap.backup.capacity, true);
  snes_saveload(g_snes, &ms.s);
  if (ms.error) return false;
  s_snap.backup.size = (size_t)ms.position;
  s_snap.backup.hdma_pending_init = dma_hdma_pending_init_get(g_snes->dma);
  return true;
}

void backup_restore() {
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, s_snap.backup.bytes, s_snap.backup.size, false);
  snes_saveload_set_version(kSnapshotVersion);
  snes_saveload(g_snes, &ms.s);
  dma_hdma_pending_init_set(g_snes->dma, s_snap.backup.hdma_pending_init);
}

// What follows every successful load.
void after_load(uint32_t version, bool new_generation) {
  g_snes->master_clock = g_cpu.master;
  g_snes->irq_fire_clock = g_snes->master_clock;
  cart_set_coprocessor_clock(g_snes->cart, g_cpu.master);
  snes_mod_audio_stop_all();
  PpuResetWidescreenOamHistory(g_snes->ppu);
  if (g_rtl_game_info && g_rtl_game_info->after_load) g_rtl_game_info->after_load((int)version);
  if (new_generation) s_state_generation++;
}

// Reads the snapshot in buffer (header already checked) with the audio lock
// held, then the game's data after it; on success the output resampler
// starts over. False when the stream failed (the caller restores).
bool load_memory_body(const uint8_t *buffer, size_t length, uint32_t version) {
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, const_cast<uint8_t *>(buffer), length, false);
  ms.position = kSnapshotHeaderSize;
  snes_saveload_set_version(version);
  snes_saveload(g_snes, &ms.s);
  if (!ms.error && g_rtl_game_info && g_rtl_game_info->load_extra && ms.position < length)
    g_rtl_game_info->load_extra(&ms.s, (int)version);
  if (ms.error) return false;
  RtlAudioRenderReset();
  return true;
}

// The whole load of a snapshot in memory: succeeds whole or leaves the
// console as it was; one of another layout is refused before anything is
// read.
bool load_from_memory(const uint8_t *buffer, size_t length, uint32_t version) {
  RtlApuLock();
  MemorySaveLoadStream body;
  memory_sli_init(&body, const_cast<uint8_t *>(buffer), length, false);
  body.position = kSnapshotHeaderSize;
  bool ok = snapshot_length_fits(&body.s, length, version, "snapshot in memory") && backup_take();
  if (ok) {
    ok = load_memory_body(buffer, length, version);
    if (!ok) backup_restore();
  }
  RtlApuUnlock();
  return ok;
}

}  // namespace

// ---- Version and the console state ----

void snes_saveload(Snes *snes, SaveLoadStream *s) {
  if (!snes || !s) return;
  const uint32_t v = snes_saveload_get_version();
  cpu_saveload(snes->cpu, s);
  apu_saveload(snes->apu, s);

  uint8_t ahead[8];
  const bool old_layout = v <= 7 && sl_peek(s, kDmaOldSaveBlockSize, ahead, 8) &&
                          memcmp(ahead, kOldLayoutTag, 8) == 0;
  if (old_layout) {
    dma_saveload(snes->dma, s);  // recognises the 216-byte block by the same look-ahead
  } else {
    // The DMA block's own look-ahead must not take a current block for an
    // older one.
    bool (*peek)(SaveLoadStream *, size_t, void *, size_t) = s->peek;
    s->peek = nullptr;
    dma_saveload(snes->dma, s);
    s->peek = peek;
  }
  ppu_saveload(snes->ppu, s);
  cart_saveload(snes->cart, s);
  if (v >= 6) {
    if (old_layout)
      old_console_block(snes, s);
    else
      sl_transfer(s, &snes->h_pos, kSnesStateBlockSize);
    snes_sanitize_loaded_state(snes);
  }

  sl_transfer(s, snes->ram, 0x20000);
  sl_transfer(s, &snes->wram_port_addr, sizeof snes->wram_port_addr);
  if (v >= 7) {
    sl_transfer(s, &snes->strobe, 1);
    sl_transfer(s, &snes->serial_index[0], 1);
    sl_transfer(s, &snes->serial_index[1], 1);
    sl_transfer(s, &snes->serial_shift[0], 2);
    sl_transfer(s, &snes->serial_shift[1], 2);
  } else {
    snes->strobe = 0;
    snes->serial_index[0] = snes->serial_index[1] = 0;
    snes->serial_shift[0] = snes->serial_shift[1] = 0;
  }
  snes_sanitize_loaded_state(snes);
  if (v >= 8) joypad_saveload(s);
  if (snes->cpu) snes->cpu->e = 0;
}

// ---- Snapshots ----
//
// The file routines (RtlSaveSnapshot, RtlLoadSnapshot) keep the machine in
// the file form of machine/snapshot_file.cpp.

size_t RtlSaveSnapshotToMemory(uint8_t *buffer, size_t capacity) {
  if (!g_snes) return 0;
  if (buffer && capacity < kSnapshotHeaderSize) return 0;
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, buffer, capacity, true);
  if (buffer) make_header(buffer);
  ms.position = kSnapshotHeaderSize;
  RtlApuLock();
  snes_saveload_set_version(kSnapshotVersion);
  snes_saveload(g_snes, &ms.s);
  if (g_rtl_game_info && g_rtl_game_info->save_extra) g_rtl_game_info->save_extra(&ms.s);
  RtlApuUnlock();
  return ms.error ? 0 : (size_t)ms.position;
}

bool RtlLoadSnapshotFromMemory(const uint8_t *buffer, size_t length) {
  uint32_t version = 0;
  if (!buffer || length < kSnapshotHeaderSize || !header_ok(buffer, &version) || !g_snes) return false;
  if (!load_from_memory(buffer, length, version)) return false;
  after_load(version, true);
  return true;
}

bool RtlSaveLoad(int op, int slot) {
  const bool saving = op == 1;
  RtlEnsureSaveDir();
  char path[128];
  RtlSaveSlotPath(slot, path, sizeof path);
  printf("*** %s slot %d: %s\n", saving ? "Saving" : "Loading", slot, path);
  host_report_breadcrumb("savestate %s: %s", saving ? "save" : "load", path);
  // A slot of the plain names is the named image's (machine/battery_save.h).
  if (saving) RtlClaimSaveNames();
  return saving ? RtlSaveSnapshot(path) : RtlLoadSnapshot(path);
}

// ---- Rollback ----

size_t RtlRollbackSaveToMemory(uint8_t *buffer, size_t capacity) {
  if (!buffer || !g_snes) return 0;
  const size_t n = RtlSaveSnapshotToMemory(buffer, capacity);
  if (!n || capacity < n + kRollbackTrailerSize) return 0;
  const size_t room = capacity - n - kRollbackTrailerSize;
  size_t extra = 0;
  if (g_rtl_game_info && g_rtl_game_info->rollback_save_extra) {
    extra = g_rtl_game_info->rollback_save_extra(buffer + n, room);
    // A hook that claims more than the room it was given cannot be trusted.
    if (!extra || extra > room || extra > 0xFFFFFFFFu) return 0;
  }
  const uint32_t e = (uint32_t)extra;
  memcpy(buffer + n + extra, &e, 4);
  RollbackResidue residue;
  RtlApuLock();
  rtl_rb_residue_capture(&residue);
  RtlApuUnlock();
  memcpy(buffer + n + extra + 4, &residue, sizeof residue);
  return n + extra + kRollbackTrailerSize;
}

size_t RtlRollbackSnapshotBound() {
  size_t bound = kRollbackSnapshotBound;
  if (g_rtl_game_info && g_rtl_game_info->rollback_extra_bound) bound += g_rtl_game_info->rollback_extra_bound();
  return bound;
}

bool RtlRollbackLoadFromMemory(const uint8_t *buffer, size_t length) {
  if (!buffer || !g_snes || length <= kRollbackTrailerSize) return false;
  const uint8_t *res = buffer + length - kRollbackResidueSize;
  if (memcmp(res, "RBRS", 4) != 0 || get_le32(res + 4) != 6) return false;
  const uint32_t extra = get_le32(buffer + length - kRollbackTrailerSize);
  if (extra > length - kRollbackTrailerSize) return false;
  Dsp *dsp = g_snes->apu ? g_snes->apu->dsp : nullptr;
  uint8_t *const ring = s_snap.ring;
  RtlApuLock();
  if (dsp) dsp_output_ring_save(dsp, ring);
  RtlApuUnlock();

  const size_t snap = length - extra - kRollbackTrailerSize;
  uint32_t version = 0;
  bool ok = snap >= kSnapshotHeaderSize && header_ok(buffer, &version) && load_from_memory(buffer, snap, version);
  if (ok) {
    after_load(version, false);
    if (extra) {
      ok = g_rtl_game_info && g_rtl_game_info->rollback_load_extra &&
           g_rtl_game_info->rollback_load_extra(buffer + snap, extra) != 0;
      // Refused game data must not leave the snapshot part behind either;
      // the state kept by the load is still the one from before it.
      if (!ok) {
        RtlApuLock();
        backup_restore();
        RtlApuUnlock();
      }
    }
  }
  RtlApuLock();
  if (dsp) dsp_output_ring_restore(dsp, ring);
  if (ok) {
    RollbackResidue residue;
    memcpy(&residue, res, sizeof residue);
    rtl_rb_residue_apply(&residue);
  }
  RtlApuUnlock();
  return ok;
}

void rtl_rb_residue_capture(RollbackResidue *r) {
  if (!r) return;
  memset(r, 0, sizeof *r);
  memcpy(r->magic, "RBRS", 4);
  r->version = 6;
  memcpy(r->cpu, &g_cpu, sizeof r->cpu);
  Snes *snes = g_snes;
  if (snes && snes->apu) apu_port_sched_save(snes->apu, r->apu_sched);
  r->master_clock = snes ? snes->master_clock : 0;
  r->apu_pace_cycles_estimate = g_apu_pace_cycles_estimate;
  r->apu_last_sync_cycles = g_apu_last_sync_cycles;
  r->apu_last_sync_master = g_apu_last_sync_master;
  r->apu_frame_start_master = g_apu_frame_start_master;
  r->main_cpu_cycles_estimate = g_main_cpu_cycles_estimate;
  r->frame_counter = (uint32_t)snes_frame_counter;
  r->apu_frame_time_valid = g_apu_frame_time_valid ? 1 : 0;
  interp_bridge_rb_state_save(r->bridge);
  r->coprocessor_clock = snes ? cart_coprocessor_clock(snes->cart) : 0;
  memcpy(r->apu_frame_clock, g_apu_frame_clock, sizeof r->apu_frame_clock);
  r->memsel = g_memsel;
  r->last_hdmaen = g_quellforge_last_hdmaen;
  r->interp_apu_driving = g_interp_apu_driving != 0;
  snes_refresh_state_get(&r->refresh_phase, &r->refresh_charged_upto);
  r->hdma_pending_init = (uint8_t)dma_hdma_pending_init_get(snes ? snes->dma : g_dma);
  ppu_rb_residue_get(snes ? snes->ppu : g_ppu, &r->ppu);
  ppu_ports_save(snes ? snes->ppu : g_ppu, r->ppu_ports);
}

void rtl_rb_residue_apply(const RollbackResidue *r) {
  if (!r) return;
  uint8_t *ram = g_cpu.ram;
  memcpy(&g_cpu, r->cpu, sizeof r->cpu);
  g_cpu.ram = ram;
  Snes *snes = g_snes;
  if (snes && snes->apu) apu_port_sched_restore(snes->apu, r->apu_sched);
  if (snes) snes->master_clock = r->master_clock;
  g_apu_pace_cycles_estimate = r->apu_pace_cycles_estimate;
  g_apu_last_sync_cycles = r->apu_last_sync_cycles;
  g_apu_last_sync_master = r->apu_last_sync_master;
  g_apu_frame_start_master = r->apu_frame_start_master;
  g_main_cpu_cycles_estimate = r->main_cpu_cycles_estimate;
  snes_frame_counter = (int32_t)r->frame_counter;
  g_apu_frame_time_valid = r->apu_frame_time_valid != 0;
  interp_bridge_rb_state_load(r->bridge);
  if (snes) cart_set_coprocessor_clock(snes->cart, r->coprocessor_clock ? r->coprocessor_clock : g_cpu.master);
  memcpy(g_apu_frame_clock, r->apu_frame_clock, sizeof g_apu_frame_clock);
  // The last H/V interrupt's point lies at or before the console's clock;
  // it matters only for a flag still up, and one taken now.
  if (snes) snes->irq_fire_clock = snes->master_clock;
  g_memsel = r->memsel;
  g_quellforge_last_hdmaen = r->last_hdmaen;
  g_interp_apu_driving = r->interp_apu_driving ? 1 : 0;
  snes_refresh_state_set(r->refresh_phase, r->refresh_charged_upto);
  dma_hdma_pending_init_set(snes ? snes->dma : g_dma, r->hdma_pending_init);
  ppu_rb_residue_set(snes ? snes->ppu : g_ppu, &r->ppu);
  ppu_ports_load(snes ? snes->ppu : g_ppu, r->ppu_ports);
}

// ---- Execution state ----

namespace {
Cx4 *cart_cx4() { return g_snes && g_snes->cart ? g_snes->cart->cx4 : nullptr; }
}  // namespace

void RtlSaveExecutionState(SaveLoadStream *s) {
  if (!s) return;
  RollbackResidue residue;
  rtl_rb_residue_capture(&residue);
  constexpr size_t kPointerSize = sizeof(void *);
  memset(residue.cpu + offsetof(CpuState, ram), 0, kPointerSize);
  uint32_t size = (uint32_t)kRollbackResidueSize;
  sl_transfer(s, &size, 4);
  sl_transfer(s, &residue, sizeof residue);
  if (Cx4 *cx4 = cart_cx4()) cx4_saveload_clock(cx4, s);
}

bool RtlLoadExecutionState(SaveLoadStream *s) {
  s_loaded_execution_valid = 0;
  if (!s) return false;
  uint32_t size = 0;
  sl_transfer(s, &size, 4);
  if (size != kRollbackResidueSize) return false;
  memset(&s_loaded_execution, 0, sizeof s_loaded_execution);
  sl_transfer(s, &s_loaded_execution, sizeof s_loaded_execution);
  if (Cx4 *cx4 = cart_cx4()) cx4_saveload_clock(cx4, s);
  // A residue cut short by the stream is no residue.
  s_loaded_execution_valid = !stream_failed(s) && memcmp(s_loaded_execution.magic, "RBRS", 4) == 0 &&
                             s_loaded_execution.version == 6;
  return s_loaded_execution_valid != 0;
}

void RtlApplyExecutionState() {
  if (!s_loaded_execution_valid) return;
  s_loaded_execution_valid = 0;
  RtlApuLock();
  rtl_rb_residue_apply(&s_loaded_execution);
  RtlApuUnlock();
}

// ---- Stream questions and the generation ----

int64_t RtlStateBytesRemaining(SaveLoadStream *s) {
  if (!s) return -1;
  if (s->transfer == memory_sli_func) {
    auto *ms = reinterpret_cast<MemorySaveLoadStream *>(s);
    if (ms->saving || ms->error || ms->position > ms->capacity) return -1;
    return (int64_t)(ms->capacity - ms->position);
  }
  if (s->transfer == file_sli_func) {
    auto *fs = reinterpret_cast<FileSaveLoadStream *>(s);
    if (fs->saving || fs->error) return -1;
    const long pos = ftell(fs->file);
    if (pos < 0 || fseek(fs->file, 0, SEEK_END) != 0) return -1;
    const long end = ftell(fs->file);
    if (fseek(fs->file, pos, SEEK_SET) != 0 || end < 0) return -1;
    return (int64_t)end - pos;
  }
  return -1;
}

void snapshot_session_reset() {
  free(s_snap.backup.bytes);
  s_snap.backup = StateBackup{};
  memset(s_snap.ring, 0, sizeof s_snap.ring);
  memset(&s_loaded_execution, 0, sizeof s_loaded_execution);
  s_loaded_execution_valid = 0;
}

uint64_t RtlStateGeneration() { return s_state_generation; }

void rtl_state_generation_advance() { s_state_generation++; }
