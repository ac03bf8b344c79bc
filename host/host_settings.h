// The host settings record shared by the desktop host and the launcher.
//
// Start-up fills `g_settings` from config.ini; the launcher copies the whole
// record in, edits its copy and copies it back whole when its window closes.
// The named fields keep their order and meaning; the blocks named
// launcher_storage_* belong to the launcher, which lays them out itself and
// which the host never touches. Every number is a signed 32-bit integer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

inline constexpr int kHostSettingsPlayers = 8;
inline constexpr int kHostSettingsGuidSize = 40;  // 39 characters and the terminator

struct HostSettings {
  int32_t output_method;        // 0 SDL, 1 SDL software, 2 OpenGL (launcher only)
  int32_t window_scale;         // host reads 1-6, the launcher offers 1-8
  int32_t fullscreen;           // 0 off, 1 and 2 desktop fullscreen
  int32_t ignore_aspect_ratio;  // launcher only
  int32_t linear_filtering;     // texture filtering flag
  int32_t launcher_field_a;     // two launcher-owned words
  int32_t launcher_field_b;
  int32_t enable_audio;                    // stored and written by the launcher; never read by the host
  int32_t audio_freq;                      // 8000-96000 Hz
  int32_t volume;                          // 0-100, kept but not applied to the sound
  int32_t source[kHostSettingsPlayers];    // 0 none, 1 keyboard, 2 controller, other: both
  int32_t deadzone[kHostSettingsPlayers];  // percent, 0-100
  int32_t skip_launcher;
  int32_t msu1_enabled;
  char msu1_dir[512];
  uint8_t launcher_storage_a[32];
  int32_t display_aspect;  // 0 = 4:3, 1 = 8:7, 2 = 1:1
  uint8_t launcher_storage_b[1828];
  // Carries a netplay match start to the game; the launcher clears it when
  // the player quits.
  uint8_t netplay_match_start[236];
  char pad_guid[kHostSettingsPlayers][kHostSettingsGuidSize];  // SDL joystick GUID text, empty = none
  uint8_t launcher_storage_c[92];
  int32_t rewind_depth;
  int32_t rewind_interval;
  uint8_t launcher_storage_d[4];
  char shader[512];
  uint8_t launcher_storage_e[4];
  int32_t vsync;  // 1 on, 2 off, 3 adaptive
  uint8_t launcher_storage_f[1032];
  int32_t rewind_enabled;
  uint8_t launcher_storage_g[4];
  int32_t frame_blend;
  int32_t run_ahead;
  char renderer[64];
  uint8_t launcher_storage_h[6364];
};

static_assert(sizeof(HostSettings) == 11144, "HostSettings is shared with the launcher by size");
static_assert(std::is_standard_layout_v<HostSettings> && std::is_trivially_copyable_v<HostSettings>);
static_assert(offsetof(HostSettings, msu1_dir) == 112);
static_assert(offsetof(HostSettings, display_aspect) == 656);
static_assert(offsetof(HostSettings, pad_guid) == 2724);
static_assert(offsetof(HostSettings, renderer) == 4716);

extern HostSettings g_settings;
