/*
 * Zeroes the CPU's two clock fields and g_memsel directly and leaves the rest to the units' own
 * resets, called in sequence with no result checked.
 */
#include "machine/session.h"

#include "console/audio/apu_sync.h"
#include "console/snes/snes.h"
#include "machine/frame_driver.h"
#include "machine/snapshot.h"
#include "machine/snapshot_file.h"
#include "runtime/cpu_bus.h"
#include "runtime/cpu_state.h"
#include "runtime/dispatch.h"
#include "runtime/interp_bridge.h"
#include "runtime/interp_tier.h"
#include "runtime/korvex_stack.h"
#include "runtime/tier2_capture.h"
#include "runtime/watchdog.h"
#include "runtime/wlog.h"

void RtlSessionReset() {
  g_cpu.master = 0;
  g_cpu.master_at_block = 0;
  GameSessionReset();
  snes_session_reset();
  rtl_apu_session_reset();
  korvex_stack_session_reset();
  wlog_reset();
  dispatch_session_reset();
  cpu_bus_session_reset();
  interp_tier_reset();
  tier2_capture_reset();
  snapshot_file_reset();
  // Frees the load backup and drops execution state read but not yet applied; the state generation
  // keeps counting, so earlier states never match later ones.
  snapshot_session_reset();
  watchdog_session_reset();
  interp_bridge_session_reset();
  g_memsel = 0;
}
