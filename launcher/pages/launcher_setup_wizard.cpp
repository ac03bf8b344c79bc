/*
 * Draws the setup dialogs of the launcher with ImGui, rebuilding them from LauncherModel on each
 * call. The entry point at the end polls the background job, then shows either the progress dialog
 * or the wizard, whose body is the built-in file picker, the toolchain page or the media page.
 * Pages keep no state of their own: checkboxes, buttons and picker callbacks write to the model or
 * start a job through it, and later calls draw the result. The page helpers must run between
 * BeginPopupModal and EndPopup, since some of them close the current popup. The console family,
 * derived from a free-form name, selects wording and a few controls.
 */
#include "launcher/pages/launcher_setup_wizard.h"

#include <cstdio>
#include <iterator>
#include <cstring>
#include <strings.h>

#include <cfloat>

#include "launcher/model/launcher_bios.h"
#include "launcher/model/launcher_bios_regen.h"
#include "launcher/model/launcher_jobs.h"
#include "launcher/model/launcher_media.h"
#include "launcher/window/launcher_i18n.h"
#include "launcher/window/launcher_imgui_shim.h"
#include "launcher/window/launcher_pick.h"
#include "launcher/window/launcher_widgets.h"

namespace {

const char *tr(const char *s) { return launcher_i18n_text(s); }
// Null and empty are treated alike, so callers can pass optional host strings straight from the
// model.
const char *or_text(const char *s, const char *fallback) { return s && *s ? s : fallback; }

// Tries the needle at each position of hay, ignoring case. Near the end strncasecmp stops at the
// terminator, so a needle longer than the remaining text is simply a mismatch. Both arguments must
// be non-null.
bool contains_ci(const char *hay, const char *needle) {
  const size_t n = strlen(needle);
  for (const char *p = hay; *p; p++)
    if (strncasecmp(p, needle, n) == 0) return true;
  return false;
}

// The text is passed as data, not as a format, so a percent sign in a path or an error message is
// drawn literally.
void text_colored(const LauncherColor &c, const char *text, bool wrapped = false) {
  ImGui::PushStyleColor(ImGuiCol_Text, th_vec(c));
  if (wrapped)
    ImGui::TextWrapped("%s", text);
  else
    ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

void gap(float h) { ImGui::Dummy(ImVec2(0, h)); }

// Ends with SameLine, so whatever the caller draws next lands to the right of the badge; in this
// code that is a path_line.
void badge(bool ok, const LauncherTheme &t) {
  text_colored(ok ? t.ok : t.warn, tr(ok ? "OK" : "Needed"));
  ImGui::SameLine();
}

// Takes the placeholder untranslated and translates it here, while a path is shown as it is. Null
// and empty paths both give the placeholder, which lets callers pass nullptr to hide a path.
void path_line(const char *path, const char *placeholder, float width, const LauncherTheme &t) {
  if (path && *path) {
    char buf[224];
    elide_left(path, width, buf, sizeof(buf));
    text_colored(t.text, buf);
  } else {
    text_colored(t.text_muted, tr(placeholder));
  }
}

// The closing gap is added even with no message, so the button row drawn next keeps its distance
// from the page body.
void status_lines(const LauncherModel *m, const LauncherTheme &t) {
  if (m->setup_status[0]) {
    gap(8);
    text_colored(t.ok, m->setup_status, true);
  }
  if (m->setup_error[0]) {
    gap(6);
    text_colored(t.warn, m->setup_error, true);
  }
  gap(14);
}

// Returns true only for a click while enabled. The tooltip explains why the button is off, so it
// appears only while disabled; pass nullptr when there is no reason to give.
bool disabled_button(const char *label, ImVec2 size, bool enabled, const char *tooltip) {
  ImGui::BeginDisabled(!enabled);
  const bool clicked = ImGui::Button(label, size);
  ImGui::EndDisabled();
  // ImGui reports a disabled item as not hovered unless AllowWhenDisabled is given, so without the
  // flag the explanation would not show.
  if (!enabled && tooltip && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("%s", tooltip);
  return clicked && enabled;
}

// Serves both the first install and an update. The update wording and the skip button need an
// installed pack, a newer one on offer and no earlier skip; skipping therefore turns the page back
// into its plain form if it is drawn again.
void toolchain_page(LauncherModel *m, const LauncherTheme &t, const char *title) {
  const bool update = m->toolchain_installed && m->toolchain_update_available && !m->toolchain_update_skipped;
  text_colored(t.accent, tr(update ? "Toolchain update" : "Build tools"));
  // One buffer is reused for several messages, so each must be drawn before the next snprintf
  // overwrites it.
  char line[512];
  if (update)
    snprintf(line, sizeof(line),
             tr("%s found a newer portable cmake/clang pack. Update now (recommended), keep your current install for "
                "this session, or install from an offline zip."),
             title);
  else
    snprintf(line, sizeof(line),
             tr("%s builds game sources on your machine. Install the portable cmake/clang pack (cmake-clang-v1), or "
                "provide a matching zip for offline setup."),
             title);
  text_colored(t.text_muted, line, true);
  gap(12);
  ImGui::TextUnformatted(tr("1. Portable toolchain"));
  // Only the release the host pins is installed, and only after its
  // archive's SHA-256 matched.
  if (m->toolchain_latest_version[0])
    snprintf(line, sizeof(line),
             tr("Automatic download fetches the pinned cmake-clang-v1 release %s and checks its SHA-256 before "
                "anything is unpacked. Uncheck to browse a local zip instead (it must be that same release)."),
             m->toolchain_latest_version);
  else
    snprintf(line, sizeof(line), "%s", tr(kToolchainNoPinText));
  text_colored(t.text_muted, line, true);
  // Shown as soon as either version is known, with a dash standing in for the missing one.
  if (update || m->toolchain_installed_version[0] || m->toolchain_latest_version[0]) {
    gap(4);
    snprintf(line, sizeof(line), tr("Installed: %s   Latest: %s"), or_text(m->toolchain_installed_version, "—"),
             or_text(m->toolchain_latest_version, "—"));
    text_colored(update ? t.warn : t.ok, line);
  }
  gap(6);
  // All three are needed for a download: a pin, its fetch entry and a known version. If one is
  // missing, the checkbox is not drawn and the zip route below is the one left.
  const bool can_download = m->toolchain_pin && m->toolchain_pin->fetch && m->toolchain_latest_version[0];
  if (can_download) {
    // Checkbox returns true just in the frame it is toggled and has by then written the new value.
    // The old error is thus cleared when the option is switched on, not on every frame it stays
    // on. The part of the label after ## is not displayed but does count towards the ImGui ID.
    if (ImGui::Checkbox(tr(update ? "Download toolchain update##tc" : "Download latest portable toolchain##tc"),
                        &m->toolchain_auto_download) &&
        m->toolchain_auto_download)
      m->setup_error[0] = 0;
  } else {
    // Forced off on each draw so that a leftover true cannot hide the zip selection when no
    // download is possible.
    m->toolchain_auto_download = false;
  }
  if (!m->toolchain_auto_download) {
    gap(8);
    ImGui::TextUnformatted(tr("Toolchain zip"));
    text_colored(t.text_muted, tr("Select the cmake-clang-v1-*.zip of the pinned release."), true);
    gap(4);
    badge(m->toolchain_zip_path[0] != 0, t);
    path_line(m->toolchain_zip_path, "(none selected)", 320, t);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12, 6));
    if (ImGui::Button(tr("Browse zip…##tc"), ImVec2(128, 32))) {
      PickRequest r;
      r.title = tr("Select cmake-clang-v1 toolchain zip");
      r.patterns = {"*.zip"};
      r.filter_desc = tr("Toolchain zip archives");
      r.start_path = m->toolchain_zip_path;
      r.in_setup = true;
      // The callback may run after this function has returned, so it captures the model pointer by
      // value; the model has to outlive the request. A null path means nothing was chosen and
      // leaves the previous zip and error as they were.
      r.on_done = [m](const char *path) {
        if (!path) return;
        lm_copy_text(m->toolchain_zip_path, sizeof(m->toolchain_zip_path), path);
        m->setup_error[0] = 0;
      };
      ui_pick(m, r);
    }
    ImGui::PopStyleVar();
  }
  status_lines(m, t);
  // The model decides whether the step may proceed; the tooltip only words that condition for the
  // user.
  if (disabled_button(tr(update ? "Update##tc_next" : "Next##tc_next"), ImVec2(140, 34),
                      launcher_model_can_advance_toolchain(m) != 0,
                      tr("Enable automatic download or select a toolchain zip")))
    launcher_model_start_ensure_toolchain(m);
  if (update) {
    ImGui::SameLine();
    if (ImGui::Button(tr("Skip for now##tc_skip"), ImVec2(140, 34))) launcher_model_skip_toolchain_update(m);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Keep the installed toolchain for this session."));
  }
  ImGui::SameLine();
  if (ImGui::Button(tr("Quit"), ImVec2(100, 34))) m->action = kActionQuit;
}

const char *const kDiscPatterns[] = {"*.cue", "*.bin", "*.img", "*.iso", "*.car", "*.chd"};

// The media step of a multi-disc set: one row per disc and the sibling search.
void disc_step(LauncherModel *m, const LauncherTheme &t, const char *step, int discs) {
  char line[256];
  snprintf(line, sizeof(line), tr("%s. Disc images (%d)"), step, discs);
  ImGui::TextUnformatted(line);
  // Counted once before the rows, so the heading and the search button further down work from the
  // same number within this call.
  const int located = launcher_model_discs_ready_count(m);
  snprintf(line, sizeof(line), tr("%d of %d located"), located, discs);
  text_colored(located < discs ? t.warn : t.ok, line);
  ImGui::SameLine();
  text_colored(t.text_muted, tr("- all discs are required."));
  const ImGuiStyle &st = ImGui::GetStyle();
  // Room for one framed row per disc plus the padding above and below, because the child has no
  // scrollbar. With 8 px padding and 27 px rows, three discs need 16 + 81 = 97 px.
  const float h = 2 * st.WindowPadding.y + discs * ImGui::GetFrameHeightWithSpacing();
  ImGui::BeginChild("##setup_discs", ImVec2(-1, h), true, ImGuiWindowFlags_NoScrollbar);
  for (int i = 0; i < discs; i++) {
    // Each row has a button with the same label; the row index in the ID stack keeps their ImGui
    // IDs apart.
    ImGui::PushID(i);
    const char *label = launcher_model_disc_label(m, i);
    text_colored(t.text, label ? label : "");
    ImGui::SameLine(72);
    // Leaves space for the 88 px button and a 12 px gap: with 500 px available, the path gets 400.
    const float w = ImGui::GetContentRegionAvail().x - 88 - 12;
    const char *path = launcher_model_disc_path(m, i);
    // A path is displayed only if the model also reports that disc as ready. Otherwise the row
    // falls back to the suggested file name, and then to the plain placeholder.
    if (launcher_model_disc_ready(m, i) && path && *path) {
      char buf[260];
      elide_left(path, w, buf, sizeof(buf));
      text_colored(t.text, buf);
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", path);
    } else if (const char *want = launcher_model_disc_suggested_name(m, i); want && *want) {
      text_colored(t.text_muted, want);
      if (ImGui::IsItemHovered()) ImGui::SetTooltip(tr("Look for a file named:\n%s"), want);
    } else {
      text_colored(t.text_muted, tr("(not selected)"));
    }
    // Places the button against the right edge of the content; 88 must match the button width
    // below and the width reserved for the path above.
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 88);
    if (ImGui::Button(tr("Browse"), ImVec2(88, 0))) {
      PickRequest r;
      char title[96];
      snprintf(title, sizeof(title), tr("Select %s (.cue/.bin/.car/.chd)"), label ? label : "");
      r.title = title;
      r.patterns.assign(std::begin(kDiscPatterns), std::end(kDiscPatterns));
      r.filter_desc = tr("Disc image (.cue .bin .img .iso .car .chd)");
      r.in_setup = true;
      // The row index is captured by value because the loop has moved on by the time the callback
      // may run.
      r.on_done = [m, i](const char *p) {
        if (p) launcher_model_set_disc_path(m, i, p);
      };
      ui_pick(m, r);
    }
    ImGui::PopID();
  }
  ImGui::EndChild();
  // The search needs one located disc to start from and at least one still absent. In a set of
  // four it is enabled with one, two or three located, and disabled with none or all four.
  const bool can_find = located > 0 && located < discs;
  ImGui::BeginDisabled(!can_find);
  if (ImGui::Button(tr("Find other discs"), ImVec2(150, 28))) {
    // The result goes into setup_status, which media_page prints through status_lines after this
    // step, so the message appears in the same frame.
    const int found = launcher_model_autofill_sibling_discs(m);
    if (found > 0)
      snprintf(m->setup_status, sizeof(m->setup_status), tr("Located %d more disc image(s)."), found);
    else
      snprintf(m->setup_status, sizeof(m->setup_status), "%s",
               tr("No sibling disc images found next to the one you picked -- browse for them."));
  }
  ImGui::EndDisabled();
  if (located == 0 && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("%s", tr("Pick one disc first, then this looks for the rest."));
}

// Lays out intro, BIOS step, media step, optional conversion step, messages and closing buttons,
// in that order. The flags read at the top decide which of these appear, and the model decides
// when setup may finish.
void media_page(LauncherModel *m, const LauncherTheme &t, const char *title, const char *media) {
  const SetupFamily fam = setup_console_family(m->console_name);
  const bool confirm_only = launcher_model_setup_media_confirm_only(m) != 0;
  const bool rebuild_needed = launcher_model_setup_needs_bios_regen(m);
  // The conversion step is left out when the user merely confirms earlier picks, even if the host
  // supplies a prepare or generate hook.
  const bool generate_mode = !confirm_only && (m->host_prepare_disc || m->host_generate);
  const bool bios = m->bios_offered;
  char line[512];
  // A needed rebuild takes precedence over the confirm text, so a build that meets both conditions
  // shows the rebuild message.
  if (rebuild_needed) {
    text_colored(t.accent, tr("Rebuild required for this BIOS"));
    snprintf(line, sizeof(line),
             tr("%s was built against a different BIOS. Keep your selection below and choose Generate & rebuild to "
                "compile this one in (you need a disc image for that), or switch back to OpenBIOS to play now."),
             title);
  } else if (confirm_only) {
    snprintf(line, sizeof(line), tr(bios ? "Confirm BIOS and %s" : "Confirm %s"), media);
    text_colored(t.accent, line);
    if (bios)
      snprintf(line, sizeof(line),
               tr("This build is already ready. Confirm a BIOS image and a playable %s below — previous picks were "
                  "cleared from settings."),
               media);
    else
      snprintf(line, sizeof(line),
               tr("This build is already ready. Confirm a playable %s below — the previous pick was cleared from "
                  "settings."),
               media);
  } else {
    text_colored(t.accent, tr("Setup required"));
    // Tested before the BIOS cases, so this family gets the text about a single file even if a
    // BIOS is offered. The cases after it go from specific families to the general wording.
    if (fam == kFamilySnes)
      snprintf(line, sizeof(line),
               tr("%s needs a playable Super Nintendo %s before you can launch. Pick your file below (you must "
                  "legally own this dump)."),
               title, media);
    else if (bios && fam == kFamilyPlayStation)
      snprintf(line, sizeof(line), tr("%s needs a %s to launch. You must legally own the dumps."), title, media);
    else if (bios && fam == kFamilyGba)
      snprintf(line, sizeof(line),
               tr("%s needs a Game Boy Advance BIOS dump and a playable %s before you can launch. Pick both below "
                  "(you must legally own these dumps)."),
               title, media);
    else if (bios)
      snprintf(line, sizeof(line),
               tr("%s needs a BIOS image and a playable %s before you can launch. Pick both below (you must legally "
                  "own these dumps)."),
               title, media);
    else
      snprintf(line, sizeof(line),
               tr("%s needs a playable %s before you can launch. Pick your file below (you must legally own this "
                  "dump)."),
               title, media);
  }
  text_colored(t.text_muted, line, true);
  gap(10);

  if (bios) {
    const char *label = fam == kFamilyGba ? "1. GBA BIOS (required)"
                        : fam == kFamilyPlayStation ? "1. PlayStation BIOS (optional)"
                                                    : "1. BIOS";
    const char *placeholder = fam == kFamilyPlayStation ? "OpenBIOS" : "(none selected)";
    ImGui::TextUnformatted(tr(label));
    // The badge follows the model's acceptance flag, not the presence of a path, so it can show OK
    // next to a placeholder.
    badge(m->bios_accepted, t);
    path_line(m->settings.bios_path, placeholder, 300, t);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12, 6));
    if (ImGui::Button(tr("Browse BIOS##setup"), ImVec2(120, 32)))
      request_bios_picker(m,
                          tr(fam == kFamilyGba ? "Select GBA BIOS (gba_bios.bin)"
                             : fam == kFamilyPlayStation ? "Select PlayStation BIOS (SCPH1001.BIN)"
                                                         : "Select BIOS file"),
                          true);
    if (fam == kFamilyPlayStation) {
      ImGui::SameLine();
      const bool has_path = m->settings.bios_path[0] != 0;
      ImGui::BeginDisabled(!has_path);
      if (ImGui::Button(tr("Use OpenBIOS##setup"), ImVec2(128, 32))) launcher_model_request_bios_path(m, "");
      ImGui::EndDisabled();
      if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s",
                          tr(has_path ? "Switch to bundled OpenBIOS (no rebuild)." : "OpenBIOS is already selected."));
    }
    ImGui::PopStyleVar();
    // An error and a pending rebuild share the warning colour; other status text stays muted.
    if (m->bios_status[0])
      text_colored(m->bios_error || m->bios_needs_rebuild ? t.warn : t.text_muted, m->bios_status, true);
    gap(12);
  }

  // Numbers shift with the BIOS section: media is step 2 and conversion step 3 when it is shown,
  // otherwise 1 and 2.
  const char *step = bios ? "2" : "1";
  const bool disc = m->profile && m->profile->disc_media == 1;
  // A selected file whose size label is still "--" does not count as usable. This drives the
  // badge, the track image hint and the prepare button.
  const bool usable = m->media_selected && strcmp(m->media_size_label, "--") != 0;
  // Sets of two or more use the row view; a count of zero or one uses the single picker below.
  const int discs = launcher_model_disc_count(m);
  if (discs > 1) {
    disc_step(m, t, step, discs);
  } else {
    snprintf(line, sizeof(line), tr("%s. %s image"), step, media);
    ImGui::TextUnformatted(line);
    text_colored(t.text_muted,
                 tr(fam == kFamilyGba ? "Select your verified Game Boy Advance ROM (.gba)."
                    : fam == kFamilySnes ? "Select your Super Nintendo ROM (.sfc / .smc)."
                                         : "Select your game ROM file."),
                 true);
    // For disc profiles the verdict counts too: a usable image with verdict 0 or 3 still shows
    // Needed. For other media the verdict is ignored.
    badge(usable && !(disc && (m->disc_verdict == 0 || m->disc_verdict == 3)), t);
    // Passing nullptr while nothing is selected keeps a leftover rom_path from being displayed as
    // the current choice.
    path_line(m->media_selected ? m->rom_path : nullptr, "(none selected)", 360, t);
    snprintf(line, sizeof(line), tr("Browse %s##setup"), media);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12, 6));
    if (ImGui::Button(line, ImVec2(128, 32))) {
      char pick_title[96];
      snprintf(pick_title, sizeof(pick_title),
               tr(fam == kFamilyPlayStation ? "Select %s (.cue/.bin/.car/.chd)" : "Select %s"), media);
      // Without a profile or patterns the picker gets null and zero, so the count never claims
      // entries that the array lacks.
      const SystemProfile *p = m->profile;
      const bool pats = p && p->file_pattern_count > 0;
      request_rom_picker(m, pick_title, pats ? p->file_patterns : nullptr, pats ? p->file_pattern_count : 0,
                         pats ? p->file_filter_desc : nullptr, true);
    }
    ImGui::PopStyleVar();
    if (fam == kFamilyPlayStation && usable) {
      const char *dot = strrchr(m->rom_path, '.');
      // Compares the last extension without regard to case, so "game.BIN" brings up the hint and
      // "game.cue" does not. It is advice only and does not block the next step.
      if (dot && (strcasecmp(dot, ".bin") == 0 || strcasecmp(dot, ".img") == 0)) {
        snprintf(line, sizeof(line),
                 tr("You picked a track image (%s). Prefer the matching .cue in the same folder so multitrack discs "
                    "are handled correctly."),
                 dot);
        text_colored(t.warn, line, true);
      }
    }
  }

  if (generate_mode) {
    gap(12);
    snprintf(line, sizeof(line), "%s. %s", bios ? "3" : "2",
             m->prepare_title && *m->prepare_title ? m->prepare_title : tr("Convert raw dump (optional)"));
    ImGui::TextUnformatted(line);
    text_colored(t.text_muted,
                 or_text(m->prepare_hint, tr("If your disc image is a raw dump that this game cannot boot directly, "
                                             "convert it here. Output is written next to the game.")),
                 true);
    // A label from the host wins; otherwise it depends on whether preparing also rebuilds, and
    // then on the console family.
    const char *label = or_text(m->prepare_label, m->prepare_rebuilds && m->host_rebuild ? "Generate & rebuild…"
                                                  : fam == kFamilyPlayStation   ? "Prepare disc…"
                                                                                : "Convert raw dump…");
    char tip[96];
    snprintf(tip, sizeof(tip), tr("Select a verified %s first"), media);
    // Either the media already chosen above is the input, and the button waits until it is usable,
    // or the step opens a picker of its own and the job starts from its callback.
    if (m->prepare_uses_media) {
      if (disabled_button(tr(label), ImVec2(240, 32), usable, tip)) launcher_model_start_prepare_disc(m, m->rom_path);
    } else if (ImGui::Button(tr(label), ImVec2(240, 32))) {
      PickRequest r;
      r.title = tr("Select raw disc dump to convert");
      r.patterns = {"*.cue", "*.iso", "*.bin", "*.img", "*.car", "*.chd", "*.*"};
      r.filter_desc = tr("Disc dump");
      r.in_setup = true;
      r.on_done = [m](const char *path) {
        if (path) launcher_model_start_prepare_disc(m, path);
      };
      ui_pick(m, r);
    }
  }

  status_lines(m, t);
  if (m->toolchain_management) {
    if (ImGui::Button(tr("Back"), ImVec2(100, 34))) {
      // Zero makes draw_setup_wizard_modal choose the toolchain page on its next call. Clearing
      // the skip lets the update be offered again, and clearing both messages keeps this page's
      // text from showing up there.
      m->toolchain_step_done = 0;
      m->toolchain_update_skipped = false;
      m->setup_error[0] = 0;
      m->setup_status[0] = 0;
    }
    ImGui::SameLine();
  }
  // The closing row has three forms: rebuild or switch BIOS when no conversion step offers the
  // rebuild, finish automatically once prepared media is in place, or a button the user presses.
  if (rebuild_needed && !generate_mode) {
    // A null blocker means the rebuild can start; otherwise the same string is the reason shown as
    // the tooltip.
    const char *blocker = launcher_model_setup_bios_regen_blocker(m);
    if (disabled_button(tr("Generate & rebuild"), ImVec2(220, 34), blocker == nullptr, blocker))
      launcher_model_setup_start_bios_regen(m);
    ImGui::SameLine();
    if (ImGui::Button(tr("Use OpenBIOS"), ImVec2(130, 34))) launcher_model_request_bios_path(m, "");
  } else if (m->setup_needs_prepared_media) {
    // There is no button here: setup ends on the first draw where the model allows it. A requested
    // relaunch holds this back, so the wizard does not finish while that action is pending.
    if (launcher_model_can_finish_setup(m) && m->action != kActionRelaunch) {
      launcher_model_finish_setup(m);
      ImGui::CloseCurrentPopup();
    }
  } else {
    char label[64];
    if (confirm_only)
      snprintf(label, sizeof(label), tr(bios ? "Confirm BIOS and %s" : "Confirm %s"), media);
    else
      snprintf(label, sizeof(label), "%s", tr("Continue to launcher"));
    // The first matching reason wins, so a missing file is mentioned before a running job or a
    // BIOS problem. If the model refuses for another reason, the tip stays empty and the button is
    // disabled without a tooltip.
    char tip[128] = "";
    if (!m->media_selected || !m->rom_path[0])
      snprintf(tip, sizeof(tip), tr("Select a %s first"), media);
    else if (m->setup_job_running)
      snprintf(tip, sizeof(tip), "%s", tr("Wait for the current job to finish"));
    else if (bios && m->bios_needs_rebuild)
      snprintf(tip, sizeof(tip), "%s", tr("Generate & rebuild with this BIOS first, or switch to OpenBIOS"));
    else if (bios && !m->bios_accepted)
      snprintf(tip, sizeof(tip), "%s", tr("BIOS check required"));
    if (disabled_button(label, ImVec2(220, 34), launcher_model_can_finish_setup(m) != 0, tip[0] ? tip : nullptr)) {
      launcher_model_finish_setup(m);
      ImGui::CloseCurrentPopup();
    }
  }
  ImGui::SameLine();
  if (ImGui::Button(tr("Quit"), ImVec2(100, 34))) m->action = kActionQuit;
}

}  // namespace

