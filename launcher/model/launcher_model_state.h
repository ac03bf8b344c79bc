// The launcher model record: the launcher's whole state for one launcher
// call, built from the host descriptor and the host settings, edited by the
// launcher's pages through the launcher_model_ and launcher_binds_
// operations, and committed back into the host settings when the call ends.
// One record of fixed size, zero-filled and rebuilt at every call. The
// model's own files (media, BIOS, jobs, sidecars, save data, options) work
// on this record; its lifecycle is launcher_model.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "launcher/model/launcher_host_descriptor.h"
#include "launcher/model/launcher_netplay_host.h"
#include "launcher/model/launcher_profiles.h"
#include "launcher/model/launcher_records.h"
#include "services/host_settings.h"

struct KorvexLauncherCModHost;

struct LauncherModel {
  // 1. Game identity.
  const char *game_title;
  const char *region;  // "" when the descriptor gives none
  const char *console_name;
  const char *rom_cache_name;  // "rom.cfg" when the descriptor gives none
  const char *boxart_path;
  const char *credits_text;

  // 2. Host offers, part one.
  bool has_fixed_16_9;
  bool has_msu1;
  const char *msu1_help;
  const char *msu1_patch_path;
  const char *host_text;
  const char *sram_path;  // the host's battery-save file
  bool sram_offered;
  bool has_solar;
  bool resume_mode;
  bool has_launcher_hotkey;
  bool has_integer_scale;
  bool has_hdpack;
  const char *host_save_path;
  int32_t host_save_value;
  const char *host_bios_path;
  int32_t host_bios_value;
  int32_t host_value_a;
  int32_t host_value_b;
  bool has_zapper;

  // 3. Memory cards and host save callbacks.
  uint16_t memcard_blocks[2];
  bool memcard_created[2];
  bool memcard_formatted[2];
  bool memcard_info_ok[2];
  int (*host_memcard_inspect)(const char *card_path, MemcardInspection *out);
  int (*host_bios_inspect)(const char *bios_path, BiosInspection *out);
  int (*persist_media)(void *user, const char *rom_path, const char *bios_path);
  int (*persist_disc_set)(void *user, const char *const *disc_paths, int count, const char *bios_path);
  void *host_user_data;

  // 4. Host media-preparation interface (copied only when offered).
  bool setup_enabled;  // the interface is present
  bool build_tooling;
  bool chain_rebuild;
  bool restart_after_build;
  bool setup_needs_prepared_media;
  bool toolchain_management;
  int (*host_prepare_disc)(const char *in_path, char out_path[512], char error[256]);
  int (*host_generate)(const char *in_path, char out_path[512], char error[256], LauncherPrepProgressFn progress,
                       void *job);
  int (*host_rebuild)(const char *in_path, char out_path[512], char error[256], LauncherPrepProgressFn progress,
                      void *job);
  int (*pgo_optimize_cb)(const char *in_path, char out_path[512], char error[256], LauncherPrepProgressFn progress,
                         void *job);
  int (*fmv_timing_cb)(const char *in_path, char out_path[512], char error[256], LauncherPrepProgressFn progress,
                       void *job);
  int (*toolchain_present)();
  int (*toolchain_ensure)(int mode, const char *archive_path, char error[256], LauncherPrepProgressFn progress,
                          void *job);
  const char *(*toolchain_text)();
  bool host_can_rebuild;
  bool media_prepared;
  char relaunch_exe[512];
  const char *text_preparing;
  const char *text_disc_ready;
  const char *text_building;
  const char *text_build_complete;
  const char *text_pgo;
  const char *text_fmv_optimize_complete;
  const char *text_fmv_timing;
  const char *text_fmv_timing_applied;
  // Background job state (launcher_jobs.cpp).
  char setup_job_title[128];  // the job's heading for the progress dialog
  float setup_job_spin;       // 0-1, advanced by the poll
  float setup_job_progress;   // -1: indeterminate
  bool pgo_confirm_open;
  bool fmv_timing_confirm_open;
  // Toolchain step of the setup wizard.
  const LauncherToolchainPin *toolchain_pin;  // the host's pinned release, may be null
  bool toolchain_auto_download;
  bool toolchain_installed;
  bool toolchain_update_available;
  bool toolchain_update_skipped;
  int32_t toolchain_step_done;  // 0 toolchain page, 1 BIOS and media page
  char toolchain_installed_version[64];
  char toolchain_latest_version[64];
  char toolchain_zip_path[512];
  const char *prepare_label;
  const char *prepare_title;
  const char *prepare_hint;
  bool prepare_uses_media;
  bool prepare_rebuilds;
  // Settings of the host build shown by the wizard (empty: the text is
  // drawn without a link, the store goes unnamed).
  const char *setup_toolchain_url;  // the toolchain repository's page; its releases are at "/releases"
  const char *setup_dumper_url;     // the disc-dumping tool's page
  const char *setup_store_name;     // a store that sells official re-release images

