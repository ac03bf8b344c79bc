// The footer under every view: the Skip Launcher switch or Restore
// Defaults, the netplay pages' own footers, the secondary button (QUIT GAME
// while resuming, else NETPLAY) and PLAY with its tooltip.
#pragma once

struct LauncherModel;
struct LauncherTheme;

void draw_footer(LauncherModel *model, const LauncherTheme *theme);
