#include "launcher/window/launcher_imgui_shim.h"

#include <SDL.h>

#include <climits>
#include <cstring>

namespace {

// The shim's state, put back by shim_reset. A snapshot holds none of it:
// host-side.
struct ShimState {
  unsigned pad_held, pad_prev;  // the gamepad's buttons this frame and the last
  // The layout region entered by the last activation, until the focus has
  // passed on into it.
  ImGuiID entering_region;
};
ShimState s_shim;

}  // namespace

void shim_reset() { s_shim = ShimState{}; }

void shim_gamepad_new_frame(unsigned held_mask) {
  s_shim.pad_prev = s_shim.pad_held;
  s_shim.pad_held = held_mask;
}

bool shim_gamepad_pressed(int sdl_button) {
  if (sdl_button < 0 || sdl_button >= 32) return false;
  const unsigned bit = 1u << sdl_button;
  return (s_shim.pad_held & bit) && !(s_shim.pad_prev & bit);
}

void shim_nav_cursor_always_visible() {
  ImGuiContext *g = ImGui::GetCurrentContext();
  if (g) g->NavDisableHighlight = false;
}

bool shim_nav_has_focus() {
  ImGuiContext *g = ImGui::GetCurrentContext();
  return g && g->NavId != 0;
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

void shim_layout_region_before(const char *str_id) {
  ImGuiContext *g = ImGui::GetCurrentContext();
  if (!g) return;
  const ImGuiID id = ImGui::GetCurrentWindow()->GetID(str_id);
  // BeginChild enters the region and puts the focus on its first item.
  if (g->NavActivateId == id) s_shim.entering_region = id;
}

void shim_layout_region_inside() {
  ImGuiContext *g = ImGui::GetCurrentContext();
  ImGuiWindow *region = ImGui::GetCurrentWindow();
  if (!g || !s_shim.entering_region || region->ChildId != s_shim.entering_region) return;
  if (g->NavWindow != region) {
    s_shim.entering_region = 0;  // the focus went elsewhere
    return;
  }
  if (g->NavInitRequest || g->NavId == 0) return;  // the first item is not known yet
  s_shim.entering_region = 0;
  // The first item is a region of its own: enter it as the press would.
  for (ImGuiWindow *w : g->Windows) {
    if (w->ParentWindow == region && w->ChildId == g->NavId) {
      g->NavActivateId = g->NavId;
      g->NavActivateFlags = ImGuiActivateFlags_PreferTweak;
      break;
    }
  }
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

void shim_mark_glyph_colored(ImFont *font, ImWchar codepoint) {
  if (!font) return;
  ImFontGlyph *glyph = const_cast<ImFontGlyph *>(font->FindGlyphNoFallback(codepoint));
  if (glyph) glyph->Colored = 1;
}

ImFont *launcher_font_add(ImFontAtlas *atlas, const std::vector<unsigned char> &data, float size_px, ImFontConfig cfg,
                          const ImWchar *ranges) {
  if (!atlas || data.empty() || data.size() > (size_t)INT_MAX) return nullptr;
  // The atlas reads the bytes only while it builds; the caller keeps them
  // (a copy of a large font at every build would cost more than the build).
  cfg.FontDataOwnedByAtlas = false;
  return atlas->AddFontFromMemoryTTF(const_cast<unsigned char *>(data.data()), (int)data.size(), size_px, &cfg,
                                     ranges);
}