  // 5. Transfer-pak ports.
  int32_t pak_ports_host;  // 0-4
  int (*host_tpak_inspect)(const char *gb_rom_path, const char *save_path, TpakInspection *out);

  // 6. Host offers, part two.
  const char *const *audio_devices;
  int32_t audio_device_count;
  const char *const *renderer_labels;
  const char *const *renderer_ids;
  int32_t renderer_list_count;
  const char *renderer_note;
  bool has_mouse;
  bool has_motion;  // gyro
  bool has_scaling_filter;
  bool has_affine_filter;
  bool has_frame_blend;
  bool has_run_ahead;
  bool has_shader;
  bool netplay_enabled;
  const KorvexLauncherCNetplayCallbacks *netplay;
  const char *netplay_text;
  bool open_netplay_at_start;
  const char *const *display_choice_labels;
  int32_t display_choice_count;  // 0-16
  const KorvexLauncherCModHost *mod_host;
  // Mods view state (kept for the launcher call).
  int32_t mod_page;  // 0 features, 1 installed packages
  char mod_search[96];
  int32_t selected_mod_feature;  // host index
  int32_t selected_mod_package;  // host index
  char mod_status[256];          // the last mod result or failure line

  // 7. ROM patch.
  bool rom_patch_offered;
  const char *rom_patch_note;    // the host's note under the patch controls
  char rom_patch_status[256];    // the last patch problem
  const char *patch_cache_dir;
  const char *expected_patched_sha1;

  // 8. Display offers, assist tools, stylus.
  const char *const *aspect_labels;
  int32_t aspect_label_count;
  bool aspect_experimental;  // the descriptor's aspect-row flag
  const char *aspect_row_label;
  const char *aspect_help;
  bool has_adaptive_view;
  const char *const *display_layouts;
  int32_t display_layout_count;
  bool assist_tools_host;
  const char *assist_note;
  bool host_key_bindings;  // assist bindings offered
  const char *const *shortcut_names;
  int32_t shortcut_count;  // 0-8
  int32_t default_assist_codes[16];  // 8 keys, then 8 pad inputs
  bool has_virtual_stylus;
  int32_t ff_speed_min;
  int32_t ff_speed_max;
  bool identity_offered;
  int32_t identity_value;
  const char *identity_note;  // shown under the online name; may be null
  // The host hides the dashboard's player cards / the binding cards of the
  // controller view (no descriptor field sets them in this build).
  bool hide_player_cards;
  bool hide_bindings;
  bool has_fmv_filter;
  bool has_display_aspect;

