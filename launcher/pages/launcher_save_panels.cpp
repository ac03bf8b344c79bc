/*
 * Draws the launcher's save data: a battery save and password row or memory card slots, depending
 * on the profile, and a panel for each port with a Transfer Pak. The drawing code reads the model
 * afresh in each frame and hands changes to launcher_model functions. Chosen files come back
 * through picker callbacks, where a null path means that nothing is changed. Two pieces of state
 * live here between calls: the password being edited and a fill-height request that lasts for one
 * draw of the save panel.
 */
#include "launcher/pages/launcher_save_panels.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "launcher/model/launcher_save_data.h"
#include "launcher/pages/launcher_ui_pages.h"
#include "launcher/window/launcher_i18n.h"
#include "launcher/window/launcher_imgui_shim.h"
#include "launcher/window/launcher_pick.h"
#include "launcher/window/launcher_textures.h"
#include "launcher/window/launcher_widgets.h"

// A request for the next panel_save_draw to use the height left over. Both ways out of that
// function clear it, so a caller has to set it again before each draw that should fill.
// draw_memcard_slot reads it too, so it must not be cleared before the slots are drawn.
bool g_save_fill_h = false;

namespace {

const char *tr(const char *s) { return launcher_i18n_text(s); }

void muted(const LauncherTheme *t, const char *text) {
  ImGui::PushStyleColor(ImGuiCol_Text, th_vec(t->text_muted));
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

// Accepts both kinds of slash, so "C:\saves\a.srm" gives "a.srm". The result points into path and
// lasts no longer than it. A path ending in a slash gives an empty string, which callers must
// expect. path must not be null.
const char *file_part(const char *path) {
  const char *base = path;
  for (const char *p = path; *p; p++)
    if (*p == '/' || *p == '\\') base = p + 1;
  return base;
}

// The password line's state, by the names the design gives it, put back by
// launcher_save_panels_reset with g_save_fill_h. Host-side.
bool s_pw_editing = false;
// Holds the draft while the line is being edited. The model's text changes only on Save, so Cancel
// has nothing to undo.
char s_pw_buf[128];

// One entry of the pak combo. body draws the pak's panel and is null for a kind that has nothing
// to show.
struct PakKind {
  int kind;
  const char *label;
  void (*body)(LauncherModel *, const LauncherTheme *, int);
};
// panel_tpak_draw takes the Transfer Pak as element 1, and pak_kind_picker knows it by kind 1.
// Entries can be added after it, but it must keep both its place and its number.
const PakKind kPakKinds[] = {{0, "None", nullptr}, {1, "Transfer Pak", pak_body_transfer}};

// Takes up the same box with or without a texture, so a picture that failed to load doesn't shift
// what stands around it.
void texture_or_space(const LauncherTexture &tex, float box_w, float box_h) {
  if (launcher_texture_usable(tex))
    image_fit(tex, box_w, box_h);
  else
    ImGui::Dummy(ImVec2(box_w, box_h));
}

void elided_text(const char *text, float width, const LauncherColor &c) {
  char buf[320];
  elide_left(text, width, buf, sizeof(buf));
  ImGui::PushStyleColor(ImGuiCol_Text, th_vec(c));
  ImGui::TextUnformatted(buf);
  ImGui::PopStyleColor();
}

}  // namespace

// Works out the card width and how many cards go side by side. Slot counts other than 1 and 2 are
// treated as 2. With a gap of 10, a width of 640 gives 650 / 310 = 2 cards of 300, while 500 gives
// one per row. card_width may be null.
int memcard_cards_per_row(float avail, float s, int slots, float *card_width) {
  const int n = (slots == 1 || slots == 2) ? slots : 2;
  const int g = std::max(1, (int)((avail + s) / (s + 300.0f)));
  float w = 300.0f;
  int per_row = 2;
  if (std::min(n, g) == 1) {
    // Reached when there is one slot or room for one card. Only here can a card be narrower than
    // 300: a width of 250 gives one card of 250.
    w = std::min(avail, 300.0f);
    per_row = std::min(n, std::max(1, (int)((avail + s) / (s + w))));
  }
  if (card_width) *card_width = w;
  return per_row;
}

// A name that fits is copied as it is, and so is any name when max_w is 0 or less. Otherwise one
// byte at a time comes off the end until the rest fits with its ellipsis: "game.srm" is tried as
// "game.srm…", then "game.sr…". If nothing fits, the ellipsis stands alone.
void save_name_fit(const char *name, float max_w, char *out, size_t out_size) {
  if (max_w <= 0 || ImGui::CalcTextSize(name).x <= max_w) {
    snprintf(out, out_size, "%s", name);
    return;
  }
  for (int n = (int)strlen(name); n >= 1; n--) {
    snprintf(out, out_size, "%.*s…", n, name);
    if (ImGui::CalcTextSize(out).x <= max_w) return;
  }
  snprintf(out, out_size, "…");
}

void draw_save_row(LauncherModel *m, const LauncherTheme *t) {
  // Either path is enough to show the password line. The line and the battery save below it are
  // independent, so a game can have one, both or neither.
  const bool pw = (m->password_text_path && *m->password_text_path) || (m->password_save_path && *m->password_save_path);
  if (pw) {
    const char *caption = m->password_caption && *m->password_caption ? m->password_caption
                          : m->password_title && *m->password_title ? m->password_title
                                                                    : "Password";
    muted(t, tr(caption));
    ImGui::SameLine(t->pad);
    if (s_pw_editing) {
      // Leaves room for two buttons of 84 (168) and the two gaps before them. In a narrow panel
      // the field still keeps 80.
      ImGui::SetNextItemWidth(std::max(80.0f, ImGui::GetContentRegionAvail().x - 168 - 2 * t->gap_small));
      ImGui::InputText("##pwedit", s_pw_buf, sizeof(s_pw_buf));
      ImGui::SameLine(0, t->gap_small);
      if (ImGui::Button(tr("Save"), ImVec2(84, 30))) {
        launcher_model_password_commit(m, s_pw_buf);
        s_pw_editing = false;
      }
      ImGui::SameLine(0, t->gap_small);
      if (ImGui::Button(tr("Cancel"), ImVec2(84, 30))) s_pw_editing = false;
    } else {
      if (m->password_text[0])
        ImGui::TextUnformatted(m->password_text);
      else
        muted(t, tr("(Not set)"));
      ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 84);
      if (ImGui::Button(tr("Edit"), ImVec2(84, 30))) {
        // The draft starts from the stored text each time, so nothing from a cancelled edit comes
        // back.
        snprintf(s_pw_buf, sizeof(s_pw_buf), "%s", m->password_text);
        s_pw_editing = true;
      }
    }
    if (!m->sram_offered) return;
    ImGui::Dummy(ImVec2(0, 4));
  }
  if (!m->sram_offered) return;
  muted(t, tr("Save"));
  ImGui::SameLine(76);
  // The file is tried again in each frame, so the row follows a save that appears or disappears
  // while the page is open. The Clear button below depends on the same result.
  const bool exists = m->sram_path && m->sram_path[0] && lm_file_opens(m->sram_path);
  if (exists) {
    // The name gets what the two buttons and the gaps leave. With 500 available, a small gap of 8
    // and a gap of 16, that is 500 - 176 - 16 = 308.
    const float max_w = ImGui::GetContentRegionAvail().x - (t->gap_small + 168) - t->gap;
    char name[512];
    save_name_fit(file_part(m->sram_path), max_w, name, sizeof(name));
    ImGui::TextUnformatted(name);
  } else {
    muted(t, tr("no save yet"));
  }
  ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 168 - t->gap_small);
  if (ImGui::Button(tr("Import"), ImVec2(84, 30)))
    ui_pick_file(m, "Import SRAM save", {"*.srm", "*.sav"}, "Battery save (.srm .sav)", [m](const char *path) {
      if (path) launcher_model_import_sram(m, path);
    });
  ImGui::SameLine(0, t->gap_small);
  ImGui::BeginDisabled(!exists);
  if (ImGui::Button(tr("Clear"), ImVec2(84, 30))) launcher_model_clear_sram(m);
  ImGui::EndDisabled();
}

