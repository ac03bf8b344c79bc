// The record a host program hands to the launcher: what it plays, which
// digests the media must have, where its settings live, which launcher
// features it offers and the callbacks behind them. Read only for the
// launcher. The host clears it in full and sets what it offers: every flag
// is a signed 32-bit word (0 off), every pointer may be null, and a null
// callback switches its feature off.
#pragma once
#include <cstddef>
#include <cstdint>

struct HostSettings;
struct DiscIdentity;       // 272 bytes, the launcher's disc identification result
struct MemcardInspection;  // 24 bytes
struct BiosInspection;     // 172 bytes
struct TpakInspection;     // 152 bytes
struct KorvexLauncherCNetplayCallbacks;

// Progress of a media-preparation job: (job, fraction 0-1, status text).
typedef void (*LauncherPrepProgressFn)(void *job, float progress, const char *status);

struct LauncherDiscEntry {
  int32_t disc_number;
  const char *label;
  const char *default_path;
};

struct LauncherHostDescriptor {
  const char *title;
  const char *region;  // also the fallback region of a disc identity
  uint32_t expected_crc32;
  int32_t has_expected_crc32;
  const uint8_t (*expected_sha256)[32];  // binary digests
  uint64_t expected_sha256_count;
  const char *const *expected_sha1;  // 40-digit hexadecimal texts
  uint64_t expected_sha1_count;
  int32_t offers_fixed_16_9;
  int32_t players;  // 1-8, 0 means 2
  int32_t offers_msu1;
  const char *msu1_text;
  const char *msu1_ips_patch_path;
  const char *host_text;
  const char *battery_save_path;
  const char *console_name;  // e.g. "SUPER NINTENDO"
  const char *console_id;    // e.g. "psx"; null for the SNES
  const char *config_path;   // "config.ini" when empty
  const char *keybinds_path;
  int32_t offers_pad_modes;
  int32_t pad_modes_validated_per_port;
  int32_t default_pad_mode;  // 0-2
  int32_t controller_panel;
  int32_t aspect_offer_bits;  // bit 1 16:9, bit 2 21:9
  int32_t offers_window_size;
  int32_t offers_renderer;
  int32_t offers_supersampling;
  int32_t offers_anti_aliasing;
  int32_t offers_texture_filtering;
  int32_t offers_screen_model;
  int32_t offers_frame_interpolation;
  int32_t offers_hq_sound;
  int32_t offers_skip_fmvs;
  int32_t further_flag;
  int32_t bios_required;
  int32_t deadzone_steps_of_five;
  const char *media_label;  // "ROM" when null
  const char *const *languages;
  int32_t language_count;
  const char *password_text_path;
  const char *password_save_path;
  int32_t password_save_size;
  int32_t password_record_offset;
  int32_t host_value_a;
  const char *const *aspect_labels;
  int32_t aspect_label_count;
  int32_t aspect_row;
  const char *const *audio_devices;
  int32_t audio_device_count;
  const char *const *renderer_labels;
  int32_t renderer_count;
  const char *const *renderer_ids;
  const char *renderer_note;
  int32_t memcard_port_count;  // memory-card and transfer-pak ports, 0-4
  int32_t controller_flag;
  int32_t offers_mouse;
  int32_t offers_integer_scaling;
  int32_t offers_hd_pack;
  const char *save_path;
  int32_t save_value;
  const char *bios_path;
  int32_t bios_value;
  int32_t offers_zapper;
  int32_t offers_solar_sensor;
  int32_t offers_adaptive_view;
  int32_t netplay_enabled;
  const KorvexLauncherCNetplayCallbacks *netplay;
  int32_t open_netplay_at_start;
  const char *netplay_text;
  int32_t force_setup_wizard;
  // Media preparation.
  int32_t build_tooling;
  int32_t chain_rebuild;
  int32_t restart_after_build;
  int32_t setup_needs_prepared_media;
  int32_t toolchain_management;
  const char *text_preparing;
  const char *text_disc_ready;
  const char *text_building;
  const char *text_build_complete;
  const char *text_pgo;
  const char *text_fmv_optimize_complete;
  const char *text_fmv_timing;
  const char *text_fmv_timing_applied;
  int (*identify_disc)(const char *path, DiscIdentity *out);
  int (*resolve_sbi)(const char *disc_path, const char *sbi_path, char out_path[512], char message[256]);
  int (*inspect_memcard)(const char *card_path, MemcardInspection *out);
  int (*inspect_bios)(const char *bios_path, BiosInspection *out);
  int (*inspect_tpak)(const char *gb_rom_path, const char *save_path, TpakInspection *out);
  int (*persist_media)(void *user, const char *rom_path, const char *bios_path);
  int (*persist_disc_set)(void *user, const char *const *disc_paths, int count, const char *bios_path);
  int (*prepare_disc)(const char *in_path, char out_path[512], char error[256]);
  int (*prepare_disc_progress)(const char *in_path, char out_path[512], char error[256],
                               LauncherPrepProgressFn progress, void *job);
  int (*rebuild)(const char *in_path, char out_path[512], char error[256], LauncherPrepProgressFn progress,
                 void *job);
  int (*pgo_optimize)(const char *in_path, char out_path[512], char error[256], LauncherPrepProgressFn progress,
                      void *job);
  int (*fmv_timing_optimize)(const char *in_path, char out_path[512], char error[256],
                             LauncherPrepProgressFn progress, void *job);
  int (*toolchain_present)();
  int (*toolchain_ensure)(int mode, const char *archive_path, char error[256], LauncherPrepProgressFn progress,
                          void *job);
  const char *rom_cache_name;  // "rom.cfg" when null or empty
  int32_t offers_gyro;
  int32_t offers_scaling_filter;
  int32_t offers_affine_smoothing;
  const char *const *display_layouts;
  int32_t display_layout_count;
  int32_t offers_perspective_textures;
  int32_t offers_rewind;
  int32_t offers_vsync;
  const char *(*toolchain_text)();
  const char *aspect_title;
  const char *aspect_help;
  const HostSettings *defaults;  // optional defaults record
  int32_t offers_assist_tools;
  const char *assist_text;
  int32_t host_value_b;
  int32_t offers_assist_bindings;
  const char *const *assist_binding_labels;
  int32_t assist_binding_count;  // 0-8
  int32_t offers_identity_panel;
  int32_t identity_value;
  int32_t offers_shader_presets;
  int32_t offers_fmv_filtering;
  int32_t default_assist_keys[8];
  int32_t default_assist_pads[8];
  int32_t fast_forward_min;
  int32_t fast_forward_max;
  int32_t offers_rom_patch;
  const char *patch_cache_dir;
  const char *expected_patched_sha1;
  const LauncherDiscEntry *discs;
  int32_t disc_count;  // up to 8 used
  const char *icon_path;
  void *host_user_data;  // passed only to persist_media and persist_disc_set
  int32_t offers_virtual_stylus;
  int32_t offers_frame_blend;
  int32_t offers_run_ahead;
  int32_t offers_display_aspect;
  int32_t resume_mode;  // shown over a running game: the settings file is not read
  int32_t hotkey_panel;
  int32_t offers_scanlines;
  const char *const *netplay_displays;
  int32_t netplay_display_count;  // 0-16
  // A second accepted CRC-32 (the host accepts either of two values).
  uint32_t expected_crc32_alt;
  int32_t has_expected_crc32_alt;
  // The host's own checks of a chosen cartridge file beyond the digests
  // (size, copier header, board): 1 when it passes, else 0 with the reason,
  // as the host itself reports it, in reason. Null: no such checks.
  int (*check_media)(const char *path, char reason[256]);
  // Where settings and saves are kept when that is not the program's own
  // folder (it cannot be written), for the player to be told; null or
  // empty: beside the program.
  const char *settings_folder;
  // A stop request from outside the launcher (the host caught a signal
  // while the launcher was shown over its game): non-zero closes the
  // launcher as its window's close would. Null: the launcher is only
  // closed by the player.
  int (*stop_requested)();
  // Non-zero: the ROM guess is a file the player named (on the command
  // line). It is shown even when it cannot be opened, with the host's
  // reason (check_media), in place of the remembered media.
  int32_t rom_guess_named;
};


static_assert(sizeof(LauncherHostDescriptor) == 968, "the descriptor is shared with the launcher by layout");
static_assert(offsetof(LauncherHostDescriptor, console_name) == 104);
static_assert(offsetof(LauncherHostDescriptor, rom_cache_name) == 624);
static_assert(offsetof(LauncherHostDescriptor, aspect_help) == 688);
