// Stand-in for the launcher window until the user-interface layer is built:
// the window never opens, so the entry call reports that and changes
// nothing.
#include <cstdio>
#include <cstring>

#include "launcher/launcher_platform.h"

int launcher_platform_open(LauncherPlatform *platform, const char *, int, int) {
  if (platform) memset(platform, 0, sizeof(*platform));
  fprintf(stderr, "[Launcher] The launcher window is not built yet.\n");
  return 0;
}

void launcher_platform_close(LauncherPlatform *) {}
void launcher_platform_set_icon(LauncherPlatform *, const char *) {}
void launcher_platform_set_quit_sdl(int) {}
void launcher_platform_refresh_metrics(LauncherPlatform *) {}
int launcher_backend_run(LauncherPlatform *, LauncherModel *, const LauncherTheme *) { return 2; }
