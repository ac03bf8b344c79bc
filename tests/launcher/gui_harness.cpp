/*
 * Runs Dear ImGui frames without a renderer and collects the text they draw. A frame points the
 * file-wide sink at the harness's own list, runs the caller's drawing code and clears the sink
 * again; in between, the two wrapped AddText entry points hand their strings to the recorder
 * before drawing as usual. The click, key and hover helpers are built from such frames, so the
 * queries afterwards see only the last frame of the sequence. Context and theme are process-wide
 * pointers, so the helpers that run frames or build fonts select this harness's own first.
 */
#include "tests/launcher/gui_harness.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "launcher/pages/launcher_backend.h"
#include "launcher/window/launcher_widgets.h"

namespace {

// Null outside a frame, which makes the wrappers pass text through without recording it.
std::vector<guitest::DrawnText> *s_sink = nullptr;

// A null end means the string runs to its terminating zero. Without a clip rectangle the text
// counts as uncut.
void record(ImVec2 pos, ImU32 col, const char *begin, const char *end, const ImFont *font = nullptr,
            float size = 0.0f, const ImVec4 *clip = nullptr) {
  if (!s_sink || !begin) return;
  bool clipped = false;
  if (clip) {
    // Widgets hand a clip rectangle to a text that may not fit it; the text
    // is cut when it reaches past that rectangle.
    const ImFont *f = font ? font : ImGui::GetFont();
    const float px = size > 0.0f ? size : ImGui::GetFontSize();
    // The wrap width of 0 measures the text as unwrapped, even if the real call wraps it.
    const ImVec2 ts = f->CalcTextSizeA(px, FLT_MAX, 0.0f, begin, end);
    // Half a unit of slack absorbs rounding: text from x 10 and 50 wide ends at 60, which passes a
    // right edge of 59.6 but is cut by one of 59.
    clipped = pos.x + ts.x > clip->z + 0.5f || pos.x < clip->x - 0.5f || pos.y + ts.y > clip->w + 0.5f ||
              pos.y < clip->y - 0.5f;
  }
  s_sink->push_back({end ? std::string(begin, end) : std::string(begin), pos, col, clipped});
}

}  // namespace

extern "C" {

void __real__ZN10ImDrawList7AddTextEPK6ImFontfRK6ImVec2jPKcS7_fPK6ImVec4(ImDrawList *, const ImFont *, float,
                                                                         const ImVec2 &, ImU32, const char *,
                                                                         const char *, float, const ImVec4 *);
// The linker's symbol wrapping sends calls to this name and keeps the original under the __real_
// one. The mangled name must match the ImGui signature exactly, and the object pointer comes as
// the first plain argument.
void __wrap__ZN10ImDrawList7AddTextEPK6ImFontfRK6ImVec2jPKcS7_fPK6ImVec4(ImDrawList *dl, const ImFont *font,
                                                                         float size, const ImVec2 &pos, ImU32 col,
                                                                         const char *begin, const char *end,
                                                                         float wrap, const ImVec4 *clip) {
  record(pos, col, begin, end, font, size, clip);
  __real__ZN10ImDrawList7AddTextEPK6ImFontfRK6ImVec2jPKcS7_fPK6ImVec4(dl, font, size, pos, col, begin, end, wrap,
                                                                      clip);
}

void __real__ZN10ImDrawList7AddTextERK6ImVec2jPKcS4_(ImDrawList *, const ImVec2 &, ImU32, const char *, const char *);
void __wrap__ZN10ImDrawList7AddTextERK6ImVec2jPKcS4_(ImDrawList *dl, const ImVec2 &pos, ImU32 col, const char *begin,
                                                     const char *end) {
  record(pos, col, begin, end);
  // The short form draws through the long one inside ImGui's own object,
  // which the wrapping does not reach: no second record.
  __real__ZN10ImDrawList7AddTextERK6ImVec2jPKcS4_(dl, pos, col, begin, end);
}

}  // extern "C"

