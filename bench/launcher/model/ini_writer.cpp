// Cost of setting one key in a settings file of typical size (the host
// writes thirteen keys back after every launcher call, one rewrite each).
#include <benchmark/benchmark.h>

#include <string>

#include "launcher/model/launcher_ini.h"
#include "support/cart_builder.h"

namespace {

std::string typical_config() {
  std::string text;
  const char *sections[] = {"General", "Graphics", "Sound", "Controller", "GamepadMap", "KeyMap"};
  for (const char *section : sections) {
    text += std::string("[") + section + "]\n";
    for (int i = 0; i < 20; i++) text += "Key" + std::to_string(i) + " = value-" + std::to_string(i * 7) + "\n";
    text += "\n";
  }
  return text;  // about 2.6 KB
}

void BM_IniKvWrite(benchmark::State &state) {
  testkit::TempDir dir;
  const std::string path = dir.file("config.ini");
  testkit::write_text(path, typical_config());
  int n = 0;
  for (auto _ : state) {
    std::string value = std::to_string(n++ & 7);
    launcher_ini_kv_write(path.c_str(), "Sound", "Volume", value.c_str());
  }
}
BENCHMARK(BM_IniKvWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
