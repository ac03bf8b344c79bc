/*
 * Builds a theme from the menu's console family, sizes one centred window and lays out a heading,
 * a list area and a footer inside it, from scratch on every call. The render function pushes all
 * style values, draw_contents picks one or two panes from the window width, and draw_sections and
 * draw_items fill them. Pointer events go straight into the menu's cursors and flags, so what is
 * drawn later in a frame already sees a change made earlier in it. Pushes of styles, IDs and
 * disabled blocks must be matched by pops within the same call.
 */
#include "tools/runtime_ui_imgui.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "services/launcher_theme.h"

namespace {

ImVec4 col(const LauncherColor &c, float alpha = 1.0f) { return ImVec4(c.r, c.g, c.b, c.a * alpha); }

// A family without a case of its own gets the kSnes colours, so the theme builder is handed a
// valid family for any input.
LauncherFamily launcher_family(KorvexRuntimeUiFamily f) {
  switch (f) {
    case KORVEX_RUNTIME_UI_FAMILY_PS: return LauncherFamily::kPsx;
    case KORVEX_RUNTIME_UI_FAMILY_GBA: return LauncherFamily::kGba;
    case KORVEX_RUNTIME_UI_FAMILY_GBC: return LauncherFamily::kGbc;
    case KORVEX_RUNTIME_UI_FAMILY_GB: return LauncherFamily::kGb;
    case KORVEX_RUNTIME_UI_FAMILY_GE: return LauncherFamily::kGenesis;
    case KORVEX_RUNTIME_UI_FAMILY_NDS: return LauncherFamily::kNds;
    case KORVEX_RUNTIME_UI_FAMILY_N64: return LauncherFamily::kN64;
    case KORVEX_RUNTIME_UI_FAMILY_NES: return LauncherFamily::kNes;
    default: return LauncherFamily::kSnes;
  }
}

void text_in(const ImVec4 &colour, const char *text) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

// Moves the cursor so that an item of width w ends at the inner right edge
// of the current line.
void align_right(float w) {
  // The available width counts from the cursor, so x plus it is the right edge. With x = 100, 300
  // available and w = 80 the item starts at 320; with w = 400 the max keeps it at 100 instead of
  // moving it back over text already on the line.
  const float x = ImGui::GetCursorPosX();
  ImGui::SetCursorPosX(std::max(x, x + ImGui::GetContentRegionAvail().x - w));
}

// Rows of the section list. In the wide layout a click only selects; in the
// narrow one it also enters the section.
void draw_sections(KorvexRuntimeUi *m, const LauncherTheme &th, bool click_enters) {
  for (size_t s = 0; s < m->section_count; s++) {
    // The index serves as the ID, so two sections with the same name remain separate widgets.
    ImGui::PushID((int)s);
    if (ImGui::Selectable(m->sections[s], s == m->section_cursor, 0, ImVec2(0, th.row_height))) {
      m->section_cursor = s;
      if (click_enters) korvex_runtime_ui_enter_section(m, s);
    }
    // Hovering alone moves the cursor. In the wide layout the item pane is drawn after this list,
    // so it follows the pointer within the same frame.
    if (ImGui::IsItemHovered()) m->section_cursor = s;
    ImGui::PopID();
  }
}

// An empty name stands in when the cursor is out of range, as with a menu of no sections.
const char *section_name(const KorvexRuntimeUi *m) {
  return m->section_cursor < m->section_count ? m->sections[m->section_cursor] : "";
}

void draw_contents(KorvexRuntimeUi *m, const LauncherTheme &th, bool touch, float threshold) {
  const char *title = m->config.title ? m->config.title : "Settings";
  text_in(col(th.heading), title);
  const char *sub = m->config.subtitle;
  if (sub && sub[0]) {
    ImGui::SameLine();
    align_right(ImGui::CalcTextSize(sub).x);
    ImGui::TextDisabled("%s", sub);
  }
  ImGui::Separator();

  // The window has no scrollbar of its own, so the footer's height is taken off the list height
  // first; a taller footer needs a larger deduction here or it is cut off. Long lists scroll
  // inside their child panes.
  const float avail = ImGui::GetContentRegionAvail().y;
  float b, list_h;
  if (touch) {
    b = std::max(0.82f * th.row_height, ImGui::GetFrameHeight());
    list_h = avail - (2 * th.gap_small + b);
  } else {
    b = ImGui::GetFrameHeight();
    list_h = avail - (ImGui::GetTextLineHeightWithSpacing() + th.pad + 2);
  }

  const float win_w = ImGui::GetWindowWidth();
  if (win_w >= threshold) {
    // A touch pane takes a fifth of the window within 280 to 520: a width of 1600 gives 320, while
    // 1000 would give 200 and is raised to 280.
    const float pane_w = touch ? std::min(520.0f, std::max(280.0f, 0.2f * win_w)) : 190.0f;
    ImGui::BeginChild("##sections", ImVec2(pane_w, list_h), true);
    draw_sections(m, th, false);
    ImGui::EndChild();
    ImGui::SameLine();
    ImGui::BeginChild("##items", ImVec2(0, list_h), true);
    text_in(col(th.heading), section_name(m));
    ImGui::Separator();
    draw_items(m, th, touch);
    ImGui::EndChild();
  } else {
    ImGui::BeginChild("##content", ImVec2(0, list_h), true);
    if (m->in_section) {
      // The branch was chosen before the click, so the items are still drawn in this frame;
      // leaving the section changes the layout from the next one.
      if (ImGui::SmallButton("< Back")) korvex_runtime_ui_leave_section(m);
      ImGui::SameLine();
      text_in(col(th.heading), section_name(m));
      ImGui::Separator();
      draw_items(m, th, touch);
    } else {
      draw_sections(m, th, true);
    }
    ImGui::EndChild();
  }

  ImGui::Separator();
  if (touch) {
    ImGui::TextDisabled("Tap a section or setting");
  } else {
    ImGui::TextDisabled("%s  Select    %s  Back    D-pad / Arrows  Navigate",
                        m->config.select_label ? m->config.select_label : "Select",
                        m->config.back_label ? m->config.back_label : "Back");
  }
  // The message lasts for a number of drawn frames, not a span of time, so a higher frame rate
  // shortens it.
  if (m->status_frames > 0) {
    ImGui::SameLine();
    text_in(col(th.heading), m->status_text);
    m->status_frames--;
  }
  ImGui::SameLine();
  // The same width goes to align_right and to the button; if they differed, the button would miss
  // the right edge.
  float resume_w = 2 * th.pad + ImGui::CalcTextSize("Resume").x;
  if (touch) resume_w = std::max(320.0f, resume_w);
  align_right(resume_w);
  if (ImGui::Button("Resume", ImVec2(resume_w, b))) korvex_runtime_ui_close(m);
}

}  // namespace

