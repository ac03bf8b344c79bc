/*
 * Builds the constant table of console profiles at compile time. Each row function starts from a
 * copy of another row, with the SNES row at the root, and overwrites what differs, so a field not
 * mentioned in a row holds the value of the row it was copied from. The arrays at the top supply
 * buttons, panels, patterns and names, and the rows repeat some of their lengths by hand. The
 * finished rows become named constants, and kSystemProfiles lists their addresses for lookup.
 */
#include "launcher/model/launcher_profiles.h"

#include <cstring>
#include <initializer_list>

namespace {

// Ids equal positions here, and snes_row repeats the length as button_count 12. Adding a button
// means changing both.
constexpr ProfileButton kSnesPadButtons[] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4},      {"B", 5},
    {"X", 6},  {"Y", 7},    {"L", 8},    {"R", 9},     {"Start", 10}, {"Select", 11},
};

// With 24 entries this list fills the limit stated for button_count; a further entry would not be
// used.
constexpr ProfileButton kPsxPadButtons[] = {
    {"Up", 0},
    {"Down", 1},
    {"Left", 2},
    {"Right", 3},
    {"Triangle", 4},
    {"Circle", 5},
    {"Cross", 6},
    {"Square", 7},
    {"L1", 8},
    {"L2", 9},
    {"R1", 10},
    {"R2", 11},
    {"L3", 12},
    {"R3", 13},
    {"Start", 14},
    {"Select", 15},
    {"L-Stick Up", 16},
    {"L-Stick Down", 17},
    {"L-Stick Left", 18},
    {"L-Stick Right", 19},
    {"R-Stick Up", 20},
    {"R-Stick Down", 21},
    {"R-Stick Left", 22},
    {"R-Stick Right", 23},
};

// Ids are local to one console: Start is 3 here, 10 on the SNES pad and 14 on the PlayStation pad.
// A binding stored by id therefore makes sense only together with its profile.
constexpr ProfileButton kN64PadButtons[] = {
    {"A", 0},           {"B", 1},           {"Z", 2},            {"Start", 3},        {"D-Pad Up", 4},
    {"D-Pad Down", 5},  {"D-Pad Left", 6},  {"D-Pad Right", 7},  {"L", 8},            {"R", 9},
    {"C-Up", 10},       {"C-Down", 11},     {"C-Left", 12},      {"C-Right", 13},     {"Stick Up", 14},
    {"Stick Down", 15}, {"Stick Left", 16}, {"Stick Right", 17},
};

constexpr ProfileButton kGbPadButtons[] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4}, {"B", 5}, {"Start", 6}, {"Select", 7},
};

constexpr ProfileButton kGbaPadButtons[] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4},
    {"B", 5},  {"L", 6},    {"R", 7},    {"Start", 8}, {"Select", 9},
};

constexpr ProfileButton kNesPadButtons[] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4}, {"B", 5}, {"Start", 6}, {"Select", 7},
};

// The order matters to kGenesisPadModes: the first eight entries, Up to Start, are the 3-button
// pad, and X, Y, Z and Mode follow at 8 to 11.
constexpr ProfileButton kGenesisPadButtons[] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4},  {"B", 5},
    {"C", 6},  {"Start", 7}, {"X", 8},   {"Y", 9},     {"Z", 10}, {"Mode", 11},
};

constexpr ProfileButton kNdsPadButtons[] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4},      {"B", 5},
    {"X", 6},  {"Y", 7},    {"L", 8},    {"R", 9},     {"Start", 10}, {"Select", 11},
};

// The third number is how many buttons from the front of the list the mode covers: 8 stops after
// Start, 12 takes in the whole table.
constexpr PadModeRow kGenesisPadModes[] = {{0, "3-Button", 8}, {1, "6-Button", 12}};

// Read column by column with 4 rows: 0 to 3 are the directions, 4 to 7 are A, B, X, Y, and 8 to 11
// are L, R, Start, Select. Its length must equal grid_columns times grid_rows, 3 x 4 = 12.
constexpr int32_t kSnesGamepadBindOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// Three columns of six make 18, one cell for each N64 button; the first column runs from A to
// D-Pad Down.
constexpr int32_t kN64GamepadBindOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};

