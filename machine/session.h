// A session: one game played from its first frame on one console. The
// state a running game depends on lies in the console's records (CPU,
// audio unit, DMA, PPU, cartridge with its coprocessor, joypads, work RAM)
// and, outside them, in the units' own state:
//
//   frame driver   where the main line resumes, parked, the frame's start
//                  clock, the decompressor's slice length, the statistics,
//                  a speculative frame, a WAI's end within the frame
//                  (machine/frame_driver.h)
//   beam, refresh  the console's clock and beam, the DRAM refresh line, the
//                  last HDMA enable, the beam hold, the catch-up's counts
//                  (console/snes/snes.h)
//   audio catch-up the frame timeline and frame counter, the pace and cycle
//                  estimates, the last sync, the interpreter driving the
//                  audio unit, the host's consumption and wall-clock pace
//                  (console/audio/apu_sync.h)
//   call names     the call-name stack and its slots, the tail-call and
//                  interrupt contexts, the routine entered again
//                  (runtime/korvex_stack.h)
//   watchdog       armed, tripped, its counts (runtime/watchdog.h)
//   host-side      the write logs (runtime/wlog.h), the dispatch look-ups'
//                  counts and last row (runtime/dispatch.h), the bus's page
//                  map and switches (runtime/cpu_bus.h), the fallback runs
//                  counted (runtime/interp_tier.h), the second tier's
//                  captures (runtime/tier2_capture.h), the messages of the
//                  snapshot files (machine/snapshot_file.h), the loads'
//                  buffers (machine/snapshot.h), the frame driver's traces
//                  and frame count (machine/frame_driver.h), the bridge's
//                  and the run core's switches, reports and caches
//                  (runtime/interp_bridge.h)
//   bridge         the runs in progress, the bounce and yield records, the
//                  slice results and deadline, the pending audio time, the
//                  progress epochs and value slots, the resume offer
//                  (runtime/interp_bridge.h)
//   coprocessors   the clock the DSP-1 was brought up to (the other
//                  coprocessors keep theirs in their blocks;
//                  console/cart/cart.h)
//
// A snapshot file holds all of it that a state between two frames needs,
// or it follows on load: the console's records in the snapshot; the
// frame driver's place in the file's header, the slice length from the
// bounce policy; the console's clock, the refresh line, the HDMA enable,
// the audio timeline, estimates and last sync, the frame counter, the
// bridge's pending time, epochs, value slots, slice results and deadline,
// the DSP-1's clock and the PPU's ports and latches (which its own
// block leaves out) in the residue; the interrupt point and the
// flags waiting to rise from the console's clock; the call names, the
// contexts, the watchdog, the resume offer and a WAI the main line waits
// in are set afresh at every frame's start; the runs, bounce and yield
// records are idle between frames. Statistics, the beam hold (which
// nothing sets) and the host's wall-clock pace are no part of a game's
// state, nor is any of the host-side state above.
//
// What the host chose for the process stays through a session reset: the
// watchdog's limit, the bus's shortcuts, the frame dump, the tables
// installed and the program selected, the game's registration, the saves'
// folder and owner, the execution policy, the guarded patches, the
// bridge's exclusions, hooks and bounce policy, the frame driver's stop
// request, stop poll and line renderer; each such unit has its own reset
// (battery_save_reset, guarded_patch_reset, quellforge_execution_reset,
// framedump_reset) or setter. So do the frame driver's traces and frame
// count and the bridge's and the run core's switches and reports, until
// frame_driver_reset_traces and interp_bridge_reload_switches (for tests).
#pragma once

// Puts every unit's state outside the console's records back as a fresh
// process has it, the CPU's clock at 0, so that the next frame is the
// session's first (the console itself is built and reset by whoever starts
// it). Each unit's reset is called from here.
void RtlSessionReset();
