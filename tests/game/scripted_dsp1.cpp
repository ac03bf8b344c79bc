// The DSP-1 bus handlers as the game tests see them: the cartridge's calls
// of dsp1_read and dsp1_write reach these through the linker's symbol
// wrapping (extra.cmake); they answer from an active script, else pass the
// access to the engine.
#include "tests/game/scripted_dsp1.h"

#include "console/cart/dsp1.h"

namespace gamekit::sdsp {
Script g_script;
}  // namespace gamekit::sdsp

using gamekit::g_kit;
using gamekit::sdsp::Acc;
using gamekit::sdsp::g_script;

namespace {
size_t last_event() { return g_kit.events.empty() ? (size_t)-1 : g_kit.events.size() - 1; }
}  // namespace

extern "C" {

// dsp1_read(Dsp1*, uint8_t)
uint8_t __real__Z9dsp1_readP4Dsp1h(Dsp1 *, uint8_t);
uint8_t __wrap__Z9dsp1_readP4Dsp1h(Dsp1 *dsp, uint8_t reg) {
  if (!g_script.active) return __real__Z9dsp1_readP4Dsp1h(dsp, reg);
  uint8_t v;
  if (reg & 1) {
    v = g_script.busy_left > 0 ? 0x00 : g_script.ready;
    if (g_script.busy_left > 0) g_script.busy_left--;
    g_script.log.push_back({Acc::kStatus, v, last_event()});
    return v;
  }
  const size_t word = g_script.next_byte / 2;
  const uint16_t w = word < g_script.results.size() ? g_script.results[word] : 0;
  v = (g_script.next_byte & 1) ? (uint8_t)(w >> 8) : (uint8_t)w;
  g_script.next_byte++;
  g_script.busy_left = g_script.busy_reads;
  g_script.log.push_back({Acc::kRead, v, last_event()});
  return v;
}

// dsp1_write(Dsp1*, uint8_t, uint8_t)
void __real__Z10dsp1_writeP4Dsp1hh(Dsp1 *, uint8_t, uint8_t);
void __wrap__Z10dsp1_writeP4Dsp1hh(Dsp1 *dsp, uint8_t reg, uint8_t v) {
  if (!g_script.active) {
    __real__Z10dsp1_writeP4Dsp1hh(dsp, reg, v);
    return;
  }
  if (reg & 1) return;  // the status register takes no writes
  g_script.busy_left = g_script.busy_reads;
  g_script.log.push_back({Acc::kWrite, v, last_event()});
}

}  // extern "C"
