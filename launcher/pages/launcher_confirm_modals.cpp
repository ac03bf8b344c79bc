// The credits page and the router's confirmations (BIOS switch, BIOS
// needed to play, the two rebuild jobs, skip-launcher, restore-defaults);
// each dialog is opened while its model flag is set and its buttons call
// the model operations that clear the flag.
#include <cstdio>

#include "launcher/model/launcher_bios.h"
#include "launcher/model/launcher_bios_regen.h"
#include "launcher/model/launcher_jobs.h"
#include "launcher/pages/launcher_ui_pages.h"
#include "launcher/window/launcher_page_kit.h"

namespace {

using namespace page_kit;

// Opens the popup while `flag` is set (centred on first appearance) and
// closes it once the flag has been cleared; true while it is open.
bool begin_confirm(const char *title, bool flag) {
  // Opening is tied to the flag and not to a click, so the popup comes back if ImGui closes it
  // while the model still has the flag set. A dialog goes away for good only once its flag is
  // cleared.
  if (flag && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
  const ImGuiViewport *vp = ImGui::GetMainViewport();
  // The 0.5 pivot puts the window's own centre on the given point: a viewport at 0,0 of 1280 by
  // 720 gives 640,360. It has to be set before the Begin call it applies to.
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));
  // A false result from BeginPopupModal means no window was begun, so callers return at once
  // without calling EndPopup.
  if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return false;
  // The flag was cleared while the popup was still open, for instance by a button in the previous
  // frame. The popup has already been begun here, so it must also be ended here, because callers
  // skip EndPopup on false.
  if (!flag) {
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return false;
  }
  // From here the caller owns the open popup and must finish with ImGui::EndPopup.
  return true;
}

// Text wrapped at `width` units from the current position.
void wrapped_at(float width, const char *text) {
  // ImGui takes the wrap position as a window-local x and not as a width, so the cursor is added:
  // at x 8 with width 420 the text wraps at 428.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
}

void wrapped_at_in(const LauncherColor &c, float width, const char *text) {
  // The colour is pushed around the text alone and popped at once, so widgets drawn later keep the
  // theme's colour.
  ImGui::PushStyleColor(ImGuiCol_Text, th_vec(c));
  wrapped_at(width, text);
  ImGui::PopStyleColor();
}

// "<caption> <path>" or "<caption> OpenBIOS", then the BIOS status.
void bios_selection_lines(const LauncherModel *m, const LauncherTheme &t, const char *caption, const char *path,
                          float width) {
  vgap(8);
  // An empty path stands for OpenBIOS, the same convention the Use OpenBIOS button relies on when
  // it requests "".
  if (path[0]) {
    text_in(t.text_muted, tr(caption));
    ImGui::SameLine();
    // wrapped_at adds the cursor position back, so the path wraps at `width` from the window's
    // left edge and not from the end of the caption. With the cursor at 90 and width 420, 330 is
    // passed and the edge is 90 + 330 = 420.
    wrapped_at(width - ImGui::GetCursorPosX(), path);
  } else {
    char line[128];
    snprintf(line, sizeof(line), "%s %s", tr(caption), tr("OpenBIOS"));
    text_in(t.text_muted, line);
  }
  if (m->bios_status[0]) {
    vgap(6);
    wrapped_at_in(t.warn, width, m->bios_status);
  }
  vgap(12);
}

// "Generate & rebuild…" of both BIOS dialogs: enabled with a game image
// and the host's rebuild callbacks; while disabled, hovering says why.
bool bios_generate_button(const LauncherModel *m) {
  // Both the selected flag and a non-empty path are required; either one alone leaves the button
  // disabled.
  const bool media = m->media_selected && m->rom_path[0];
  const bool enabled = media && m->host_can_rebuild;
  ImGui::BeginDisabled(!enabled);
  const bool clicked = ImGui::Button(tr("Generate & rebuild…"), ImVec2(200, 32));
  ImGui::EndDisabled();
  // ImGui reports a disabled item as not hovered unless asked otherwise, so without this flag the
  // explanation would never appear.
  if (!enabled && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    // The host's reason is tested first: when both the callbacks and the disc are missing, the
    // user is told about the host, since choosing a disc would not enable the button.
    const char *why = !m->host_can_rebuild
                          ? "Generate is unavailable (project/SDK not found).\nLaunch from Thessary Launcher, or run the "
                            "game from its source tree (src/current)."
                          : media ? "Generate is unavailable." : "Select a disc image first";
    ImGui::SetTooltip("%s", tr(why));
  }
  return clicked && enabled;
}

}  // namespace

