// The launcher's event and render loop over SDL, OpenGL and Dear ImGui.
#include "launcher/pages/launcher_backend.h"

#include <GL/gl.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "launcher/binds/launcher_binds.h"
#include "launcher/binds/launcher_capture.h"
#include "launcher/binds/launcher_hotkeys.h"
#include "launcher/binds/launcher_pad_profiles.h"
#include "launcher/binds/snes_pad_binds.h"
#include "launcher/emoji/korvex_emoji.h"
#include "launcher/emoji/launcher_emoji_text.h"
#include "launcher/model/launcher_mod_host.h"
#include "launcher/netplay/korvex_moderation.h"
#include "launcher/pages/launcher_ui.h"
#include "launcher/pages/launcher_ui_pages.h"
#include "launcher/window/launcher_boot_timing.h"
#include "launcher/window/launcher_debug.h"
#include "launcher/window/launcher_glyphs.h"
#include "launcher/window/launcher_imgui_shim.h"
#include "launcher/window/launcher_input.h"
#include "launcher/window/launcher_system_fonts.h"
#include "launcher/window/launcher_textures.h"
#include "launcher/window/launcher_widgets.h"
#include LAUNCHER_IMGUI_SDL_BACKEND
#include LAUNCHER_IMGUI_GL_BACKEND

// The controllers of the last poll and the gamepad navigation switch, by
// the names the design gives them, put back by launcher_backend_reset with
// the loop's record below.
LauncherPadInfo g_pads[8];
int g_pad_count = 0;

