// The host settings record shared by the desktop host and the launcher.
//
// Start-up fills `g_settings` from config.ini; the launcher copies the whole
// record in, edits its copy and copies it back whole when its window closes.
// The host reads only the fields it applies (window, filtering, aspect,
// audio switch, rate and volume, skip, per-player source, GUID and dead
// zone, fast-forward speed, rewind, renderer); everything else is the
// launcher's and laid out by it. The offsets are fixed: both sides
// are built from this header, and the static_asserts below pin the fields
// start-up touches. Every number is a signed 32-bit integer unless stated.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

inline constexpr int kHostSettingsPlayers = 8;
inline constexpr int kHostSettingsGuidSize = 40;  // 39 characters and the terminator
inline constexpr int kHostSettingsBindRows = 24;  // buttons per player in the model-held bindings

struct HostSettings {
  int32_t output_method;        // 0 SDL, 1 SDL software, 2 OpenGL (launcher only)
  int32_t window_scale;         // host reads 1-6, the launcher's file row takes 1-8
  int32_t fullscreen;           // 0 off, 1 borderless, 2 exclusive (the host opens desktop fullscreen for both)
  int32_t ignore_aspect_ratio;  // launcher only
  int32_t linear_filtering;     // texture filtering flag
  int32_t widescreen;           // fixed 16:9 picture (launcher)
  int32_t launcher_reserved_a;
  int32_t enable_audio;                    // 0: the game opens no audio device
  int32_t audio_freq;                      // 8000-96000 Hz
  int32_t volume;                          // 0-100, a linear factor on the output
  int32_t source[kHostSettingsPlayers];    // 0 none, 1 keyboard, 2 controller, other: both
  int32_t deadzone[kHostSettingsPlayers];  // percent, 0-100
  int32_t skip_launcher;
  int32_t msu1_enabled;
  char msu1_dir[512];
  int32_t pad_mode[kHostSettingsPlayers];  // 1 analog, 2 D-pad (Genesis: 0 3-button, 1 6-button)
  int32_t display_aspect;                  // aspect choice: 0 = 4:3, 1 = 8:7, 2 = 1:1 in this edition's list
  // Launcher options (video, audio and system pages).
  int32_t window_size;  // 960, 1280, 1600 or 1920
  int32_t renderer_index;
  int32_t supersampling;  // 1-4
  int32_t antialiasing;   // 0, 2, 4, 8
  int32_t texture_filter;
  int32_t screen_kind;
  int32_t frame_interp;
  int32_t interp_fps;  // 0 display refresh, 90, 120, 144, 165, 240
  int32_t spu_hq;
  int32_t skip_fmv;
  int32_t turbo_loads;
  int32_t language;
  char memcard_path[2][512];
  int32_t memcard_enabled[2];
  char audio_device[128];  // empty = system default
  int32_t mouse_source;
  float mouse_sensitivity;  // 0.01-0.5
  int32_t mouse_invert_x;
  int32_t mouse_invert_y;
  int32_t mouse_binds[3];  // console button per mouse button, -1 none
  int32_t integer_scale;
  int32_t hdpack_enabled;
  char hdpack_dir[512];
  int32_t ws_cells;  // 0 means 8; 1-16
  int32_t adaptive_view;
  char player_name[64];  // netplay player name
  // Carries a netplay match start to the game; the launcher clears it when
  // the player quits.
  uint8_t netplay_match_start[236];
  char pad_guid[kHostSettingsPlayers][kHostSettingsGuidSize];  // SDL joystick GUID text, empty = none
  float gyro_sensitivity;  // 0.25-4
  int32_t sharp_scaling;
  int32_t affine_filter;
  int32_t display_layout;
  int32_t geometry_correction;
  int32_t perspective_texturing;
  int32_t fast_forward_speed;
  int32_t assist_key_codes[8];
  int32_t assist_pad_codes[8];
  int32_t rewind_depth;
  int32_t rewind_interval;
  int32_t launcher_reserved_b;
  char shader[512];
  int32_t fmv_filter;  // 1-4
  int32_t vsync;       // 1 on, 2 off, 3 adaptive
  int32_t rom_patch_enabled;
  char rom_patch_path[512];
  char patched_media_text[256];
  char second_media_text[256];
  int32_t media_text_flag;
  int32_t rewind_enabled;
  int32_t launcher_reserved_c;
  int32_t frame_blend;
  int32_t run_ahead;
  char renderer[64];
  int32_t scanlines;
  int32_t scanline_strength;  // 1-100, 0 unset
  int32_t display_choice;
  int32_t disc_number;  // remembered disc of a set
  // Media, BIOS and saves.
  char bios_path[512];  // empty = the BIOS built into the host
  char tpak_rom_path[4][512];
  char tpak_save_path[4][512];
  int32_t tpak_state[4];  // 0 on with a ROM path, 1 on, -1 off
  // Controller setup.
  int32_t multitap;
  int32_t multitap_analog;
  char solar_zip[16];
  char solar_country[8];
  int32_t solar_source;  // 0 live, 1 fixed
  int32_t solar_manual_step;
  int32_t solar_full_sun;
  int32_t host_key_codes[kHostSettingsPlayers][kHostSettingsBindRows];
  int32_t host_pad_codes[kHostSettingsPlayers][kHostSettingsBindRows];
  int32_t virtual_stylus;                         // negative = off
  int32_t bound_instance[kHostSettingsPlayers];  // controller device id + 1, 0 none
  int32_t assist_enabled;
  char online_name[64];
  uint8_t launcher_reserved_tail[40];
};

static_assert(sizeof(HostSettings) == 11144, "HostSettings is shared with the launcher by size");
static_assert(std::is_standard_layout_v<HostSettings> && std::is_trivially_copyable_v<HostSettings>);
static_assert(offsetof(HostSettings, msu1_dir) == 112);
static_assert(offsetof(HostSettings, display_aspect) == 656);
static_assert(offsetof(HostSettings, netplay_match_start) == 2488);
static_assert(offsetof(HostSettings, pad_guid) == 2724);
static_assert(offsetof(HostSettings, rewind_depth) == 3136);
static_assert(offsetof(HostSettings, shader) == 3148);
static_assert(offsetof(HostSettings, vsync) == 3664);
static_assert(offsetof(HostSettings, rewind_enabled) == 4700);
static_assert(offsetof(HostSettings, frame_blend) == 4708);
static_assert(offsetof(HostSettings, renderer) == 4716);

extern HostSettings g_settings;
