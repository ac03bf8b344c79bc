/*
 * Notes a text's characters for the font atlas before handing it back.
 */
#include "launcher/window/launcher_i18n.h"

#include "launcher/window/launcher_glyphs.h"

const char *launcher_i18n_text(const char *text) {
  launcher_glyphs_note(text);
  return text ? text : "";
}

const char *launcher_i18n_language() { return "en"; }
