/*
 * Builds the launcher's model from the host descriptor, the saved settings and a media guess, then
 * answers whether play may start or setup may close. launcher_model_init zeroes the model, copies
 * the descriptor into it and repairs the model's own copy of the settings against what the host
 * offers, before it picks the media and decides whether setup opens. The order matters: the
 * repairs read the offer flags, and the later ones also the console profile. Edits stay in
 * m->settings until launcher_model_commit copies them back to the caller.
 */
#include "launcher/model/launcher_model.h"

#include <cstdio>
#include <cstring>

#include "launcher/model/launcher_bios.h"
#include "launcher/model/launcher_jobs.h"
#include "launcher/model/launcher_media.h"
#include "launcher/model/launcher_options.h"
#include "launcher/model/launcher_save_data.h"
#include "launcher/model/launcher_sidecars.h"
#include "launcher_setup_config.h"

namespace {

constexpr const char *kViewNames[8] = {"Dashboard", "Settings", "Controller", "Netplay",
                                       "Mods",      "Assist Tools", "Credits", "Lobby"};

// Player 1's first twelve key labels before the bindings are loaded, in the
// launcher's SNES button order.
constexpr const char *kP1Defaults[12] = {"Up", "Down", "Left", "Right", "X",     "Z",
                                         "S",  "A",    "D",    "C",     "Enter", "RShift"};

// Expects lo <= hi. Callers that clamp an index to count - 1 first make sure the count is
// positive, since an empty list would give the range 0 to -1.
int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool text_set(const char *s) { return s && *s; }

bool rewind_depth_known(int v) { return v == 50 || v == 100 || v == 150 || v == 200; }
// 30 is one of the intervals the cycle offers: a player who chose it keeps it
// at the next launcher call.
bool rewind_interval_known(int v) { return v == 1 || v == 4 || v == 8 || v == 12 || v == 15 || v == 30; }

struct ConsoleRow {
  const char *name;
  const char *alias;
  const SystemProfile *profile;
  int limit;  // player limit; 0: handheld, one player
};

// The limit caps the player count the host asks for, in launcher_model_init: a host that asks for
// 8 on a row with limit 4 gets 4. A null alias means the row answers to its name alone.
const ConsoleRow kConsoleRows[] = {
    {"PLAYSTATION", nullptr, &kSystemProfilePsx, 8},
    {"SUPER NINTENDO", nullptr, &kSystemProfileSnes, 2},
    {"NINTENDO 64", nullptr, &kSystemProfileN64, 4},
    {"SEGA GENESIS", "genesis", &kSystemProfileGenesis, 4},
    {"GAME BOY ADVANCE", nullptr, &kSystemProfileGba, 0},
    {"NINTENDO ENTERTAINMENT SYSTEM", "nintendo", &kSystemProfileNes, 4},
    {"GAME BOY COLOR", nullptr, &kSystemProfileGbc, 0},
    {"GAME BOY", nullptr, &kSystemProfileGb, 0},
    {"NINTENDO DS", nullptr, &kSystemProfileNds, 0},
    {"MASTER SYSTEM", nullptr, &kSystemProfile_smsgg, 2},
    {"VIRTUAL BOY", nullptr, &kSystemProfile_vb, 2},
};

// Mostly keeps the descriptor's pointers instead of copying what they point to, so the host's
// texts, lists and tables must outlive the model. It relies on the memset in launcher_model_init:
// fields it skips, such as the build callbacks without build_tooling, stay zero or null.
void copy_descriptor(LauncherModel *m, const LauncherHostDescriptor *d) {
  m->game_title = text_set(d->title) ? d->title : "Unknown Game";
  m->region = d->region ? d->region : "";
  m->console_name = d->console_name;
  m->rom_cache_name = text_set(d->rom_cache_name) ? d->rom_cache_name : "rom.cfg";

  m->has_fixed_16_9 = d->offers_fixed_16_9 != 0;
  m->has_msu1 = d->offers_msu1 != 0;
  m->msu1_help = d->msu1_text;
  m->msu1_patch_path = d->msu1_ips_patch_path;
  m->host_text = d->host_text;
  m->sram_path = d->battery_save_path;
  m->sram_offered = text_set(d->battery_save_path);
  m->has_solar = d->offers_solar_sensor != 0;
  m->resume_mode = d->resume_mode != 0;
  m->has_launcher_hotkey = d->hotkey_panel != 0;
  m->has_integer_scale = d->offers_integer_scaling != 0;
  m->has_hdpack = d->offers_hd_pack != 0;
  m->host_save_path = d->save_path;
  m->host_save_value = d->save_value;
  m->host_bios_path = d->bios_path;
  m->host_bios_value = d->bios_value;
  m->host_value_a = d->host_value_a;
  m->host_value_b = d->host_value_b;
  m->has_zapper = d->offers_zapper != 0;

  m->host_memcard_inspect = d->inspect_memcard;
  m->host_bios_inspect = d->inspect_bios;
  m->persist_media = d->persist_media;
  m->persist_disc_set = d->persist_disc_set;
  m->host_user_data = d->host_user_data;

  m->setup_enabled = d->build_tooling != 0;
  if (m->setup_enabled) {
    m->build_tooling = true;
    m->chain_rebuild = d->chain_rebuild != 0;
    m->restart_after_build = d->restart_after_build != 0;
    m->setup_needs_prepared_media = d->setup_needs_prepared_media != 0;
    m->toolchain_management = d->toolchain_management != 0;
    m->host_prepare_disc = d->prepare_disc;
    m->host_generate = d->prepare_disc_progress;
    m->host_rebuild = d->rebuild;
    m->toolchain_present = d->toolchain_present;
    m->toolchain_ensure = d->toolchain_ensure;
    m->toolchain_text = d->toolchain_text;
    // A rebuild needs both steps, generating with progress and then building, so one callback
    // without the other does not count.
    m->host_can_rebuild = d->prepare_disc_progress && d->rebuild;
    m->text_preparing = d->text_preparing;
    m->text_disc_ready = d->text_disc_ready;
    m->text_building = d->text_building;
    m->text_build_complete = d->text_build_complete;
    m->toolchain_pin = launcher_toolchain_pin();
  }
  m->setup_toolchain_url = kSetupToolchainUrl;
  m->setup_dumper_url = kSetupDumperUrl;
  m->setup_store_name = kSetupStoreName;
  m->pgo_optimize_cb = d->pgo_optimize;
  m->fmv_timing_cb = d->fmv_timing_optimize;
  m->text_pgo = d->text_pgo;
  m->text_fmv_optimize_complete = d->text_fmv_optimize_complete;
  m->text_fmv_timing = d->text_fmv_timing;
  m->text_fmv_timing_applied = d->text_fmv_timing_applied;

  m->pak_ports_host = clamp_int(d->memcard_port_count, 0, 4);
  m->host_tpak_inspect = d->inspect_tpak;

  m->audio_devices = d->audio_devices;
  m->audio_device_count = d->audio_device_count;
  m->renderer_labels = d->renderer_labels;
  m->renderer_ids = d->renderer_ids;
  m->renderer_list_count = d->renderer_count;
  m->renderer_note = d->renderer_note;
  m->has_mouse = d->offers_mouse != 0;
  m->has_motion = d->offers_gyro != 0;
  m->has_scaling_filter = d->offers_scaling_filter != 0;
  m->has_affine_filter = d->offers_affine_smoothing != 0;
  m->has_frame_blend = d->offers_frame_blend != 0;
  m->has_run_ahead = d->offers_run_ahead != 0;
  m->has_shader = d->offers_shader_presets != 0;
  // The flag and the table must both be there. Later code may therefore use m->netplay without a
  // null check once netplay_enabled is true, as netplay_at_start does.
  m->netplay_enabled = d->netplay_enabled != 0 && d->netplay != nullptr;
  m->netplay = m->netplay_enabled ? d->netplay : nullptr;
  m->netplay_text = d->netplay_text;
  m->open_netplay_at_start = d->open_netplay_at_start != 0;
  // Without netplay the choice count stays 0, and repair_settings then puts display_choice back to
  // 0.
  if (m->netplay_enabled && d->netplay_displays) {
    m->display_choice_labels = d->netplay_displays;
    m->display_choice_count = clamp_int(d->netplay_display_count, 0, 16);
  }

  m->rom_patch_offered = d->offers_rom_patch != 0;
  m->patch_cache_dir = d->patch_cache_dir;
  m->expected_patched_sha1 = d->expected_patched_sha1;

  m->aspect_labels = d->aspect_labels;
  m->aspect_label_count = d->aspect_label_count;
  m->aspect_experimental = d->aspect_row != 0;
  m->aspect_row_label = d->aspect_title;
  m->aspect_help = d->aspect_help;
  m->has_adaptive_view = d->offers_adaptive_view != 0;
  m->display_layouts = d->display_layouts;
  m->display_layout_count = d->display_layout_count;
  m->assist_tools_host = d->offers_assist_tools != 0;
  m->assist_note = d->assist_text;
  m->host_key_bindings = d->offers_assist_bindings != 0;
  m->shortcut_names = d->assist_binding_labels;
  m->shortcut_count = clamp_int(d->assist_binding_count, 0, 8);
  m->has_virtual_stylus = d->offers_virtual_stylus != 0;
  // A minimum below 1 becomes 2, and a maximum below the minimum is raised to it, so the range is
  // never empty: 0 and 1 from the host give 2 to 2. repair_settings clamps the saved speed to this
  // range.
  m->ff_speed_min = d->fast_forward_min < 1 ? 2 : d->fast_forward_min;
  m->ff_speed_max = d->fast_forward_max < m->ff_speed_min ? m->ff_speed_min : d->fast_forward_max;
  m->identity_offered = d->offers_identity_panel != 0;
  m->identity_value = d->identity_value;
  m->has_fmv_filter = d->offers_fmv_filtering != 0;
  m->has_display_aspect = d->offers_display_aspect != 0;

  // Zero means the host named no count and gives 2, while other values are clamped: -1 gives 1 and
  // 12 gives 8. The console's own limit is applied later, in launcher_model_init.
  m->player_count = d->players == 0 ? 2 : clamp_int(d->players, 1, 8);
  m->expected_crc32 = d->expected_crc32;
  m->has_crc32 = d->has_expected_crc32 != 0;
  m->expected_crc32_alt = d->expected_crc32_alt;
  m->has_crc32_alt = d->has_expected_crc32_alt != 0;
  m->check_media = d->check_media;
  m->stop_requested = d->stop_requested;
  lm_copy_text(m->settings_folder, sizeof(m->settings_folder), d->settings_folder ? d->settings_folder : "");
  // List and count are taken only together, so a non-zero sha256_count implies a list.
  // launcher_model_can_launch goes by the count alone to decide whether a match is required; the
  // SHA-1 pair below works the same way.
  if (d->expected_sha256 && d->expected_sha256_count) {
    m->expected_sha256 = d->expected_sha256;
    m->sha256_count = d->expected_sha256_count;
  }
  if (d->expected_sha1 && d->expected_sha1_count) {
    m->expected_sha1 = d->expected_sha1;
    m->sha1_count = d->expected_sha1_count;
  }
  m->pad_modes_supported = d->offers_pad_modes != 0;
  m->pad_modes_selectable = d->pad_modes_validated_per_port != 0;
  m->analog_policy = clamp_int(d->default_pad_mode, 0, 2);
  m->controller_panel = d->controller_panel != 0;
  // Keeps only bits 2 and 4, the two that repair_display tests: 7 from the host becomes 6, and 1
  // becomes 0, which counts as no aspects offered.
  m->aspects_offered = d->aspect_offer_bits & 6;
  m->has_window_size = d->offers_window_size != 0;
  m->has_renderer = d->offers_renderer != 0;
  m->has_supersampling = d->offers_supersampling != 0;
  m->has_antialiasing = d->offers_anti_aliasing != 0;
  m->has_texture_filter = d->offers_texture_filtering != 0;
  m->has_screen_kind = d->offers_screen_model != 0;
  m->has_scanlines = d->offers_scanlines != 0;
  m->has_frame_interp = d->offers_frame_interpolation != 0;
  m->has_spu_hq = d->offers_hq_sound != 0;
  m->has_rewind = d->offers_rewind != 0;
  m->has_vsync = d->offers_vsync != 0;
  m->has_skip_fmv = d->offers_skip_fmvs != 0;
  m->has_perspective = d->offers_perspective_textures != 0;
  m->bios_offered = d->bios_required != 0;
  m->deadzone_steps_of_five = d->deadzone_steps_of_five != 0;
  m->media_label = text_set(d->media_label) ? d->media_label : "ROM";
  m->languages = d->languages;
  m->language_count = d->language_count;
  m->password_text_path = d->password_text_path;
  m->password_save_path = d->password_save_path;
  m->password_record_size = d->password_save_size;
  m->password_record_offset = d->password_record_offset;

  // Disc slots: the leading entries with a default path, at most 8.
  if (d->discs) {
    m->discs = d->discs;
    const int n = clamp_int(d->disc_count, 0, kLauncherMaxDiscs);
    while (m->disc_count < n && text_set(d->discs[m->disc_count].default_path)) m->disc_count++;
  }
  m->identify_disc = d->identify_disc;
  m->attach_sbi = d->resolve_sbi;
}

// Works on the model's copy and needs the counts and speed range from copy_descriptor, but not the
// console profile, which is not chosen yet at this point.
void repair_settings(LauncherModel *m) {
  HostSettings &s = m->settings;
  if (s.display_choice < 0 || s.display_choice >= m->display_choice_count) s.display_choice = 0;
  // disc_number counts from 1 and disc_selected from 0. With 3 discs a saved 5 becomes index 2 and
  // a saved 0 becomes index 0; without disc slots the index is -1.
  m->disc_selected = m->disc_count > 0 ? clamp_int(s.disc_number - 1, 0, m->disc_count - 1) : -1;
  if (!rewind_depth_known(s.rewind_depth)) s.rewind_depth = 50;
  if (!rewind_interval_known(s.rewind_interval)) s.rewind_interval = 15;
  // A patch switched on without a path is switched off here, because launcher_model_can_launch
  // would otherwise refuse to start. When the host offers no patching, the saved path is dropped
  // too. The model's own flag is set only after this repair.
  if (m->rom_patch_offered) {
    if (!s.rom_patch_path[0]) s.rom_patch_enabled = 0;
  } else {
    s.rom_patch_enabled = 0;
    s.rom_patch_path[0] = 0;
  }
  m->rom_patch_enabled = s.rom_patch_enabled != 0;
  // These three fields start empty in each session, whatever the saved settings held.
  s.patched_media_text[0] = 0;
  s.second_media_text[0] = 0;
  s.media_text_flag = 0;
  if (s.fast_forward_speed < 1)
    s.fast_forward_speed = m->ff_speed_min;
  else
    s.fast_forward_speed = clamp_int(s.fast_forward_speed, m->ff_speed_min, m->ff_speed_max);
}

// Fills default_assist_codes, with the key codes at 0 to 7 and the pad codes at 8 to 15. One
// non-zero code in the descriptor is enough to make its whole set the defaults. Without one, the
// player's current codes serve as the defaults and the settings stay untouched.
void seed_assist_bindings(LauncherModel *m, const LauncherHostDescriptor *d) {
  HostSettings &s = m->settings;
  bool host_defaults = false;
  if (d) {
    for (int i = 0; i < 8; i++) host_defaults = host_defaults || d->default_assist_keys[i] || d->default_assist_pads[i];
  }
  if (host_defaults) {
    for (int i = 0; i < 8; i++) {
      m->default_assist_codes[i] = d->default_assist_keys[i];
      m->default_assist_codes[8 + i] = d->default_assist_pads[i];
    }
    // Code 0 counts as not set and takes the host's default, so a binding saved as 0 is filled
    // again at the next start. Only the shortcuts the host lists are filled, and copy_descriptor
    // has limited that count to 8.
    for (int i = 0; i < m->shortcut_count; i++) {
      if (s.assist_key_codes[i] == 0) s.assist_key_codes[i] = m->default_assist_codes[i];
      if (s.assist_pad_codes[i] == 0) s.assist_pad_codes[i] = m->default_assist_codes[8 + i];
    }
  } else {
    for (int i = 0; i < 8; i++) {
      m->default_assist_codes[i] = s.assist_key_codes[i];
      m->default_assist_codes[8 + i] = s.assist_pad_codes[i];
    }
  }
}

// Touches only settings whose feature the host offers; the others keep their saved values and go
// back unchanged with launcher_model_commit.
void repair_offered_filters(LauncherModel *m) {
  HostSettings &s = m->settings;
  if (m->has_scaling_filter) {
    s.linear_filtering = s.linear_filtering ? 1 : 0;
    // Linear filtering wins: when both are saved as on, sharp scaling is turned off.
    s.sharp_scaling = (s.sharp_scaling && !s.linear_filtering) ? 1 : 0;
  }
  if (m->has_frame_blend) s.frame_blend = s.frame_blend ? 1 : 0;
  if (m->has_run_ahead) s.run_ahead = clamp_int(s.run_ahead, 0, 4);
}

// The host's default name is asked for only when none is saved, and it is written into the
// settings, so it is saved with them. This has to come first, because the edit field and the
// "Name's Lobby" text are made from the result. With no name at all, the lobby name stays empty.
void netplay_names(LauncherModel *m) {
  HostSettings &s = m->settings;
  const KorvexLauncherCNetplayCallbacks *np = m->netplay;
  if (np && !s.player_name[0] && np->default_player_name) {
    lm_copy_text(s.player_name, sizeof(s.player_name), np->default_player_name(np->user_data));
  }
  lm_copy_text(m->name_edit, sizeof(m->name_edit), s.player_name);
  if (np && np->get_lobby_url) lm_copy_text(m->lobby_url_edit, sizeof(m->lobby_url_edit), np->get_lobby_url(np->user_data));
  if (s.player_name[0]) snprintf(m->host_lobby_name, sizeof(m->host_lobby_name), "%s's Lobby", s.player_name);
}

void netplay_page_defaults(LauncherModel *m) {
  lm_copy_text(m->host_ip, sizeof(m->host_ip), "Detecting...");
  lm_copy_text(m->host_port, sizeof(m->host_port), "7777");
  lm_copy_text(m->join_direct_port, sizeof(m->join_direct_port), "7777");
  lm_copy_text(m->join_direct_host, sizeof(m->join_direct_host), "127.0.0.1");
  m->selected_lobby = -1;
  // The same 6 is the fallback in netplay_at_start when the host reports a delay below 2.
  m->input_delay = 6;
  m->input_prediction = 10;
  m->rollback_enabled = true;
}

// Reads m->profile, so it must run after the console has been chosen. Hosts without pad modes keep
// the saved values as they are.
void repair_pad_modes(LauncherModel *m) {
  HostSettings &s = m->settings;
  if (!m->pad_modes_supported) return;
  const SystemProfile *p = m->profile;
  if (m->pad_modes_selectable) {
    const bool table = p && p->pad_mode_list && p->pad_mode_count > 0;
    for (int port = 0; port < kHostSettingsPlayers; port++) {
      if (table) {
        // A saved id that the profile's table does not list falls back to the table's first row.
        bool known = false;
        for (int r = 0; r < p->pad_mode_count; r++) known = known || p->pad_mode_list[r].id == s.pad_mode[port];
        if (!known) s.pad_mode[port] = p->pad_mode_list[0].id;
      } else if (s.source[port] == 1) {
        // Without a table, source 1 forces mode 2 whatever was saved. For other sources only mode
        // 0 is replaced, by 1, and any other saved mode stays.
        s.pad_mode[port] = 2;
      } else if (s.pad_mode[port] == 0) {
        s.pad_mode[port] = 1;
      }
    }
  } else {
    // When the player cannot choose, the host's default mode overwrites the saved one on every
    // port.
    for (int port = 0; port < kHostSettingsPlayers; port++) s.pad_mode[port] = m->analog_policy;
  }
}

void repair_display(LauncherModel *m) {
  HostSettings &s = m->settings;
  // A label list from the host takes precedence over the offer bits, and the setting is then a
  // plain index into it.
  if (m->aspect_labels && m->aspect_label_count > 0) {
    s.display_aspect = clamp_int(s.display_aspect, 0, m->aspect_label_count - 1);
  } else if (m->aspects_offered) {
    // A saved choice that is not offered steps down to the next lower one that is. With only bit 2
    // offered, a saved 2 becomes 1; with only bit 4, a saved 1 becomes 0 while 2 stays. Values
    // above 2 are treated like 2.
    const bool w16 = m->aspects_offered & 2, w21 = m->aspects_offered & 4;
    if (s.display_aspect < 1)
      s.display_aspect = 0;
    else if (s.display_aspect == 1)
      s.display_aspect = w16 ? 1 : 0;
    else
      s.display_aspect = w21 ? 2 : (w16 ? 1 : 0);
  }
  s.display_layout = (m->display_layouts && m->display_layout_count > 0)
                         ? clamp_int(s.display_layout, 0, m->display_layout_count - 1)
                         : 0;
  if (m->has_window_size && s.window_size != 960 && s.window_size != 1280 && s.window_size != 1600 &&
      s.window_size != 1920)
    s.window_size = 960;
  if (m->has_supersampling) s.supersampling = clamp_int(s.supersampling, 1, 4);
  if (m->has_screen_kind) {
    const SystemProfile *p = m->profile;
    // The profile's own list sets the range; without one there are 4 kinds. Either way n is at
    // least 1, so the clamp below has a valid range.
    const int n = (p && p->screen_kinds && p->screen_kind_count > 0) ? p->screen_kind_count : 4;
    s.screen_kind = clamp_int(s.screen_kind, 0, n - 1);
  }
  if (m->has_texture_filter) s.texture_filter = s.texture_filter ? 1 : 0;
  // Values out of range are not moved to the nearest end: a saved 0 becomes 4, not 1.
  if (m->has_fmv_filter && (s.fmv_filter < 1 || s.fmv_filter > 4)) s.fmv_filter = 4;
  launcher_model_apply_renderer_settings(m);
  if (m->has_frame_interp) {
    // Only the listed rates and 0 are accepted, so a saved 60 becomes 0.
    const int f = s.interp_fps;
    if (f != 0 && f != 90 && f != 120 && f != 144 && f != 165 && f != 240) s.interp_fps = 0;
  }
  if (m->has_vsync && (s.vsync < 1 || s.vsync > 3)) s.vsync = 1;
  s.language = (m->languages && m->language_count > 0) ? clamp_int(s.language, 0, m->language_count - 1) : 0;
  if (m->deadzone_steps_of_five) {
    // Integer division rounds down to a multiple of five after the clamp: 23 becomes 20 and 57
    // becomes 50. Both entries take the value made from the first, so the second saved value is
    // not used.
    const int dz = clamp_int(s.deadzone[0], 0, 50) / 5 * 5;
    s.deadzone[0] = s.deadzone[1] = dz;
  }
}

void repair_devices(LauncherModel *m) {
  HostSettings &s = m->settings;
  if (m->has_mouse) {
    // A sensitivity of zero or less is taken to mean that no mouse setup is saved, and the whole
    // group is seeded, including the first player's source. Since 0.06 is positive, the group is
    // not seeded again once these settings are saved. A small positive value is only raised: 0.005
    // becomes 0.01.
    if (s.mouse_sensitivity <= 0.0f) {
      s.source[0] = 1;
      s.mouse_source = 1;
      s.mouse_sensitivity = 0.06f;
      s.mouse_invert_x = 0;
      s.mouse_invert_y = 1;
      s.mouse_binds[0] = 0;
      s.mouse_binds[1] = 2;
      s.mouse_binds[2] = -1;
    } else if (s.mouse_sensitivity < 0.01f) {
      s.mouse_sensitivity = 0.01f;
    } else if (s.mouse_sensitivity > 0.5f) {
      s.mouse_sensitivity = 0.5f;
    }
  }
  if (m->has_motion) {
    // Zero or less counts as not set and gives 1.0, while a positive value is only limited to 0.25
    // to 4.0.
    if (s.gyro_sensitivity > 0.0f)
      s.gyro_sensitivity = s.gyro_sensitivity < 0.25f ? 0.25f : (s.gyro_sensitivity > 4.0f ? 4.0f : s.gyro_sensitivity);
    else
      s.gyro_sensitivity = 1.0f;
  }
  // Zero means not set and gives 8; other values are clamped, so 20 becomes 16 and -3 becomes 1.
  if (m->profile && m->profile->ws_cells) s.ws_cells = s.ws_cells == 0 ? 8 : clamp_int(s.ws_cells, 1, 16);
}

// The guess when it opens, or when the player named it (a file that
// cannot be opened is then shown with the reason, never replaced by the
// remembered media); else the remembered media.
void choose_media(LauncherModel *m, const char *rom_guess, bool named) {
  // Stays on the guess, even a null one or one that does not open, unless a remembered path is
  // found below.
  const char *start = rom_guess;
  char cached[1024] = "";
  if (!(text_set(rom_guess) && (named || lm_file_opens(rom_guess)))) {
    const char *name = m->rom_cache_name;
    bool found = lm_try_cached_rom_name(name, cached, sizeof(cached));
    // The host's own cache name is tried first, then the two common names. The comparison avoids a
    // second try when the host already uses one of them.
    if (!found && !lm_same_cache_name(name, "rom.cfg")) found = lm_try_cached_rom_name("rom.cfg", cached, sizeof(cached));
    if (!found && !lm_same_cache_name(name, "disc.cfg"))
      found = lm_try_cached_rom_name("disc.cfg", cached, sizeof(cached));
    if (found) start = cached;
  }
  launcher_model_set_rom(m, start);
}

// Must run after netplay_page_defaults, whose input delay it replaces when the host is already in
// a lobby. Without a running lobby it only opens the page.
void netplay_at_start(LauncherModel *m) {
  if (!m->open_netplay_at_start || !m->netplay_enabled) return;
  m->view = kViewNetplay;
  m->netplay_auto_opened = true;
  const KorvexLauncherCNetplayCallbacks *np = m->netplay;
  if (np->in_lobby && np->in_lobby(np->user_data)) {
    m->netplay_session_known = true;
    lm_copy_text(m->netplay_session_text, sizeof(m->netplay_session_text), m->netplay_text);
    m->netplay_text_set = m->netplay_session_text[0] != 0;
    m->netplay_is_host = np->is_host && np->is_host(np->user_data);
    const int delay = np->get_input_delay ? np->get_input_delay(np->user_data) : 0;
    // A missing callback counts as 0, and a delay below 2 becomes 6: 1 gives 6, while 3 stays 3.
    m->input_delay = delay < 2 ? 6 : delay;
  }
}

void seed_labels(LauncherModel *m) {
  // The cap keeps the loop inside the label arrays even if a profile lists more buttons.
  // kP1Defaults has 12 entries, so player 1's rows from index 12 on start as unbound.
  const int rows = m->profile ? clamp_int(m->profile->button_count, 0, kHostSettingsBindRows) : 12;
  for (int b = 0; b < rows; b++) {
    lm_copy_text(m->key_labels[0][b], kLauncherLabelSize, b < 12 ? kP1Defaults[b] : "(unbound)");
    lm_copy_text(m->key_labels[1][b], kLauncherLabelSize, "(unbound)");
    lm_copy_text(m->pad_labels[0][b], kLauncherLabelSize, "(unbound)");
    lm_copy_text(m->pad_labels[1][b], kLauncherLabelSize, "(unbound)");
  }
  memset(m->text_pairs, 0, sizeof(m->text_pairs));
}

}  // namespace

