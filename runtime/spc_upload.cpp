// High-level SPC upload. All audio-unit state is touched under the audio
// lock; the stream is read only within the cartridge memory RomPtr maps,
// and a stream that runs past its end counts as a bad stream.
#include "runtime/spc_upload.h"

#include <cstdio>
#include <cstring>

#include "console/audio/apu.h"
#include "console/audio/apu_sync.h"
#include "console/audio/audio_trace.h"
#include "console/audio/spc.h"
#include "console/audio_lock.h"
#include "console/cart/cart.h"
#include "console/snes/snes.h"
#include "runtime/cpu_bus.h"
#include "runtime/cpu_state.h"

namespace {

constexpr uint32_t kDrainBudget = 0x400000;
constexpr uint32_t kHandshakeBudget = 0x100000;

// Bytes readable from p on: only the cartridge ROM is a region of known
// extent; anything else gives nothing to read.
size_t stream_extent(const uint8_t *p) {
  const Cart *cart = g_snes ? g_snes->cart : nullptr;
  if (!cart || !cart->rom || !p) return 0;
  if (p < cart->rom || p >= cart->rom + cart->rom_size) return 0;
  return (size_t)(cart->rom + cart->rom_size - p);
}

// Copies the blocks into audio RAM. False for a stream without terminator
// within the block limit or one that runs out of mapped memory.
bool copy_stream(Apu *apu, const uint8_t *src, size_t extent, uint16_t *start) {
  size_t at = 0;
  for (int blocks = 0;; blocks++) {
    if (extent - at < 4) return false;
    uint16_t n = (uint16_t)(src[at] | src[at + 1] << 8);
    uint16_t dst = (uint16_t)(src[at + 2] | src[at + 3] << 8);
    at += 4;
    if (n == 0) {
      *start = dst;
      return true;
    }
    if (blocks == kSpcUploadMaxBlocks) return false;
    if (extent - at < n) return false;
    for (uint32_t i = 0; i < n; i++) apu->ram[(uint16_t)(dst + i)] = src[at + i];
    at += n;
  }
}

}  // namespace

int RtlUploadSpcImageFromDpInternal(CpuState *cpu, bool write_back, bool live) {
  if (!cpu) return 0;
  const uint8_t *wram = cpu->ram ? cpu->ram : g_ram;
  uint32_t ptr = 0;
  for (int k = 0; k < 3; k++) ptr |= (uint32_t)wram[(uint16_t)(cpu->d + k)] << (8 * k);
  const uint8_t *src = RomPtr(ptr);
  const size_t extent = stream_extent(src);

  RtlApuLock();
  Apu *apu = g_snes ? g_snes->apu : nullptr;
  if (!apu) {
    RtlApuUnlock();
    return 0;
  }
  apu_settle(apu);
  const bool boot_mapped = apu->rom_readable != 0;
  if (!apu_runUntilPortQueueEmpty(apu, kDrainBudget)) {
    RtlApuUnlock();
    fprintf(stderr, "[apu] queued port events did not reach upload boundary\n");
    return 0;
  }
  const uint8_t port1 = apu->in_ports[1];
  if (!boot_mapped && live && !apu_waitForTransferReady(apu, 1, port1, kHandshakeBudget)) {
    fprintf(stderr,
            "[apu] SPC transfer-ready timeout pc=%04x stopped=%d in=%02x%02x out=%02x%02x edge=%02x%02x "
            "buf=%02x%02x\n",
            apu->spc->pc, apu->spc->stopped ? 1 : 0, apu->in_ports[0], apu->in_ports[1], apu->out_ports[0],
            apu->out_ports[1], apu->ram[0x0000], apu->ram[0x0001], apu->ram[0x0004], apu->ram[0x0005]);
    RtlApuUnlock();
    return 0;
  }
  apu_clearPortQueue(apu);

  uint16_t start = 0;
  if (!copy_stream(apu, src, extent, &start)) {
    RtlApuUnlock();
    fprintf(stderr, "[apu] bad SPC upload stream at %02X:%04X\n", (unsigned)(ptr >> 16), (unsigned)(ptr & 0xFFFF));
    return 0;
  }

  if (boot_mapped) {
    audio_trace_on_spc_port_read(1, port1);
    memset(apu->in_ports, 0, sizeof apu->in_ports);
    memset(apu->out_ports, 0, sizeof apu->out_ports);
    apu->rom_readable = 0;
    if (g_snes) g_snes->apu_catchup = 0;
    apu->cpu_cycles_left = 0;
    if (start != 0) {
      Spc *spc = apu->spc;
      spc->a = spc->x = spc->y = 0;
      if (spc->sp == 0) spc->sp = 0xEF;
      spc->pc = start;
    }
  } else if (live) {
    if (!apu_finishHleTransfer(apu, start, kHandshakeBudget)) {
      RtlApuUnlock();
      fprintf(stderr, "[apu] SPC transfer terminator timed out\n");
      return 0;
    }
  } else {
    memset(apu->in_ports, 0, sizeof apu->in_ports);
    memset(apu->out_ports, 0, sizeof apu->out_ports);
  }

  g_apu_last_sync_cycles = g_apu_pace_cycles_estimate;
  g_apu_last_sync_master = cpu->master;
  RtlApuUnlock();

  if (write_back) {
    cpu->a &= 0xFF00;
    cpu->x = 0;
    cpu->y = 0;
    cpu->z = 1;
    cpu->n = 0;
    cpu->p = (uint8_t)((cpu->p | 0x02) & ~0x80);
  }
  return 1;
}

int RtlUploadSpcImageFromDp(CpuState *cpu) { return RtlUploadSpcImageFromDpInternal(cpu, false, false); }

int RtlUploadSpcImageFromDpLive(CpuState *cpu) { return RtlUploadSpcImageFromDpInternal(cpu, false, true); }

int RtlHandleSpcUpload(CpuState *cpu) { return RtlUploadSpcImageFromDpInternal(cpu, true, false); }
