/*
 * Navigation and editing logic of the settings menu, without any drawing. Creation copies the
 * configuration and derives the section list from the item table; input then moves either the
 * section cursor or the item cursor, depending on in_section. To change a setting, the menu reads
 * the current value through a callback, computes the next one from the item's kind and offers it
 * to the host, and an accepted value brings a status text and a change notice. Sections hold no
 * item lists: items are found by scanning the table for a matching section name.
 */
#include "tools/korvex_runtime_ui.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kSavedFrames = 90;   // "Saved" and "Done"
constexpr int kStatusFrames = 180; // host texts

const char *section_of(const KorvexRuntimeUiItem &item) {
  return item.section && item.section[0] ? item.section : "Settings";
}

bool in_range_section(const KorvexRuntimeUi *m) { return m->section_cursor < m->section_count; }

// A text too long for status_text is cut to 47 bytes, and the terminator is still written.
void show_status(KorvexRuntimeUi *m, const char *text, int frames) {
  snprintf(m->status_text, sizeof m->status_text, "%s", text);
  m->status_frames = frames;
}

void notify_open(KorvexRuntimeUi *m, int open) {
  if (m->config.on_open_changed) m->config.on_open_changed(m->config.user, open);
}

// Editing ends even if the menu is already closed, but the host is notified only on a real
// open-to-closed change. The state is updated before the callback, so a host that queries the menu
// from it sees it closed.
void close_menu(KorvexRuntimeUi *m) {
  m->text_editing = 0;
  if (!m->open) return;
  m->open = 0;
  m->in_section = 0;
  notify_open(m, 0);
}

// Moves a cursor over n entries by one step with wrap-around.
size_t step_cursor(size_t cursor, size_t n, bool down) {
  // With n = 3, down from 2 gives 0 and up from 0 gives 2. A stale cursor beyond the end, say 7,
  // recovers to 0 going down or 2 going up.
  if (n == 0) return 0;
  if (down) return cursor + 1 >= n ? 0 : cursor + 1;
  return cursor == 0 || cursor > n ? n - 1 : cursor - 1;
}

const KorvexRuntimeUiItem *selected_item(const KorvexRuntimeUi *m) {
  if (!in_range_section(m)) return nullptr;
  return korvex_runtime_ui_section_item(m, m->section_cursor, m->item_cursor);
}

// The C++ remainder takes the sign of the dividend, so a negative one is shifted up; n must be
// positive. For choices 0..2 and a host value of -5 stepped right, a is -5 + 3 + 1 = -1 and the
// result is 2.
int64_t floor_mod(int64_t a, int64_t n) {
  const int64_t r = a % n;
  return r < 0 ? r + n : r;
}

// The value an adjustment of a toggle, range or choice moves v to.
bool next_value(const KorvexRuntimeUiItem &item, int32_t v, int delta, int repeat, int32_t *out) {
  const int64_t d = delta < 0 ? -1 : 1;
  switch (item.kind) {
    case KORVEX_RUNTIME_UI_TOGGLE:
      // A held key would otherwise keep flipping the toggle back and forth.
      if (repeat) return false;
      *out = v == 0 ? 1 : 0;
      return true;
    case KORVEX_RUNTIME_UI_CHOICE: {
      // Computed in 64 bits because max - min + 1 can exceed the int32_t range.
      const int64_t n = item.choice_count ? (int64_t)item.choice_count : (int64_t)item.max - item.min + 1;
      if (n < 1) return false;
      if (item.choice_values) {
        // A host value missing from the list counts as index 0. With values 0 and 2, stepping
        // right from 2 gives index (1 + 2 + 1) % 2 = 0 and wraps to value 0; adding n keeps the
        // sum non-negative when d is -1.
        int64_t i = 0;
        for (int64_t k = 0; k < n; k++)
          if (item.choice_values[k] == v) {
            i = k;
            break;
          }
        *out = item.choice_values[(i + n + d) % n];
      } else {
        // A host value outside min..max still lands on a choice.
        *out = (int32_t)(item.min + floor_mod((int64_t)v - item.min + n + d, n));
      }
      return true;
    }
    default: {  // ranges, and any kind number this menu does not know
      const int64_t step = item.step < 1 ? 1 : item.step;
      // The 64-bit sum cannot overflow before it is clamped. A volume of 98 with step 5 goes to
      // 103 and is cut to 100; at the limit the result equals v, which the caller treats as no
      // change.
      int64_t nv = (int64_t)v + (delta < 0 ? -step : step);
      if (nv > item.max) nv = item.max;
      if (nv < item.min) nv = item.min;
      *out = (int32_t)nv;
      return true;
    }
  }
}

}  // namespace

