/*
 * Draws the launcher's shared widgets and its footer with Dear ImGui. The widgets paint straight
 * into the window's draw list and pair that with an invisible button or an empty item, which gives
 * them input and a place in the layout. The footer picks its buttons by the current view, and its
 * play button leads through the BIOS prompt, the ROM patch and the mod host before the model's
 * action is set. Calls that ask about the last item must directly follow the button they mean.
 */
#include "launcher/launcher_widgets.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/launcher_bios.h"
#include "launcher/launcher_i18n.h"
#include "launcher/launcher_netplay.h"
#include "launcher/launcher_mod_host.h"
#include "launcher/launcher_model.h"
#include "launcher/launcher_rom_patch.h"

// Theme read by neon_cta and eyebrow_tracked, so it must be set before either is drawn. That
// includes draw_footer, which is handed a theme of its own but draws its play button through
// neon_cta.
const LauncherTheme *g_th = nullptr;

namespace {

constexpr const char *kEllipsis = "\xE2\x80\xA6";  // U+2026

ImVec2 add(ImVec2 a, float dx, float dy) { return ImVec2(a.x + dx, a.y + dy); }

// A button of the footer's secondary slot.
bool footer_button(const char *label, ImVec2 pos, ImVec2 size) {
  ImGui::SetCursorScreenPos(pos);
  return ImGui::Button(launcher_i18n_text(label), size);
}

// Gives the first reason that applies: BIOS, then disc verdict, then a running setup job, then the
// general request for media. For example, a null media_label with no other reason gives "Select a
// valid ROM first". The buffer is used only by the forms that name the media, so the result may
// point elsewhere.
const char *play_tooltip(const LauncherModel *m, char *buf, size_t size) {
  const char *media = (m->media_label && *m->media_label) ? m->media_label : "ROM";
  const bool known = m->media_selected && strcmp(m->media_size_label, "--") != 0;
  const char *form = "Select a valid %s first";
  if (m->bios_offered && !m->bios_accepted) return "Select a valid BIOS first (or Use OpenBIOS when this build allows it).";
  if (known && m->profile && m->profile->disc_media == 1 && (m->disc_verdict == 0 || m->disc_verdict == 3))
    form = "Select a verified %s first";
  else if (known && m->setup_job_running)
    return "Wait for the current setup job to finish";
  snprintf(buf, size, launcher_i18n_text(form), media);
  return buf;
}

}  // namespace

ImVec4 th_vec(const LauncherColor &c, float alpha_mul) { return ImVec4(c.r, c.g, c.b, c.a * alpha_mul); }

// GetColorU32 also applies the current style alpha, which is how everything drawn between
// BeginDisabled and EndDisabled comes out dimmed.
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
  // The glow is six stacked rectangles, widest and faintest first. At rest the outermost reaches
  // 12 pixels out at alpha 0.1 / 6, about 0.017, and the innermost 2 pixels at 0.1, so the overlap
  // thickens towards the button.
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
  // Measures without any "##" suffix, matching the text end used for drawing below; otherwise a
  // label with an id would sit off centre.
  const ImVec2 ts = ImGui::CalcTextSize(text, nullptr, true);
  const float icon = play_icon ? 11.0f + 10.0f : 0.0f;
  // Centres icon, gap and label as one group. On a 210 wide button a 39 wide label with the icon
  // takes 60, so the icon starts at 75 and the text at 96.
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
  // Characters are drawn one at a time to put 2.2 pixels of extra space after each.
  while (*s) {
    const char *next = s + 1;
    while ((*next & 0xC0) == 0x80) next++;  // one UTF-8 character
    dl->AddText(ImVec2(x, p.y), col, s, next);
    x += ImGui::CalcTextSize(s, next).x + 2.2f;
    s = next;
  }
  // Draw list calls do not move the layout cursor, so an empty item claims the space used.
  ImGui::Dummy(ImVec2(x - p.x, lh));
}

// The mark scales with the line height. At height 20 the tick runs through (3.2, 10), (8, 15.2)
// and (16.8, 4.8) from the top left corner.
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

// Shortens from the left so that the end of the text, such as a file name, stays visible. Null
// text counts as empty, and when nothing else fits the result is the bare ellipsis, even if that
// is wider than asked.
void elide_left(const char *text, float width, char *out, size_t out_size) {
  if (!out || out_size == 0) return;
  const char *s = text ? text : "";
  if (ImGui::CalcTextSize(s).x <= width) {
    snprintf(out, out_size, "%s", s);
    return;
  }
  const size_t n = strlen(s);
  // Drops one more leading character per step, so the first candidate that fits is the longest.
  // With equal glyph widths and room for four, "abcdef" becomes the ellipsis and "def".
  for (size_t start = 1; n >= 2 && start < n; start++) {
    if ((s[start] & 0xC0) == 0x80) continue;  // never start inside a UTF-8 sequence
    char candidate[324];
    // Three ellipsis bytes, at most 319 of text and the terminator make 323, which fits the
    // buffer.
    snprintf(candidate, sizeof(candidate), "%s%.319s", kEllipsis, s + start);
    if (ImGui::CalcTextSize(candidate).x <= width) {
      snprintf(out, out_size, "%s", candidate);
      return;
    }
  }
  snprintf(out, out_size, "%s", kEllipsis);
}