// Panel lists have no count field in the profile, so the closing nullptr is what ends them.
// Dropping it would let a reader run past the array.
constexpr const char *kPanelsDashboardCommon[] = {"game", "controller", nullptr};
constexpr const char *kPanelsDashboardPsx[] = {"game", "memcard", "controller", nullptr};
constexpr const char *kPanelsDashboardN64[] = {"game", "tpak", "controller", nullptr};
constexpr const char *kPanelsDashboardNds[] = {"game", nullptr};
constexpr const char *kPanelsSettingsSnes[] = {"video", "audio", "hotkeys", nullptr};
constexpr const char *kPanelsSettingsPsx[] = {"video", "audio", "system", "hotkeys", nullptr};
constexpr const char *kPanelsSettingsN64[] = {"video", "audio", "system", nullptr};
constexpr const char *kPanelsSettingsGb[] = {"video", "audio", nullptr};
constexpr const char *kPanelsSettingsGba[] = {"video", "audio", "solar", "hotkeys", nullptr};
constexpr const char *kPanelsSettingsNes[] = {"video", "audio", nullptr};
constexpr const char *kPanelsSettingsGenesis[] = {"video", "audio", nullptr};
constexpr const char *kPanelsSettingsNds[] = {"video", "audio", nullptr};
constexpr const char *kPanelsSettingsStub[] = {"video", nullptr};
constexpr const char *kPanelsControllerCommon[] = {"controller_config", nullptr};

// Shared by the Game Boy and Game Boy Color rows, which both carry the count 7.
constexpr const char *kGbScreenKindNames[] = {"Raw", "DMG green", "Pocket", "Light", "Backlit", "CRT", "LCD"};
constexpr const char *kGbaScreenKindNames[] = {"Raw", "LCD", "Backlit", "CRT", "Vivid"};
constexpr const char *kNesRendererLabels[] = {"Software", "OpenGL"};

// Pattern lists have no closing null, unlike the panel lists; the row's file_pattern_count gives
// the length and must follow any change here.
constexpr const char *kSnesRomPatterns[] = {"*.sfc", "*.smc", "*.fig", "*.swc"};
constexpr const char *kPsxDiscPatterns[] = {"*.cue", "*.bin", "*.car", "*.sbi", "*.chd"};
constexpr const char *kN64RomPatterns[] = {"*.z64", "*.n64", "*.v64"};
constexpr const char *kGbRomPatterns[] = {"*.gb", "*.gbc", "*.sgb"};
constexpr const char *kGbaRomPatterns[] = {"*.gba", "*.agb", "*.bin"};
constexpr const char *kNesRomPatterns[] = {"*.nes"};
// "*.bin" also stands in the PlayStation and Game Boy Advance lists, so the extension alone does
// not tell which console a file belongs to.
constexpr const char *kGenesisRomPatterns[] = {"*.bin", "*.md", "*.gen", "*.smd"};
constexpr const char *kNdsRomPatterns[] = {"*.nds", "*.srl"};

// Feature flags by number (1 to 16).
constexpr SystemProfile with_features(SystemProfile p, std::initializer_list<int> on) {
  // The row passed in may already carry flags from the row it was copied from, so all are cleared
  // first and the list given is the complete set.
  for (int &f : p.features) f = 0;
  // Numbers count from 1, so flag 16 goes to index 15. The rows initialise constexpr objects, so a
  // 0 or a 17 here is rejected by the compiler instead of writing outside the array.
  for (int n : on) p.features[n - 1] = 1;
  return p;
}