KorvexRuntimeUiFamily korvex_runtime_ui_family(const char *w) {
  if (!w || !w[0]) return KORVEX_RUNTIME_UI_FAMILY_DEFAULT;
  auto up = [](char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c; };
  // The third character is read only if the second is not the terminator, so a one-letter word is
  // not read past its end.
  const char a = up(w[0]), b = up(w[1]), c = b ? up(w[2]) : 0;
  if (a == 'P' && b == 'S') return KORVEX_RUNTIME_UI_FAMILY_PS;
  if (a == 'G' && b == 'B') {
    if (c == 'A') return KORVEX_RUNTIME_UI_FAMILY_GBA;
    if (c == 'C') return KORVEX_RUNTIME_UI_FAMILY_GBC;
    return KORVEX_RUNTIME_UI_FAMILY_GB;
  }
  if (a == 'G' && b == 'E') return KORVEX_RUNTIME_UI_FAMILY_GE;
  if (a == 'N' && b == 'D' && c == 'S') return KORVEX_RUNTIME_UI_FAMILY_NDS;
  if (a == 'N' && b == '6' && c == '4') return KORVEX_RUNTIME_UI_FAMILY_N64;
  if (a == 'N' && b == 'E' && c == 'S') return KORVEX_RUNTIME_UI_FAMILY_NES;
  return KORVEX_RUNTIME_UI_FAMILY_DEFAULT;
}

KorvexRuntimeUi *korvex_runtime_ui_create(const KorvexRuntimeUiConfig *config) {
  if (!config || !config->items || config->item_count == 0) return nullptr;
  auto *m = (KorvexRuntimeUi *)calloc(1, sizeof(KorvexRuntimeUi));
  if (!m) return nullptr;
  // One slot per item is enough even if no two items share a section.
  m->sections = (const char **)calloc(config->item_count, sizeof(const char *));
  if (!m->sections) {
    free(m);
    return nullptr;
  }
  m->config = *config;
  // At this default the ARGB renderer's backdrop alpha comes to 130.
  m->backdrop_dim = 0.5882353f;
  m->panel_opacity = 1.0f;
  for (size_t i = 0; i < config->item_count; i++) {
    const char *name = section_of(config->items[i]);
    bool known = false;
    // Names are compared as text, so items scattered through the table join one section even if
    // their strings have different addresses. The stored pointer is borrowed from the first such
    // item.
    for (size_t s = 0; s < m->section_count && !known; s++) known = strcmp(m->sections[s], name) == 0;
    if (!known) m->sections[m->section_count++] = name;
  }
  return m;
}

void korvex_runtime_ui_destroy(KorvexRuntimeUi *m) {
  if (!m) return;
  // The host hears of the close while the record is still allocated; freeing first would leave the
  // callback working with a dead menu.
  if (m->open) notify_open(m, 0);
  free(m->sections);
  // These three are null for a menu not built by korvex_runtime_ui_create_standard, and free
  // ignores null.
  free(m->owned_items);
  free(m->owned_view_labels);
  free(m->owned_view_values);
  free(m);
}

void korvex_runtime_ui_open(KorvexRuntimeUi *m) {
  if (!m) return;
  // Opening an already open menu still returns it to the section list, but sends no second notice.
  // The section cursor is kept, so the menu comes back at the section last used.
  m->in_section = 0;
  m->item_cursor = 0;
  if (m->open) return;
  m->open = 1;
  notify_open(m, 1);
}

void korvex_runtime_ui_close(KorvexRuntimeUi *m) {
  if (m) close_menu(m);
}

bool korvex_runtime_ui_is_open(const KorvexRuntimeUi *m) { return m && m->open; }