namespace guitest {

Gui::Gui(float width, float height) {
  ctx_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(ctx_);
  ImGuiIO &io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(width, height);
  io.DeltaTime = 1.0f / 60.0f;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  launcher_theme_build(LauncherFamily::kSnes, &theme);
  g_th = &theme;
  launcher_ui_build_fonts(theme, 1.0f);
  unsigned char *pixels;
  int w, h;
  // Asking for the pixels builds the font atlas, which NewFrame requires; with no renderer the
  // pixels themselves go unused.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
}

Gui::~Gui() {
  // Another harness may have made its own theme current since; that one must stay.
  if (g_th == &theme) g_th = nullptr;
  ImGui::DestroyContext(ctx_);
}

void Gui::make_current() {
  ImGui::SetCurrentContext(ctx_);
  g_th = &theme;
}

void Gui::frame(const std::function<void()> &draw) {
  make_current();
  texts.clear();
  s_sink = &texts;
  ImGui::NewFrame();
  draw();
  ImGui::Render();
  s_sink = nullptr;
}

void Gui::click(ImVec2 pos, const std::function<void()> &draw) {
  make_current();
  ImGuiIO &io = ImGui::GetIO();
  io.MousePos = pos;
  // ImGui finds the hovered window from the previous frame's layout, so one frame must pass before
  // the button goes down.
  frame(draw);  // hover first
  io.MouseDown[0] = true;
  frame(draw);
  io.MouseDown[0] = false;
  frame(draw);
  // ImGui's position for no mouse, so later frames hover nothing.
  io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
}

void Gui::double_click(ImVec2 pos, const std::function<void()> &draw) {
  make_current();
  ImGuiIO &io = ImGui::GetIO();
  io.MousePos = pos;
  frame(draw);
  // The second press comes two frames after the first, 2/60 s or about 0.03 s.
  for (int i = 0; i < 2; i++) {
    io.MouseDown[0] = true;
    frame(draw);
    io.MouseDown[0] = false;
    frame(draw);
  }
  io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
}

void Gui::key(ImGuiKey key, const std::function<void()> &draw) {
  make_current();
  ImGuiIO &io = ImGui::GetIO();
  io.AddKeyEvent(key, true);
  // Key events are queued and take effect in the next NewFrame, so press and release each get a
  // frame.
  frame(draw);
  io.AddKeyEvent(key, false);
  frame(draw);
}

void Gui::hover(ImVec2 pos, const std::function<void()> &draw) {
  make_current();
  ImGui::GetIO().MousePos = pos;
  frame(draw);
  frame(draw);
}

bool Gui::drew(const std::string &text) const {
  for (const DrawnText &t : texts)
    if (t.text == text) return true;
  return false;
}

bool Gui::drew_part(const std::string &part) const {
  for (const DrawnText &t : texts)
    if (t.text.find(part) != std::string::npos) return true;
  return false;
}

ImVec2 Gui::where(const std::string &text) const {
  // With duplicates the first one drawn wins. The offset of 4 moves the point off the corner and
  // into the text.
  for (const DrawnText &t : texts)
    if (t.text == text) return ImVec2(t.pos.x + 4, t.pos.y + 4);
  ADD_FAILURE() << "not drawn: " << text << "\n" << all();
  return ImVec2(-1, -1);
}

ImU32 Gui::color_of(const std::string &text) const {
  for (const DrawnText &t : texts)
    if (t.text == text) return t.color;
  return 0;
}

std::string Gui::clipped() const {
  std::string out;
  for (const DrawnText &t : texts)
    if (t.clipped) out += t.text + "\n";
  return out;
}

void Gui::set_scale(float scale) {
  make_current();
  // New fonts invalidate the atlas, so it is built again below before the next frame.
  launcher_ui_build_fonts(theme, scale);
  unsigned char *pixels;
  int w, h;
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
}

std::string Gui::all() const {
  std::string out;
  for (const DrawnText &t : texts) out += t.text + "\n";
  return out;
}

}  // namespace guitest