// A known console name decides first. For a missing or unknown name, the features offered decide:
// any one of the five tested below selects the PlayStation profile with 8 players, otherwise the
// SNES profile with 2 is used. The result is never null, player_limit must not be null, and a
// limit of 0 marks a handheld.
const SystemProfile *launcher_profile_for_console(const char *console_name, const LauncherHostDescriptor *d,
                                                  int *player_limit) {
  if (!d) {
    *player_limit = 2;
    return &kSystemProfileSnes;
  }
  if (text_set(console_name)) {
    for (const ConsoleRow &r : kConsoleRows) {
      if (lps_streq_ci(console_name, r.name) || (r.alias && lps_streq_ci(console_name, r.alias))) {
        *player_limit = r.limit;
        return r.profile;
      }
    }
  }
  const bool psx_like = d->offers_pad_modes || d->offers_window_size || d->offers_renderer ||
                        d->offers_supersampling || d->bios_required;
  *player_limit = psx_like ? 8 : 2;
  return psx_like ? &kSystemProfilePsx : &kSystemProfileSnes;
}

// Starts from a zeroed model, so calling it again drops all earlier state. Null settings are
// allowed: the repairs turn the zeros into usable values, such as a rewind depth of 50. A null
// descriptor gives a two-player SNES model without optional features.
void launcher_model_init(LauncherModel *m, const HostSettings *settings, const LauncherHostDescriptor *d,
                         const char *rom_guess) {
  if (!m) return;
  memset(m, 0, sizeof(*m));
  if (d) {
    copy_descriptor(m, d);
  } else {
    m->player_count = 2;
    m->game_title = "Unknown Game";
    m->region = "";
    m->media_label = "ROM";
    m->rom_cache_name = "rom.cfg";
    m->ff_speed_min = m->ff_speed_max = 2;
  }

  if (settings) memcpy(&m->settings, settings, sizeof(m->settings));
  repair_settings(m);
  seed_assist_bindings(m, d);
  repair_offered_filters(m);
  memset(m->settings.netplay_match_start, 0, sizeof(m->settings.netplay_match_start));
  netplay_names(m);
  netplay_page_defaults(m);

  // Kept exactly as the host gave them; launcher_model_restore_defaults does its own checks when
  // they are used.
  if (d && d->defaults) {
    memcpy(&m->defaults, d->defaults, sizeof(m->defaults));
    m->has_defaults = true;
  }

  HostSettings &s = m->settings;
  s.adaptive_view = (m->has_adaptive_view && s.adaptive_view) ? 1 : 0;
  for (int slot = 0; slot < 2; slot++) s.memcard_enabled[slot] = s.memcard_enabled[slot] >= 0 ? 1 : 0;

  int limit = 2;
  m->profile = launcher_profile_for_console(d ? d->console_name : nullptr, d, &limit);
  // A limit of 0 gives one player; otherwise the smaller of count and limit holds. visible_players
  // is at least 2, so a handheld has player_count 1 but visible_players 2.
  m->player_count = limit == 0 ? 1 : (m->player_count < limit ? m->player_count : limit);
  m->visible_players = m->player_count < 2 ? 2 : m->player_count;

  repair_pad_modes(m);
  repair_display(m);
  repair_devices(m);
  choose_media(m, rom_guess, d && d->rom_guess_named);

  m->view = kViewDashboard;
  m->action = kActionNone;
  m->config_player = 0;
  netplay_at_start(m);
  launcher_model_password_reload(m);
  launcher_model_refresh_bios_status(m);
  m->setup_job_progress = -1.0f;
  lm_prepare_toolchain_step(m);

  if (m->setup_enabled) {
    // Placed after the media choice and the BIOS refresh because it reads their results. A size
    // label of "--" counts as no usable media, as in launcher_model_can_launch. A BIOS that is not
    // accepted does not open setup while bios_needs_rebuild is set.
    m->setup_open = !m->media_selected || strcmp(m->media_size_label, "--") == 0 ||
                    (m->bios_offered && !m->bios_accepted && !m->bios_needs_rebuild) ||
                    (d && d->force_setup_wizard);
  }
  seed_labels(m);
}