void draw_footer(LauncherModel *m, const LauncherTheme *theme) {
  const LauncherTheme &t = *theme;
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float x0 = origin.x, y0 = origin.y;
  const float W = ImGui::GetContentRegionAvail().x;
  // Top of the 46 pixel action row, 23.75 below the footer's start.
  const float R = y0 + 1.5f + 22.25f;
  ImDrawList *dl = ImGui::GetWindowDrawList();
  const ImU32 left = th_u32(t.border, 0.2f), right = th_u32(t.heading, 0.7f);
  dl->AddRectFilledMultiColor(ImVec2(x0, y0), ImVec2(x0 + W, y0 + 1.5f), left, right, right, left);

  if (m->view == kViewDashboard) {
    const float fh = ImGui::GetFrameHeight();
    ImGui::SetCursorScreenPos(ImVec2(x0, R + (46.0f - fh) * 0.5f));
    // The checkbox flips only this local copy. The model is asked for the change, and the next
    // frame shows whatever the setting then holds.
    bool skip = m->settings.skip_launcher != 0;
    if (ImGui::Checkbox(launcher_i18n_text("Skip launcher on boot"), &skip)) launcher_model_request_skip_toggle(m);
  } else if (m->view == kViewSettings && launcher_model_can_restore_defaults(m)) {
    if (footer_button("Restore Defaults", ImVec2(x0, R + 6.0f), ImVec2(150, 34)))
      launcher_model_request_restore_defaults(m);
  }
  // The cursor moves to the bottom of the row, and the empty item makes that height count towards
  // the window's content.
  const auto finish = [&] {
    ImGui::SetCursorScreenPos(ImVec2(x0, R + 46.0f));
    ImGui::Dummy(ImVec2(0, 0));
  };
  if (m->view == kViewLobby || m->view == kViewNetplay) {
    if (m->view == kViewLobby)
      draw_lobby_footer(m, theme, x0, R, W);
    else
      draw_netplay_footer(m, theme, x0, R, W);
    return finish();
  }

  // Backspace, or the controller's right face button or Start, moves the
  // focus to the footer's first action.
  ImGuiIO &io = ImGui::GetIO();
  const bool shortcut = !io.WantTextInput && !ImGui::IsAnyItemActive() &&
                        !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId) &&
                        (shim_gamepad_pressed(SDL_CONTROLLER_BUTTON_B) ||
                         shim_gamepad_pressed(SDL_CONTROLLER_BUTTON_START) || ImGui::IsKeyPressed(ImGuiKey_Backspace));
  // Leaves room for the 210 wide play button and a gap of 12. With W at 1000 this button spans 608
  // to 778 and play starts at 790.
  const ImVec2 second_pos(x0 + W - 210.0f - 170.0f - 12.0f, R), second_size(170, 46);
  // The first button drawn from here on takes the focus and clears this, so play gets it only when
  // the second slot is empty.
  bool focus_pending = shortcut;
  if (m->resume_mode) {
    if (footer_button("QUIT GAME", second_pos, second_size)) m->action = kActionQuit;
    if (focus_pending) shim_focus_last_item(), focus_pending = false;
  } else if (m->netplay_enabled && m->view <= kViewController) {
    if (footer_button("NETPLAY", second_pos, second_size)) launcher_model_set_view(m, kViewNetplayMode);
    if (focus_pending) shim_focus_last_item(), focus_pending = false;
  }
  if (m->view == kViewNetplayMode) return finish();

  // A BIOS that cannot be played with opens its prompt; a chosen ROM patch
  // is prepared first (a failure shows its reason on the mods view); a mod
  // host gets its say before play and keeps the launcher open on a refusal.
  const bool blocked_by_bios = launcher_model_bios_blocks_play(m);
  // A blocking BIOS keeps the button enabled, as a disabled one would report no click and the
  // prompt could not open.
  const bool enabled = launcher_model_can_launch(m) != 0 || blocked_by_bios;
  ImGui::SetCursorScreenPos(ImVec2(x0 + W - 210.0f, R));
  if (neon_cta("##play", m->resume_mode ? "RESUME" : "PLAY", ImVec2(210, 46), enabled, true)) {
    if (blocked_by_bios) {
      launcher_model_bios_play_prompt(m);
    } else if (launcher_model_prepare_rom_patch(m)) {
      if (launcher_mod_prepare_launch(m)) m->action = kActionPlay;
    } else if (m->rom_patch_offered && m->settings.rom_patch_enabled) {
      launcher_model_set_view(m, kViewMods);
    }
  }
  // Applies to the play button, the last item neon_cta submitted; another item in between would
  // take the default focus instead.
  ImGui::SetItemDefaultFocus();
  if (focus_pending) shim_focus_last_item();
  if (!enabled && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    // The disabled button swallows its click, so the mouse is read directly to open the setup.
    if (m->setup_enabled && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) m->setup_open = true;
    char buf[96];
    ImGui::SetTooltip("%s", play_tooltip(m, buf, sizeof(buf)));
  }
  finish();
}
