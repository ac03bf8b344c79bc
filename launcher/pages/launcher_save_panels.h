// Save-data and controller-pak controls: the save row (battery save and
// game password), the SAVES panel with the memory-card cards, the TRANSFER
// PAK panel, the pak-kind combo box and the transfer-pak card body.
#pragma once
#include "launcher/model/launcher_model.h"
#include "services/launcher_theme.h"

// Set by the dashboard: the SAVES panel fills the height left to it.
extern bool g_save_fill_h;
// The save panels as the process starts: not filling the height, the
// password line not being edited and empty.
void launcher_save_panels_reset();

void draw_save_row(LauncherModel *model, const LauncherTheme *theme);
void draw_memcard_slot(LauncherModel *model, const LauncherTheme *theme, int slot);
void pak_kind_picker(LauncherModel *model, int port, float width);
void pak_body_transfer(LauncherModel *model, const LauncherTheme *theme, int port);
// The body drawer of a pak kind (0 none, 1 transfer pak), or null.
using PakBodyFn = void (*)(LauncherModel *, const LauncherTheme *, int);
PakBodyFn pak_kind_body(int kind);
// Memory cards per row for an available width (the save panel's rule).
int memcard_cards_per_row(float avail, float gap_small, int slots, float *card_width);
// The battery-save name fitted to max_w: the longest byte prefix with "…".
void save_name_fit(const char *name, float max_w, char *out, size_t out_size);
