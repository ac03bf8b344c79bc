// Installed fonts through fontconfig: the best match for the family, taken
// only when the match really is that family (fontconfig otherwise answers
// with whatever font comes closest).
#include <fontconfig/fontconfig.h>
#include <strings.h>

#include "launcher/window/launcher_system_fonts.h"

SystemFontFile launcher_system_font(const char *family) {
  SystemFontFile found{"", 0};
  if (!family || !*family) return found;
  // The process's shared configuration, loaded on first use.
  if (!FcInit()) return found;
  FcConfig *config = FcConfigGetCurrent();
  FcPattern *want = FcPatternCreate();
  FcPatternAddString(want, FC_FAMILY, (const FcChar8 *)family);
  FcPatternAddString(want, FC_STYLE, (const FcChar8 *)"Regular");
  FcConfigSubstitute(config, want, FcMatchPattern);
  FcDefaultSubstitute(want);
  FcResult result = FcResultNoMatch;
  FcPattern *match = FcFontMatch(config, want, &result);
  if (match) {
    bool same = false;
    FcChar8 *name = nullptr;
    for (int i = 0; !same && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; i++)
      same = name && strcasecmp((const char *)name, family) == 0;
    FcChar8 *file = nullptr;
    int index = 0;
    if (same && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
      found.path = (const char *)file;
      found.index = index;
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(want);
  return found;
}

SystemFontFile launcher_system_japanese_font() { return launcher_system_font("Noto Sans CJK JP"); }

void launcher_system_fonts_set_folder(const char *) {}
