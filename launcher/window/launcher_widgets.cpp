/*
 * Draws the launcher's shared button, caption and tick or cross marks into the current ImGui
 * window's draw list, shortens long texts, and hands each Escape press to one taker at most. The
 * drawn widgets start at the cursor's screen position and submit an item of their own size, which
 * moves the layout past them. The button and the caption read their colours through g_th, so it
 * must be set before either is called. The Escape functions share s_escape, which is refilled at
 * each frame's begin and cleared of its press by whichever take succeeds.
 */
#include "launcher/window/launcher_widgets.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/window/launcher_i18n.h"

const LauncherTheme *g_th = nullptr;

namespace {

constexpr const char *kEllipsis = "\xE2\x80\xA6";  // U+2026

ImVec2 add(ImVec2 a, float dx, float dy) { return ImVec2(a.x + dx, a.y + dy); }



}  // namespace

ImVec4 th_vec(const LauncherColor &c, float alpha_mul) { return ImVec4(c.r, c.g, c.b, c.a * alpha_mul); }

// GetColorU32 also multiplies in the current style alpha, so colours made between BeginDisabled
// and EndDisabled come out dimmed.
ImU32 th_u32(const LauncherColor &c, float alpha_mul) { return ImGui::GetColorU32(th_vec(c, alpha_mul)); }

bool neon_cta(const char *id, const char *label, ImVec2 size, bool enabled, bool play_icon) {
  const LauncherTheme &t = *g_th;
  const float r = t.rounding;
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const ImVec2 q = add(p, size.x, size.y);
  ImGui::BeginDisabled(!enabled);
  const bool clicked = ImGui::InvisibleButton(id, size);
  const bool hovered = enabled && ImGui::IsItemHovered();
  const bool focused = shim_item_nav_focused();
  ImDrawList *dl = ImGui::GetWindowDrawList();
  const float g = hovered ? 0.16f : 0.1f;
  // The glow is six rectangles, widest first: n = 6 reaches 12 pixels out at a sixth of g, n = 1
  // reaches 2 pixels at the full g. Their overlap builds up towards the button's edge.
  for (int n = 6; n >= 1; n--) {
    const float grow = 2.0f * (float)n;
    dl->AddRectFilled(add(p, -grow, -grow), add(q, grow, grow), th_u32(t.accent, (float)(7 - n) * g / 6.0f),
                      grow + r);
  }
  dl->AddRectFilled(p, q, th_u32(t.accent_deep), r);
  dl->PushClipRect(p, q, true);
  const ImU32 top = th_u32(t.accent), bottom = th_u32(t.accent_deep);
  dl->AddRectFilledMultiColor(p, q, top, top, bottom, bottom);
  dl->PopClipRect();
  dl->AddRect(p, q, th_u32(t.accent, hovered ? 0.9f : 0.5f), r, 0, 1.0f);
  if (focused) dl->AddRect(add(p, -2, -2), add(q, 2, 2), th_u32(t.focus), r + 2.0f, 0, t.focus_width);

  const char *text = launcher_i18n_text(label);
  // Text from "##" on is an ImGui id suffix. It is left out of this width and, through
  // FindRenderedTextEnd, out of the drawing, so the label stays centred.
  const ImVec2 ts = ImGui::CalcTextSize(text, nullptr, true);
  const float icon = play_icon ? 11.0f + 10.0f : 0.0f;
  const float x = p.x + (size.x - (icon + ts.x)) * 0.5f;
  const float mid = p.y + size.y * 0.5f;
  const ImU32 ink = th_u32(t.on_accent);
  if (play_icon) {
    const float half = 0.55f * 11.0f;
    dl->AddTriangleFilled(ImVec2(x, mid - half), ImVec2(x, mid + half), ImVec2(x + 11.0f, mid), ink);
  }
  const char *end = ImGui::FindRenderedTextEnd(text);
  dl->AddText(ImVec2(x + icon, mid - ts.y * 0.5f), ink, text, end);
  ImGui::EndDisabled();
  return clicked && enabled;
}

