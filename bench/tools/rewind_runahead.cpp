// What rewind and run-ahead add to a frame, on the moving scene cartridge
// (tests/support/scene_cart): a plain frame; a frame with the rewind ring
// taking a snapshot every frame (its worst case: the thumbnail and one
// snapshot into the ring), and that snapshot alone; the same at the game's
// defaults (50 snapshots 15 frames apart) with the ring's memory; one in-memory snapshot
// saved and loaded back (a capture plus a commit); and a run-ahead frame of 2 (the real frame, a
// rollback save, two speculative frames and the rollback load). Every
// frame's sound is taken from the S-DSP ring as the host audio path would.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "machine/frame_driver.h"
#include "machine/game_rtl.h"
#include "machine/snapshot.h"
#include "support/scene_cart.h"
#include "tools/snes_rewind.h"
#include "tools/snes_rewind_internal.h"
#include "tools/snes_runahead.h"

namespace {

using testkit::SceneConsole;

GameInfo scene_game() {
  GameInfo g{};
  g.name = "bwk";
  g.save_prefix = "save";
  g.run_frame = GameRunOneFrame;
  return g;
}

struct Scene {
  GameInfo game = scene_game();
  SceneConsole console;
  bool ok = console.start(&game);
  void frame() {
    RtlRunFrame(0);
    benchmark::DoNotOptimize(console.drain_audio());
  }
};

void BM_PlainFrame(benchmark::State &state) {
  Scene s;
  if (!s.ok) return state.SkipWithError("scene console did not start");
  for (auto _ : state) s.frame();
}
BENCHMARK(BM_PlainFrame);

void BM_FrameWithRewindEveryFrame(benchmark::State &state) {
  Scene s;
  if (!s.ok) return state.SkipWithError("scene console did not start");
  setenv("QUELLFORGE_REWIND_DEPTH", "60", 1);
  setenv("QUELLFORGE_REWIND_INTERVAL", "1", 1);
  snes_rewind_configure();
  // A full ring first, so every measured snapshot reuses its slot's buffer.
  for (int i = 0; i < 61; i++) {
    s.frame();
    snes_rewind_note_frame();
  }
  for (auto _ : state) {
    s.frame();
    snes_rewind_note_framebuffer(s.console.picture(), SceneConsole::kWidth, SceneConsole::kHeight);
    snes_rewind_note_frame();
  }
  snes_rewind_shutdown();
}
BENCHMARK(BM_FrameWithRewindEveryFrame);

// The ring's own part of that frame: one snapshot into the next slot of a
// full 60-slot ring (every slot's buffer is written in turn, so most of it
// is out of the cache).
void BM_RewindCaptureOnly(benchmark::State &state) {
  Scene s;
  if (!s.ok) return state.SkipWithError("scene console did not start");
  setenv("QUELLFORGE_REWIND_DEPTH", "60", 1);
  setenv("QUELLFORGE_REWIND_INTERVAL", "1", 1);
  snes_rewind_configure();
  for (int i = 0; i < 61; i++) {
    s.frame();
    snes_rewind_note_frame();
  }
  for (auto _ : state) snes_rewind_note_frame();
  snes_rewind_shutdown();
}
BENCHMARK(BM_RewindCaptureOnly);

// The ring as the game keeps it by default (the launcher's first choices:
// 50 snapshots, one every 15 frames, 12.5 s of history): one frame with its
// share of a capture, and one capture alone into a full ring. Counters: the
// ring's memory once full, in MiB, and the seconds of history it holds.
void rewind_at_the_defaults() {
  unsetenv("QUELLFORGE_REWIND_DEPTH");
  unsetenv("QUELLFORGE_REWIND_INTERVAL");
  unsetenv("QUELLFORGE_REWIND");
  snes_rewind_shutdown();
  snes_rewind_set_defaults(true, 50, 15);
  snes_rewind_configure();
}

void ring_counters(benchmark::State &state) {
  state.counters["ring_MiB"] = (double)snes_rewind_memory() / (1024.0 * 1024.0);
  state.counters["history_s"] = snes_rewind_depth() * snes_rewind_interval() / 60.0;
}

void BM_FrameWithRewindAtTheDefaults(benchmark::State &state) {
  Scene s;
  if (!s.ok) return state.SkipWithError("scene console did not start");
  rewind_at_the_defaults();
  for (int i = 0; i < 50 * 15 + 1; i++) {
    s.frame();
    snes_rewind_note_frame();
  }
  for (auto _ : state) {
    s.frame();
    snes_rewind_note_framebuffer(s.console.picture(), SceneConsole::kWidth, SceneConsole::kHeight);
    snes_rewind_note_frame();
  }
  ring_counters(state);
  snes_rewind_shutdown();
}
BENCHMARK(BM_FrameWithRewindAtTheDefaults);

void BM_RewindCaptureAtTheDefaults(benchmark::State &state) {
  Scene s;
  if (!s.ok) return state.SkipWithError("scene console did not start");
  rewind_at_the_defaults();
  // A full ring; the next capture comes at the fifteenth frame from here.
  for (int i = 0; i < 50 * 15; i++) {
    s.frame();
    snes_rewind_note_frame();
  }
  // Fourteen frames pass between captures; only the fifteenth is timed.
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 14; i++) snes_rewind_note_frame();
    state.ResumeTiming();
    snes_rewind_note_frame();
  }
  ring_counters(state);
  snes_rewind_shutdown();
}
BENCHMARK(BM_RewindCaptureAtTheDefaults);

void BM_SnapshotSaveAndLoad(benchmark::State &state) {
  Scene s;
  if (!s.ok) return state.SkipWithError("scene console did not start");
  for (int i = 0; i < 10; i++) s.frame();
  std::vector<uint8_t> buf(RtlSaveSnapshotToMemory(nullptr, 0));
  for (auto _ : state) {
    const size_t n = RtlSaveSnapshotToMemory(buf.data(), buf.size());
    benchmark::DoNotOptimize(RtlLoadSnapshotFromMemory(buf.data(), n));
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)buf.size());
}
BENCHMARK(BM_SnapshotSaveAndLoad);

void BM_RunaheadFrameOf2(benchmark::State &state) {
  Scene s;
  if (!s.ok) return state.SkipWithError("scene console did not start");
  snes_runahead_set_capture([](void *, int) {}, nullptr);
  snes_runahead_set_frames(2);
  for (auto _ : state) {
    snes_runahead_run_frame(0);
    benchmark::DoNotOptimize(s.console.drain_audio());
  }
  snes_runahead_set_frames(0);
  snes_runahead_shutdown();
}
BENCHMARK(BM_RunaheadFrameOf2);

}  // namespace
