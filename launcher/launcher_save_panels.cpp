// The SAVE DATA and TRANSFER PAK panels of the dashboard. No console
// profile of this build offers either (the registry's availability tests
// keep them off the page); until their pages exist each shows its caption
// and a line saying so.
#include "launcher/launcher_page_kit.h"
#include "launcher/launcher_ui_pages.h"

namespace {

void unbuilt_panel(const char *id, const char *caption, const LauncherTheme *theme) {
  shim_begin_child_auto_height(id, 0, true);
  eyebrow_tracked(caption);
  page_kit::wrapped_in(theme->text_muted, page_kit::tr("This panel is not built yet."));
  shim_end_child_auto_height();
}

}  // namespace

void panel_save_draw(LauncherModel *, const LauncherTheme *t) { unbuilt_panel("save", "SAVE DATA", t); }
void panel_tpak_draw(LauncherModel *, const LauncherTheme *t) { unbuilt_panel("tpak", "TRANSFER PAK", t); }