// Looks for case-insensitive substrings and returns the first family that matches, so a longer
// name such as "Sony PlayStation (USA)" still resolves. Null, empty and unrecognised names give
// the generic family, which has neutral wording.
SetupFamily setup_console_family(const char *name) {
  if (!name || !*name) return kFamilyGeneric;
  if (contains_ci(name, "PLAYSTATION") || contains_ci(name, "psx") || contains_ci(name, "ps1"))
    return kFamilyPlayStation;
  if (contains_ci(name, "GAME BOY ADVANCE") || contains_ci(name, "gba")) return kFamilyGba;
  if (contains_ci(name, "SUPER NINTENDO") || contains_ci(name, "snes")) return kFamilySnes;
  return kFamilyGeneric;
}

// Copies the text whole if its measured height is within the limit; otherwise a binary search over
// byte lengths finds the longest prefix that fits with an ellipsis added. Measuring is left to the
// callback, so the search does not depend on a font. With 10 ASCII bytes of which 6 fit, it tries
// 5, 8, 6 and 7 and settles on 6. If no prefix fits, just the ellipsis is written.
void setup_fit_two_lines(const char *text, float limit, const std::function<float(const char *, size_t)> &height,
                         char *out, size_t out_size) {
  const size_t len = strlen(text);
  if (height(text, len) <= limit) {
    snprintf(out, out_size, "%s", text);
    return;
  }
  // Measures the candidate with its ellipsis, because the added character can itself cause another
  // line.
  auto fits = [&](size_t n) {
    char buf[300];
    snprintf(buf, sizeof(buf), "%.*s…", (int)n, text);
    return height(buf, strlen(buf)) <= limit;
  };
  // UTF-8 continuation bytes have the form 10xxxxxx. For "é", bytes C3 A9, a cut at 1 sees A9, and
  // A9 & C0 is 80, so that cut would split the character.
  auto inside = [&](size_t n) { return n < len && ((unsigned char)text[n] & 0xC0) == 0x80; };
  size_t lo = 0, hi = len;
  while (lo < hi) {
    // Rounds up so the range shrinks even when two values remain: with lo 3 and hi 4 it probes 4,
    // whereas rounding down would probe 3 again without end.
    const size_t probe = (lo + hi + 1) / 2;
    size_t mid = probe;
    while (mid > lo && inside(mid)) mid--;
    // Backing up to a character start reached lo, so no boundary lies between lo and the probe.
    // Those lengths are dropped; measuring lo again would make no progress.
    if (mid == lo) {
      hi = probe - 1;
      continue;
    }
    if (fits(mid))
      lo = mid;
    else
      hi = mid - 1;
  }
  while (lo > 0 && inside(lo)) lo--;
  snprintf(out, out_size, "%.*s…", (int)lo, text);
}

