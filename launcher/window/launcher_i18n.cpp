#include "launcher/window/launcher_i18n.h"

const char *launcher_i18n_text(const char *text) { return text ? text : ""; }

const char *launcher_i18n_language() { return "en"; }