void draw_memcard_slot(LauncherModel *m, const LauncherTheme *t, int slot) {
  ImGui::PushID(slot);
  const bool enabled = m->settings.memcard_enabled[slot] != 0;
  // Bit i is set when block i of the card is in use, for i from 0 to 14. A mask of 5 has bits 0
  // and 2 set and is shown as "2 / 15".
  const uint16_t mask = launcher_model_memcard_blocks_used(m, slot);
  int used = 0;
  for (int i = 0; i < 15; i++) used += (mask >> i) & 1;
  const bool fill = g_save_fill_h;
  float H = 108, def_w = 97.4634f;
  if (fill) {
    const ImVec2 a = ImGui::GetContentRegionAvail();
    // The picture may take up to half the width, and 110 of the height is kept for the block
    // squares and buttons. 1.1081082 turns a width into a height and 0.902439 turns it back. A
    // region of 300 by 400 gives min(166.2, 290) = 166.2 high and 150 wide. The height is then
    // held between 92 and 200.
    const float v = std::min(a.x * 0.5f * 1.1081082f, a.y - 110);
    if (v < 92) {
      H = 92;
      def_w = 83.0244f;
    } else {
      H = std::min(v, 200.0f);
      def_w = 0.902439f * H;
    }
  }
  const ImVec2 top = ImGui::GetCursorScreenPos();
  float pic_w = def_w;
  if (launcher_texture_usable(g_memcard)) {
    // A loaded picture keeps its own proportions at height H. def_w is only for the empty space
    // that replaces it.
    pic_w = H * g_memcard.width / g_memcard.height;
    ImGui::Image((ImTextureID)(intptr_t)g_memcard.id, ImVec2(pic_w, H));
  } else {
    ImGui::Dummy(ImVec2(def_w, H));
  }
  // Remembers where the cursor stood under the picture. The text beside it is placed by absolute
  // positions, which would otherwise lose the point where the block squares begin.
  const ImVec2 after = ImGui::GetCursorScreenPos();
  const float x = top.x + pic_w + 14;
  ImGui::SetCursorScreenPos(ImVec2(x, top.y));
  bool on = enabled;
  if (ImGui::Checkbox(tr("Enabled"), &on)) launcher_model_toggle_memcard(m, slot);
  ImGui::SetCursorScreenPos(ImVec2(x, top.y + ImGui::GetFrameHeight() + 10));
  const char *path = m->settings.memcard_path[slot];
  const char *base = file_part(path);
  char name[48];
  // With no path, or one that ends in a slash, the slot gets a numbered name such as "Memory Card
  // 1". A file name is cut to 39 bytes.
  if (!path[0] || !*base)
    snprintf(name, sizeof(name), "%s %d", tr("Memory Card"), slot + 1);
  else
    snprintf(name, sizeof(name), "%.39s", base);
  ImGui::PushStyleColor(ImGuiCol_Text, th_vec(enabled ? t->accent : t->text_muted));
  ImGui::TextUnformatted(name);
  ImGui::PopStyleColor();
  ImGui::SetCursorScreenPos(ImVec2(x, top.y + ImGui::GetFrameHeight() + 10 + ImGui::GetTextLineHeight() + 6));
  char count[16];
  snprintf(count, sizeof(count), "%d / 15", used);
  muted(t, count);

  ImGui::SetCursorScreenPos(ImVec2(top.x, after.y + 14));
  // Dims the widgets of a disabled card, but leaves them working, so a file can be chosen before
  // the card is enabled. The squares go straight to the draw list and get the same factor through
  // th_u32.
  ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * (enabled ? 1.0f : 0.4f));
  // Fifteen squares have 14 gaps of 4, which is 56. A width of 326 gives (326 - 56) / 15 = 18, the
  // largest size, and narrower cards get smaller squares.
  const float D = std::min(18.0f, (ImGui::GetContentRegionAvail().x - 56) / 15);
  const ImVec2 g0 = ImGui::GetCursorScreenPos();
  ImDrawList *dl = ImGui::GetWindowDrawList();
  const float alpha = enabled ? 1.0f : 0.4f;
  for (int i = 0; i < 15; i++) {
    const ImVec2 a(g0.x + i * (D + 4), g0.y), b(a.x + D, a.y + D);
    dl->AddRectFilled(a, b, th_u32((mask >> i) & 1 ? t->accent : t->field, alpha), 3);
    dl->AddRect(a, b, th_u32(t->border, alpha), 3, 0, 1);
  }
  ImGui::Dummy(ImVec2(15 * D + 56, D));
  // When filling, the spare height goes in here and pushes the buttons to the bottom, with 32 left
  // for them. The gap is never less than 16.
  ImGui::Dummy(ImVec2(0, fill ? std::max(16.0f, ImGui::GetContentRegionAvail().y - 32) : 16.0f));
  const float bw = (ImGui::GetContentRegionAvail().x - t->gap_small) / 2;
  if (ImGui::Button(tr("Browse"), ImVec2(bw, 32)))
    ui_pick_file(m, "Select memory card image", {"*.mcd", "*.mcr", "*.mc"}, "PS1 memory card (.mcd .mcr .mc)",
                 [m, slot](const char *p) {
                   if (p) launcher_model_set_memcard_path(m, slot, p);
                 });
  ImGui::SameLine(0, t->gap_small);
  if (ImGui::Button(tr("New"), ImVec2(bw, 32))) {
    PickRequest r;
    r.mode = 1;
    r.title = "Create new memory card";
    r.patterns = {"*.mcd", "*.mcr", "*.mc"};
    r.filter_desc = "PS1 memory card (.mcd)";
    r.on_done = [m, slot](const char *p) {
      if (p) launcher_model_new_memcard(m, slot, p);
    };
    ui_pick(m, r);
  }
  ImGui::PopStyleVar();
  ImGui::PopID();
}