void korvex_runtime_ui_imgui_value_text(const KorvexRuntimeUi *m, const KorvexRuntimeUiItem *it, char *out,
                                        size_t cap) {
  // From here on the output is a terminated string on every path, even for a null menu or item, so
  // callers with a non-empty buffer can print it unchecked.
  if (!out || cap == 0) return;
  out[0] = 0;
  if (!m || !it) return;
  if (it->kind == KORVEX_RUNTIME_UI_ACTION) {
    snprintf(out, cap, "OPEN");
    return;
  }
  if (it->kind == KORVEX_RUNTIME_UI_TEXT) {
    char text[128];
    korvex_runtime_ui_current_text(m, it, text, sizeof text);
    snprintf(out, cap, "%s", text[0] ? text : "(not set)");
    return;
  }
  int32_t v = 0;
  if (!korvex_runtime_ui_current_value(m, it, &v)) {
    snprintf(out, cap, "Unavailable");
    return;
  }
  if (it->kind == KORVEX_RUNTIME_UI_TOGGLE) {
    snprintf(out, cap, "%s", v ? "On" : "Off");
    return;
  }
  if (it->kind == KORVEX_RUNTIME_UI_CHOICE && it->choices) {
    // Without an explicit count the choices span min to max inclusive, so 0 to 3 gives 4. The
    // 64-bit arithmetic keeps a span over the full 32-bit range from overflowing.
    const int64_t n = it->choice_count ? (int64_t)it->choice_count : (int64_t)it->max - it->min + 1;
    const char *label = nullptr;
    // With a value table the label is found by search: values 10, 20, 40 and a current 20 give
    // choices[1]. Without one the offset from min is the index, so min 3 and value 5 give
    // choices[2]. A value that matches nothing leaves the label null.
    if (it->choice_values) {
      for (int64_t i = 0; i < n && !label; i++)
        if (it->choice_values[i] == v) label = it->choices[i];
    } else if ((int64_t)v - it->min >= 0 && (int64_t)v - it->min < n) {
      label = it->choices[(int64_t)v - it->min];
    }
    snprintf(out, cap, "%s", label ? label : "Unavailable");
    return;
  }
  // This one setting is stored in hundredths, so 150 is shown as 1.50x.
  if (it->id && strcmp(it->id, "input.gyro_sensitivity") == 0)
    snprintf(out, cap, "%.2fx", v / 100.0);
  else
    snprintf(out, cap, "%d", v);
}

