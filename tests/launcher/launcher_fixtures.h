// Shared pieces of the launcher tests: descriptors like the one start-up
// builds, a heap-held model, and small file helpers.
#pragma once
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "launcher/model/launcher_host_descriptor.h"
#include "launcher/model/launcher_model.h"
#include "services/host_paths.h"
#include "support/cart_builder.h"

namespace launchertest {

inline const char *const kAspectLabels[3] = {"4:3 (CRT)", "8:7 (Square pixels)", "1:1 (Square frame)"};

// The descriptor of this edition's start-up, without digests.
inline LauncherHostDescriptor snes_descriptor() {
  LauncherHostDescriptor d;
  memset(&d, 0, sizeof(d));
  d.title = "Brindlewick";
  d.region = "USA";
  d.players = 2;
  d.console_name = "SUPER NINTENDO";
  d.media_label = "ROM";
  d.aspect_labels = kAspectLabels;
  d.aspect_label_count = 3;
  d.rom_cache_name = "rom.cfg";
  d.aspect_title = "Aspect ratio";
  return d;
}

inline LauncherHostDescriptor empty_descriptor() {
  LauncherHostDescriptor d;
  memset(&d, 0, sizeof(d));
  return d;
}

inline std::unique_ptr<LauncherModel> new_model() { return std::make_unique<LauncherModel>(); }

inline std::unique_ptr<LauncherModel> init_model(const HostSettings *s, const LauncherHostDescriptor *d,
                                                 const char *guess = nullptr) {
  auto m = new_model();
  launcher_model_init(m.get(), s, d, guess);
  return m;
}

inline HostSettings zero_settings() {
  HostSettings s;
  memset(&s, 0, sizeof(s));
  return s;
}

inline std::vector<uint8_t> pattern_bytes(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; i++) {
    seed = seed * 1103515245u + 12345u;
    v[i] = (uint8_t)(seed >> 16);
  }
  return v;
}

// The executable path every launcher test starts from: a file in the
// program's scratch folder (window_double.cpp).
extern std::string g_scratch_exe;

// Stands in for the executable's own path while it lives, so that files
// written beside the executable go to the test's folder.
class ScopedExe {
 public:
  explicit ScopedExe(const std::string &exe_path) { quellforge_paths_override_exe(exe_path.c_str()); }
  ~ScopedExe() { quellforge_paths_override_exe(g_scratch_exe.c_str()); }
};

inline bool file_exists(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return false;
  fclose(f);
  return true;
}

}  // namespace launchertest
