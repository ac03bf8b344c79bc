// Wherever the netplay screens list a player: the right-click player menu,
// the country flag before a name, the push of the blocked accounts to the
// back end, and the "Ignored & Blocked" dialog over the moderation list.
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/emoji/korvex_emoji.h"
#include "launcher/emoji/launcher_emoji_text.h"
#include "launcher/netplay/korvex_moderation.h"
#include "launcher/netplay/launcher_netplay.h"
#include "launcher/window/launcher_i18n.h"
#include "launcher/window/launcher_widgets.h"

namespace {

// Draws player names, flags and moderation controls with ImGui, frame by frame. Player text goes
// through np_text, which runs it through emoji_display, while fixed labels go through
// np_text_colored, which translates them. The player menu and the moderation dialog both change
// the list through korvex_moderation_set and tell no one; np_push_blocks notices the change by
// comparing the current list with s_last. The menu opens the dialog only by raising
// moderation_list_open, which draw_moderation_list_modal reads when it is drawn.
bool s_was_connected = false;
// The list text last handed to set_blocked_accounts. It counts only while s_was_connected is true.
char s_last[10496];

const char *tr(const char *text) { return launcher_i18n_text(text); }

}  // namespace

// Lowering the flag is what forces a new push: the next connected np_push_blocks then skips its
// comparison.
void np_people_reset_for_tests() {
  s_was_connected = false;
  s_last[0] = 0;
}

// max_bytes sizes the buffer emoji_display writes into, so it limits the converted text and not
// the input. A size of 0 becomes 1, so there is still a buffer to write to.
void np_text(const char *text, size_t max_bytes, const ImVec4 *color, bool wrapped) {
  std::string shown(max_bytes > 0 ? max_bytes : 1, '\0');
  emoji_display(text ? text : "", shown.data(), shown.size());
  if (color) ImGui::PushStyleColor(ImGuiCol_Text, *color);
  // TextWrapped takes a format, so the text is passed as an argument; a percent sign in a player's
  // name must not be read as a conversion.
  if (wrapped)
    ImGui::TextWrapped("%s", shown.c_str());
  else
    ImGui::TextUnformatted(shown.c_str());
  if (color) ImGui::PopStyleColor();
}

// The text is looked up by tr, so this is for the launcher's own strings; names and chat belong in
// np_text.
void np_text_colored(const LauncherColor &color, const char *text, bool wrapped, float wrap_width) {
  ImGui::PushStyleColor(ImGuiCol_Text, th_vec(color));
  if (wrapped) {
    // ImGui wants a wrap position in window coordinates, not a width: with the cursor at 20 and a
    // wrap_width of 300 the text wraps at 320. Passing 0 wraps at the window's edge.
    ImGui::PushTextWrapPos(wrap_width > 0 ? ImGui::GetCursorPosX() + wrap_width : 0.0f);
    ImGui::TextUnformatted(tr(text));
    ImGui::PopTextWrapPos();
  } else {
    ImGui::TextUnformatted(tr(text));
  }
  ImGui::PopStyleColor();
}

// The caller's want flag is the master state and the popup follows it. On true the caller draws
// the content and must call ImGui::EndPopup; on false it must not.
bool np_begin_modal(const char *name, bool want, float width, bool *close_box) {
  if (want && !ImGui::IsPopupOpen(name)) ImGui::OpenPopup(name);
  if (!ImGui::IsPopupOpen(name)) return false;
  const ImGuiViewport *vp = ImGui::GetMainViewport();
  // The centre pivot and ImGuiCond_Always keep the dialog centred while auto-resize changes its
  // height.
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  if (width > 0) ImGui::SetNextWindowSize(ImVec2(width, 0));
  bool open = true;
  if (!ImGui::BeginPopupModal(name, close_box ? &open : nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    // After a click on the close box ImGui has already ended the popup. The caller's flag must
    // drop too, or the next frame would open it again.
    if (close_box && !open) *close_box = false;
    return false;
  }
  // CloseCurrentPopup works only between begin and end, so a dropped flag is handled after the
  // popup has begun.
  if (!want) {
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return false;
  }
  return true;
}

// Call this right after drawing the item to be right-clicked, because BeginPopupContextItem
// attaches to the last item. The account and line ids on the ID stack keep the menus of several
// lines by one player apart.
void np_player_menu(LauncherModel *m, const LauncherTheme *theme, const char *account_id, const char *name,
                    const char *line_id) {
  if (!m || m->netplay_mode != 2) return;
  const LauncherTheme &t = *theme;
  const char *account = account_id ? account_id : "";
  const char *shown_name = (name && *name) ? name : "Player";
  ImGui::PushID(account);
  ImGui::PushID(line_id ? line_id : "");
  if (ImGui::BeginPopupContextItem("##player_menu")) {
    np_text(shown_name, 128, nullptr);
    ImGui::Separator();
    if (!*account) {
      np_text_colored(t.text_muted, "Signed-out players cannot be ignored:");
      np_text_colored(t.text_muted, "there is no account to remember.");
    } else {
      const int level = korvex_moderation_level(account);
      const bool blocked = level == kModerationBlocked;
      // Ticked at either level, as blocking includes ignoring, and greyed out while blocked so
      // that a click cannot lower a block to nothing.
      if (ImGui::MenuItem(tr("Ignore Player"), nullptr, level != 0, !blocked))
        korvex_moderation_set(account, shown_name, level == 0 ? kModerationIgnored : 0);
      if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", tr(blocked ? "Already blocked, which includes this"
                                           : "Hide their chat. They can still be in your lobby."));
      // Unblocking goes to level 0, not back to ignored, even if the player was ignored before the
      // block.
      if (ImGui::MenuItem(tr("Block Player"), nullptr, blocked))
        korvex_moderation_set(account, shown_name, blocked ? 0 : kModerationBlocked);
      if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", tr("Hide their chat, hide them from the lists, and ask the matchmaker not to pair you."));
    }
    const KorvexLauncherCNetplayCallbacks *np = np_table(m);
    if (line_id && *line_id && np && np->report_message) {
      ImGui::Separator();
      if (ImGui::MenuItem(tr("Report Message..."))) {
        snprintf(m->report_line_id, sizeof(m->report_line_id), "%.39s", line_id);
        snprintf(m->report_target, sizeof(m->report_target), "%s", shown_name);
        // Reason, note and error are cleared so that nothing from an earlier report shows up in
        // this one.
        m->report_reason = 0;
        m->report_note[0] = 0;
        m->report_error[0] = 0;
        m->report_open = true;
      }
      if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", tr("Send this line to the server's moderation queue. The server records what IT "
                                   "relayed, not text from here."));
    }
    ImGui::Separator();
    if (ImGui::MenuItem(tr("Moderation list..."))) m->moderation_list_open = true;
    ImGui::EndPopup();
  }
  ImGui::PopID();
  ImGui::PopID();
}

