// Shared fixture of the start-up tests: the executable "lives" in a fresh
// folder that is also the working directory, with a fake launcher, a fake
// console initialisation and a Die that throws, so the decisions of
// start-up and game start run without a window and without ending the
// process.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/cart/cart.h"
#include "console/snes/snes.h"
#include "host/desktop.h"
#include "host/desktop_settings.h"
#include "host/rom_image_verify.h"
#include "machine/battery_save.h"
#include "platform/crc32.h"
#include "platform/sha256.h"
#include "services/host_paths.h"
#include "services/host_settings.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"

namespace startup_test {

struct DieCalled {
  std::string message;
};

// What the fake launcher saw and what it does.
struct FakeLauncher {
  // Behaviour.
  int result = 2;
  std::string out_path;                         // written into the output buffer
  std::function<void(HostSettings *)> edit;     // changes the settings like the player would
  // Observations.
  int calls = 0;
  std::string title, exe_folder, guess;
  LauncherHostDescriptor descriptor{};
  bool had_descriptor = false;
  HostSettings settings_seen{};
  bool settings_is_global = false;
  int verifications_before = -1;  // ROM verifications made before the call
  size_t out_size = 0;
};

inline FakeLauncher g_launcher;
inline int g_verify_calls = 0;
inline RomDigestExpectation g_expect{};

// The fake console: a record with a cartridge of the chosen kind, or null.
inline Snes g_fake_snes{};
inline Cart g_fake_cart{};
inline bool g_console_fails = false;
inline std::vector<uint8_t> g_console_rom;

inline int fake_launcher(const char *title, HostSettings *settings, const LauncherHostDescriptor *descriptor,
                         const char *exe_folder, const char *rom_guess, char *out_path, size_t out_path_size) {
  FakeLauncher &f = g_launcher;
  f.calls++;
  f.title = title ? title : "<null>";
  f.exe_folder = exe_folder ? exe_folder : "<null>";
  f.guess = rom_guess ? rom_guess : "<null>";
  f.had_descriptor = descriptor != nullptr;
  if (descriptor) f.descriptor = *descriptor;
  f.settings_is_global = settings == &g_settings;
  if (settings) f.settings_seen = *settings;
  f.verifications_before = g_verify_calls;
  f.out_size = out_path_size;
  if (f.edit && settings) f.edit(settings);
  if ((f.result == 0 || f.result == 3) && out_path && out_path_size)
    snprintf(out_path, out_path_size, "%s", f.out_path.c_str());
  return f.result;
}

inline uint8_t *test_verify(const char *path, uint64_t *size, char *err, size_t err_size) {
  g_verify_calls++;
  return load_and_verify_rom_expecting(path, &g_expect, size, err, err_size);
}

inline const RomDigestExpectation *test_expected() { return &g_expect; }

inline Snes *fake_console_init(uint8_t *rom, int32_t size) {
  g_console_rom.assign(rom, rom + size);
  if (g_console_fails) return nullptr;
  g_fake_snes.cart = &g_fake_cart;
  return &g_fake_snes;
}

inline void throwing_die(const char *message) { throw DieCalled{message ? message : "<null>"}; }

inline const DesktopHooks kTestHooks = {fake_launcher, test_verify, test_expected, fake_console_init, throwing_die,
                                        nullptr};

inline RomDigestExpectation expect_for(const std::vector<uint8_t> &payload) {
  RomDigestExpectation e{};
  e.has_digest = 1;
  sha256_compute(payload.data(), payload.size(), e.sha256);
  e.crc32[0] = crc32_compute(payload.data(), payload.size());
  e.crc32[1] = e.crc32[0] ^ 1;
  return e;
}

inline std::string banner() {
  const std::string rule(52, '=');
  return rule + "\n  Brindlewick (Quellforge Native AOT Desktop)  \n" + rule + "\n";
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every desktop unit as the program starts, whatever an earlier test
    // left.
    desktop_reset();
    exe_ = dir_.file("brindlewick");
    testkit::write_file(exe_, {0x7F});
    quellforge_paths_override_exe(exe_.c_str());
    cwd_ = std::make_unique<testkit::ScopedCwd>(dir_.path());
    g_launcher = FakeLauncher{};
    g_verify_calls = 0;
    g_console_fails = false;
    g_console_rom.clear();
    g_fake_snes = Snes{};
    g_fake_cart = Cart{};
    g_fake_cart.kind = kCartDspHiRom;
    good_image_ = testkit::CartBuilder::dsp_hirom().build();
    bad_image_ = testkit::CartBuilder::dsp_hirom().title("SOMETHING ELSE").build();
    g_expect = expect_for(good_image_);
    good_ = dir_.file("good.sfc");
    bad_ = dir_.file("bad.sfc");
    testkit::write_file(good_, good_image_);
    testkit::write_file(bad_, bad_image_);
  }

  void TearDown() override {
    // Game start began keeping the battery RAM: end that without a write,
    // so that later frames of this test program touch no file.
    uint8_t *sram = g_sram;
    const int32_t sram_size = g_sram_size;
    g_sram = nullptr;
    g_sram_size = 0;
    RtlSramKeeperStop();
    g_sram = sram;
    g_sram_size = sram_size;
    RtlSetSramOwner(nullptr);
    RtlSetSaveRoot(nullptr);
    cwd_.reset();
    quellforge_paths_override_exe(nullptr);
    desktop_reset();
  }

  // Runs start-up with these arguments after the program name.
  DesktopStartup start(const std::vector<std::string> &args) {
    std::vector<std::string> storage = {exe_};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    DesktopStartup result{};
    testkit::CapturedOutput captured;
    desktop_startup((int)storage.size(), argv.data(), &kTestHooks, &result);
    out_ = captured.out();
    err_ = captured.err();
    return result;
  }

  // Runs game start up to the console; returns the Die message, or "" when
  // the console is ready.
  std::string load(const std::string &path, bool *ready = nullptr, bool remember = false) {
    std::string died;
    bool ok = false;
    testkit::CapturedOutput captured;
    try {
      ok = desktop_game_load(path.c_str(), remember, &kTestHooks);
    } catch (const DieCalled &d) {
      died = d.message;
    }
    out_ = captured.out();
    err_ = captured.err();
    if (ready) *ready = ok;
    return died;
  }

  std::string sha_hex() const {
    char hex[65];
    for (int i = 0; i < 32; i++) snprintf(hex + 2 * i, 3, "%02x", g_expect.sha256[i]);
    return hex;
  }

  testkit::TempDir dir_;
  std::unique_ptr<testkit::ScopedCwd> cwd_;
  std::string exe_, good_, bad_;
  std::vector<uint8_t> good_image_, bad_image_;
  std::string out_, err_;
};

}  // namespace startup_test
