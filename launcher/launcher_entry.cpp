// Temporary entry call: the launcher window is not built yet, so the call
// reports that its window cannot open and changes nothing.
#include "launcher/launcher_entry.h"

#include <cstdio>

int korvex_launcher_run_window(const char *, HostSettings *, const LauncherHostDescriptor *, const char *,
                               const char *, char *, size_t) {
  fprintf(stderr, "[Launcher] The launcher window is not built yet.\n");
  return kLauncherNoWindow;
}