// Hands back the whole settings block, including the repairs made at the start. With null settings
// the cartridge choice is still persisted.
void launcher_model_commit(LauncherModel *m, HostSettings *settings) {
  if (!m) return;
  if (settings) memcpy(settings, &m->settings, sizeof(*settings));
  lm_persist_cart_rom(m);
}

int launcher_model_can_restore_defaults(const LauncherModel *m) { return m && m->has_defaults ? 1 : 0; }

void launcher_model_request_restore_defaults(LauncherModel *m) {
  if (m && m->has_defaults) m->restore_confirm_open = true;
}

void launcher_model_cancel_restore_defaults(LauncherModel *m) {
  if (m) m->restore_confirm_open = false;
}

// Replaces the whole settings block, not just the visible page. The stored defaults were never
// repaired, so the rewind values and run-ahead are checked again here: a depth of 75 becomes 50.
void launcher_model_restore_defaults(LauncherModel *m) {
  if (!m || !m->has_defaults) return;
  memcpy(&m->settings, &m->defaults, sizeof(m->settings));
  HostSettings &s = m->settings;
  if (!rewind_depth_known(s.rewind_depth)) s.rewind_depth = 50;
  if (!rewind_interval_known(s.rewind_interval)) s.rewind_interval = 15;
  s.run_ahead = clamp_int(s.run_ahead, 0, 4);
  m->restore_confirm_open = false;
}