void eyebrow_tracked(const char *text) {
  const LauncherTheme &t = *g_th;
  const char *s = launcher_i18n_text(text);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float lh = ImGui::GetTextLineHeight();
  ImDrawList *dl = ImGui::GetWindowDrawList();
  const ImU32 col = th_u32(t.heading);
  dl->AddRectFilled(ImVec2(p.x, p.y + 0.12f * lh), ImVec2(p.x + 3.0f, p.y + 0.9f * lh), col, 1.5f);
  float x = p.x + 10.0f;
  // Each character is drawn on its own, because the letter spacing comes from moving x by its
  // width plus 2.2 pixels.
  while (*s) {
    const char *next = s + 1;
    while ((*next & 0xC0) == 0x80) next++;  // one UTF-8 character
    dl->AddText(ImVec2(x, p.y), col, s, next);
    x += ImGui::CalcTextSize(s, next).x + 2.2f;
    s = next;
  }
  ImGui::Dummy(ImVec2(x - p.x, lh));
}

void state_mark(bool ok, const LauncherTheme *theme) {
  const float h = ImGui::GetTextLineHeight();
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float x = p.x, y = p.y, c = y + 0.5f * h;
  ImDrawList *dl = ImGui::GetWindowDrawList();
  if (ok) {
    const ImVec2 pts[3] = {ImVec2(x + 0.16f * h, y + 0.5f * h), ImVec2(x + 0.4f * h, c + 0.26f * h),
                           ImVec2(x + 0.84f * h, c - 0.26f * h)};
    dl->AddPolyline(pts, 3, th_u32(theme->ok), 0, 2.0f);
  } else {
    const ImU32 col = th_u32(theme->warn);
    dl->AddLine(ImVec2(x + 0.22f * h, c - 0.24f * h), ImVec2(x + 0.78f * h, c + 0.24f * h), col, 2.0f);
    dl->AddLine(ImVec2(x + 0.22f * h, c + 0.24f * h), ImVec2(x + 0.78f * h, c - 0.24f * h), col, 2.0f);
  }
  ImGui::Dummy(ImVec2(h, h));
}

void elide_left(const char *text, float width, char *out, size_t out_size) {
  if (!out || out_size == 0) return;
  const char *s = text ? text : "";
  if (ImGui::CalcTextSize(s).x <= width) {
    snprintf(out, out_size, "%s", s);
    return;
  }
  const size_t n = strlen(s);
  // Tails are tried from the longest down, so the first one that fits is the longest that does.
  for (size_t start = 1; n >= 2 && start < n; start++) {
    if ((s[start] & 0xC0) == 0x80) continue;  // never start inside a UTF-8 sequence
    char candidate[324];
    snprintf(candidate, sizeof(candidate), "%s%.319s", kEllipsis, s + start);
    if (ImGui::CalcTextSize(candidate).x <= width) {
      snprintf(out, out_size, "%s", candidate);
      return;
    }
  }
  // Reached when no tail fits; the ellipsis is written without being measured.
  snprintf(out, out_size, "%s", kEllipsis);
}

namespace {

// This frame's Escape press, put back by launcher_widgets_reset with g_th
// (the running launcher's theme, which the design names). A snapshot holds
// none of it: host-side.
struct EscapeState {
  bool pressed;        // not yet taken
  bool over_popup;     // a popup was open at the frame's start
  bool while_editing;  // an item was active
};
EscapeState s_escape;

}  // namespace

void launcher_widgets_reset() {
  g_th = nullptr;
  s_escape = EscapeState{};
}

void launcher_escape_frame_begin() {
  // Key repeat is off, so holding Escape counts as one press. A press nobody took is overwritten
  // at the next frame.
  s_escape.pressed = ImGui::IsKeyPressed(ImGuiKey_Escape, false);
  // Noted before any widget runs, so a popup that closes during the frame still keeps this press
  // from the page.
  s_escape.over_popup = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
  s_escape.while_editing = ImGui::IsAnyItemActive();
}

// Unlike the page's take, this one ignores while_editing: Escape reaches a modal even while one of
// its fields is active.
bool launcher_escape_take_for_modal() {
  if (!s_escape.pressed || !s_escape.over_popup) return false;
  s_escape.pressed = false;
  return true;
}

bool launcher_escape_take_for_page() {
  if (!s_escape.pressed || s_escape.over_popup || s_escape.while_editing) return false;
  s_escape.pressed = false;
  return true;
}