  // 9. Players and media checks.
  int32_t player_count;  // 1-8
  uint32_t expected_crc32;
  bool has_crc32;
  uint32_t expected_crc32_alt;
  bool has_crc32_alt;
  const uint8_t (*expected_sha256)[32];
  uint64_t sha256_count;
  const char *const *expected_sha1;
  uint64_t sha1_count;
  bool pad_modes_supported;   // pad-mode flag A
  bool pad_modes_selectable;  // pad-mode flag B (validated per port)
  int32_t analog_policy;      // default pad mode 0-2
  bool controller_panel;
  int32_t aspects_offered;  // bit 1 16:9, bit 2 21:9
  bool has_window_size;
  bool has_renderer;
  bool has_supersampling;
  bool has_antialiasing;
  bool has_texture_filter;
  bool has_screen_kind;
  bool has_scanlines;
  bool has_frame_interp;
  bool has_spu_hq;
  bool has_rewind;
  bool has_vsync;
  bool has_skip_fmv;
  bool has_perspective;
  bool bios_offered;  // a BIOS is required
  bool deadzone_steps_of_five;
  const char *media_label;
  const char *const *languages;
  int32_t language_count;
  const char *password_text_path;
  const char *password_save_path;
  int32_t password_record_size;
  int32_t password_record_offset;
  const SystemProfile *profile;

  // 10. Selected media.
  bool media_selected;
  char rom_path[512];
  char rom_sha1[41];
  char rom_file_name[128];
  char media_size_label[48];
  bool crc_match;
  bool sha256_match;
  bool sha1_match;
  // The host's own checks of the chosen file (descriptor check_media):
  // whether they ran, whether the file failed them and the host's reason.
  int (*check_media)(const char *path, char reason[256]);
  bool media_checked;
  bool media_rejected;
  char media_reject_reason[256];
  // The descriptor's settings folder (empty: beside the program).
  char settings_folder[1024];
  // The host's stop request (descriptor stop_requested), looked at once a
  // frame; null: none.
  int (*stop_requested)();
  const LauncherDiscEntry *discs;
  int32_t disc_count;  // 0-8
  int32_t disc_selected;
  char disc_paths[kLauncherMaxDiscs][512];
  char disc_label_buf[kLauncherMaxDiscs][32];
  int32_t disc_number;
  // Disc identification copy.
  char disc_serial[16];
  char disc_region[8];
  bool disc_accepted;
  int32_t disc_verdict;  // identification status
  int32_t disc_status2;
  int32_t disc_netplay_word;
  char disc_title[65];
  char disc_detail[160];
  int32_t disc_trailing;
  // The verdict block's checklist of a disc console (filled by a disc
  // inspector that reports them; none in this edition).
  bool disc_iso_header_ok;
  int32_t sbi_state;  // 0 not applicable, 1 missing, 2 present
  int32_t disc_track_count;
  bool disc_tracks_ok;
  char disc_netplay_note[160];
  int (*identify_disc)(const char *path, DiscIdentity *out);
  int (*attach_sbi)(const char *disc_path, const char *sbi_path, char out_path[512], char message[256]);
  char media_message[256];  // the job message text
  bool msu1_patch_offered;
  bool msu1_patch_applied;
  bool msu1_patch_skipped;
  char patched_rom_path[512];
  char patched_sha1[41];
  bool rom_patch_enabled;
  char password_text[128];
  const char *password_caption;
  const char *password_title;
  TpakInspection tpak_info[4];
  bool tpak_info_ok[4];
  // BIOS and jobs.
  bool bios_accepted;
  bool bios_error;  // the inspection's second flag, passed through
  bool bios_needs_rebuild;
  bool setup_job_running;
  char bios_status[256];
  bool bios_confirm_open;
  char bios_pending_path[512];
  bool bios_regen_from_setup;
  bool bios_replace_pending;
  char bios_prev_path[512];
  bool bios_play_prompt_open;

  // 11. Settings.
  HostSettings settings;  // the working copy
  HostSettings defaults;
  bool has_defaults;
  bool settings_persisted;

  // 12. View and flow.
  int32_t view;
  int32_t action;
  int32_t config_player;  // 0-7
  bool skip_confirm_open;
  bool setup_open;
  char setup_status[256];
  char setup_error[256];

