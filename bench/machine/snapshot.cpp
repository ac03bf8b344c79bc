// Cost of the run-ahead path: one rollback buffer saved and loaded back per
// frame, and a plain snapshot into memory.
#include <benchmark/benchmark.h>

#include <vector>

#include "console/snes/snes.h"
#include "machine/snapshot.h"
#include "support/cart_builder.h"

namespace {

struct Console {
  std::vector<uint8_t> image = testkit::CartBuilder::dsp_hirom().build();
  Console() { SnesInit(image.data(), (int32_t)image.size()); }
  ~Console() { snes_free(g_snes); }
};

void BM_SnapshotToMemory(benchmark::State &state) {
  Console c;
  std::vector<uint8_t> buf(RtlSaveSnapshotToMemory(nullptr, 0));
  for (auto _ : state) benchmark::DoNotOptimize(RtlSaveSnapshotToMemory(buf.data(), buf.size()));
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)buf.size());
}
BENCHMARK(BM_SnapshotToMemory);

void BM_RollbackSave(benchmark::State &state) {
  Console c;
  std::vector<uint8_t> buf(RtlRollbackSnapshotBound());
  for (auto _ : state) benchmark::DoNotOptimize(RtlRollbackSaveToMemory(buf.data(), buf.size()));
}
BENCHMARK(BM_RollbackSave);

// Includes keeping the current state so that a refused buffer changes nothing.
void BM_RollbackLoad(benchmark::State &state) {
  Console c;
  std::vector<uint8_t> buf(RtlRollbackSnapshotBound());
  buf.resize(RtlRollbackSaveToMemory(buf.data(), buf.size()));
  for (auto _ : state) benchmark::DoNotOptimize(RtlRollbackLoadFromMemory(buf.data(), buf.size()));
}
BENCHMARK(BM_RollbackLoad);

}  // namespace
