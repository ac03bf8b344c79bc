// In-game settings menu: sections of settings items whose values live in the
// host and are reached through callbacks. The menu keeps only navigation
// state and a short status line; it is drawn by the software renderer
// (korvex_runtime_ui_render_argb8888) or the GUI renderer
// (korvex_runtime_ui_render_imgui, tools/runtime_ui_imgui.h).
//
// Single-threaded: the host calls everything, the callbacks and the renderers
// from the thread that runs the game loop.
#pragma once
#include <cstddef>
#include <cstdint>

enum : int32_t {
  KORVEX_RUNTIME_UI_TOGGLE = 0,
  KORVEX_RUNTIME_UI_RANGE = 1,
  KORVEX_RUNTIME_UI_CHOICE = 2,
  KORVEX_RUNTIME_UI_ACTION = 3,
  KORVEX_RUNTIME_UI_TEXT = 4,
};

// Input numbers of korvex_runtime_ui_handle_input.
enum : int {
  KORVEX_RUNTIME_UI_INPUT_MENU = 0,
  KORVEX_RUNTIME_UI_INPUT_BACK = 1,
  KORVEX_RUNTIME_UI_INPUT_UP = 2,
  KORVEX_RUNTIME_UI_INPUT_DOWN = 3,
  KORVEX_RUNTIME_UI_INPUT_LEFT = 4,
  KORVEX_RUNTIME_UI_INPUT_RIGHT = 5,
  KORVEX_RUNTIME_UI_INPUT_ACCEPT = 6,
};

// Configuration flag: lay the GUI renderer out for touch.
constexpr uint32_t KORVEX_RUNTIME_UI_FLAG_TOUCH = 1u << 0;

// One settings item. Every text is borrowed from the host.
struct KorvexRuntimeUiItem {
  const char *id;       // stable dotted identifier, e.g. "display.fullscreen"
  const char *section;  // null or empty: "Settings"
  const char *label;
  const char *help;  // null or empty: none
  int32_t kind;      // KORVEX_RUNTIME_UI_TOGGLE ...
  int32_t min;
  int32_t max;
  int32_t step;                 // ranges; below 1 counts as 1
  const char *const *choices;   // choice labels, or null
  size_t choice_count;          // 0: max - min + 1
  const int32_t *choice_values; // host value of each choice; null: min + i
};

struct KorvexRuntimeUi;

// What the host hands to korvex_runtime_ui_create. The menu copies it; the
// texts and the item table it points to must outlive the menu. Every callback
// may be absent.
struct KorvexRuntimeUiConfig {
  const char *title;  // null: "Settings"
  const char *subtitle;
  const KorvexRuntimeUiItem *items;
  size_t item_count;
  void *user;  // first argument of every callback
  int (*get_value)(void *user, const KorvexRuntimeUiItem *item, int32_t *out);  // 0: no value
  int (*set_value)(void *user, const KorvexRuntimeUiItem *item, int32_t value); // non-zero: applied
  // Non-zero: done, and the status says "Done" unless the action set a
  // status of its own (korvex_runtime_ui_set_status) meanwhile.
  int (*run_action)(void *user, const KorvexRuntimeUiItem *item);
  int (*is_enabled)(void *user, const KorvexRuntimeUiItem *item);               // 0: greyed out
  void (*on_changed)(void *user);
  void (*on_open_changed)(void *user, int open);
  int (*get_text)(void *user, const KorvexRuntimeUiItem *item, char *out, size_t capacity);  // 0: none
  int (*set_text)(void *user, const KorvexRuntimeUiItem *item, const char *text, KorvexRuntimeUi *menu);
  const char *console;       // console family word choosing both renderers' colours
  const char *select_label;  // GUI footer; null: "Select"
  const char *back_label;    // GUI footer; null: "Back"
  uint32_t flags;            // KORVEX_RUNTIME_UI_FLAG_TOUCH
};

// The menu. Allocated zero-filled by korvex_runtime_ui_create; the renderers
// read and change the cursors, the edit state and the status count.
struct KorvexRuntimeUi {
  KorvexRuntimeUiConfig config;
  const char **sections;  // distinct section names in order of first appearance
  size_t section_count;
  size_t section_cursor;
  size_t item_cursor;  // within the selected section, in table order
  int32_t open;
  int32_t in_section;     // 0: the section list has the cursor; 1: the item list
  int32_t status_frames;  // drawn frames the status stays visible
  char status_text[48];
  KorvexRuntimeUiItem *owned_items;  // freed on destroy
  const char **owned_view_labels;    // freed on destroy
  int32_t *owned_view_values;        // freed on destroy
  int32_t text_editing;
  char text_buffer[128];
  float backdrop_dim;   // 0..1
  float panel_opacity;  // 0..1
};

// ---- The menu (korvex_runtime_ui.cpp) ----

