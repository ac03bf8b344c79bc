// Every difference between the Dear ImGui the launcher's drawing code is
// written against (1.91) and the one this build uses (1.90.1, built by
// scripts/deps.sh: core plus its SDL2 and OpenGL3 back ends, 32-bit
// ImWchar) lives here. The launcher's pages include this header instead of
// the ImGui headers and use the shim_ names where the newer API would be
// used; each one says what it stands in for.
#pragma once
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#define LAUNCHER_IMGUI_SDL_BACKEND <backends/imgui_impl_sdl2.h>
#define LAUNCHER_IMGUI_GL_BACKEND <backends/imgui_impl_opengl3.h>

static_assert(sizeof(ImWchar) == 4, "the launcher's glyphs above U+FFFF need Dear ImGui built with IMGUI_USE_WCHAR32");

// Colour glyphs: 1.90.1 tints every glyph with the text colour unless the
// glyph is marked Colored; the emoji sprites' glyphs are marked after the
// atlas is built so they keep their own colours.
void shim_mark_glyph_colored(ImFont *font, ImWchar codepoint);

// Child borders: 1.91 names the flag ImGuiChildFlags_Borders.
inline constexpr ImGuiChildFlags kShimChildBorders = ImGuiChildFlags_Border;

// Controller buttons: 1.90.1's SDL2 back end feeds the ImGuiKey_Gamepad*
// keys only while gamepad navigation is on, and only from the controller
// SDL lists first. The frame loop polls SDL instead and hands the mask of
// held buttons (SDL_GameControllerButton bits, all open controllers) to
// shim_gamepad_new_frame once per frame.
void shim_gamepad_new_frame(unsigned held_mask);
bool shim_gamepad_pressed(int sdl_button);
// No buttons held, no region being entered: the state the process starts
// with.
void shim_reset();

// Navigation cursor: 1.90.1 has no "cursor always visible" switch
// (io.ConfigNavCursorVisibleAlways) and names the cursor colour
// ImGuiCol_NavHighlight (ImGuiCol_NavCursor in 1.91). The switch is the
// context's highlight flag, cleared again every frame.
inline constexpr ImGuiCol kShimColNavCursor = ImGuiCol_NavHighlight;
void shim_nav_cursor_always_visible();
// Some item holds the keyboard/gamepad focus (shown or not).
bool shim_nav_has_focus();
// The last item holds the keyboard/gamepad focus and the cursor is shown.
bool shim_item_nav_focused();
// Moves keyboard/gamepad focus to the last item and shows the cursor there
// (1.91: SetKeyboardFocusHere(-1) with the cursor made visible).
void shim_focus_last_item();

// Layout regions: child windows that only place cards (the page body, the
// dashboard's columns). Keyboard or gamepad activation of such a region
// goes on into the region inside it that the focus lands on first (a card,
// or the next layout region), so that a card is entered at its first
// control with one press however deep it sits. 1.90.1's flattened child
// windows (ImGuiWindowFlags_NavFlattened) reach only one level down. Call
// shim_layout_region_before with the child's id right before its
// BeginChild and shim_layout_region_inside right after it.
void shim_layout_region_before(const char *str_id);
void shim_layout_region_inside();

// Links: 1.90.1 has no TextLink and no platform URL hook
// (io.PlatformOpenInShellFn); a small link widget (text in the given
// colour, underlined while hovered) and an opener that hands http and https
// addresses to SDL_OpenURL.
// shim_url_is_web is the opener's rule: an http:// or https:// address
// without blanks or control characters; anything else is never opened.
bool shim_text_link(const char *label, ImU32 color);
bool shim_url_is_web(const char *url);
bool shim_open_url(const char *url);

// A font from a checked font file's bytes (launcher_font_read, in
// launcher_textures.h); null for none. The atlas refers to the caller's
// bytes without copying them: they must stay while the atlas builds, and
// until it is cleared or built again.
ImFont *launcher_font_add(ImFontAtlas *atlas, const std::vector<unsigned char> &data, float size_px, ImFontConfig cfg,
                          const ImWchar *ranges);
