// The font atlas rebuild of the frame loop, which runs at start, on every
// change of the UI scale and whenever a new emoji sprite gets a picture:
// with the built-in font alone, and with the installed Noto fonts merged
// in for Japanese and symbols (skipped when they are missing).
#include <benchmark/benchmark.h>

#include "launcher/pages/launcher_backend.h"
#include "launcher/window/launcher_imgui_shim.h"
#include "services/launcher_theme.h"

namespace {

void build_fonts(benchmark::State &state, bool installed) {
  LauncherFontFile files[4];
  if (installed) {
    launcher_ui_find_fonts(files);
    if (files[1].path.find("NotoSansCJK") == std::string::npos) {
      state.SkipWithError("fonts-noto-cjk is not installed");
      return;
    }
  }
  ImGuiContext *ctx = ImGui::CreateContext();
  LauncherTheme theme;
  launcher_theme_build(LauncherFamily::kSnes, &theme);
  launcher_ui_set_fonts(installed ? files : nullptr);
  for (auto _ : state) launcher_ui_build_fonts(theme, 1.0f);
  launcher_ui_set_fonts(nullptr);
  ImGui::DestroyContext(ctx);
}

void BM_FontBuildBuiltIn(benchmark::State &state) { build_fonts(state, false); }
void BM_FontBuildInstalledNoto(benchmark::State &state) { build_fonts(state, true); }
BENCHMARK(BM_FontBuildBuiltIn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FontBuildInstalledNoto)->Unit(benchmark::kMillisecond);

}  // namespace