bool korvex_runtime_ui_wants_text_input(const KorvexRuntimeUi *m) { return m && m->open && m->text_editing; }

bool korvex_runtime_ui_handle_input(KorvexRuntimeUi *m, int input, int pressed, int repeat) {
  if (!m) return false;
  if (!m->open) {
    // While closed, the menu reacts to nothing but a fresh press of the menu key; other events go
    // on to the game.
    if (input != KORVEX_RUNTIME_UI_INPUT_MENU || !pressed || repeat) return false;
    m->open = 1;
    m->in_section = 0;
    m->item_cursor = 0;
    notify_open(m, 1);
    return true;
  }
  // An open menu also consumes releases and unknown input numbers, so the game sees none of them.
  if (!pressed || input < 0 || input > KORVEX_RUNTIME_UI_INPUT_ACCEPT) return true;
  switch (input) {
    case KORVEX_RUNTIME_UI_INPUT_MENU:
      // Ignoring repeats keeps the press that opened the menu from closing it again while the key
      // is held.
      if (!repeat) close_menu(m);
      break;
    case KORVEX_RUNTIME_UI_INPUT_BACK:
      if (repeat) break;
      if (m->in_section)
        korvex_runtime_ui_leave_section(m);
      else
        close_menu(m);
      break;
    case KORVEX_RUNTIME_UI_INPUT_UP:
    case KORVEX_RUNTIME_UI_INPUT_DOWN: {
      const bool down = input == KORVEX_RUNTIME_UI_INPUT_DOWN;
      if (!m->in_section) {
        m->section_cursor = step_cursor(m->section_cursor, m->section_count, down);
      } else {
        const size_t n = in_range_section(m) ? korvex_runtime_ui_section_item_count(m, m->section_cursor) : 0;
        m->item_cursor = step_cursor(m->item_cursor, n, down);
      }
      break;
    }
    case KORVEX_RUNTIME_UI_INPUT_LEFT:
    case KORVEX_RUNTIME_UI_INPUT_RIGHT:
      // With activate at 0, left and right change values but do not run actions or start text
      // editing.
      if (m->in_section) korvex_runtime_ui_adjust_current(m, input == KORVEX_RUNTIME_UI_INPUT_LEFT ? -1 : 1, 0, repeat);
      break;
    case KORVEX_RUNTIME_UI_INPUT_ACCEPT:
      // Accept steps a value forward just as right does, and in addition runs actions and opens
      // text items.
      if (m->in_section)
        korvex_runtime_ui_adjust_current(m, 1, 1, repeat);
      else if (!repeat && in_range_section(m))
        korvex_runtime_ui_enter_section(m, m->section_cursor);
      break;
  }
  return true;
}

void korvex_runtime_ui_enter_section(KorvexRuntimeUi *m, size_t index) {
  if (!m || index >= m->section_count) return;
  m->section_cursor = index;
  m->item_cursor = 0;
  m->in_section = 1;
}

void korvex_runtime_ui_leave_section(KorvexRuntimeUi *m) {
  if (!m) return;
  m->in_section = 0;
  m->item_cursor = 0;
}

size_t korvex_runtime_ui_section_item_count(const KorvexRuntimeUi *m, size_t section) {
  if (!m || section >= m->section_count || !m->config.items) return 0;
  const char *name = m->sections[section];
  size_t n = 0;
  for (size_t i = 0; i < m->config.item_count; i++) n += strcmp(section_of(m->config.items[i]), name) == 0;
  return n;
}

const KorvexRuntimeUiItem *korvex_runtime_ui_section_item(const KorvexRuntimeUi *m, size_t section, size_t n) {
  if (!m || section >= m->section_count || !m->config.items) return nullptr;
  const char *name = m->sections[section];
  for (size_t i = 0; i < m->config.item_count; i++) {
    if (strcmp(section_of(m->config.items[i]), name) != 0) continue;
    // The index counts down over matches: for sections A, B, A and n = 1, the first A lowers n to
    // 0 and the second A is returned.
    if (n-- == 0) return &m->config.items[i];
  }
  return nullptr;
}

