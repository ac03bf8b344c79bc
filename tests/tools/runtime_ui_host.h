// A small host for the in-game settings menu tests: values and texts kept by
// item id, every callback counted.
#pragma once
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tools/korvex_runtime_ui.h"

// Stands in for the application behind a menu, keeping its state in maps keyed by item id so that
// a test can seed values before a call and inspect them after it. The menu reaches the host
// through the static callbacks, which config() wires up with this object as their user pointer;
// of() turns that pointer back into the host. The host must therefore stay at the same address
// while a menu uses the configuration. The free functions below build zero-initialised table
// entries to pass to config().
struct MenuHost {
  std::map<std::string, int32_t> values;
  std::map<std::string, std::string> texts;
  std::map<std::string, bool> disabled;
  std::vector<int> open_events;
  std::vector<std::string> actions;
  int changed = 0;
  int sets = 0;
  bool refuse_set = false;
  bool action_result = true;
  // What an action says of itself on the menu's status line (empty: nothing).
  KorvexRuntimeUi *menu = nullptr;
  std::string action_status;

  static MenuHost &of(void *u) { return *static_cast<MenuHost *>(u); }

  // An id with no stored value returns 0 and leaves *out untouched.
  static int get_value(void *u, const KorvexRuntimeUiItem *it, int32_t *out) {
    auto &v = of(u).values;
    auto f = v.find(it->id);
    if (f == v.end()) return 0;
    *out = f->second;
    return 1;
  }
  static int set_value(void *u, const KorvexRuntimeUiItem *it, int32_t value) {
    MenuHost &h = of(u);
    // Counted before the refusal, so sets also includes attempts that changed nothing.
    h.sets++;
    if (h.refuse_set) return 0;
    h.values[it->id] = value;
    return 1;
  }
  static int run_action(void *u, const KorvexRuntimeUiItem *it) {
    MenuHost &h = of(u);
    h.actions.push_back(it->id);
    // menu is used only when there is a status text, so a test that sets action_status must set
    // menu first.
    if (!h.action_status.empty()) korvex_runtime_ui_set_status(h.menu, h.action_status.c_str());
    return h.action_result;
  }
  // Looking up an unknown id inserts false, so items are enabled unless a test disables them.
  static int is_enabled(void *u, const KorvexRuntimeUiItem *it) { return !of(u).disabled[it->id]; }
  static void on_changed(void *u) { of(u).changed++; }
  static void on_open_changed(void *u, int open) { of(u).open_events.push_back(open); }
  static int get_text(void *u, const KorvexRuntimeUiItem *it, char *out, size_t cap) {
    auto &t = of(u).texts;
    auto f = t.find(it->id);
    if (f == t.end()) return 0;
    // Text longer than cap - 1 bytes is cut and still terminated, and the call still reports
    // success.
    snprintf(out, cap, "%s", f->second.c_str());
    return 1;
  }
  static int set_text(void *u, const KorvexRuntimeUiItem *it, const char *text, KorvexRuntimeUi *) {
    MenuHost &h = of(u);
    // Shares refuse_set with set_value, but text writes are not counted in sets.
    if (h.refuse_set) return 0;
    h.texts[it->id] = text;
    return 1;
  }

  // A configuration over the given table with every callback present.
  KorvexRuntimeUiConfig config(const KorvexRuntimeUiItem *items, size_t n) {
    KorvexRuntimeUiConfig c{};
    c.items = items;
    c.item_count = n;
    c.user = this;
    c.get_value = get_value;
    c.set_value = set_value;
    c.run_action = run_action;
    c.is_enabled = is_enabled;
    c.on_changed = on_changed;
    c.on_open_changed = on_open_changed;
    c.get_text = get_text;
    c.set_text = set_text;
    return c;
  }
};

inline KorvexRuntimeUiItem toggle_item(const char *id, const char *section, const char *label,
                                       const char *help = nullptr) {
  KorvexRuntimeUiItem it{};
  it.id = id;
  it.section = section;
  it.label = label;
  it.help = help;
  it.kind = KORVEX_RUNTIME_UI_TOGGLE;
  // min stays 0 from the initialisation, giving the range 0 to 1.
  it.max = 1;
  it.step = 1;
  return it;
}

inline KorvexRuntimeUiItem range_item(const char *id, const char *section, const char *label, int32_t min, int32_t max,
                                      int32_t step) {
  KorvexRuntimeUiItem it{};
  it.id = id;
  it.section = section;
  it.label = label;
  it.kind = KORVEX_RUNTIME_UI_RANGE;
  it.min = min;
  it.max = max;
  it.step = step;
  return it;
}

// For kinds that need no range: min, max and step all stay 0.
inline KorvexRuntimeUiItem kind_item(const char *id, const char *section, const char *label, int32_t kind) {
  KorvexRuntimeUiItem it{};
  it.id = id;
  it.section = section;
  it.label = label;
  it.kind = kind;
  return it;
}