void panel_save_draw(LauncherModel *m, const LauncherTheme *t) {
  // Only save kind 2 uses memory cards. Any other kind, and a launcher without a profile, gets the
  // single save row.
  if (!m->profile || m->profile->save_kind != 2) {
    ImGui::BeginChild("save", ImVec2(0, 0), kShimChildBorders | ImGuiChildFlags_AutoResizeY);
    eyebrow_tracked(tr("SAVES"));
    draw_save_row(m, t);
    ImGui::EndChild();
    g_save_fill_h = false;
    return;
  }
  const float s = t->gap_small;
  float w = 300;
  const int slots = m->profile->memcard_slots;
  const int per_row = memcard_cards_per_row(ImGui::GetContentRegionAvail().x, s, slots, &w);
  // Filling needs more than 180 of height. Below that the cards size themselves to their content.
  const bool fill = g_save_fill_h && ImGui::GetContentRegionAvail().y > 180;
  // Must treat slot counts as memcard_cards_per_row does, where anything but 1 means two cards, or
  // the layout and the number of cards drawn would differ.
  const int n = slots == 1 ? 1 : 2;
  for (int k = 0; k < n; k++) {
    if (k == 1) {
      if (per_row == 1)
        ImGui::Dummy(ImVec2(0, s));
      else
        ImGui::SameLine(0, s);
    }
    char outer[8], inner[8];
    snprintf(outer, sizeof(outer), "mcc%d", k);
    snprintf(inner, sizeof(inner), "mcp%d", k);
    if (fill) {
      const float h = ImGui::GetContentRegionAvail().y;
      // The outer child sets the height, and the inner one, with a height of 0, takes all of it.
      // Scrolling is off in the inner child, so the mouse wheel doesn't move the card's content.
      ImGui::BeginChild(outer, ImVec2(w, h), false, ImGuiWindowFlags_NoBackground);
      ImGui::BeginChild(inner, ImVec2(w, 0), true, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
      draw_memcard_slot(m, t, k);
      ImGui::EndChild();
      ImGui::EndChild();
    } else {
      ImGui::BeginChild(outer, ImVec2(w, 0), ImGuiChildFlags_AutoResizeY, ImGuiWindowFlags_NoBackground);
      ImGui::BeginChild(inner, ImVec2(w, 0), kShimChildBorders | ImGuiChildFlags_AutoResizeY);
      draw_memcard_slot(m, t, k);
      ImGui::EndChild();
      ImGui::EndChild();
    }
  }
  g_save_fill_h = false;
}

void pak_kind_picker(LauncherModel *m, int port, float width) {
  ImGui::PushID("pak");
  const bool on = launcher_model_tpak_enabled(m, port);
  ImGui::SetNextItemWidth(width);
  if (ImGui::BeginCombo("##pakkind", tr(on ? "Transfer Pak" : "None"))) {
    for (const PakKind &k : kPakKinds) {
      const bool current = (k.kind == 1) == on;
      // The model offers a toggle, not a setter. Picking the entry that is already current must
      // therefore do nothing, or choosing "Transfer Pak" again would switch it off.
      if (ImGui::Selectable(tr(k.label), current) && !current) launcher_model_toggle_tpak(m, port);
    }
    ImGui::EndCombo();
  }
  ImGui::PopID();
}

// Null comes back both for "None" and for an unknown kind, so a caller has to test the result
// before calling it.
PakBodyFn pak_kind_body(int kind) {
  for (const PakKind &k : kPakKinds)
    if (k.kind == kind) return k.body;
  return nullptr;
}

void pak_body_transfer(LauncherModel *m, const LauncherTheme *t, int port) {
  const ImVec2 p0 = ImGui::GetCursorScreenPos();
  const float W = std::min(ImGui::GetContentRegionAvail().x, 420.0f);
  // A is the width to the right of the pak picture, which takes 88 plus a gap of 12. B is what the
  // text has after the cartridge icon, 28 plus 4. At the full width of 420 they are 320 and 288.
  // The positions below count from p0 with the same offsets.
  const float A = std::max(80.0f, W - 100), B = A - 32;
  const bool cart = m->settings.tpak_rom_path[port][0] != 0;
  const TpakInspection &info = m->tpak_info[port];
  const bool info_ok = m->tpak_info_ok[port];
  texture_or_space(g_tpak, 88, 112);
  ImGui::SetCursorScreenPos(ImVec2(p0.x + 100, p0.y));
  // Only a colour from 1 to 4 out of a successful inspection is used. Everything else falls back
  // to picture 0, which also keeps the index within the pictures meant for it.
  const int colour = cart && info_ok && info.colour >= 1 && info.colour <= 4 ? info.colour : 0;
  texture_or_space(g_cart[colour], 28, 28);
  ImGui::SetCursorScreenPos(ImVec2(p0.x + 132, p0.y + 2));
  // A cartridge that couldn't be inspected, or has no title, is still shown by its file name.
  if (cart)
    elided_text(info_ok && info.title[0] ? info.title : file_part(m->settings.tpak_rom_path[port]), B, t->text);
  else
    elided_text(tr("Empty"), B, t->text_muted);
  ImGui::SetCursorScreenPos(ImVec2(p0.x + 132, p0.y + 2 + ImGui::GetTextLineHeight() + 4));
  char line[200];
  if (cart && info_ok && info.save_desc[0]) {
    if (info.cart_id[0])
      snprintf(line, sizeof(line), "%.32s  ·  ID %.16s", info.save_desc, info.cart_id);
    else
      snprintf(line, sizeof(line), "%.32s", info.save_desc);
  } else {
    snprintf(line, sizeof(line), "%s", tr(cart ? "No save data" : "No cartridge"));
  }
  elided_text(line, B, t->text_muted);
  ImGui::SetCursorScreenPos(ImVec2(p0.x + 100, p0.y + 48));
  if (ImGui::Button(tr(cart ? "Change cartridge..." : "Insert cartridge..."), ImVec2(A, 28)))
    ui_pick_file(m, "Select Game Boy cartridge", {"*.gb", "*.gbc"}, "Game Boy cartridge (.gb .gbc)",
                 [m, port](const char *p) {
                   if (p) launcher_model_set_tpak_rom(m, port, p);
                 });
  if (!cart) {
    // Leaves the cursor below the 112 high picture, as the last button ends above that. The
    // battery save part needs a cartridge, so it is left out.
    ImGui::SetCursorScreenPos(ImVec2(p0.x, p0.y + 122));
    return;
  }
  ImGui::SetCursorScreenPos(ImVec2(p0.x + 100, p0.y + 80));
  if (ImGui::Button(tr("Remove"), ImVec2(A, 26))) {
    launcher_model_clear_tpak(m, port);
    // If clearing also switched the pak off, it is switched on again. Remove thus takes out the
    // cartridge and leaves an empty Transfer Pak, so its panel stays on the page.
    if (!launcher_model_tpak_enabled(m, port)) launcher_model_toggle_tpak(m, port);
  }
  ImGui::SetCursorScreenPos(ImVec2(p0.x, p0.y + 122));
  muted(t, tr("Battery save"));
  const char *save = m->settings.tpak_save_path[port];
  // An empty save path stands for the default. "Use default" below sets it back by storing an
  // empty string.
  elided_text(save[0] ? file_part(save) : tr("Default (runtime chooses)"), W, t->text);
  const float bw = (W - t->gap_small) / 2;
  if (ImGui::Button(tr("Browse save..."), ImVec2(bw, 26)))
    ui_pick_file(m, "Select battery save", {"*.srm"}, "Game Boy battery save (.srm)", [m, port](const char *p) {
      if (p) launcher_model_set_tpak_save(m, port, p);
    });
  ImGui::SameLine(0, t->gap_small);
  if (ImGui::Button(tr("Use default"), ImVec2(bw, 26))) launcher_model_set_tpak_save(m, port, "");
}

void panel_tpak_draw(LauncherModel *m, const LauncherTheme *t) {
  const int P = launcher_model_pak_ports(m);
  if (P < 1) return;
  // Collects the ports whose pak is on, at most four, so the cards close up when a port in between
  // has none. The port number is kept because the caption and the settings need it.
  int ports[4], count = 0;
  for (int p = 0; p < P && count < 4; p++)
    if (launcher_model_tpak_enabled(m, p)) ports[count++] = p;
  if (!count) return;
  const float g = t->gap, A = ImGui::GetContentRegionAvail().x;
  // std::clamp needs an upper bound of at least 1, which the return above ensures. With 940, a gap
  // of 20 and two paks, 960 / 320 = 3 is cut to 2, so each card is (940 - 20) / 2 = 460 wide.
  const int e = std::clamp((int)((A + g) / (300 + g)), 1, count);
  float w = (A - (e - 1) * g) / e;
  if (w < 1) w = A;
  for (int k = 0; k < count; k++) {
    const int p = ports[k];
    if (k > 0) {
      if (k % e)
        ImGui::SameLine(0, g);
      else
        ImGui::Dummy(ImVec2(0, g));
    }
    char outer[8], inner[8];
    // The child names use the port, not the position k, so a card keeps its identity when another
    // port's pak is switched on or off.
    snprintf(outer, sizeof(outer), "pk%d", p);
    snprintf(inner, sizeof(inner), "pak%d", p);
    ImGui::BeginChild(outer, ImVec2(w, 0), ImGuiChildFlags_AutoResizeY, ImGuiWindowFlags_NoBackground);
    ImGui::BeginChild(inner, ImVec2(w, 0), kShimChildBorders | ImGuiChildFlags_AutoResizeY);
    ImGui::PushID(p);
    char caption[64];
    snprintf(caption, sizeof(caption), "%s %d - %s", "PLAYER", p + 1, kPakKinds[1].label);
    // Turns the mixed-case label into the heading's capitals: port 0 reads "PLAYER 1 - TRANSFER
    // PAK". The cast to unsigned char is needed because toupper is undefined for negative values.
    for (char *c = caption; *c; c++) *c = (char)toupper((unsigned char)*c);
    eyebrow_tracked(caption);
    kPakKinds[1].body(m, t, p);
    ImGui::PopID();
    ImGui::EndChild();
    ImGui::EndChild();
  }
}

void launcher_save_panels_reset() {
  g_save_fill_h = false;
  s_pw_editing = false;
  // Emptying the first byte is enough, since the buffer is only read as a string.
  s_pw_buf[0] = 0;
}