// The root of the other rows: a value changed here reaches every row that does not set that field
// itself, such as binding_slots 1 in the N64 and Genesis rows. The empty braces zero whatever is
// not named, so disc_probe and memcard_data are null.
constexpr SystemProfile snes_row() {
  SystemProfile p{};
  p.id = "snes";
  p.name = "SUPER NINTENDO";
  p.id2 = nullptr;
  p.media_label = "ROM";
  p.buttons = kSnesPadButtons;
  p.button_count = 12;
  p.pad_image = "pad.tga";
  p.max_players = 2;
  p.multitap = 0;
  p.binding_slots = 1;
  p.gamepad_bindings = 1;
  p.grid_layout = kSnesGamepadBindOrder;
  p.grid_columns = 3;
  p.grid_rows = 4;
  p.has_pak = 0;
  p.save_kind = 1;
  p.memcard_slots = 1;
  // 51199 is 0xC7FF: bits 0 to 10, 14 and 15, so those hotkeys are shown and 11 to 13 are not.
  p.hotkey_mask = 51199;
  p.dashboard_panels = kPanelsDashboardCommon;
  p.settings_panels = kPanelsSettingsSnes;
  p.controller_panels = kPanelsControllerCommon;
  p.file_patterns = kSnesRomPatterns;
  p.file_pattern_count = 4;
  p.file_filter_desc = "SNES ROM (.sfc .smc .fig .swc)";
  return with_features(p, {1, 2, 3, 4});
}

// The rows that have no gamepad bind order of their own.
constexpr SystemProfile without_bind_order(SystemProfile p) {
  // The SNES order names button indices up to 11. Left in place for an 8-button pad such as the
  // Game Boy's, indices 8 to 11 would point past its button table.
  p.grid_layout = nullptr;
  p.grid_columns = 0;
  p.grid_rows = 0;
  return p;
}

