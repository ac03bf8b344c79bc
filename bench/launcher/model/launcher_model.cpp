// Costs the launcher pays on the window's behalf: the per-frame controller
// steps (the SNES one reads config.ini afresh for every player on a
// controller; the PlayStation one asks the pad-profile store, which holds
// input.ini in memory), choosing and verifying a 512 KiB ROM, and building
// the model.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "launcher/binds/launcher_binds.h"
#include "launcher/binds/launcher_controller_options.h"
#include "launcher/binds/launcher_pad_profiles.h"
#include "launcher/binds/snes_pad_binds.h"
#include "launcher/model/launcher_media.h"
#include "launcher/model/launcher_model.h"
#include "support/cart_builder.h"

namespace {

// Only 0300aaaa has a controller section of its own; a pad with another GUID finds none here. The
// 40 filler keys give the reader lines to get through, with values cycling from F1 to F12: i = 11
// gives F12 and i = 12 gives F1 again.
std::string typical_config() {
  std::string text = "[General]\nSkipLauncher = 0\n[Graphics]\nWindowScale = 3\n[GamepadMap]\n"
                     "Controls = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, B, A, Y, X, Lb, Rb\n"
                     "[Controller.0300aaaa]\nControls = A, B\nDeadzone = 20\nName = Couch\n[KeyMap]\n";
  for (int i = 0; i < 40; i++) text += "Key" + std::to_string(i) + " = F" + std::to_string(i % 12 + 1) + "\n";
  return text;  // about 0.9 KB
}

// Clearing the struct first leaves every field not set here zero or null. config is kept as a
// pointer, so the caller's string must outlive the descriptor.
LauncherHostDescriptor descriptor(const char *config) {
  LauncherHostDescriptor d;
  memset(&d, 0, sizeof(d));
  d.title = "Brindlewick";
  d.console_name = "SUPER NINTENDO";
  d.players = 2;
  d.config_path = config;
  return d;
}

void BM_HydrateTwoPads(benchmark::State &state) {
  testkit::TempDir dir;
  // Declared after dir and so destroyed before it, which ends the stay in the directory before the
  // directory object itself goes.
  testkit::ScopedCwd cwd(dir.path());  // the bindings load writes keybinds.ini here
  const std::string config = dir.file("config.ini");
  testkit::write_text(config, typical_config());
  const LauncherHostDescriptor d = descriptor(config.c_str());
  auto m = std::make_unique<LauncherModel>();
  launcher_model_init(m.get(), nullptr, &d, nullptr);
  launcher_binds_load(nullptr, config.c_str(), nullptr);
  // Source 2 puts both players on a controller, so each iteration has two pads to name. The GUIDs
  // copied below are the ones in the pads array, the first with its own section in the file and
  // the second without.
  m->settings.source[0] = m->settings.source[1] = 2;
  strcpy(m->settings.pad_guid[0], "0300aaaa");
  strcpy(m->settings.pad_guid[1], "0300bbbb");
  ConnectedPad pads[2] = {{1, "Pad A", "0300aaaa", 0, 0}, {2, "Pad B", "0300bbbb", 0, 0}};
  for (auto _ : state) launcher_binds_hydrate_snes_pad_names(m.get(), pads, 2);
}
BENCHMARK(BM_HydrateTwoPads)->Unit(benchmark::kMicrosecond);

// Two PlayStation players on connected controllers with remembered
// profiles: the steady state of every frame (nothing to assign or write).
void BM_SyncPsxPadsTwoPads(benchmark::State &state) {
  testkit::TempDir dir;
  testkit::ScopedCwd cwd(dir.path());
  // Both GUIDs are listed under [gamepads] and each has a mapping section, even if an empty one,
  // so both pads are already known before the loop starts.
  testkit::write_text(dir.file("input.ini"), "[gamepads]\n0300aaaa = Pad A\n0300bbbb = Pad B\n[mapping]\nls_up = lefty-\n"
                                             "[mapping.0300aaaa]\ndeadzone = 20\n[mapping.0300bbbb]\n");
  LauncherHostDescriptor d = descriptor(nullptr);
  d.console_name = "PLAYSTATION";
  auto m = std::make_unique<LauncherModel>();
  launcher_model_init(m.get(), nullptr, &d, nullptr);
  launcher_binds_load(m.get(), nullptr, nullptr);
  // The player index comes first, then source 2 and the pad's id. Ids 1 and 2 and the GUIDs repeat
  // those in the pads array below, so each sync finds both controllers still connected.
  launcher_model_set_source(m.get(), 0, 2, 1, "Pad A", "0300aaaa");
  launcher_model_set_source(m.get(), 1, 2, 2, "Pad B", "0300bbbb");
  ConnectedPad pads[2] = {{1, "Pad A", "0300aaaa", 0, 0.0f}, {2, "Pad B", "0300bbbb", 0, 0.0f}};
  for (auto _ : state) launcher_binds_sync_psx_pad_sources(m.get(), pads, 2);
}
BENCHMARK(BM_SyncPsxPadsTwoPads)->Unit(benchmark::kMicrosecond);

void BM_SetRomVerified(benchmark::State &state) {
  testkit::TempDir dir;
  const std::string rom = dir.file("game.sfc");
  std::vector<uint8_t> bytes(512 * 1024);
  // The low byte of i * 131 + 7 starts 7, 138, 13 (269 - 256). As 131 is odd, every run of 256
  // bytes holds each value once, and then the pattern repeats.
  for (size_t i = 0; i < bytes.size(); i++) bytes[i] = (uint8_t)(i * 131 + 7);
  testkit::write_file(rom, bytes);
  static uint8_t sha[1][32] = {};
  LauncherHostDescriptor d = descriptor(nullptr);
  d.has_expected_crc32 = 1;
  d.expected_sha256 = sha;
  // Must equal the number of 32-byte rows in sha, which is one.
  d.expected_sha256_count = 1;
  auto m = std::make_unique<LauncherModel>();
  launcher_model_init(m.get(), nullptr, &d, nullptr);
  for (auto _ : state) launcher_model_set_rom(m.get(), rom.c_str());
}
BENCHMARK(BM_SetRomVerified)->Unit(benchmark::kMillisecond);

void BM_ModelInit(benchmark::State &state) {
  testkit::TempDir dir;
  // Relative paths now resolve inside the new temporary directory, so files where the benchmark
  // was started do not affect the timing.
  testkit::ScopedCwd cwd(dir.path());
  const LauncherHostDescriptor d = descriptor(nullptr);
  HostSettings s;
  memset(&s, 0, sizeof(s));
  auto m = std::make_unique<LauncherModel>();
  // The same model is initialised again on each pass, so its allocation is not timed. Unlike the
  // other benchmarks here, this one passes a settings struct rather than null.
  for (auto _ : state) launcher_model_init(m.get(), &s, &d, nullptr);
}
BENCHMARK(BM_ModelInit)->Unit(benchmark::kMicrosecond);

}  // namespace
