/*
 * Picks a colour family from the first letters of a system id and fills a theme with that family's
 * colours and the shared sizes. The caller passes the family from the first function to the
 * second, which uses its number as an index into both tables here. A new family therefore needs a
 * colour row and a scan line entry at the same position as its enum value. Nothing is kept between
 * calls.
 */
#include "services/launcher_theme.h"

namespace {

// Colours 0 to 12 of each family, in the order of LauncherFamily.
constexpr LauncherColor kFamilyColors[9][13] = {
    // SNES
    {{0.039f, 0.051f, 0.086f, 1}, {0.071f, 0.09f, 0.145f, 1}, {0.078f, 0.102f, 0.157f, 1},
     {0.125f, 0.165f, 0.243f, 1}, {0.106f, 0.137f, 0.208f, 1}, {0.145f, 0.188f, 0.278f, 1},
     {0.169f, 0.208f, 0.314f, 1}, {0.604f, 0.361f, 1, 1}, {0.431f, 0.247f, 0.812f, 1}, {1, 1, 1, 1},
     {0.604f, 0.361f, 1, 1}, {0.925f, 0.933f, 0.965f, 1}, {0.529f, 0.565f, 0.659f, 1}},
    // PlayStation
    {{0.039f, 0.047f, 0.078f, 1}, {0.063f, 0.078f, 0.122f, 1}, {0.071f, 0.094f, 0.149f, 1},
     {0.11f, 0.153f, 0.251f, 1}, {0.086f, 0.114f, 0.18f, 1}, {0.129f, 0.176f, 0.271f, 1},
     {0.157f, 0.196f, 0.282f, 1}, {0.18f, 0.49f, 1, 1}, {0.102f, 0.353f, 0.839f, 1}, {1, 1, 1, 1},
     {0.18f, 0.49f, 1, 1}, {0.91f, 0.925f, 0.961f, 1}, {0.494f, 0.541f, 0.639f, 1}},
    // Nintendo 64
    {{0.075f, 0.078f, 0.086f, 1}, {0.106f, 0.11f, 0.122f, 1}, {0.098f, 0.102f, 0.114f, 1},
     {0.145f, 0.153f, 0.169f, 1}, {0.125f, 0.129f, 0.145f, 1}, {0.176f, 0.184f, 0.204f, 1},
     {0.204f, 0.212f, 0.235f, 1}, {0.878f, 0.227f, 0.184f, 1}, {0.686f, 0.145f, 0.114f, 1}, {1, 1, 1, 1},
     {0.204f, 0.451f, 0.878f, 1}, {0.929f, 0.933f, 0.945f, 1}, {0.541f, 0.557f, 0.596f, 1}},
    // Game Boy
    {{0.043f, 0.055f, 0.031f, 1}, {0.071f, 0.09f, 0.051f, 1}, {0.082f, 0.102f, 0.059f, 1},
     {0.122f, 0.153f, 0.086f, 1}, {0.098f, 0.125f, 0.071f, 1}, {0.141f, 0.176f, 0.098f, 1},
     {0.18f, 0.22f, 0.125f, 1}, {0.545f, 0.675f, 0.059f, 1}, {0.376f, 0.51f, 0.098f, 1},
     {0.043f, 0.055f, 0.031f, 1}, {0.604f, 0.361f, 1, 1}, {0.914f, 0.929f, 0.878f, 1},
     {0.545f, 0.573f, 0.475f, 1}},
    // Game Boy Color
    {{0.055f, 0.039f, 0.063f, 1}, {0.09f, 0.063f, 0.102f, 1}, {0.102f, 0.071f, 0.114f, 1},
     {0.157f, 0.106f, 0.176f, 1}, {0.129f, 0.09f, 0.145f, 1}, {0.18f, 0.125f, 0.204f, 1},
     {0.235f, 0.161f, 0.263f, 1}, {0.859f, 0.239f, 0.616f, 1}, {0.643f, 0.157f, 0.451f, 1}, {1, 1, 1, 1},
     {0.604f, 0.361f, 1, 1}, {0.937f, 0.918f, 0.945f, 1}, {0.596f, 0.541f, 0.62f, 1}},
    // Game Boy Advance
    {{0.047f, 0.043f, 0.09f, 1}, {0.082f, 0.075f, 0.145f, 1}, {0.094f, 0.086f, 0.165f, 1},
     {0.145f, 0.133f, 0.247f, 1}, {0.118f, 0.11f, 0.2f, 1}, {0.161f, 0.149f, 0.271f, 1},
     {0.204f, 0.188f, 0.325f, 1}, {0.463f, 0.427f, 0.945f, 1}, {0.325f, 0.29f, 0.741f, 1}, {1, 1, 1, 1},
     {0.463f, 0.427f, 0.945f, 1}, {0.922f, 0.918f, 0.957f, 1}, {0.525f, 0.51f, 0.647f, 1}},
    // NES
    {{0.051f, 0.055f, 0.063f, 1}, {0.086f, 0.094f, 0.106f, 1}, {0.098f, 0.106f, 0.118f, 1},
     {0.149f, 0.161f, 0.18f, 1}, {0.125f, 0.137f, 0.153f, 1}, {0.173f, 0.188f, 0.212f, 1},
     {0.2f, 0.216f, 0.239f, 1}, {0.898f, 0.196f, 0.153f, 1}, {0.659f, 0.118f, 0.09f, 1}, {1, 1, 1, 1},
     {0.898f, 0.196f, 0.153f, 1}, {0.925f, 0.925f, 0.933f, 1}, {0.541f, 0.557f, 0.588f, 1}},
    // Genesis
    {{0.035f, 0.047f, 0.075f, 1}, {0.059f, 0.082f, 0.129f, 1}, {0.067f, 0.094f, 0.149f, 1},
     {0.106f, 0.153f, 0.235f, 1}, {0.082f, 0.114f, 0.176f, 1}, {0.122f, 0.173f, 0.263f, 1},
     {0.149f, 0.204f, 0.298f, 1}, {0.09f, 0.635f, 0.902f, 1}, {0.055f, 0.451f, 0.702f, 1}, {1, 1, 1, 1},
     {0.09f, 0.635f, 0.902f, 1}, {0.914f, 0.929f, 0.961f, 1}, {0.498f, 0.545f, 0.643f, 1}},
    // Nintendo DS
    {{0.035f, 0.043f, 0.055f, 1}, {0.059f, 0.071f, 0.086f, 1}, {0.075f, 0.086f, 0.102f, 1},
     {0.114f, 0.133f, 0.157f, 1}, {0.094f, 0.11f, 0.129f, 1}, {0.133f, 0.165f, 0.192f, 1},
     {0.204f, 0.235f, 0.267f, 1}, {0.078f, 0.788f, 0.886f, 1}, {0.047f, 0.553f, 0.667f, 1},
     {0.02f, 0.043f, 0.055f, 1}, {0.329f, 0.573f, 0.929f, 1}, {0.925f, 0.941f, 0.957f, 1},
     {0.557f, 0.596f, 0.639f, 1}},
};

// Indexed like kFamilyColors: by that table's order, SNES, NES and Genesis have 1 and the other
// six have 0.
constexpr int32_t kScanlines[9] = {1, 0, 0, 0, 0, 0, 1, 1, 0};

// Changes ASCII letters only, so digits such as those in "N64" pass through and the locale has no
// effect.
char upper(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c; }

}  // namespace