  // 13. Netplay page.
  int32_t netplay_mode;
  char netplay_status[160];
  bool netplay_auto_opened;
  bool netplay_session_known;
  bool netplay_text_set;
  char netplay_session_text[96];
  bool netplay_is_host;
  bool lobby_list_started;
  int32_t selected_lobby;
  char name_edit[64];
  char lobby_url_edit[256];
  char host_lobby_name[96];
  char host_ip[64];
  char host_port[16];
  char join_direct_host[64];
  char join_direct_port[16];
  int32_t input_delay;
  int32_t input_prediction;
  bool rollback_enabled;
  // The netplay pages' dialogs and room (subsystem 18).
  const char *netplay_disc_hint;  // why a disc cannot be used for netplay; none here
  bool name_modal_open;
  bool name_modal_auto_opened;
  char name_modal_error[128];
  bool network_settings_open;
  bool host_modal_open;
  bool join_password_open;
  bool join_direct_open;
  bool automatch_open;
  bool report_open;
  bool moderation_list_open;
  bool lobby_settings_open;
  bool match_offer_shown;
  char host_modal_error[128];
  bool host_lan_only;
  char host_password[64];
  int32_t host_max_players;
  char preferred_ip[64];
  NetplayLocalAddress host_addresses[8];
  int32_t host_address_count;
  char join_password[64];
  bool in_lan_lobby;
  char lan_endpoint[96];
  int32_t lobby_seat_count;
  bool manual_input_delay;
  bool manual_input_prediction;
  char public_ip[64];
  bool public_ip_queried;
  char report_line_id[40];
  char report_target[64];
  int32_t report_reason;
  char report_note[512];
  char report_error[96];
  char server_chat_input[256];
  char lobby_chat_input[256];
  int32_t server_chat_seq;
  int32_t lobby_chat_seq;
  bool server_chat_focus;
  bool lobby_chat_focus;

  // 14. Players and devices.
  int32_t visible_players;  // at least 2
  bool restore_confirm_open;
  ConnectedPad pads[8];
  int32_t pad_count;

  // 15. Capture state, binding labels and the text pairs.
  bool capture_active;
  int32_t capture_index;
  int32_t capture_slot;
  bool capture_pad;
  bool capture_map_all;
  bool capture_wait_release;
  int32_t map_all_pos;
  bool capture_accepts_mouse;
  bool camera_capture_active;
  int32_t camera_capture_index;
  bool capture_assist;
  bool hk_capture_active;
  int32_t hk_capture_index;
  char key_labels[kHostSettingsPlayers][kHostSettingsBindRows][kLauncherLabelSize];
  char alt_key_labels[kHostSettingsPlayers][kHostSettingsBindRows][kLauncherLabelSize];
  char pad_labels[kHostSettingsPlayers][kHostSettingsBindRows][kLauncherLabelSize];
  char camera_labels[kLauncherCameraKeys][kLauncherLabelSize];
  char hotkey_labels[kLauncherHotkeys][kLauncherLabelSize];
  int32_t pad_instance[kHostSettingsPlayers];  // SDL joystick instance id of each player's controller
  char pad_names[kHostSettingsPlayers][64];
  int32_t default_key_codes[kHostSettingsPlayers][kHostSettingsBindRows];
  int32_t default_pad_codes[kHostSettingsPlayers][kHostSettingsBindRows];
  bool defaults_captured;
  bool zapper_mouse;
  bool zapper_crosshair;
  char text_pairs[9][2][32];
};

// 1 when the texts are equal with A-Z folded to lower case.
int lps_streq_ci(const char *a, const char *b);
// Copies text into a fixed-size field, cut to its capacity.
void lm_copy_text(char *dst, size_t size, const char *src);
// True when the file opens for binary reading.
bool lm_file_opens(const char *path);
