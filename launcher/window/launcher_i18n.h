// The launcher's text lookup. The launcher is English only: every visible
// text passes through launcher_i18n_text, which returns it unchanged.
#pragma once

const char *launcher_i18n_text(const char *text);  // "" for null
const char *launcher_i18n_language();              // "en"