// Only the first two or three characters count, in any letter case, so "psx" and "PS2" both give
// kPsx. Null, empty and unmatched ids fall back to kSnes.
LauncherFamily launcher_theme_family(const char *id) {
  if (!id || !id[0]) return LauncherFamily::kSnes;
  const char a = upper(id[0]), b = upper(id[1]);
  // Reads the third character only when the second is not the terminator; for the id "G" it would
  // lie past the end of the text.
  const char c = b ? upper(id[2]) : 0;
  if (a == 'P' && b == 'S') return LauncherFamily::kPsx;
  // A third letter other than A or C still means kGb, as does none at all: "gb" leaves c at 0.
  if (a == 'G' && b == 'B') return c == 'A' ? LauncherFamily::kGba : (c == 'C' ? LauncherFamily::kGbc : LauncherFamily::kGb);
  if (a == 'G' && b == 'E') return LauncherFamily::kGenesis;
  if (a == 'N') {
    if (b == 'D' && c == 'S') return LauncherFamily::kNds;
    if (b == '6' && c == '4') return LauncherFamily::kN64;
    if (b == 'E' && c == 'S') return LauncherFamily::kNes;
  }
  // Also reached by ids starting with N that match none of the three above, and by "SNES" itself,
  // which has no test of its own.
  return LauncherFamily::kSnes;
}

// The family must be one of the nine, 0 to 8, since the index is not checked; out must not be null
// and is only written.
void launcher_theme_build(LauncherFamily family, LauncherTheme *out) {
  const int f = (int)family;
  // The order here must follow the columns of kFamilyColors. Column 7 goes to accent and column 10
  // to heading, so N64 gets a red accent but a blue heading; swapping two entries would recolour
  // every family without a compile error.
  LauncherColor *const slots[13] = {&out->bg,     &out->bg_mid,      &out->panel,  &out->panel_raised, &out->field,
                                    &out->field_hover, &out->border, &out->accent, &out->accent_deep, &out->on_accent,
                                    &out->heading, &out->text,        &out->text_muted};
  for (int i = 0; i < 13; i++) *slots[i] = kFamilyColors[f][i];
  // These status colours are the same for all families, so a warning or the focus mark looks alike
  // under each theme.
  out->ok = {0.275f, 0.89f, 0.608f, 1};
  out->warn = {0.961f, 0.698f, 0.235f, 1};
  out->focus = {0.22f, 0.882f, 0.902f, 1};
  // Black with 0.18 as its last component, where the other colours have 1, so it can darken what
  // lies beneath without hiding it.
  out->scanline = {0, 0, 0, 0.18f};
  // The sizes do not depend on the family either, so switching it changes colours and crt_look but
  // no measurements.
  out->gap_tiny = 4;
  out->gap_small = 8;
  out->gap = 16;
  out->pad = 24;
  out->rounding = 6;
  out->card_rounding = 14;
  out->row_height = 44;
  out->font_px = 18;
  out->metric_8 = 34;
  out->metric_9 = 13;
  out->focus_width = 2.5f;
  out->crt_look = kScanlines[f];
}