// Shows the running job with its title, status and progress bar, and has no button to cancel or
// close it. The caller decides when it is drawn; theme and model must be non-null.
void draw_setup_progress_modal(LauncherModel *m, const LauncherTheme *theme) {
  const LauncherTheme &t = *theme;
  const char *id = "Setup progress";
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(480, 0));
  // False means the popup is not open yet. It is then requested for a later call, and the early
  // return skips EndPopup, which ImGui allows only after a successful begin.
  if (!ImGui::BeginPopupModal(id, nullptr,
                              ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse |
                                  ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize)) {
    if (m->setup_job_running) ImGui::OpenPopup(id);
    return;
  }
  // The dialog is 480 wide; an auto-sized window would otherwise shrink to
  // what the wrapped texts leave it.
  const float wrap_w = 480.0f - 2 * ImGui::GetStyle().WindowPadding.x;
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap_w);
  text_colored(t.accent, m->setup_job_title[0] ? m->setup_job_title : or_text(m->prepare_label, tr("Setup")));
  char line[256];
  snprintf(line, sizeof(line), tr("Please wait — %s is working. Do not close this window."),
           or_text(m->game_title, "this game"));
  text_colored(t.text_muted, line, true);
  gap(14);
  const char *status = m->setup_status[0] ? m->setup_status : tr("Working…");
  // The colour is picked from the wording of the status, case included, so rewording a job's
  // messages can change how they are displayed.
  const bool warning =
      strncmp(status, "WARNING", 7) == 0 || strstr(status, "Do not close") || strstr(status, "DO NOT");
  // One extra pixel absorbs rounding: with 16 px lines the limit is 33, which admits two lines
  // (32) and rejects three (48).
  const float limit = 2 * ImGui::GetTextLineHeight() + 1;
  char fitted[260];
  // Measures with the same wrap width that the dialog draws with; a different width would make the
  // two-line result wrong on screen.
  setup_fit_two_lines(
      status, limit,
      [&](const char *s, size_t n) { return ImGui::CalcTextSize(s, s + n, false, wrap_w).y; }, fitted,
      sizeof(fitted));
  const ImVec2 start = ImGui::GetCursorPos();
  text_colored(warning ? t.warn : t.accent, fitted, true);
  // Moves to a fixed offset below the status whatever its real height, so the bar does not jump
  // when the text changes between one line and two.
  ImGui::SetCursorPos(ImVec2(start.x, start.y + limit));
  gap(8);
  // A negative progress means there is no known fraction, and the bar shows the model's spin value
  // instead.
  const float shown = m->setup_job_progress >= 0.0f ? m->setup_job_progress : m->setup_job_spin;
  ImGui::ProgressBar(shown, ImVec2(wrap_w, 14), "");
  if (m->setup_error[0]) {
    gap(8);
    text_colored(t.warn, m->setup_error, true);
  }
  ImGui::PopTextWrapPos();
  ImGui::EndPopup();
}

