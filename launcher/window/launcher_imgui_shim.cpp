#include "launcher/window/launcher_imgui_shim.h"

#include <SDL.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include LAUNCHER_IMGUI_SDL_BACKEND

namespace {

struct AutoChild {
  ImGuiID key;  // in the parent window's storage
};
std::vector<AutoChild> s_auto_children;

unsigned s_pad_held = 0;
unsigned s_pad_prev = 0;

ImGuiID s_tooltip_id = 0;
float s_tooltip_time = 0;
int s_tooltip_frame = -1;

std::vector<SDL_Event> s_deferred_ups;
std::vector<int> s_downs_this_frame;
bool s_mouse_seen = false;
ImVec2 s_mouse_pos;

}  // namespace

bool shim_begin_child_auto_height(const char *id, float width, bool border, ImGuiWindowFlags flags) {
  const ImGuiID key = ImGui::GetID(id);
  const float h = ImGui::GetStateStorage()->GetFloat(key, 0.0f);
  s_auto_children.push_back({key});
  return ImGui::BeginChild(id, ImVec2(width, h > 0 ? h : 0.0f), border, flags | ImGuiWindowFlags_NoScrollbar);
}

void shim_end_child_auto_height() {
  ImGuiWindow *w = ImGui::GetCurrentWindow();
  const float content = w->DC.CursorMaxPos.y - w->Pos.y + w->Scroll.y + w->WindowPadding.y;
  ImGui::EndChild();
  if (s_auto_children.empty()) return;
  const ImGuiID key = s_auto_children.back().key;
  s_auto_children.pop_back();
  ImGui::GetStateStorage()->SetFloat(key, content > 1.0f ? content : 1.0f);
}

bool shim_key_pressed(ImGuiKey key, bool repeat) {
  const int index = ImGui::GetKeyIndex(key);
  return index >= 0 && ImGui::IsKeyPressed(index, repeat);
}

void shim_gamepad_new_frame(unsigned held_mask) {
  s_pad_prev = s_pad_held;
  s_pad_held = held_mask;
}

bool shim_gamepad_pressed(int sdl_button) {
  if (sdl_button < 0 || sdl_button >= 32) return false;
  const unsigned bit = 1u << sdl_button;
  return (s_pad_held & bit) && !(s_pad_prev & bit);
}

void shim_nav_cursor_always_visible() {
  ImGuiContext *g = ImGui::GetCurrentContext();
  if (g) g->NavDisableHighlight = false;
}

bool shim_item_nav_focused() {
  ImGuiContext *g = ImGui::GetCurrentContext();
  return g && ImGui::IsItemFocused() && !g->NavDisableHighlight;
}

void shim_focus_last_item() {
  ImGuiContext *g = ImGui::GetCurrentContext();
  if (!g) return;
  ImGui::SetFocusID(ImGui::GetItemID(), ImGui::GetCurrentWindow());
  g->NavDisableHighlight = false;
  g->NavDisableMouseHover = true;
}

bool shim_text_link(const char *label, ImU32 color) {
  ImGui::PushStyleColor(ImGuiCol_Text, color);
  ImGui::TextUnformatted(label);
  ImGui::PopStyleColor();
  const bool hovered = ImGui::IsItemHovered();
  if (hovered) {
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(a.x, b.y - 1), ImVec2(b.x, b.y - 1), color, 1.0f);
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  }
  return hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
}

bool shim_url_is_web(const char *url) {
  if (!url) return false;
  if (strncmp(url, "https://", 8) != 0 && strncmp(url, "http://", 7) != 0) return false;
  for (const char *p = url; *p; p++)
    if ((unsigned char)*p < 0x21 || *p == 0x7F) return false;  // no blanks or control characters
  return true;
}

bool shim_open_url(const char *url) { return shim_url_is_web(url) && SDL_OpenURL(url) == 0; }

bool shim_item_hovered_for_tooltip(float delay_seconds, ImGuiHoveredFlags flags) {
  if (!ImGui::IsItemHovered(flags)) {
    if (s_tooltip_id == ImGui::GetItemID()) s_tooltip_id = 0;
    return false;
  }
  const ImGuiID id = ImGui::GetItemID();
  const int frame = ImGui::GetFrameCount();
  if (id != s_tooltip_id) {
    s_tooltip_id = id;
    s_tooltip_time = 0;
    s_tooltip_frame = frame;
  } else if (frame != s_tooltip_frame) {
    s_tooltip_time += ImGui::GetIO().DeltaTime;
    s_tooltip_frame = frame;
  }
  return s_tooltip_time >= delay_seconds;
}

ImFont *shim_add_font_data(ImFontAtlas *atlas, const std::vector<unsigned char> &data, float size_px, ImFontConfig cfg,
                           const ImWchar *ranges, float density) {
  if (!atlas || data.empty() || data.size() > (size_t)INT32_MAX) return nullptr;
  // The atlas keeps (and frees) its own copy.
  void *copy = IM_ALLOC(data.size());
  if (!copy) return nullptr;
  memcpy(copy, data.data(), data.size());
  cfg.FontDataOwnedByAtlas = true;
  return atlas->AddFontFromMemoryTTF(copy, (int)data.size(), size_px * (density > 0 ? density : 1.0f), &cfg, ranges);
}

ImFont *shim_add_font_default(ImFontAtlas *atlas, float size_px, float density) {
  ImFontConfig cfg;
  cfg.SizePixels = size_px * (density > 0 ? density : 1.0f);
  return atlas->AddFontDefault(&cfg);
}

void shim_apply_font_density(float density) { ImGui::GetIO().FontGlobalScale = density > 0 ? 1.0f / density : 1.0f; }

float shim_font_density(float density) { return density > 0 ? density : 1.0f; }

int shim_emoji_pixel_height(float font_px, float density) {
  return (int)std::lround(font_px * shim_font_density(density));
}

void shim_mark_glyph_colored(ImFont *font, ImWchar codepoint) {
  if (!font) return;
  ImFontGlyph *glyph = const_cast<ImFontGlyph *>(font->FindGlyphNoFallback(codepoint));
  if (glyph) glyph->Colored = 1;
}

void shim_event_frame_begin() {
  s_downs_this_frame.clear();
  s_mouse_seen = false;
  std::vector<SDL_Event> ups;
  ups.swap(s_deferred_ups);
  for (const SDL_Event &e : ups) ImGui_ImplSDL2_ProcessEvent(&e);
}

bool shim_event_defer(const SDL_Event &e) {
  if (e.type == SDL_KEYDOWN) {
    s_downs_this_frame.push_back(e.key.keysym.scancode);
    return false;
  }
  if (e.type != SDL_KEYUP) return false;
  for (int sc : s_downs_this_frame) {
    if (sc == (int)e.key.keysym.scancode) {
      s_deferred_ups.push_back(e);
      return true;
    }
  }
  return false;
}

void shim_event_note_mouse(float x, float y) {
  s_mouse_seen = true;
  s_mouse_pos = ImVec2(x, y);
}

void shim_event_apply_mouse() {
  if (s_mouse_seen) ImGui::GetIO().MousePos = s_mouse_pos;
}
