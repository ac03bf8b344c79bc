// No installed-font lookup on Windows in this build: the launcher uses its
// own font files only.
#include "launcher/window/launcher_system_fonts.h"

SystemFontFile launcher_system_font(const char *) { return SystemFontFile{"", 0}; }
