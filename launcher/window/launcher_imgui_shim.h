// Every difference between the Dear ImGui the launcher's drawing code is
// written against (1.91) and the one this build uses (Debian's 1.86, core
// plus its SDL2 and OpenGL3 back ends, 16-bit ImWchar) lives here. The
// launcher's pages include this header instead of the ImGui headers and
// call the shim_ functions where the newer API would be used; each shim
// says what it stands in for.
#pragma once
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

union SDL_Event;
struct SDL_Window;

// Back-end headers: 1.86 names its SDL2 back end imgui_impl_sdl.h (the
// functions are still ImGui_ImplSDL2_*); 1.91 calls it imgui_impl_sdl2.h.
#define LAUNCHER_IMGUI_SDL_BACKEND <backends/imgui_impl_sdl.h>
#define LAUNCHER_IMGUI_GL_BACKEND <backends/imgui_impl_opengl3.h>

// Glyphs: ImWchar is 16 bits here, so no glyph range or custom glyph can lie
// above U+FFFF (the emoji outline font's ranges U+1F300 and up are left
// out). The colour-emoji sprites, which 1.91 builds with 32-bit characters
// place at U+F0000 + index, take the Basic Multilingual Plane's private-use
// area instead: U+E000 + index (launcher_emoji_text.h), three UTF-8 bytes
// where the supplementary plane took four.
inline constexpr bool kShimWideGlyphs = sizeof(ImWchar) > 2;


// Colour glyphs: 1.86 tints every glyph with the text colour unless the
// glyph is marked Colored; the emoji sprites' glyphs are marked after the
// atlas is built so they keep their own colours.
void shim_mark_glyph_colored(ImFont *font, ImWchar codepoint);

// Children sized to their content: 1.86 has no ImGuiChildFlags_AutoResizeY.
// The child takes the content height it measured on the previous frame
// (the full remaining height on its first frame) and measures again at its
// end. Pairs must nest like BeginChild/EndChild; the end is always called.
bool shim_begin_child_auto_height(const char *id, float width, bool border, ImGuiWindowFlags flags = 0);
void shim_end_child_auto_height();

// Keys: 1.86 reads keys through io.KeysDown[] indexed by what io.KeyMap
// maps (SDL scancodes with its SDL back end), and has no ImGuiKey_Gamepad*
// keys. Keyboard keys go through the key map; controller buttons are
// polled from SDL by the frame loop, which hands the mask of held buttons
// (SDL_GameControllerButton bits, all open controllers) to
// shim_gamepad_new_frame once per frame.
bool shim_key_pressed(ImGuiKey key, bool repeat = false);
void shim_gamepad_new_frame(unsigned held_mask);
bool shim_gamepad_pressed(int sdl_button);

// Navigation cursor: 1.86 has no "cursor always visible" switch and names
// the cursor colour ImGuiCol_NavHighlight (ImGuiCol_NavCursor in 1.91).
// The switch is the context's highlight flag, cleared again every frame.
inline constexpr ImGuiCol kShimColNavCursor = ImGuiCol_NavHighlight;
void shim_nav_cursor_always_visible();
// The last item holds the keyboard/gamepad focus and the cursor is shown.
bool shim_item_nav_focused();
// Moves keyboard/gamepad focus to the last item (1.86's
// SetKeyboardFocusHere only reaches text fields and sliders, not buttons).
void shim_focus_last_item();

// Links: 1.86 has no TextLink and no platform URL hook; a small link widget
// (text in the given colour, underlined while hovered) and an opener that
// hands http and https addresses to SDL_OpenURL.
// shim_url_is_web is the opener's rule: an http:// or https:// address
// without blanks or control characters; anything else is never opened.
bool shim_text_link(const char *label, ImU32 color);
bool shim_url_is_web(const char *url);
bool shim_open_url(const char *url);

// Ids: 1.86's ImGui::GetID also keeps the id alive for the frame, so an id
// looked up before its widget is drawn makes an enclosing group miss that
// the widget is active (InputScalar with step buttons then marks id 0 as
// edited, which asserts). shim_peek_id gives the id of a label in the
// current id scope without keeping it alive.
inline ImGuiID shim_peek_id(const char *label) { return ImGui::GetCurrentWindow()->GetIDNoKeepAlive(label); }

// Tooltips after a hover delay: 1.86 has no ImGuiHoveredFlags_DelayNormal /
// ForTooltip; the hover time of the last item is counted in frame time
// (io.DeltaTime), restarting whenever another item is hovered.
bool shim_item_hovered_for_tooltip(float delay_seconds = 0.45f, ImGuiHoveredFlags flags = 0);

// Font density: 1.86 has no ImFontConfig::RasterizerDensity. Fonts are
// rasterised at size x density and the whole GUI draws them at
// 1 / density (io.FontGlobalScale), so glyphs stay sharp on scaled
// framebuffers.
// A font from a checked font file's bytes (launcher_font_read); null for
// none.
ImFont *shim_add_font_data(ImFontAtlas *atlas, const std::vector<unsigned char> &data, float size_px, ImFontConfig cfg,
                           const ImWchar *ranges, float density);
ImFont *shim_add_font_default(ImFontAtlas *atlas, float size_px, float density);
void shim_apply_font_density(float density);
// The density in use (1 when not positive). Custom glyphs are drawn at
// 1 / density too, so the emoji sprites are rendered at the base font size
// times the density: shim_emoji_pixel_height gives that height, rounded,
// where 1.91 renders them at the rounded base size.
float shim_font_density(float density);
int shim_emoji_pixel_height(float font_px, float density);

// Overlap: 1.91 marks the next item (SetNextItemAllowOverlap,
// ImGuiSelectableFlags_AllowOverlap); 1.86 marks the last one.
inline constexpr ImGuiSelectableFlags kShimSelectableAllowOverlap = ImGuiSelectableFlags_AllowItemOverlap;
inline void shim_last_item_allow_overlap() { ImGui::SetItemAllowOverlap(); }

// Events: 1.86's SDL back end keeps only the last state of a key per frame,
// so a key pressed and released within one frame (the test script's "key:")
// never reaches the GUI: the release is held back to the next frame. It also
// reads the pointer position from SDL's state instead of the events, so the
// position of the frame's last mouse event (already in UI units) is put in
// io.MousePos after the back end's frame start.
// shim_event_frame_begin delivers the held-back releases (call before the
// frame's events); shim_event_defer tells whether an event is held back
// (true: do not hand it to the back end now); shim_event_note_mouse records
// a mouse position; shim_event_apply_mouse runs after the back end's
// NewFrame.
void shim_event_frame_begin();
bool shim_event_defer(const SDL_Event &event);
void shim_event_note_mouse(float x, float y);
void shim_event_apply_mouse();