void draw_bios_confirm_modal(LauncherModel *m, const LauncherTheme *t) {
  // The translated title is also the popup's ImGui ID, so begin_confirm uses the same string to
  // query, open and begin it.
  if (!begin_confirm(tr("Switch BIOS?"), m->bios_confirm_open)) return;
  wrapped_at(420, tr("This retail BIOS is not compiled into the current build yet. Generate & rebuild will emit its "
                     "BIOS C and rebuild the game binary with your current disc and toolchain. OpenBIOS switches "
                     "never need this — use Use OpenBIOS instead."));
  // Shows the path waiting for confirmation, whereas the play prompt shows the path already stored
  // in the settings.
  bios_selection_lines(m, *t, "Selected:", m->bios_pending_path, 420);
  if (bios_generate_button(m)) launcher_model_bios_confirm_accept(m);
  ImGui::SameLine();
  if (ImGui::Button(tr("Use OpenBIOS"), ImVec2(130, 32))) {
    // Cancel comes before the new request, so it cannot undo anything the request leaves in the
    // model.
    launcher_model_bios_confirm_cancel(m);
    launcher_model_request_bios_path(m, "");
  }
  ImGui::SameLine();
  // Escape counts as Cancel. It is asked for only while this dialog is open, because begin_confirm
  // has already returned true.
  if (ImGui::Button(tr("Cancel"), ImVec2(100, 32)) || launcher_escape_take_for_modal())
    launcher_model_bios_confirm_cancel(m);
  ImGui::EndPopup();
}

void draw_bios_play_prompt_modal(LauncherModel *m, const LauncherTheme *t) {
  if (!begin_confirm(tr("BIOS not ready to Play"), m->bios_play_prompt_open)) return;
  wrapped_at(440, tr("The selected retail BIOS is not compiled into this build. Generate & rebuild with it (same disc "
                     "and toolchain), switch to OpenBIOS to Play without rebuilding, or cancel and keep the current "
                     "selection."));
  bios_selection_lines(m, *t, "Current selection:", m->settings.bios_path, 440);
  if (bios_generate_button(m)) launcher_model_bios_play_generate(m);
  ImGui::SameLine();
  // One model call covers this choice, where the switch dialog needs a cancel followed by a
  // request.
  if (ImGui::Button(tr("Use OpenBIOS"), ImVec2(130, 32))) launcher_model_bios_play_use_openbios(m);
  ImGui::SameLine();
  if (ImGui::Button(tr("Cancel"), ImVec2(100, 32)) || launcher_escape_take_for_modal())
    launcher_model_bios_play_cancel(m);
  ImGui::EndPopup();
}

void draw_pgo_confirm_modal(LauncherModel *m, const LauncherTheme *t) {
  if (!begin_confirm(tr("Optimize FMV Playback?"), m->pgo_confirm_open)) return;
  wrapped_at(460, tr("This will rebuild an instrumented binary, run the intro FMV in PGO training mode (video window "
                     "open — do not close or interact with it), then rebuild the game with those profiles. "
                     "Existing generated C is reused; the setup wizard is not run."));
  vgap(8);
  wrapped_at_in(t->warn, 460, tr("Expect several minutes. Keep this launcher open until training finishes, then the "
                                 "optimized binary relaunches."));
  vgap(6);
  wrapped_at_in(t->text_muted, 460,
                tr("Each peer may run this independently for rollback netplay. Digests must still match."));
  // The button does not close the popup itself; begin_confirm does so on the next frame that finds
  // pgo_confirm_open cleared.
  if (ImGui::Button(tr("Start training"), ImVec2(160, 32))) launcher_model_pgo_confirm_accept(m);
  ImGui::SameLine();
  if (ImGui::Button(tr("Cancel"), ImVec2(100, 32)) || launcher_escape_take_for_modal())
    launcher_model_pgo_confirm_cancel(m);
  ImGui::EndPopup();
}