// Without an is_enabled callback, items count as enabled.
bool korvex_runtime_ui_item_enabled(const KorvexRuntimeUi *m, const KorvexRuntimeUiItem *item) {
  return !m->config.is_enabled || m->config.is_enabled(m->config.user, item) != 0;
}

bool korvex_runtime_ui_current_value(const KorvexRuntimeUi *m, const KorvexRuntimeUiItem *item, int32_t *out) {
  if (!out || !m->config.get_value) return false;
  return m->config.get_value(m->config.user, item, out) != 0;
}

void korvex_runtime_ui_current_text(const KorvexRuntimeUi *m, const KorvexRuntimeUiItem *item, char *buffer,
                                    size_t capacity) {
  if (!buffer || capacity == 0) return;
  // Clearing up front keeps a short, unterminated write by the host readable as text. A 0 result
  // clears the buffer again to discard partial output, and the last byte is forced to 0 in case
  // the host filled it.
  memset(buffer, 0, capacity);
  if (m && item && m->config.get_text) {
    if (m->config.get_text(m->config.user, item, buffer, capacity) == 0) memset(buffer, 0, capacity);
  }
  buffer[capacity - 1] = 0;
}

bool korvex_runtime_ui_commit_text(KorvexRuntimeUi *m, const KorvexRuntimeUiItem *item, const char *text) {
  if (!m || !item || !text || !m->config.set_text) return false;
  // A refusal leaves status and host notice untouched. On success, "Saved" replaces whatever
  // status set_text may have set through the menu pointer.
  if (m->config.set_text(m->config.user, item, text, m) == 0) return false;
  show_status(m, "Saved", kSavedFrames);
  if (m->config.on_changed) m->config.on_changed(m->config.user);
  return true;
}

void korvex_runtime_ui_adjust_current(KorvexRuntimeUi *m, int delta, int activate, int repeat) {
  if (!m) return;
  const KorvexRuntimeUiItem *item = selected_item(m);
  if (!item || !korvex_runtime_ui_item_enabled(m, item)) return;
  const KorvexRuntimeUiConfig &c = m->config;
  if (item->kind == KORVEX_RUNTIME_UI_ACTION) {
    if (!activate || repeat || !c.run_action) return;
    // The action may say what it did (korvex_runtime_ui_set_status); one
    // that succeeds without a word of its own shows "Done".
    m->status_text[0] = 0;
    m->status_frames = 0;
    if (c.run_action(c.user, item) && m->status_frames == 0) show_status(m, "Done", kSavedFrames);
    return;
  }
  if (item->kind == KORVEX_RUNTIME_UI_TEXT) {
    if (!activate || repeat) return;
    // The buffer is loaded before the flag goes up, so editing starts from the host's current
    // text, up to 127 bytes.
    korvex_runtime_ui_current_text(m, item, m->text_buffer, sizeof m->text_buffer);
    m->text_editing = 1;
    return;
  }
  if (!c.set_value || !c.get_value) return;
  int32_t v = 0;
  // The new value is relative to the current one, so an item whose value cannot be read is not
  // changed.
  if (!c.get_value(c.user, item, &v)) return;
  int32_t nv;
  if (!next_value(*item, v, delta, repeat, &nv)) return;
  // A range already at its end or a list with a single choice yields nv == v, and then the host is
  // not called and no "Saved" appears.
  if (nv == v || !c.set_value(c.user, item, nv)) return;
  show_status(m, "Saved", kSavedFrames);
  if (c.on_changed) c.on_changed(c.user);
}

void korvex_runtime_ui_set_status(KorvexRuntimeUi *m, const char *text) {
  if (!m) return;
  snprintf(m->status_text, sizeof m->status_text, "%s", text ? text : "");
  // A zero count is what hides the line, and it also lets a running action that set an empty text
  // still show "Done".
  m->status_frames = m->status_text[0] ? kStatusFrames : 0;
}

void korvex_runtime_ui_set_backdrop(KorvexRuntimeUi *m, float dim, float opacity) {
  if (!m) return;
  auto clamp01 = [](float v) { return !(v >= 0) ? 0.0f : (v > 1 ? 1.0f : v); };  // NaN counts as 0
  m->backdrop_dim = clamp01(dim);
  m->panel_opacity = clamp01(opacity);
}