namespace {

bool s_pad_nav_armed = false;
const int kExpect[4] = {11, 12, 13, 14};

const ImWchar *const kRanges = kLauncherMainRanges;
const ImWchar *const kSymbolRanges = kLauncherSymbolRanges;
const ImWchar *const kEmojiRanges = kLauncherEmojiRanges;

// The fonts looked for, read and built into a first atlas on a worker
// thread while the window opens (launcher_ui_prefetch_fonts); the frame
// loop takes them. The atlas then stays the GUI's (it is not the
// context's own) until the loop ends.
struct FontPrefetch {
  ~FontPrefetch() {
    if (worker.joinable()) worker.join();
  }
  std::thread worker;
  LauncherFontFile files[4];
  std::unique_ptr<ImFontAtlas> atlas;
  ImVector<ImWchar> japanese;  // the ranges the atlas was built with
  float scale = 0;
};

// The frame loop's state, put back by launcher_backend_reset. A snapshot
// holds none of it: host-side (the fonts and atlases are the GUI's).
struct LauncherBackendState {
  // main, Japanese, symbols, emoji outlines, read once when the window
  // opens (no data: missing or unusable, skipped).
  LauncherFontFile fonts[4];
  FontPrefetch prefetch;
  std::unique_ptr<ImFontAtlas> shared_atlas;  // the worker's atlas, the GUI's while the loop runs
  ImVector<ImWchar> shared_japanese;          // the ranges it was built with
  // The ranges the GUI's own atlas was last built with: it reads them
  // whenever it builds, so they outlive the build.
  ImVector<ImWchar> built_japanese;
  bool gl_fonts_ready;  // the OpenGL back end holds a font texture
};
LauncherBackendState s_loop;

int player_of(const LauncherModel *m) { return m->config_player < 0 ? 0 : (m->config_player > 7 ? 7 : m->config_player); }

bool two_slots(const LauncherModel *m) { return m->profile && m->profile->binding_slots >= 2; }

void finish_capture(LauncherModel *m) {
  if (m->capture_map_all)
    launcher_model_map_all_advance(m);
  else
    launcher_model_cancel_capture(m);
}

// Stores a key (0 unbinds) for the running key capture.
void store_key(LauncherModel *m, int code) {
  const int p = player_of(m);
  if (m->host_key_bindings && m->capture_assist) {
    launcher_model_set_captured_key(m, code);
  } else if (!two_slots(m)) {
    launcher_binds_set_button(m, p + 1, m->capture_index, code);
  } else if (launcher_profile_is(m->profile, "n64")) {
    // The N64 store clears a field with kind 0 and value -1.
    launcher_binds_set_field(m, p + 1, m->capture_index, m->capture_slot, code ? 1 : 0, code ? code : -1);
  } else {
    launcher_binds_set_button_slot(m, p + 1, m->capture_index, m->capture_slot, code);
  }
}

void key_capture(LauncherModel *m, const SDL_KeyboardEvent &k) {
  const SDL_Keycode key = k.keysym.sym;
  const int sc = (int)k.keysym.scancode;
  if (key == SDLK_ESCAPE) {
    // Escape ends an Auto Map All sequence too, not only its current button.
    launcher_automap_stop();
    launcher_model_cancel_capture(m);
    launcher_model_cancel_hk_capture(m);
    launcher_model_cancel_camera_capture(m);
    return;
  }
  if (key == SDLK_BACKSPACE && !k.repeat) {
    if (m->camera_capture_active) {
      launcher_binds_set_camera(m, m->camera_capture_index, 0);
      launcher_model_cancel_camera_capture(m);
    } else if (m->hk_capture_active) {
      launcher_binds_set_hotkey(m, m->hk_capture_index, 0, 0);
      launcher_model_cancel_hk_capture(m);
    } else if (m->capture_active && m->capture_pad) {
      if (m->host_key_bindings && m->capture_assist)
        launcher_model_set_captured_pad(m, 0);
      else
        launcher_binds_set_pad_button(m, player_of(m) + 1, m->capture_index, 0, 0, 0);
      finish_capture(m);
    } else if (m->capture_active) {
      store_key(m, 0);
      finish_capture(m);
    }
    return;
  }
  if (m->camera_capture_active) {
    launcher_binds_set_camera(m, m->camera_capture_index, sc);
    launcher_model_cancel_camera_capture(m);
    return;
  }
  if (m->capture_active) {
    if (m->capture_pad) return;
    if (m->capture_map_all && k.repeat) return;
    store_key(m, sc);
    finish_capture(m);
    return;
  }
  if (m->hk_capture_active) {
    if (sc >= 224 && sc <= 231) return;  // a modifier alone
    launcher_binds_set_hotkey(m, m->hk_capture_index, (int)key, (int)k.keysym.mod);
    launcher_model_cancel_hk_capture(m);
  }
}

// The player's controller for a pad capture: its instance id, or -1 for any
// controller, or -2 for none.
int capture_controller(const LauncherModel *m) {
  const int p = player_of(m);
  if (m->pad_instance[p] != 0) return m->pad_instance[p];
  const HostSettings &s = m->settings;
  if (s.source[p] == 2 && s.pad_guid[p][0]) {
    for (int i = 0; i < g_pad_count; i++)
      if (strcmp(g_pads[i].guid, s.pad_guid[p]) == 0) return g_pads[i].instance_id;
    return -2;
  }
  return launcher_profile_is(m->profile, "n64") ? -2 : -1;
}

void bind_pad_button(LauncherModel *m, int button) {
  launcher_binds_set_pad_button(m, player_of(m) + 1, m->capture_index, 1, button, 0);
  finish_capture(m);
}

void pad_capture(LauncherModel *m, const SDL_Event &e) {
  if (m->host_key_bindings && m->capture_assist) {
    if (e.type == SDL_CONTROLLERBUTTONDOWN) {
      const unsigned mask = launcher_input_gamepad_button_mask(e.cbutton.which) | (1u << e.cbutton.button);
      if (mask & (mask - 1)) {
        launcher_model_set_captured_pad(m, 1000 + (int)mask);
      } else if (e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK) {
        return;  // "select" alone is not bound
      } else {
        launcher_model_set_captured_pad(m, 1 + e.cbutton.button);
      }
      launcher_model_cancel_capture(m);
    } else if (e.type == SDL_CONTROLLERAXISMOTION && (e.caxis.value > 19999 || e.caxis.value < -19999)) {
      launcher_model_set_captured_pad(m, 100 + 2 * e.caxis.axis + (e.caxis.value > 0 ? 1 : 0));
      launcher_model_cancel_capture(m);
    }
    return;
  }
  int which;
  if (e.type == SDL_CONTROLLERBUTTONDOWN || e.type == SDL_CONTROLLERBUTTONUP)
    which = e.cbutton.which;
  else if (e.type == SDL_CONTROLLERAXISMOTION)
    which = e.caxis.which;
  else
    return;
  const int target = capture_controller(m);
  if (target == -2 || (target >= 0 && which != target)) return;
  if (m->capture_wait_release) {
    if (launcher_input_gamepad_at_rest(which)) m->capture_wait_release = false;
    return;
  }
  const bool psx = launcher_profile_is(m->profile, "psx");
  const int index = m->capture_index;
  if (e.type == SDL_CONTROLLERBUTTONDOWN) {
    const int b = e.cbutton.button;
    if (psx && index < 4 && b != 11 + index) return;
    if (psx && index >= 4 && b >= 11 && b <= 14) return;
    bind_pad_button(m, b);
  } else if (e.type == SDL_CONTROLLERAXISMOTION && (e.caxis.value > 19999 || e.caxis.value < -19999)) {
    const int axis = e.caxis.axis;
    if (psx && axis <= 3 && (index < 16 || index > 23)) return;
    launcher_binds_set_pad_button(m, player_of(m) + 1, index, 2, axis, e.caxis.value < 0 ? -1 : 1);
    finish_capture(m);
  }
}

bool is_mouse_event(const SDL_Event &e) {
  return e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP ||
         e.type == SDL_MOUSEWHEEL;
}

// A key capture that cannot bind a mouse button leaves the mouse to the GUI
// (the GUI's SDL back end reads the real buttons' state anyway), so that
// its buttons, such as Cancel Auto Map, answer the same to every click.
bool capture_takes_mouse(const LauncherModel *m) { return two_slots(m) && m->capture_accepts_mouse; }

void mouse_capture(LauncherModel *m, const SDL_Event &e) {
  if (e.type != SDL_MOUSEBUTTONDOWN || !capture_takes_mouse(m)) return;
  if (e.button.button < 1 || e.button.button > 5) return;
  launcher_binds_set_button_slot(m, player_of(m) + 1, m->capture_index, m->capture_slot, 512 + e.button.button);
  finish_capture(m);
}

// Return and keypad Enter do what Space does (the GUI library tells them
// apart: Enter would open a slider's number for typing, and the two differ
// in what a press enters), except in a text field, where Enter confirms.
// True with the Space event in out.
bool return_as_space(const SDL_Event &e, SDL_Event *out) {
  if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) return false;
  const SDL_Keycode key = e.key.keysym.sym;
  if (key != SDLK_RETURN && key != SDLK_KP_ENTER) return false;
  if ((e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) || ImGui::GetIO().WantTextInput) return false;
  *out = e;
  out->key.keysym.sym = SDLK_SPACE;
  out->key.keysym.scancode = SDL_SCANCODE_SPACE;
  return true;
}