void draw_setup_wizard_modal(LauncherModel *m, const LauncherTheme *theme) {
  // A running job keeps the dialogs alive even after setup_open has been cleared, so its progress
  // stays visible and it continues to be polled.
  if (!m || !m->setup_enabled || !(m->setup_open || m->setup_job_running)) return;
  // Comes before the job check so that the branch below works with the state after polling; a job
  // found finished here no longer gets the progress dialog.
  launcher_model_poll_prepare_disc(m);
  if (m->setup_job_running) {
    draw_setup_progress_modal(m, theme);
    return;
  }
  const char *id = "First-run setup";
  // Read once, so the window width, wrap width and page choice agree for the whole frame even if a
  // page opens the picker while being drawn.
  const bool browser = g_picker.open && g_picker.in_setup;
  const ImGuiViewport *vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(browser ? 720.0f : 640.0f, 0));
  // The height follows the content but is capped at 92% of the work area, so 1000 px allows at
  // most 920.
  ImGui::SetNextWindowSizeConstraints(ImVec2(520, 0), ImVec2(FLT_MAX, 0.92f * vp->WorkSize.y));
  if (!ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove)) {
    if (m->setup_open) ImGui::OpenPopup(id);
    return;
  }
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + (browser ? 720.0f : 640.0f) - 2 * ImGui::GetStyle().WindowPadding.x);
  const char *title = or_text(m->game_title, "this game");
  const char *media = or_text(m->media_label, "ROM");
  // An open picker replaces the page, whichever step requested it. After that, the toolchain step
  // comes before media as long as it is managed here and not marked done.
  if (browser)
    draw_builtin_rom_picker_contents(m, theme, true);
  else if (m->toolchain_management && m->toolchain_step_done == 0)
    toolchain_page(m, *theme, title);
  else
    media_page(m, *theme, title, media);
  ImGui::PopTextWrapPos();
  // A button or callback on the page may have just started a job. The wizard must be closed before
  // EndPopup, because CloseCurrentPopup acts on the popup being drawn.
  if (m->setup_job_running) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
  // Called after EndPopup so the progress popup is opened at the same ImGui ID level as in the
  // early branch above; from inside the wizard its ID would differ and the next frame would not
  // find it.
  if (m->setup_job_running) draw_setup_progress_modal(m, theme);
}
