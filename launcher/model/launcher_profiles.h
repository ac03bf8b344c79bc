// Console profiles: the constant rules of each console family the launcher
// can serve (buttons, players, pad modes, saves, hotkeys shown, panels,
// media file patterns, renderer and screen-model names, pictures). Model
// initialisation picks one by the descriptor's console name.
#pragma once
#include <cstdint>

struct LauncherModel;
struct DiscIdentity;

struct ProfileButton {
  const char *name;
  int32_t id;
};

struct PadModeRow {
  int32_t id;
  const char *label;
  int32_t button_count;
};

inline constexpr int kProfileFeatureFlags = 16;

struct SystemProfile {
  const char *id;    // "snes", "psx", "n64", ...
  const char *name;  // console name as the descriptor gives it
  const char *id2;   // second identifier read by the user interface (null for SNES, SMS/GG, VB)
  const char *media_label;
  const ProfileButton *buttons;
  int32_t button_count;  // at most 24 are used
  const char *pad_image;
  const char *pad_image_analog;
  const char *pad_image_digital;
  int32_t max_players;
  int32_t multitap;
  int32_t binding_slots;  // key slots per button, 0 counts as 1
  const PadModeRow *pad_mode_list;
  int32_t pad_mode_count;
  int32_t gamepad_bindings;
  const int32_t *grid_layout;  // gamepad bind order, button indices column by column
  int32_t grid_columns;
  int32_t grid_rows;
  int32_t has_pak;
  int32_t save_kind;  // 0 none, 1 battery save, 2 memory cards
  int32_t memcard_slots;
  const void *memcard_data;
  int32_t features[kProfileFeatureFlags];  // flags 1 to 16 at indices 0 to 15
  int32_t ws_cells;                        // widescreen-cells option
  int32_t further_flag;
  int32_t disc_media;  // 1 for disc consoles
  bool (*disc_probe)(LauncherModel *model, DiscIdentity *out);
  uint32_t hotkey_mask;  // bit n: hotkey n is shown
  const char *const *dashboard_panels;  // null-terminated
  const char *const *settings_panels;
  const char *const *controller_panels;
  const char *const *screen_kinds;
  int32_t screen_kind_count;
  const char *const *file_patterns;
  int32_t file_pattern_count;
  const char *file_filter_desc;
  const char *const *renderer_names;  // two names, or null
  int32_t hide_sample_rate;
  const char *brand_image;
  const char *wordmark_image;
  int32_t extra_a;
  int32_t extra_b;
};

extern const SystemProfile kSystemProfileSnes;
extern const SystemProfile kSystemProfilePsx;
extern const SystemProfile kSystemProfileN64;
extern const SystemProfile kSystemProfileGb;
extern const SystemProfile kSystemProfileGbc;
extern const SystemProfile kSystemProfileGba;
extern const SystemProfile kSystemProfileNes;
extern const SystemProfile kSystemProfileGenesis;
extern const SystemProfile kSystemProfileNds;
extern const SystemProfile kSystemProfile_smsgg;
extern const SystemProfile kSystemProfile_vb;

// Every profile, SNES first.
extern const SystemProfile *const kSystemProfiles[11];

// True when the profile's first identifier is `id` (exact).
bool launcher_profile_is(const SystemProfile *profile, const char *id);