void display_override(LauncherPlatform *p) {
  if (!p->window || p->window_ratio == 1.0f || p->ui_width <= 0 || p->ui_height <= 0) return;
  ImGuiIO &io = ImGui::GetIO();
  if (SDL_GetWindowFlags(p->window) & SDL_WINDOW_MINIMIZED) {
    io.DisplaySize = ImVec2(0, 0);
    return;
  }
  io.DisplaySize = ImVec2((float)p->ui_width, (float)p->ui_height);
  io.DisplayFramebufferScale = ImVec2(p->ui_scale, p->ui_scale);
}

// The pointer for this frame, where the last mouse event left it. While the
// window has the keyboard focus, the SDL back end gives the GUI the
// pointer's global position at every frame start; SDL's X11 driver answers
// that from a copy it renews only when raw input events come, which an X
// server sends for every press but not for every motion (none for the
// XTest pointer). A pointer moved and then pressed would press where the
// last press was, and the first press of a session where the pointer was
// when the window opened. The events' position goes last, so it is the one
// the frame uses; outside the window (and not held by a drag) the GUI has
// no pointer.
void pointer_from_events(const LauncherPlatform *p) {
  if (!p->window) return;
  ImGuiIO &io = ImGui::GetIO();
  if (SDL_GetMouseFocus() != p->window) {
    io.AddMousePosEvent(-FLT_MAX, -FLT_MAX);
    return;
  }
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  const float ratio = p->window_ratio > 0 ? p->window_ratio : 1.0f;
  io.AddMousePosEvent((float)x / ratio, (float)y / ratio);
}

}  // namespace

