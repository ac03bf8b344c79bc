// A headless GUI for the launcher's drawing code: a Dear ImGui context with
// a display of the launcher's size and the launcher's fonts and style, no
// renderer, and a text spy that records every string a frame draws (with
// its position), through the wrapped ImDrawList::AddText (extra.cmake).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "launcher/window/launcher_imgui_shim.h"
#include "services/launcher_theme.h"

namespace guitest {

struct DrawnText {
  std::string text;
  ImVec2 pos;
  ImU32 color;
  bool clipped;  // drawn cut to a rectangle smaller than the text
};

class Gui {
 public:
  explicit Gui(float width = 1100, float height = 880);
  ~Gui();
  Gui(const Gui &) = delete;
  Gui &operator=(const Gui &) = delete;

  // One frame: the texts it draws replace the last frame's.
  void frame(const std::function<void()> &draw);
  // Frames with the pointer at pos: button down, then up (a click).
  void click(ImVec2 pos, const std::function<void()> &draw);
  // Two clicks a frame apart (well within the double-click time).
  void double_click(ImVec2 pos, const std::function<void()> &draw);
  void hover(ImVec2 pos, const std::function<void()> &draw);
  // Frames with a key held, then released.
  void key(ImGuiKey key, const std::function<void()> &draw);

  bool drew(const std::string &text) const;  // exactly this string
  bool drew_part(const std::string &part) const;  // a string holding it
  // Where a string was drawn (its top-left corner plus a few units, to
  // click or hover on it); fails the test when it was not drawn.
  ImVec2 where(const std::string &text) const;
  std::string all() const;  // every drawn string, one a line
  // The colour a string was drawn in (0 when it was not drawn).
  ImU32 color_of(const std::string &text) const;
  // Every string the last frame drew cut short, one a line.
  std::string clipped() const;
  // Builds the launcher's fonts again at this density (UI scale).
  void set_scale(float scale);

  LauncherTheme theme;
  std::vector<DrawnText> texts;

 private:
  void make_current();
  ImGuiContext *ctx_;
};

}  // namespace guitest
