// The chat panel of the online page (server chat) and of the lobby room
// (lobby chat): the log the back end keeps, without the lines of ignored
// players, and the input field, kept in emoji display form.
#include <cstring>
#include <string>

#include "launcher/emoji/launcher_emoji_text.h"
#include "launcher/netplay/korvex_moderation.h"
#include "launcher/netplay/launcher_netplay.h"
#include "launcher/window/launcher_i18n.h"
#include "launcher/window/launcher_widgets.h"

// Only leading and trailing spaces are cut, so "  hi " is sent as "hi". True means there was text
// and a back end to take it, even if the send was refused; a refusal keeps the typed text in the
// field for another try.
bool np_chat_send(LauncherModel *m, const ChatPanelIo *io, char *input, const char *failure_text) {
  const char *start = input;
  while (*start == ' ') start++;
  size_t len = strlen(start);
  while (len > 0 && start[len - 1] == ' ') len--;
  if (len == 0) return false;
  const std::string trimmed(start, len);
  char plain[kEmojiRestoreSize];
  emoji_restore(trimmed.c_str(), plain);
  if (!io || !io->send) return false;
  if (io->send(io->user_data, plain) == 0) {
    input[0] = 0;
  } else {
    np_set_status(m, "%s", failure_text ? failure_text : "");
  }
  return true;
}

void draw_chat_panel(LauncherModel *m, const LauncherTheme *theme, const ChatPanelIo *io, const char *id,
                     const char *title, const char *empty_note, const char *hint, const char *failure_text,
                     char *input, size_t input_size, int *last_sequence, bool *focus_request) {
  const LauncherTheme &t = *theme;
  ImGui::PushID(id);
  np_text_colored(t.heading, title);
  ImGui::Spacing();

  const float frame_h = ImGui::GetFrameHeight();
  // Leaves room below the log for the input row: with 400 pixels free and a 24-pixel frame the log
  // gets 366.
  float log_h = ImGui::GetContentRegionAvail().y - (frame_h + 10.0f);
  if (log_h < 80.0f) log_h = 80.0f;
  ImGui::BeginChild("##chat_log", ImVec2(0, log_h), true);
  ImGui::PushTextWrapPos(0.0f);
  const int count = (io && io->count) ? io->count(io->user_data) : 0;
  int sequence = 0;
  if (count <= 0) {
    np_text_colored(t.text_muted, empty_note, true);
  } else {
    for (int i = 0; i < count; i++) {
      ChatLine line{};
      if (!io->get || !io->get(io->user_data, i, &line)) continue;
      // The back end fills these fixed buffers, so each gets a terminator before it is read as a
      // string.
      line.sender[63] = line.line_id[39] = line.account_id[39] = line.text[255] = 0;
      // Recorded before the ignore test, so a hidden line still counts as the newest one.
      sequence = line.sequence;
      ImGui::PushID(i);
      if (line.system) {
        const ImVec4 muted = th_vec(t.text_muted);
        np_text(line.text, 640, &muted, true);
      } else if (!line.self && korvex_moderation_is_ignored(line.account_id)) {
        // an ignored or blocked player's line is not shown
      } else {
        const ImVec4 name_color = th_vec(line.self ? t.ok : t.accent);
        np_text(line.sender[0] ? line.sender : "?", 128, &name_color);
        if (!line.self) np_player_menu(m, theme, line.account_id, line.sender, line.line_id);
        ImGui::SameLine(0, 6);
        np_text(line.text, 640, nullptr, true);
      }
      ImGui::PopID();
    }
  }
  // Scrolls only when the last sequence number changed, which lets the player read back in
  // between. It has to run before EndChild, because it acts on the current window.
  if (last_sequence && sequence != *last_sequence) {
    ImGui::SetScrollHereY(1.0f);
    *last_sequence = sequence;
  }
  ImGui::PopTextWrapPos();
  ImGui::EndChild();

  float field_w = ImGui::GetContentRegionAvail().x - 80.0f;
  if (field_w < 40.0f) field_w = 40.0f;
  ImGui::SetNextItemWidth(field_w);
  if (focus_request && *focus_request) {
    // Acts on the next widget, so it must stay directly before the input field.
    ImGui::SetKeyboardFocusHere();
    *focus_request = false;
  }
  const ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackEdit;
  const size_t size = input_size < 256 ? input_size : 256;
  const bool entered =
      ImGui::InputTextWithHint("##chat_edit", launcher_i18n_text(hint), input, size, flags, emoji_input_callback);
  // Enter takes the focus from the field; asking for it again on the next frame lets the player
  // type on. A click on Send does not do this.
  if (entered && focus_request) *focus_request = true;
  ImGui::SameLine(0, 8);
  const bool clicked = ImGui::Button(launcher_i18n_text("Send"), ImVec2(72, 0));
  if (entered || clicked) np_chat_send(m, io, input, failure_text);
  ImGui::PopID();
}