void launcher_ui_find_fonts(LauncherFontFile out[4], bool defer_large) {
  const char *const own[4] = {"assets/fonts/LatoLatin-Regular.ttf", "assets/fonts/NotoSansJP-Subset.ttf",
                              "assets/fonts/NotoSansSymbols2-Regular.ttf", "assets/fonts/OpenMoji-black-glyf.ttf"};
  // Installed stand-ins for the merged fonts the launcher does not ship:
  // the system's Japanese font (Debian's fonts-noto-cjk, Windows' own UI
  // font) and Debian's fonts-noto-core. The emoji outlines have none
  // (colour emoji come from the sprites).
  const char *const installed[4] = {nullptr, "", "Noto Sans Symbols2", nullptr};
  for (int i = 0; i < 4; i++) {
    out[i] = LauncherFontFile{asset(own[i]), 0, {}};
    // The main font must give glyphs of its own; the others are merged into it.
    const uint32_t first = i == 0 ? kRanges[0] : 1, last = i == 0 ? kRanges[1] : 0;
    if (launcher_font_read(out[i].path.c_str(), first, last, &out[i].data) || !installed[i]) continue;
    const SystemFontFile sys = i == 1 ? launcher_system_japanese_font() : launcher_system_font(installed[i]);
    if (sys.path.empty()) continue;
    LauncherFontFile found{sys.path, sys.index, {}};
    if (defer_large && i == 1) {
      found.deferred = true;
      out[i] = std::move(found);
    } else if (launcher_installed_font_read(found.path.c_str(), &found.data)) {
      out[i] = std::move(found);
    }
  }
}

bool launcher_ui_read_deferred_fonts(LauncherFontFile files[4]) {
  bool read = false;
  for (int i = 0; i < 4; i++) {
    if (!files[i].deferred) continue;
    files[i].deferred = false;
    read = launcher_installed_font_read(files[i].path.c_str(), &files[i].data) || read;
  }
  return read;
}

void launcher_ui_set_fonts(const LauncherFontFile files[4]) {
  for (int i = 0; i < 4; i++) s_loop.fonts[i] = files ? files[i] : LauncherFontFile{};
}