// An out-of-range view is ignored and the current one stays. Leaving the netplay page clears the
// mark that it was opened automatically; selecting it again while on it does not.
void launcher_model_set_view(LauncherModel *m, int view) {
  if (!m || view < 0 || view > 9) return;
  if (m->view == kViewNetplay && view != kViewNetplay) m->netplay_auto_opened = false;
  m->view = view;
}

// Views 8 and 9 are accepted by launcher_model_set_view but have no entry in the table, so they
// give "?".
const char *launcher_view_name(int view) { return (view >= 0 && view < 8) ? kViewNames[view] : "?"; }

void launcher_model_open_config(LauncherModel *m, int player) {
  if (!m) return;
  m->config_player = clamp_int(player, 0, 7);
  launcher_model_set_view(m, kViewController);
}

// Turning the skip off takes effect at once. Turning it on only opens the question, and the
// setting changes in launcher_model_skip_confirm.
void launcher_model_request_skip_toggle(LauncherModel *m) {
  if (!m) return;
  if (m->settings.skip_launcher)
    m->settings.skip_launcher = 0;
  else
    m->skip_confirm_open = true;
}

void launcher_model_skip_confirm(LauncherModel *m) {
  if (!m) return;
  m->settings.skip_launcher = 1;
  m->skip_confirm_open = false;
}