// Each row is one full-width selectable, with its label, value, help, text field or buttons then
// placed over it by absolute cursor positions.
void draw_items(KorvexRuntimeUi *m, const LauncherTheme &th, bool touch) {
  if (!m || m->section_cursor >= m->section_count) return;
  const size_t sc = m->section_cursor;
  const size_t n = korvex_runtime_ui_section_item_count(m, sc);
  const float g = touch ? 12.0f : 6.0f;
  const float m1 = th.gap_small, m2 = th.gap;
  for (size_t i = 0; i < n; i++) {
    const KorvexRuntimeUiItem *it = korvex_runtime_ui_section_item(m, sc, i);
    if (!it) break;
    const bool enabled = korvex_runtime_ui_item_enabled(m, it);
    ImGui::PushID((int)i);
    if (!enabled) ImGui::BeginDisabled();

    char value[128];
    // The text is formatted before the row handles clicks, so a changed value appears in the next
    // frame.
    korvex_runtime_ui_imgui_value_text(m, it, value, sizeof value);
    const bool has_help = it->help && it->help[0];
    const float h = th.row_height + (has_help ? m1 : 0);
    const bool selected = m->in_section && m->item_cursor == i;
    const bool is_range = it->kind == KORVEX_RUNTIME_UI_RANGE;
    const bool is_text = it->kind == KORVEX_RUNTIME_UI_TEXT;
    // Only the selected row can host the editor, since the menu has a single text_buffer for all
    // items.
    const bool editing = is_text && selected && m->text_editing && enabled;
    const float frame_h = ImGui::GetFrameHeight();
    const float field_h = touch ? std::max(0.72f * h, frame_h) : frame_h;
    const float w = touch ? std::max(76.0f, 0.9f * h) : 38.0f;

    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float row_w = ImGui::GetContentRegionAvail().x;
    const float right = top.x + row_w;
    // The overlap flag lets the buttons or the text field drawn later on the row receive the
    // pointer instead of the row itself. A click on a range row only selects it; its value changes
    // through the two buttons.
    if (ImGui::Selectable("##setting", selected, (is_range || is_text) ? ImGuiSelectableFlags_AllowOverlap : 0, ImVec2(0, h))) {
      // The adjust call takes no item, so the cursor must point to this row before it is made. The
      // buttons below follow the same order.
      m->item_cursor = i;
      m->in_section = 1;
      if (!is_range) korvex_runtime_ui_adjust_current(m, 1, 1, 0);
    }
    if (ImGui::IsItemHovered()) {
      m->item_cursor = i;
      m->in_section = 1;
    }
    // Saved before anything is drawn over the row and restored at the end; otherwise the next row
    // would start wherever the last overlaid widget left the cursor.
    const ImVec2 below = ImGui::GetCursorScreenPos();

    ImGui::SetCursorScreenPos(ImVec2(top.x + m2, top.y + m1));
    text_in(enabled ? col(th.text) : col(th.text_muted, 0.65f), it->label ? it->label : "");
    if (!editing) {
      // A range value ends m2 to the left of its minus button. The space is kept on disabled rows
      // too, where the buttons are not drawn, so the values stay in one column.
      const float end = right - m2 - (is_range ? 2 * w + g + m1 : 0);
      ImGui::SetCursorScreenPos(ImVec2(end - ImGui::CalcTextSize(value).x, top.y + m1));
      text_in(selected && enabled ? col(th.heading) : col(th.text_muted), value);
    }
    if (has_help) {
      ImGui::SetCursorScreenPos(ImVec2(top.x + m2, top.y + m1 + ImGui::GetTextLineHeight() + 2));
      text_in(col(th.text_muted), it->help);
    }

    if (editing) {
      const float field_w = touch ? std::min(520.0f, std::max(240.0f, 0.42f * row_w)) : 200.0f;
      ImGui::SetCursorScreenPos(ImVec2(right - m2 - field_w, top.y + (h - field_h) / 2));
      ImGui::SetNextItemWidth(field_w);
      const ImVec2 pad = ImGui::GetStyle().FramePadding;
      // A text field is as tall as its font plus twice the vertical padding, so half the
      // difference makes it field_h high. The pop below must keep the same touch condition.
      if (touch)
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                            ImVec2(pad.x, std::max(pad.y, (field_h - ImGui::GetFontSize()) / 2)));
      // Focus applies to the next widget, so this must precede the field. It is requested only
      // while nothing is active, which leaves a field in use or a held button undisturbed.
      if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
      const bool enter = ImGui::InputText("##edit", m->text_buffer, sizeof m->text_buffer,
                                          ImGuiInputTextFlags_AutoSelectAll | ImGuiInputTextFlags_EnterReturnsTrue);
      const bool active = ImGui::IsItemActive();
      if (touch) ImGui::PopStyleVar();
      if (enter) {
        korvex_runtime_ui_commit_text(m, it, m->text_buffer);
        m->text_editing = 0;
      } else if (ImGui::IsKeyPressed(ImGuiKey_Escape, false) || (!active && ImGui::IsAnyItemActive())) {
        m->text_editing = 0;
      }
    }

    if (is_range && enabled) {
      const float y = top.y + (h - field_h) / 2;
      const float x = right - m1 - 2 * w - g;
      ImGui::SetCursorScreenPos(ImVec2(x, y));
      if (ImGui::Button("-", ImVec2(w, field_h))) {
        m->item_cursor = i;
        m->in_section = 1;
        korvex_runtime_ui_adjust_current(m, -1, 1, 0);
      }
      ImGui::SetCursorScreenPos(ImVec2(x + w + g, y));
      if (ImGui::Button("+", ImVec2(w, field_h))) {
        m->item_cursor = i;
        m->in_section = 1;
        korvex_runtime_ui_adjust_current(m, 1, 1, 0);
      }
    }

    ImGui::SetCursorScreenPos(below);
    if (!enabled) ImGui::EndDisabled();
    ImGui::PopID();
  }
}