namespace {

// Builds the atlas for scale s from the font files, the characters noted
// on screen (pairs, ending in 0) and, with sprites, the colour emoji
// sprites as glyphs of the main font. Needs no GUI context (the font worker
// builds the first atlas before there is one). japanese keeps the ranges
// the atlas reads whenever it builds. Returns the main font.
ImFont *build_atlas(ImFontAtlas *atlas, const LauncherFontFile fonts[4], float px, float s,
                    const std::vector<ImWchar> &noted, ImVector<ImWchar> *japanese, bool sprites) {
  atlas->Clear();
  ImFontConfig cfg;
  cfg.OversampleH = cfg.OversampleV = 2;
  cfg.RasterizerDensity = s > 0 ? s : 1.0f;
  ImFontConfig main_cfg = cfg;
  main_cfg.FontNo = fonts[0].index;
  ImFont *main = launcher_font_add(atlas, fonts[0].data, px, main_cfg, kRanges);
  const bool builtin_main = !main;
  if (!main) {
    ImFontConfig def;
    def.SizePixels = px;
    main = atlas->AddFontDefault(&def);
  }
  // The large Japanese font gives only the characters texts on screen have
  // held so far (launcher_glyphs_note): rasterising all of its kana and
  // kanji would cost seconds before the first frame. The built-in font has
  // Latin-1 only: the Japanese font then also gives the main font's
  // punctuation (dashes, quotes, the ellipsis of "Browse…"). A merge never
  // replaces a glyph the main font has.
  {
    ImFontGlyphRangesBuilder b;
    for (size_t i = 0; noted[i]; i += 2)
      for (ImWchar c = noted[i]; c <= noted[i + 1]; c++) b.AddChar(c);
    if (builtin_main) b.AddRanges(kRanges);
    japanese->clear();
    b.BuildRanges(japanese);
  }
  ImFontConfig merge = cfg;
  merge.MergeMode = true;
  ImFontConfig snapped = merge;
  snapped.PixelSnapH = true;
  const struct {
    const ImFontConfig *config;
    const ImWchar *ranges;
  } merged[4] = {{nullptr, nullptr},
                 {&merge, japanese->Data},
                 {&snapped, kSymbolRanges},
                 {&snapped, kEmojiRanges}};
  for (int i = 1; i < 4; i++) {
    if (!merged[i].ranges[0]) continue;  // nothing asked of it yet
    ImFontConfig c = *merged[i].config;
    c.FontNo = fonts[i].index;
    launcher_font_add(atlas, fonts[i].data, px, c, merged[i].ranges);
  }

  // Colour emoji: every sprite with a picture becomes a glyph of the main
  // font at its private-use code point.
  if (sprites) {
    emoji_sprites_render_at((int)std::lround(px));
    for (EmojiSprite &sprite : g_emoji_sprites) {
      sprite.atlas_rect = -1;
      if (!sprite.has_pixels || !main) continue;
      sprite.atlas_rect = atlas->AddCustomRectFontGlyph(main, (ImWchar)sprite.codepoint, sprite.width, sprite.height,
                                                        (float)sprite.width + 1.0f,
                                                        ImVec2(0, (px - (float)sprite.height) * 0.5f));
    }
  }
  atlas->Build();
  unsigned char *tex = nullptr;
  int tex_w = 0, tex_h = 0;
  // The pixels the OpenGL back end uploads, made here (on the worker too).
  atlas->GetTexDataAsRGBA32(&tex, &tex_w, &tex_h);
  if (!sprites) return main;
  for (const EmojiSprite &sprite : g_emoji_sprites) {
    if (sprite.atlas_rect < 0 || !tex) continue;
    const ImFontAtlasCustomRect *r = atlas->GetCustomRectByIndex(sprite.atlas_rect);
    const int w = sprite.width < (int)r->Width ? sprite.width : (int)r->Width;
    const int h = sprite.height < (int)r->Height ? sprite.height : (int)r->Height;
    for (int y = 0; y < h; y++)
      memcpy(tex + ((size_t)(r->Y + y) * (size_t)tex_w + r->X) * 4, sprite.pixels.data() + (size_t)y * sprite.width * 4,
             (size_t)w * 4);
    shim_mark_glyph_colored(main, (ImWchar)sprite.codepoint);
  }
  return main;
}

void report_emoji_backend() {
  static bool s_emoji_reported = false;
  if (s_emoji_reported) return;
  s_emoji_reported = true;
  fprintf(stderr, "[kui] color emoji backend: %s; flags: %s\n", korvex_emoji_backend_name(),
          korvex_emoji_flags_available() ? "bundled sheet" : "provider");
}

}  // namespace

void launcher_ui_build_fonts(const LauncherTheme &theme, float s) {
  build_atlas(ImGui::GetIO().Fonts, s_loop.fonts, theme.font_px, s, launcher_glyphs_ranges(), &s_loop.built_japanese,
              true);
  g_emoji_atlas_dirty = false;
  if (s_loop.gl_fonts_ready) {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
  }
  launcher_ui_apply_style(theme);
}

void launcher_ui_prefetch_fonts(const LauncherTheme &theme, float scale) {
  launcher_ui_prefetch_drop();
  // Another GUI context would see the worker's allocations.
  if (ImGui::GetCurrentContext()) return;
  asset("");  // the program's folder, found once before two threads ask
  korvex_emoji_platform_prepare();
  s_loop.prefetch.scale = scale;
  const float px = theme.font_px;
  s_loop.prefetch.worker = std::thread([px, scale] {
    FontPrefetch &f = s_loop.prefetch;
    launcher_ui_find_fonts(f.files, true);
#if !defined(_WIN32)
    // The colour font opened and tried once (on Windows its renderer's COM
    // factories belong to the thread that draws, and are made there; what
    // takes long there has a thread of its own, korvex_emoji_platform_prepare).
    korvex_emoji_backend_available();
#endif
    f.atlas = std::make_unique<ImFontAtlas>();
    build_atlas(f.atlas.get(), f.files, px, scale, std::vector<ImWchar>{0}, &f.japanese, false);
  });
}

