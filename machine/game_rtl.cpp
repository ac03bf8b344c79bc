// Registration of the game's description record, and console reset.
#include "machine/game_rtl.h"

#include <cstdlib>
#include <cstring>

#include "console/audio/apu_sync.h"
#include "console/audio/audio_resample.h"
#include "console/audio/mod_audio.h"
#include "console/audio/msu1.h"
#include "console/audio_lock.h"
#include "console/ppu/ppu.h"
#include "console/snes/snes.h"
#include "machine/frame_driver.h"
#include "machine/snapshot.h"
#include "runtime/cpu_state.h"
#include "runtime/tier2_capture.h"

const GameInfo *g_rtl_game_info;

namespace {

// Keeps the exit handler to one. Each atexit call adds another run of the writer, so registering a
// second game would otherwise write the manifest twice.
bool s_manifest_writer_registered;

// SnesInit's start hook: the init of the game registered at that moment.
void run_game_init() {
  if (g_rtl_game_info && g_rtl_game_info->init) g_rtl_game_info->init();
}

}  // namespace

// Keeps the pointer, not a copy, so the record must outlive its registration. Null is accepted:
// the title is then "unknown" and the capture default off. That default is set before
// tier2_capture_enabled is asked.
void RtlRegisterGame(const GameInfo *info) {
  g_rtl_game_info = info;
  snes_set_start_hook(run_game_init);
  tier2_capture_set_title_source(rtl_game_title);
  tier2_capture_set_default_enabled(info && info->tier2_default != 0);
  msu1_init();
  if (tier2_capture_enabled() && !s_manifest_writer_registered) {
    s_manifest_writer_registered = true;
    atexit(rtl_write_tier2_coverage_manifest);
  }
}

const char *rtl_game_title() {
  return g_rtl_game_info && g_rtl_game_info->name ? g_rtl_game_info->name : "unknown";
}

void RtlReset(int flags) {
  rtl_reset_host_pacing();
  rtl_state_generation_advance();
  snes_refresh_restart();
  if (g_snes) {
    snes_reset(g_snes, true);
    // The console's clock takes the CPU's count, so the two agree after the reset.
    g_snes->master_clock = g_cpu.master;
  }
  SnesEnterNativeMode();
  if (g_ppu) ppu_reset(g_ppu);
  // Flags 0 fills the battery RAM with zeros, flags 1 leaves it.
  if (!(flags & 1) && g_sram && g_sram_size > 0) memset(g_sram, 0, (size_t)g_sram_size);
  RtlApuLock();
  RtlAudioRenderResetAll();
  RtlApuUnlock();
}