// pad_image is not set here, so the SNES picture name stays beside the analog and digital ones.
constexpr SystemProfile psx_row() {
  SystemProfile p = without_bind_order(snes_row());
  p.id = "psx";
  p.name = "PLAYSTATION";
  p.id2 = "psx";
  p.media_label = "Disc";
  p.buttons = kPsxPadButtons;
  p.button_count = 24;
  p.pad_image_analog = "pad_analog.tga";
  p.pad_image_digital = "pad_digital.tga";
  p.max_players = 8;
  p.multitap = 1;
  p.binding_slots = 2;
  p.gamepad_bindings = 0;
  p.save_kind = 2;
  p.memcard_slots = 2;
  p.further_flag = 1;
  p.disc_media = 1;
  // 181137 is 0x2C391, which sets bits 0, 4, 7, 8, 9, 14, 15 and 17.
  p.hotkey_mask = 181137;
  p.dashboard_panels = kPanelsDashboardPsx;
  p.settings_panels = kPanelsSettingsPsx;
  p.file_patterns = kPsxDiscPatterns;
  p.file_pattern_count = 5;
  p.file_filter_desc = "PlayStation disc / SBI (.cue/.bin/.car/.sbi/.chd)";
  p.brand_image = "brand_psx.tga";
  // Flags 1, 3 and 4 come in with the SNES row and are off after this call, because they are not
  // in the list.
  return with_features(p, {2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
}

constexpr SystemProfile n64_row() {
  // Copied without clearing the bind order, since this row puts its own 18-entry order in place of
  // the SNES one. Layout, columns and rows have to be replaced together.
  SystemProfile p = snes_row();
  p.id = "n64";
  p.name = "NINTENDO 64";
  p.id2 = "n64";
  p.buttons = kN64PadButtons;
  p.button_count = 18;
  p.pad_image = "pad_n64.tga";
  p.max_players = 4;
  p.grid_layout = kN64GamepadBindOrder;
  p.grid_columns = 3;
  p.grid_rows = 6;
  p.has_pak = 1;
  // No bit set means no hotkey is shown, which agrees with a settings list that has no "hotkeys"
  // panel.
  p.hotkey_mask = 0;
  p.dashboard_panels = kPanelsDashboardN64;
  p.settings_panels = kPanelsSettingsN64;
  p.file_patterns = kN64RomPatterns;
  p.file_pattern_count = 3;
  p.file_filter_desc = "N64 ROM (.z64 .n64 .v64)";
  p.brand_image = "";
  p.wordmark_image = "wordmark_n64.tga";
  return with_features(p, {2, 4, 5, 6, 11});
}

constexpr SystemProfile gb_row() {
  SystemProfile p = without_bind_order(snes_row());
  p.id = "gb";
  p.name = "GAME BOY";
  p.id2 = "gb";
  p.buttons = kGbPadButtons;
  p.button_count = 8;
  p.pad_image = "pad_gb.tga";
  p.max_players = 1;
  p.binding_slots = 2;
  p.gamepad_bindings = 0;
  p.hotkey_mask = 0;
  p.settings_panels = kPanelsSettingsGb;
  p.screen_kinds = kGbScreenKindNames;
  // Must equal the number of entries in kGbScreenKindNames; the compiler does not compare the two.
  p.screen_kind_count = 7;
  p.file_patterns = kGbRomPatterns;
  p.file_pattern_count = 3;
  p.file_filter_desc = "Game Boy ROM (.gb/.gbc)";
  p.brand_image = "brand_gb.tga";
  return with_features(p, {1, 2, 3});
}

constexpr SystemProfile gbc_row() {
  // Starting from the Game Boy row brings along its buttons, screen kinds, file patterns and flags
  // 1 to 3, so an edit to gb_row changes this console too.
  SystemProfile p = gb_row();
  p.id = "gbc";
  p.name = "GAME BOY COLOR";
  p.id2 = "gbc";
  p.pad_image = "pad_gbc.tga";
  p.file_filter_desc = "Game Boy Color ROM (.gbc/.gb)";
  p.brand_image = "brand_gbc.tga";
  return p;
}

constexpr SystemProfile gba_row() {
  SystemProfile p = without_bind_order(snes_row());
  p.id = "gba";
  p.name = "GAME BOY ADVANCE";
  p.id2 = "gba";
  p.buttons = kGbaPadButtons;
  p.button_count = 10;
  p.pad_image = "pad_gba.tga";
  p.max_players = 1;
  // A 0 still gives one key slot per button, by the rule stated for binding_slots.
  p.binding_slots = 0;
  p.gamepad_bindings = 0;
  // 1013 is 0x3F5: of bits 0 to 9, only 1 and 3 are clear.
  p.hotkey_mask = 1013;
  p.settings_panels = kPanelsSettingsGba;
  p.screen_kinds = kGbaScreenKindNames;
  p.screen_kind_count = 5;
  p.file_patterns = kGbaRomPatterns;
  p.file_pattern_count = 3;
  p.file_filter_desc = "Game Boy Advance ROM (.gba)";
  return with_features(p, {1, 2, 3, 4, 7, 15});
}

constexpr SystemProfile nes_row() {
  SystemProfile p = without_bind_order(snes_row());
  p.id = "nes";
  p.name = "NINTENDO ENTERTAINMENT SYSTEM";
  p.id2 = "nes";
  p.buttons = kNesPadButtons;
  p.button_count = 8;
  p.pad_image = "pad_nes.tga";
  p.max_players = 4;
  p.binding_slots = 0;
  p.gamepad_bindings = 0;
  p.hotkey_mask = 0;
  p.settings_panels = kPanelsSettingsNes;
  p.file_patterns = kNesRomPatterns;
  p.file_pattern_count = 1;
  p.file_filter_desc = "NES ROM (.nes)";
  // A renderer list has no count and no closing null, so an array given here must hold exactly two
  // names.
  p.renderer_names = kNesRendererLabels;
  p.hide_sample_rate = 1;
  p.brand_image = "brand_nes.tga";
  // There is no with_features call, so the SNES flags 1 to 4 stay on for this console.
  return p;
}

constexpr SystemProfile genesis_row() {
  SystemProfile p = without_bind_order(snes_row());
  p.id = "genesis";
  p.name = "SEGA GENESIS";
  p.id2 = "genesis";
  p.buttons = kGenesisPadButtons;
  p.button_count = 12;
  p.pad_image = "pad_genesis.tga";
  p.max_players = 4;
  p.multitap = 1;
  // The button counts in the mode list refer to kGenesisPadButtons, so the two tables have to
  // change together. The row's button_count of 12 covers the larger mode.
  p.pad_mode_list = kGenesisPadModes;
  p.pad_mode_count = 2;
  p.ws_cells = 1;
  p.hotkey_mask = 0;
  p.settings_panels = kPanelsSettingsGenesis;
  p.file_patterns = kGenesisRomPatterns;
  p.file_pattern_count = 4;
  p.file_filter_desc = "Sega Genesis ROM (.bin/.md/.gen/.smd)";
  p.brand_image = "brand_genesis.tga";
  // As in the NES row, flags 1 to 4 remain from the SNES row.
  return p;
}

constexpr SystemProfile nds_row() {
  SystemProfile p = without_bind_order(snes_row());
  p.id = "nds";
  p.name = "NINTENDO DS";
  p.id2 = "nds";
  p.buttons = kNdsPadButtons;
  p.button_count = 12;
  p.pad_image = "pad_nds.tga";
  p.max_players = 1;
  p.binding_slots = 0;
  p.gamepad_bindings = 0;
  // Both save fields are cleared together, because the SNES row brings a battery save with one
  // slot.
  p.save_kind = 0;
  p.memcard_slots = 0;
  p.hotkey_mask = 0;
  p.dashboard_panels = kPanelsDashboardNds;
  p.settings_panels = kPanelsSettingsNds;
  p.file_patterns = kNdsRomPatterns;
  p.file_pattern_count = 2;
  p.file_filter_desc = "Nintendo DS ROM (.nds .srl)";
  p.hide_sample_rate = 1;
  p.brand_image = "brand_nds.tga";
  return with_features(p, {1, 2, 6, 11, 15});
}

// Makes a minimal row: the SNES buttons, pad picture, two players and null id2 remain, while saves
// and file patterns are removed. The null pattern list goes with a count of 0, so a loop over the
// count does not touch it.
constexpr SystemProfile stub_row(const char *id, const char *name) {
  SystemProfile p = without_bind_order(snes_row());
  p.id = id;
  p.name = name;
  p.binding_slots = 0;
  p.gamepad_bindings = 0;
  p.save_kind = 0;
  p.memcard_slots = 0;
  // 2047 sets bits 0 to 10, the low run of the SNES mask without its bits 14 and 15.
  p.hotkey_mask = 2047;
  p.settings_panels = kPanelsSettingsStub;
  p.file_patterns = nullptr;
  p.file_pattern_count = 0;
  p.file_filter_desc = nullptr;
  return with_features(p, {1, 3});
}

}  // namespace

// The extern declarations in the header give these constants external linkage; constexpr alone
// would keep them local to this source. Being compile-time values, they can be read by
// initialisers that run before main.
constexpr SystemProfile kSystemProfileSnes = snes_row();
constexpr SystemProfile kSystemProfilePsx = psx_row();
constexpr SystemProfile kSystemProfileN64 = n64_row();
constexpr SystemProfile kSystemProfileGb = gb_row();
constexpr SystemProfile kSystemProfileGbc = gbc_row();
constexpr SystemProfile kSystemProfileGba = gba_row();
constexpr SystemProfile kSystemProfileNes = nes_row();
constexpr SystemProfile kSystemProfileGenesis = genesis_row();
constexpr SystemProfile kSystemProfileNds = nds_row();
constexpr SystemProfile kSystemProfile_smsgg = stub_row("smsgg", "MASTER SYSTEM");
constexpr SystemProfile kSystemProfile_vb = stub_row("vb", "VIRTUAL BOY");

// The length 11 is also written in the header. A new profile needs its row, its extern
// declaration, an entry here and both lengths raised; raising the length without an entry would
// leave a null pointer at the end.
const SystemProfile *const kSystemProfiles[11] = {
    &kSystemProfileSnes, &kSystemProfilePsx,     &kSystemProfileN64, &kSystemProfileGb,
    &kSystemProfileGbc,  &kSystemProfileGba,     &kSystemProfileNes, &kSystemProfileGenesis,
    &kSystemProfileNds,  &kSystemProfile_smsgg, &kSystemProfile_vb,
};

// Null on either side gives false. The comparison uses id, not id2, and respects case, so "PSX"
// does not match "psx".
bool launcher_profile_is(const SystemProfile *profile, const char *id) {
  return profile && profile->id && id && strcmp(profile->id, id) == 0;
}
