// The font atlas rebuild of the frame loop, which runs at start, on every
// change of the UI scale, whenever a new emoji sprite gets a picture and
// whenever a text on screen holds a character the atlas lacks: with the
// built-in font alone, and with the installed Noto fonts merged in for
// Japanese and symbols (skipped when they are missing): as at start (no
// Japanese on screen), with a screenful of Japanese file names, and with
// every character of the GUI library's Japanese ranges (what the atlas
// held whole before it took only the characters shown).
#include <benchmark/benchmark.h>

#include <string>

#include "launcher/pages/launcher_backend.h"
#include "launcher/window/launcher_glyphs.h"
#include "launcher/window/launcher_imgui_shim.h"
#include "services/launcher_theme.h"

namespace {

enum class Shown { kNothing, kNames, kAllJapanese };

// UTF-8 of one character of the Basic Multilingual Plane.
std::string utf8(unsigned c) {
  std::string s;
  if (c < 0x800) {
    s += (char)(0xC0 | c >> 6);
  } else {
    s += (char)(0xE0 | c >> 12);
    s += (char)(0x80 | ((c >> 6) & 0x3F));
  }
  s += (char)(0x80 | (c & 0x3F));
  return s;
}

void note_shown(Shown shown, ImFontAtlas *atlas) {
  launcher_glyphs_reset();
  if (shown == Shown::kNames) {
    // Forty file names of five kana and kanji each, 200 characters.
    std::string names;
    for (unsigned i = 0; i < 200; i++) names += utf8(i % 2 ? 0x4E00 + i * 37 : 0x3041 + i % 86);
    launcher_glyphs_note(names.c_str());
  } else if (shown == Shown::kAllJapanese) {
    std::string all;
    for (const ImWchar *r = atlas->GetGlyphRangesJapanese(); r[0]; r += 2)
      for (unsigned c = r[0]; c <= r[1]; c++)
        if (c >= 0x80) all += utf8(c);
    launcher_glyphs_note(all.c_str());
  }
}

void build_fonts(benchmark::State &state, bool installed, Shown shown) {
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
  for (auto _ : state) {
    state.PauseTiming();
    note_shown(shown, ImGui::GetIO().Fonts);
    state.ResumeTiming();
    launcher_ui_build_fonts(theme, 1.0f);
  }
  state.counters["glyphs"] = (double)ImGui::GetIO().Fonts->Fonts[0]->Glyphs.Size;
  state.counters["atlas_kib"] =
      (double)ImGui::GetIO().Fonts->TexWidth * ImGui::GetIO().Fonts->TexHeight * 4 / 1024.0;
  launcher_glyphs_reset();
  launcher_ui_set_fonts(nullptr);
  ImGui::DestroyContext(ctx);
}

void BM_FontBuildBuiltIn(benchmark::State &state) { build_fonts(state, false, Shown::kNothing); }
void BM_FontBuildInstalledNoto(benchmark::State &state) { build_fonts(state, true, Shown::kNothing); }
void BM_FontBuildInstalledNotoJapaneseNames(benchmark::State &state) { build_fonts(state, true, Shown::kNames); }
void BM_FontBuildInstalledNotoAllJapanese(benchmark::State &state) { build_fonts(state, true, Shown::kAllJapanese); }
BENCHMARK(BM_FontBuildBuiltIn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FontBuildInstalledNoto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FontBuildInstalledNotoJapaneseNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FontBuildInstalledNotoAllJapanese)->Unit(benchmark::kMillisecond);

}  // namespace