void launcher_ui_prefetch_drop() {
  if (s_loop.prefetch.worker.joinable()) s_loop.prefetch.worker.join();
  s_loop.prefetch.atlas.reset();
  for (LauncherFontFile &f : s_loop.prefetch.files) f = LauncherFontFile{};
  s_loop.prefetch.japanese.clear();
}

void launcher_backend_reset() {
  launcher_ui_prefetch_drop();
  launcher_ui_set_fonts(nullptr);
  s_loop.shared_atlas.reset();
  s_loop.shared_japanese.clear();
  s_loop.built_japanese.clear();
  s_loop.gl_fonts_ready = false;
  memset(g_pads, 0, sizeof(g_pads));
  g_pad_count = 0;
  s_pad_nav_armed = false;
}

void launcher_ui_apply_style(const LauncherTheme &t) {
  ImGuiStyle style;
  ImGui::StyleColorsDark(&style);
  style.WindowPadding = ImVec2(t.pad, t.pad);
  style.WindowRounding = style.ChildRounding = t.card_rounding;
  style.FrameRounding = style.GrabRounding = t.rounding;
  style.FramePadding = ImVec2(t.gap, t.gap_small);
  style.ItemSpacing = ImVec2(t.gap, t.gap_small);
  style.ChildBorderSize = style.FrameBorderSize = 1.0f;
  ImVec4 *c = style.Colors;
  c[ImGuiCol_Text] = th_vec(t.text);
  c[ImGuiCol_TextDisabled] = th_vec(t.text_muted);
  c[ImGuiCol_WindowBg] = th_vec(t.bg);
  c[ImGuiCol_ChildBg] = c[ImGuiCol_PopupBg] = c[ImGuiCol_ScrollbarBg] = th_vec(t.panel);
  c[ImGuiCol_Border] = c[ImGuiCol_Separator] = c[ImGuiCol_ScrollbarGrab] = th_vec(t.border);
  c[ImGuiCol_FrameBg] = c[ImGuiCol_Button] = th_vec(t.field);
  for (ImGuiCol i : {ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive, ImGuiCol_ButtonHovered, ImGuiCol_Header,
                     ImGuiCol_HeaderHovered, ImGuiCol_ScrollbarGrabHovered})
    c[i] = th_vec(t.field_hover);
  c[ImGuiCol_CheckMark] = c[ImGuiCol_ButtonActive] = c[ImGuiCol_HeaderActive] = th_vec(t.accent);
  c[kShimColNavCursor] = th_vec(t.focus);
  ImGui::GetStyle() = style;
}

void launcher_backend_handle_event(LauncherPlatform *p, LauncherModel *m, SDL_Event *e) {
  const float ratio = p->window_ratio;
  if (ratio != 1.0f && ratio > 0) {
    if (e->type == SDL_MOUSEMOTION) {
      e->motion.x = (Sint32)((float)e->motion.x / ratio);
      e->motion.y = (Sint32)((float)e->motion.y / ratio);
      e->motion.xrel = (Sint32)((float)e->motion.xrel / ratio);
      e->motion.yrel = (Sint32)((float)e->motion.yrel / ratio);
    } else if (e->type == SDL_MOUSEBUTTONDOWN || e->type == SDL_MOUSEBUTTONUP) {
      e->button.x = (Sint32)((float)e->button.x / ratio);
      e->button.y = (Sint32)((float)e->button.y / ratio);
    }
  }
  if (e->type == SDL_QUIT || e->type == 0x7FFFFFF0u) p->quit_requested = 1;
  if (e->type == SDL_TEXTINPUT) launcher_glyphs_note(e->text.text);
  if (e->type == SDL_TEXTEDITING) launcher_glyphs_note(e->edit.text);

  if (!m->capture_active) {
    if (m->hk_capture_active || m->camera_capture_active) {
      if (e->type == SDL_KEYDOWN) key_capture(m, e->key);
      return;
    }
    if (e->type == SDL_JOYBUTTONDOWN || e->type == SDL_CONTROLLERBUTTONDOWN) s_pad_nav_armed = true;
    SDL_Event as_space;
    ImGui_ImplSDL2_ProcessEvent(return_as_space(*e, &as_space) ? &as_space : e);
    return;
  }
  if (e->type == SDL_KEYDOWN) {
    key_capture(m, e->key);
  } else if (m->capture_pad) {
    pad_capture(m, *e);
  } else if (is_mouse_event(*e) && !capture_takes_mouse(m)) {
    ImGui_ImplSDL2_ProcessEvent(e);
  } else {
    mouse_capture(m, *e);
  }
}