void launcher_model_skip_cancel(LauncherModel *m) {
  if (m) m->skip_confirm_open = false;
}

// Every condition must hold, and the first failure refuses. Disc consoles go by the disc verdict,
// where 0 and 3 block, and ignore the digests. For other consoles each kind of digest the host
// lists must match: with a CRC-32 and a SHA-1 listed, a match on one alone is not enough. The two
// CRC-32 values share one match flag.
int launcher_model_can_launch(const LauncherModel *m) {
  if (!m || !m->media_selected) return 0;
  if (strcmp(m->media_size_label, "--") == 0) return 0;
  if (m->media_rejected) return 0;
  if (m->rom_patch_offered && m->settings.rom_patch_enabled && !m->settings.rom_patch_path[0]) return 0;
  if (m->profile && m->profile->disc_media == 1) {
    if (m->disc_verdict == 0 || m->disc_verdict == 3) return 0;
  } else {
    if ((m->has_crc32 || m->has_crc32_alt) && !m->crc_match) return 0;
    if (m->sha256_count && !m->sha256_match) return 0;
    if (m->sha1_count && !m->sha1_match) return 0;
  }
  if (m->bios_offered && !m->bios_accepted) return 0;
  return m->setup_job_running ? 0 : 1;
}

// Asks for different things than launcher_model_can_launch: with more than one disc slot all must
// be ready, and the media must be prepared if the host requires it. Cartridge digests are not
// tested here but still hold back play.
int launcher_model_can_finish_setup(const LauncherModel *m) {
  if (!m || m->setup_job_running) return 0;
  if (!m->media_selected || !m->rom_path[0]) return 0;
  if (m->bios_offered && !m->bios_accepted) return 0;
  if (m->disc_count > 1 && launcher_model_discs_ready_count(m) != m->disc_count) return 0;
  if (m->setup_needs_prepared_media && !m->media_prepared) return 0;
  if (m->profile && m->profile->disc_media == 1) {
    if (m->disc_verdict == 0 || m->disc_verdict == 3) return 0;
    // Only disc consoles with netplay enabled need this extra check.
    if (m->netplay_enabled && !launcher_model_netplay_disc_ok(m)) return 0;
  }
  return 1;
}

// Repeats the check itself, so a call made too early writes no files and leaves setup open.
void launcher_model_finish_setup(LauncherModel *m) {
  if (!launcher_model_can_finish_setup(m)) return;
  lm_persist_setup_sidecars(m);
  m->setup_open = false;
  m->setup_status[0] = 0;
  m->setup_error[0] = 0;
}

// True when the host can prepare media, through either callback, but does not require it before
// setup ends.
int launcher_model_setup_media_confirm_only(const LauncherModel *m) {
  return m && m->setup_enabled && !m->setup_needs_prepared_media && (m->host_generate || m->host_prepare_disc) ? 1
                                                                                                                : 0;
}