// Null for a null configuration, no item table, no items or a failed
// allocation.
KorvexRuntimeUi *korvex_runtime_ui_create(const KorvexRuntimeUiConfig *config);
// Reports a close first when the menu is open.
void korvex_runtime_ui_destroy(KorvexRuntimeUi *menu);

void korvex_runtime_ui_open(KorvexRuntimeUi *menu);
void korvex_runtime_ui_close(KorvexRuntimeUi *menu);
bool korvex_runtime_ui_is_open(const KorvexRuntimeUi *menu);
// Open and editing a text item: typed text belongs to the GUI renderer.
bool korvex_runtime_ui_wants_text_input(const KorvexRuntimeUi *menu);
// Feeds one input event (KORVEX_RUNTIME_UI_INPUT_*); true when the menu
// consumed it and the game must not see it.
bool korvex_runtime_ui_handle_input(KorvexRuntimeUi *menu, int input, int pressed, int repeat);

void korvex_runtime_ui_enter_section(KorvexRuntimeUi *menu, size_t index);
void korvex_runtime_ui_leave_section(KorvexRuntimeUi *menu);
size_t korvex_runtime_ui_section_item_count(const KorvexRuntimeUi *menu, size_t section);
// The n-th item of the section in table order, or null.
const KorvexRuntimeUiItem *korvex_runtime_ui_section_item(const KorvexRuntimeUi *menu, size_t section, size_t n);

// These three take a live menu.
bool korvex_runtime_ui_item_enabled(const KorvexRuntimeUi *menu, const KorvexRuntimeUiItem *item);
bool korvex_runtime_ui_current_value(const KorvexRuntimeUi *menu, const KorvexRuntimeUiItem *item, int32_t *out);
// Changes (delta -1/+1) or activates the selected item.
void korvex_runtime_ui_adjust_current(KorvexRuntimeUi *menu, int delta, int activate, int repeat);

// The text item's current text, empty when there is none; always
// NUL-terminated within capacity.
void korvex_runtime_ui_current_text(const KorvexRuntimeUi *menu, const KorvexRuntimeUiItem *item, char *buffer,
                                    size_t capacity);
bool korvex_runtime_ui_commit_text(KorvexRuntimeUi *menu, const KorvexRuntimeUiItem *item, const char *text);
// Shows a host text (at most 47 bytes) for 180 drawn frames; empty hides it.
void korvex_runtime_ui_set_status(KorvexRuntimeUi *menu, const char *text);
void korvex_runtime_ui_set_backdrop(KorvexRuntimeUi *menu, float dim, float opacity);

// ---- The ARGB renderer (korvex_runtime_ui_argb.cpp) ----

// Draws the open menu over the picture in a buffer of 0xAARRGGBB pixels,
// rows pitch bytes apart; nothing unless the menu is open, the buffer is
// present, both sizes are positive and pitch >= width * 4.
void korvex_runtime_ui_render_argb8888(KorvexRuntimeUi *menu, uint32_t *pixels, int width, int height, int pitch);
// Where that renderer puts the panel and its header in a width x height
// buffer, in pixels: the panel's left edge and width, the title's and the
// subtitle's boxes (the subtitle's is empty without one) and the header
// divider's row, under which the list starts. What a host draws over the
// menu stays clear of the texts by them. False for a null menu or a size
// that is not positive.
struct KorvexRuntimeUiArgbHeader {
  int panel_x, panel_w;
  int title_x, title_y, title_w, title_h;
  int sub_x, sub_y, sub_w, sub_h;
  int divider_y;
};
bool korvex_runtime_ui_argb_header(const KorvexRuntimeUi *menu, int width, int height, KorvexRuntimeUiArgbHeader *out);

// ---- Shared by both renderers (korvex_runtime_ui.cpp) ----

// Colour family of a console word, shared by both renderers. Letters of the
// prefix compare without regard to case, digits exactly; anything else (or
// no word) is the default family.
enum KorvexRuntimeUiFamily : int {
  KORVEX_RUNTIME_UI_FAMILY_DEFAULT,
  KORVEX_RUNTIME_UI_FAMILY_PS,   // "PS"
  KORVEX_RUNTIME_UI_FAMILY_GBA,  // "GBA"
  KORVEX_RUNTIME_UI_FAMILY_GBC,  // "GBC"
  KORVEX_RUNTIME_UI_FAMILY_GB,   // "GB" with any other third character
  KORVEX_RUNTIME_UI_FAMILY_GE,   // "GE"
  KORVEX_RUNTIME_UI_FAMILY_NDS,  // "NDS"
  KORVEX_RUNTIME_UI_FAMILY_N64,  // "N64"
  KORVEX_RUNTIME_UI_FAMILY_NES,  // "NES"
};
KorvexRuntimeUiFamily korvex_runtime_ui_family(const char *console);