void launcher_backend_poll_pad_capture(LauncherModel *m) {
  if (!m->capture_active || !m->capture_pad || (m->host_key_bindings && m->capture_assist)) return;
  const int target = capture_controller(m);
  if (m->capture_wait_release) {
    if (target >= 0 && launcher_input_gamepad_at_rest(target)) m->capture_wait_release = false;
    if (m->capture_wait_release) return;
  }
  const int index = m->capture_index;
  if (launcher_profile_is(m->profile, "psx") && index >= 0 && index < 4 && target >= 0 &&
      (launcher_input_gamepad_button_mask(target) & (1u << kExpect[index])))
    bind_pad_button(m, kExpect[index]);
}

const char *launcher_backend_name() { return "Dear ImGui"; }

int launcher_backend_run(LauncherPlatform *p, LauncherModel *m, const LauncherTheme *theme) {
  launcher_boot_timing_mark("kui:backend_run:begin");
  korvex_emoji_platform_prepare();  // when the fonts were not read ahead
  IMGUI_CHECKVERSION();
  // The fonts and the first atlas of the worker, when one ran.
  const bool prefetched = s_loop.prefetch.worker.joinable();
  float prefetched_scale = 0;
  if (prefetched) {
    s_loop.prefetch.worker.join();
    for (int i = 0; i < 4; i++) s_loop.fonts[i] = std::move(s_loop.prefetch.files[i]);
    s_loop.shared_atlas = std::move(s_loop.prefetch.atlas);
    s_loop.shared_japanese.swap(s_loop.prefetch.japanese);
    prefetched_scale = s_loop.prefetch.scale;
    launcher_ui_prefetch_drop();
  }
  ImGui::CreateContext(s_loop.shared_atlas.get());
  ImGuiIO &io = ImGui::GetIO();
  s_pad_nav_armed = false;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  io.IniFilename = nullptr;
  const char *nav = SDL_getenv("LNG_NAV_ALWAYS");
  const bool nav_always = nav && nav[0] == '1';
  g_th = theme;
  ImGui_ImplSDL2_InitForOpenGL(p->window, p->gl_context);
  ImGui_ImplOpenGL3_Init("#version 330");
  s_loop.gl_fonts_ready = false;
  launcher_boot_timing_mark("kui:imgui_gl_ready");

  launcher_pictures_load(m);
  if (!korvex_emoji_flags_load(asset("assets/img/flags.png").c_str()))
    fprintf(stderr, "[kui] no flag sheet at assets/img/flags.png; flags fall back to the emoji provider\n");
  launcher_boot_timing_mark("kui:textures_loaded");
  // Straight into the loop's set: a copy of the installed Japanese font
  // (some 20 MB) costs more than the rest of the start-up, and so does
  // reading it, which waits for the first frame.
  if (!prefetched) launcher_ui_find_fonts(s_loop.fonts, true);
  launcher_debug_init();
  korvex_moderation_load(asset("").c_str());
  // The ROM the launcher opens with is named on the first frame.
  launcher_glyphs_note(m->rom_path);

  const char *smoke = SDL_getenv("LNG_SMOKE_FRAMES");
  const int limit = smoke ? atoi(smoke) : 0;
  int frames = 0;
  float last_scale = 0;
  bool fonts_marked = false, swapped = false;
  if (s_loop.shared_atlas) {
    // The worker's atlas serves the first frame unless the scale differs
    // or colour emoji of an earlier launcher are to be drawn.
    g_emoji_atlas_dirty = g_emoji_atlas_dirty || !g_emoji_sprites.empty();
    last_scale = prefetched_scale;
    launcher_ui_apply_style(*theme);
    launcher_boot_timing_mark("kui:fonts_built");
    fonts_marked = true;
  }
  if (m->action == kActionNone) {
    while (!p->quit_requested) {
      if (limit > 0 && ++frames > limit) {
        p->quit_requested = 1;
        break;
      }
      // The host was asked to end (a signal while the launcher is shown
      // over its game): the launcher closes as its window would.
      if (m->stop_requested && m->stop_requested()) {
        p->quit_requested = 1;
        break;
      }
      SDL_Event e;
      // The first frame does not wait for an event.
      if (swapped ? SDL_WaitEventTimeout(&e, 16) : SDL_PollEvent(&e)) {
        launcher_backend_handle_event(p, m, &e);
        while (SDL_PollEvent(&e)) launcher_backend_handle_event(p, m, &e);
      }
      launcher_platform_refresh_metrics(p);
      // The large font read after the first frame joins the next build.
      const bool late_font = swapped && launcher_ui_read_deferred_fonts(s_loop.fonts);
      if (p->ui_scale != last_scale || g_emoji_atlas_dirty || launcher_glyphs_changed() || late_font) {
        launcher_ui_build_fonts(*theme, p->ui_scale);
        last_scale = p->ui_scale;
        if (!fonts_marked) launcher_boot_timing_mark("kui:fonts_built");
        fonts_marked = true;
      }
      g_pad_count = launcher_input_poll(g_pads, 8, m->has_motion);
      for (int i = 0; i < g_pad_count; i++) launcher_glyphs_note(g_pads[i].name);
      launcher_binds_sync_psx_pad_sources(m, g_pads, g_pad_count);
      launcher_binds_hydrate_snes_pad_names(m, g_pads, g_pad_count);
      launcher_backend_poll_pad_capture(m);
      shim_gamepad_new_frame(launcher_input_any_button_mask());

      ImGui_ImplOpenGL3_NewFrame();
      s_loop.gl_fonts_ready = true;
      const bool capturing = m->capture_active || m->hk_capture_active || m->camera_capture_active;
      if (!capturing && !launcher_automap_running() && s_pad_nav_armed)
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
      else
        io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
      ImGui_ImplSDL2_NewFrame();
      display_override(p);
      pointer_from_events(p);
      ImGui::NewFrame();
      if (nav_always) shim_nav_cursor_always_visible();
      draw_ui(m, theme, (float)p->ui_width);
      ImGui::Render();

      glViewport(0, 0, p->drawable_width, p->drawable_height);
      glClearColor(theme->bg.r, theme->bg.g, theme->bg.b, theme->bg.a);
      glClear(GL_COLOR_BUFFER_BIT);
      ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
      launcher_debug_step(p, m);
      launcher_platform_present(p);
      if (!swapped) launcher_boot_timing_mark("kui:first_swap");
      swapped = true;
      // The colour-emoji renderer is tried (and named) once what it waits
      // for is ready, never before the first frame.
      if (korvex_emoji_platform_ready()) report_emoji_backend();
      if (m->action != kActionNone) break;
    }
  }

  launcher_boot_timing_mark("kui:action_requested");
  report_emoji_backend();
  launcher_input_shutdown();
  launcher_boot_timing_mark("kui:input_closed");
  launcher_pictures_free();
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  s_loop.shared_atlas.reset();
  s_loop.shared_japanese.clear();
  launcher_ui_set_fonts(nullptr);
  launcher_glyphs_reset();
  s_loop.gl_fonts_ready = false;
  g_th = nullptr;
  launcher_boot_timing_mark("kui:backend_closed");

  // Closing the window is a quit, or a resume over a running game (the mod
  // host is told, but the window is gone either way).
  if (p->quit_requested && m->action == kActionNone) {
    if (m->resume_mode) launcher_mod_prepare_launch(m);
    m->action = m->resume_mode ? kActionPlay : kActionQuit;
    if (m->action == kActionPlay) launcher_binds_prepare_psx_launch(m, g_pads, g_pad_count);
  } else if (m->action == kActionPlay || m->action == kActionRelaunch) {
    launcher_binds_prepare_psx_launch(m, g_pads, g_pad_count);
  }
  // The controllers listed at the last frame served the launch step; the
  // input layer is closed now.
  g_pad_count = 0;
  return m->action;
}