void korvex_runtime_ui_render_imgui(KorvexRuntimeUi *m) {
  if (!m || !m->open || !ImGui::GetCurrentContext()) return;
  const ImGuiIO &io = ImGui::GetIO();
  const float dw = io.DisplaySize.x, dh = io.DisplaySize.y;
  // Written as a negated comparison so that NaN is rejected along with zero and negative sizes.
  if (!(dw > 0) || !(dh > 0)) return;
  const bool touch = (m->config.flags & KORVEX_RUNTIME_UI_FLAG_TOUCH) != 0;

  LauncherTheme th;
  launcher_theme_build(launcher_family(korvex_runtime_ui_family(m->config.console)), &th);
  const float e = std::min(dw, dh);
  ImVec2 size;
  float threshold;
  if (touch) {
    // One factor scales all the listed metrics, so their proportions hold. A short side of 1200
    // gives 102 / 44, about 2.32; the clamp keeps the factor between about 2.09 and 2.82.
    const float k = std::min(124.0f, std::max(92.0f, 0.085f * e)) / 44.0f;
    for (float *metric : {&th.gap_small, &th.gap, &th.pad, &th.rounding, &th.card_rounding, &th.row_height})
      *metric *= k;
    const float margin = std::max(20.0f, 0.025f * e);
    size = ImVec2(dw - 2 * margin, dh - 2 * margin);
    threshold = 900;
  } else {
    size = ImVec2(std::min(dw - 48, 780.0f), std::min(dh - 48, 680.0f));
    threshold = 640;
  }
  // A display 40 wide would give 40 - 48 = -8. The floor of 1 also avoids 0, which ImGui takes as
  // a request to fit the window to its contents.
  size = ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f));

  // The background list is drawn behind all ImGui windows, so the dimming never covers the menu. A
  // dim of 0.5 gives alpha 128.
  ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(dw, dh),
                                                IM_COL32(0, 0, 0, (int)lroundf(255 * m->backdrop_dim)));
  ImGui::SetNextWindowPos(ImVec2(dw * 0.5f, dh * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(size, ImGuiCond_Always);

  // Touch pushes two more variables than the other mode, so the pushes are counted and the pop
  // uses that count.
  int vars = 0;
  auto push_var = [&vars](ImGuiStyleVar var, auto value) {
    ImGui::PushStyleVar(var, value);
    vars++;
  };
  push_var(ImGuiStyleVar_WindowRounding, th.card_rounding);
  push_var(ImGuiStyleVar_ChildRounding, th.rounding);
  push_var(ImGuiStyleVar_FrameRounding, th.rounding);
  push_var(ImGuiStyleVar_WindowPadding, ImVec2(th.pad, th.pad));
  push_var(ImGuiStyleVar_ItemSpacing, ImVec2(th.gap_small, th.gap_small));
  if (touch) {
    const float bar = std::max(30.0f, 1.5f * th.pad);
    push_var(ImGuiStyleVar_ScrollbarSize, bar);
    push_var(ImGuiStyleVar_GrabMinSize, bar);
  }
  // Opacity scales only the window and pane backgrounds; text, borders and buttons keep the
  // theme's alpha and stay readable.
  const float op = m->panel_opacity;
  const std::pair<ImGuiCol, ImVec4> colours[] = {
      {ImGuiCol_WindowBg, col(th.bg, 0.98f * op)},   {ImGuiCol_ChildBg, col(th.panel, 0.96f * op)},
      {ImGuiCol_Border, col(th.border)},             {ImGuiCol_Text, col(th.text)},
      {ImGuiCol_TextDisabled, col(th.text_muted)},   {ImGuiCol_Header, col(th.field_hover)},
      {ImGuiCol_HeaderHovered, col(th.panel_raised)}, {ImGuiCol_HeaderActive, col(th.accent_deep)},
      {ImGuiCol_Button, col(th.field)},              {ImGuiCol_ButtonHovered, col(th.field_hover)},
      {ImGuiCol_ButtonActive, col(th.accent_deep)},
  };
  for (const auto &[index, value] : colours) ImGui::PushStyleColor(index, value);

  ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                           ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                           ImGuiWindowFlags_NoSavedSettings;
  // ImGui's own navigation is off while the host moves the cursors, so one key press is not acted
  // on twice. It is allowed only during a text edit.
  if (!m->text_editing) flags |= ImGuiWindowFlags_NoNav;
  if (ImGui::Begin("##korvex-runtime-ui", nullptr, flags)) {
    if (touch) {
      const ImFont *font = ImGui::GetFont();
      // The target text size is divided by the current one: a short side of 1000 asks for 36, and
      // an 18 pixel font gets scale 2. The scale never drops below 1, so a larger font is left as
      // it is.
      const float t = std::min(48.0f, std::max(34.0f, 0.036f * e));
      const float px = font->FontSize * font->Scale * io.FontGlobalScale;
      if (px > 0) ImGui::SetWindowFontScale(std::min(4.0f, std::max(1.0f, t / px)));
    }
    draw_contents(m, th, touch, threshold);
  }
  // ImGui requires this call even when Begin returns false, so it stays outside the block.
  ImGui::End();
  ImGui::PopStyleColor((int)(sizeof colours / sizeof colours[0]));
  ImGui::PopStyleVar(vars);
}
