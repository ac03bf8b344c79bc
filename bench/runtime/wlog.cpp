// Cost of the bus write log step on every store of translated code, with
// both logs off and with the address watch on.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "runtime/wlog.h"

namespace {

void with_watch(const char *setting) {
  wlog_reset();
  if (setting)
    setenv("QUELLFORGE_WLOG_ADDR", setting, 1);
  else
    unsetenv("QUELLFORGE_WLOG_ADDR");
  unsetenv("QUELLFORGE_WLOG_STATE");
  wlog_addr_lazy();
}

void BM_WlogStepOff(benchmark::State &state) {
  with_watch(nullptr);
  uint16_t addr = 0;
  for (auto _ : state) {
    wlog_bus_write(0x7E, addr, (uint8_t)addr, 2, 1);
    addr++;
  }
}
BENCHMARK(BM_WlogStepOff);

// Watch on, but the stores fall outside its range.
void BM_WlogStepWatchMiss(benchmark::State &state) {
  with_watch("F000:F0FF:/dev/null");
  uint16_t addr = 0;
  for (auto _ : state) {
    wlog_bus_write(0x7E, (uint16_t)(addr & 0x7FFF), (uint8_t)addr, 2, 1);
    addr++;
  }
  wlog_reset();
}
BENCHMARK(BM_WlogStepWatchMiss);

// Every store matches and prints one unbuffered line.
void BM_WlogStepWatchHit(benchmark::State &state) {
  with_watch("0000:FFFF:/dev/null");
  setenv("QUELLFORGE_WLOG_ADDR_CAP", "0xFFFFFFFFFFFF", 1);
  wlog_reset();
  wlog_addr_lazy();
  uint16_t addr = 0;
  for (auto _ : state) {
    wlog_bus_write(0x7E, addr, (uint8_t)addr, 2, 1);
    addr++;
  }
  unsetenv("QUELLFORGE_WLOG_ADDR_CAP");
  wlog_reset();
}
BENCHMARK(BM_WlogStepWatchHit);

}  // namespace