// Ends with SameLine, so the caller draws the name next. A code that does not start with two ASCII
// letters draws nothing and leaves the layout alone.
void np_draw_country_flag(const LauncherTheme *theme, const char *code) {
  if (!code) return;
  char a = code[0], b = a ? code[1] : 0;
  // Takes its argument by reference and upper-cases it in place, so "de" and "DE" give the same
  // flag.
  const auto letter = [](char &c) {
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    return c >= 'A' && c <= 'Z';
  };
  if (!letter(a) || !letter(b)) return;
  const char *backend = korvex_emoji_backend_name();
  const bool platform_or_none = strcmp(backend, "none") == 0 || strcmp(backend, "directwrite") == 0;
  // With these two backends a flag missing from korvex_emoji_flags_has is shown as muted text such
  // as "[DE]".
  if (platform_or_none && !korvex_emoji_flags_has(a, b)) {
    char text[8];
    snprintf(text, sizeof(text), "[%c%c]", a, b);
    ImGui::PushStyleColor(ImGuiCol_Text, th_vec(theme->text_muted));
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
  } else {
    // The two regional-indicator symbols: U+1F1E6 + (letter - 'A').
    const char flag[9] = {'\xF0', '\x9F', '\x87', (char)(0xA6 + (a - 'A')),
                          '\xF0', '\x9F', '\x87', (char)(0xA6 + (b - 'A')), 0};
    // Only the last byte of each symbol varies: D gives 0xA6 + 3 = 0xA9, and Z gives 0xBF, the
    // highest UTF-8 continuation byte, so the first three bytes hold for the whole alphabet.
    np_text(flag, 32, nullptr);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%c%c", a, b);
  }
  ImGui::SameLine(0, 6);
}

void np_push_blocks(LauncherModel *m) {
  const KorvexLauncherCNetplayCallbacks *np = np_table(m);
  if (!np || !np->set_blocked_accounts) return;
  if (!(np->is_connected && np->is_connected(np->user_data))) {
    // Forgetting the connection makes the first call after a reconnect send the list even if it
    // has not changed.
    s_was_connected = false;
    return;
  }
  char list[sizeof(s_last)];
  korvex_moderation_blocked_list(list, sizeof(list));
  if (s_was_connected && strcmp(list, s_last) == 0) return;
  np->set_blocked_accounts(np->user_data, list);
  memcpy(s_last, list, sizeof(s_last));
  s_was_connected = true;
}

void draw_moderation_list_modal(LauncherModel *m, const LauncherTheme *theme) {
  if (!np_begin_modal("Ignored & Blocked", m->moderation_list_open, 520)) return;
  const LauncherTheme &t = *theme;
  const int count = korvex_moderation_count();
  if (count == 0) {
    np_text_colored(t.text_muted, "Nobody is ignored or blocked.");
    np_text_colored(t.text_muted, "Right-click a player's name to add one.");
  } else {
    np_text_colored(t.text_muted,
                    "Names are only labels -- the list follows the account, so renaming does not escape it.", true);
    if (ImGui::BeginTable("##mod_list", 3, ImGuiTableFlags_RowBg)) {
      ImGui::TableSetupColumn(tr("Player"), ImGuiTableColumnFlags_WidthStretch);
      ImGui::TableSetupColumn(tr("State"), ImGuiTableColumnFlags_WidthFixed, 90);
      ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, 90);
      for (int i = 0; i < count; i++) {
        char id[40], label[64];
        int level = 0;
        if (!korvex_moderation_get(i, id, sizeof(id), label, sizeof(label), &level)) continue;
        ImGui::PushID(i);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        np_text(label[0] ? label : "(unknown)", 128, nullptr);
        ImGui::TableNextColumn();
        if (level == kModerationBlocked)
          np_text_colored(t.warn, "Blocked");
        else
          np_text_colored(t.text_muted, "Ignored");
        ImGui::TableNextColumn();
        const bool removed = ImGui::Button(tr("Remove"), ImVec2(84, 0));
        // Popped before the removal is handled, so the break below leaves the ID stack balanced.
        ImGui::PopID();
        if (removed) {
          korvex_moderation_set(id, label, 0);
          break;  // the list changed under the table
        }
      }
      ImGui::EndTable();
    }
  }
  // Only the flag drops here; np_begin_modal closes the popup on the next call.
  if (ImGui::Button(tr("Close"), ImVec2(120, 0))) m->moderation_list_open = false;
  ImGui::EndPopup();
}
