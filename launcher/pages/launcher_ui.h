// One launcher frame: background, header, the current view's body composed
// of registry panels named by the console profile, the footer and the modal
// dialogs.
#pragma once
#include "launcher/model/launcher_model.h"
#include "services/launcher_theme.h"

struct PanelSpec {
  const char *id;  // null ends the registry
  int page;        // 0 dashboard, 1 settings, 2 controller configuration
  int column;      // 0 left, 1 middle, 2 right (informative)
  bool (*available)(const LauncherModel *model);  // null: always
  void (*draw)(LauncherModel *model, const LauncherTheme *theme);
};

void draw_ui(LauncherModel *model, const LauncherTheme *theme, float ui_width);
void draw_dashboard(LauncherModel *model, const LauncherTheme *theme, float width);

const PanelSpec *launcher_panels_all();
const PanelSpec *launcher_panel_find(const char *id);
int launcher_panel_available(const PanelSpec *row, const LauncherModel *model);
// The registry row of an id that is in the null-terminated list and
// available; null otherwise.
const PanelSpec *find_composed(const char *const *list, const char *id, const LauncherModel *model);

void panel_game_draw(LauncherModel *model, const LauncherTheme *theme);

// The dashboard's layout flag for the game panel (the save panel's is
// launcher_save_panels.h).
extern bool g_game_fill_h;
// The flag as the process starts: not filling.
void launcher_ui_reset();