void draw_fmv_timing_confirm_modal(LauncherModel *m, const LauncherTheme *t) {
  if (!begin_confirm(tr("Apply FMV Timing Opt?"), m->fmv_timing_confirm_open)) return;
  wrapped_at(460, tr("This regenerates game C from game.toml (including load_charge_batch for VLC leaves), then "
                     "rebuilds. It does not disable load-delay and does not run PGO training."));
  vgap(8);
  wrapped_at_in(t->warn, 460, tr("Expect a few minutes for generate + rebuild. The launcher will relaunch the new "
                                 "binary when done."));
  vgap(6);
  wrapped_at_in(t->text_muted, 460,
                tr("Both peers need the same load_charge_batch setting for matching rollback digests."));
  if (ImGui::Button(tr("Generate & rebuild"), ImVec2(180, 32))) launcher_model_fmv_timing_confirm_accept(m);
  ImGui::SameLine();
  if (ImGui::Button(tr("Cancel"), ImVec2(100, 32)) || launcher_escape_take_for_modal())
    launcher_model_fmv_timing_confirm_cancel(m);
  ImGui::EndPopup();
}

void draw_credits(LauncherModel *m, const LauncherTheme *t) {
  // Size 0,0 with AutoResizeY takes the full available width and lets the height follow the text.
  ImGui::BeginChild("credits_page", ImVec2(0, 0), kShimChildBorders | ImGuiChildFlags_AutoResizeY);
  eyebrow_tracked("CREDITS");
  // A null pointer and an empty string are treated alike, so the page always has text to show.
  const char *text = m->credits_text && *m->credits_text ? m->credits_text
                                                          : tr("Credits have not been supplied for this title.");
  wrapped_in(t->text, text);
  ImGui::EndChild();
}

void draw_skip_confirm_modal(LauncherModel *m, const LauncherTheme *) {
  if (!begin_confirm(tr("Skip the launcher on boot?"), m->skip_confirm_open)) return;
  wrapped_at(420, tr("The launcher will no longer appear - the game boots straight in. Run with \"--launcher\" or set "
                     "\"SkipLauncher = 0\" in config.ini to bring it back."));
  ImGui::Spacing();
  if (ImGui::Button(tr("Cancel"), ImVec2(120, 0)) || launcher_escape_take_for_modal()) {
    launcher_model_skip_cancel(m);
    // Closes the popup in this same frame instead of waiting for begin_confirm. That lasts only if
    // the model call above has cleared the flag, as a flag still set would reopen the dialog on
    // the next frame.
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  if (ImGui::Button(tr("Skip on Boot"), ImVec2(140, 0))) {
    launcher_model_skip_confirm(m);
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void draw_restore_confirm_modal(LauncherModel *m, const LauncherTheme *) {
  if (!begin_confirm(tr("Restore default settings?"), m->restore_confirm_open)) return;
  wrapped_at(420, tr("This resets display, audio, controller, and launcher choices. Your selected ROM, SRAM, and "
                     "save states are not changed."));
  ImGui::Spacing();
  if (ImGui::Button(tr("Cancel"), ImVec2(120, 0)) || launcher_escape_take_for_modal()) {
    // Same pattern as the skip dialog: the model call comes first, then the popup is closed
    // directly.
    launcher_model_cancel_restore_defaults(m);
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  if (ImGui::Button(tr("Restore Defaults"), ImVec2(150, 0))) {
    launcher_model_restore_defaults(m);
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}
