// The in-game settings menu model and its standard items: sections,
// navigation, value changes through the host's callbacks, the status line
// and the failures of creation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tools/alloc_double.h"
#include "tools/korvex_runtime_settings.h"
#include "tools/korvex_runtime_ui.h"
#include "tools/runtime_ui_host.h"

namespace {

using Menu = KorvexRuntimeUi;

// The names are copied into std::string, so the tests compare section names by content and order,
// not by pointer.
std::vector<std::string> sections_of(const Menu *m) {
  std::vector<std::string> out;
  for (size_t s = 0; s < m->section_count; s++) out.push_back(m->sections[s]);
  return out;
}

// The loop stops at the section's item count, because the item lookup returns null past the end
// and the id is read through its result. A section that does not exist has a count of 0 and gives
// an empty list.
std::vector<std::string> ids_of(const Menu *m, size_t section) {
  std::vector<std::string> out;
  for (size_t i = 0; i < korvex_runtime_ui_section_item_count(m, section); i++)
    out.push_back(korvex_runtime_ui_section_item(m, section, i)->id);
  return out;
}

// Sends one press (pressed = 1) with no release after it; repeat = 1 stands for a held button. The
// result tells whether the menu consumed the input, which is not the same as whether it acted on
// it.
bool press(Menu *m, int input, int repeat = 0) { return korvex_runtime_ui_handle_input(m, input, 1, repeat); }

TEST(RuntimeUi, SectionsInOrderOfFirstAppearanceWithEmptyNamesAsSettings) {
  MenuHost host;
  // A null section, an empty one and the literal "Settings" all end up in one section. It comes
  // first because item "a" is first in the table, and it collects a, c and d in table order
  // although other sections' items stand between them.
  const KorvexRuntimeUiItem items[] = {
      toggle_item("a", nullptr, "A"), toggle_item("b", "Audio", "B"), toggle_item("c", "", "C"),
      toggle_item("d", "Settings", "D"), toggle_item("e", "Audio", "E"), toggle_item("f", "audio", "F"),
  };
  KorvexRuntimeUiConfig c = host.config(items, 6);
  Menu *m = korvex_runtime_ui_create(&c);
  ASSERT_NE(m, nullptr);
  // Names compare byte for byte: "audio" is a section of its own.
  EXPECT_EQ(sections_of(m), (std::vector<std::string>{"Settings", "Audio", "audio"}));
  EXPECT_EQ(ids_of(m, 0), (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_EQ(ids_of(m, 1), (std::vector<std::string>{"b", "e"}));
  // With three sections, index 3 is the first invalid one. An index past the end gives a count of
  // 0 or a null item, both for a missing section and for a missing item in an existing section
  // (Audio holds two items, so item 2 is null).
  EXPECT_EQ(korvex_runtime_ui_section_item_count(m, 3), 0u);
  EXPECT_EQ(korvex_runtime_ui_section_item(m, 1, 2), nullptr);
  EXPECT_EQ(korvex_runtime_ui_section_item(m, 3, 0), nullptr);
  EXPECT_FLOAT_EQ(m->backdrop_dim, 150.0f / 255.0f);
  EXPECT_FLOAT_EQ(m->panel_opacity, 1.0f);
  EXPECT_FALSE(korvex_runtime_ui_is_open(m));
  korvex_runtime_ui_destroy(m);
  EXPECT_TRUE(host.open_events.empty()) << "a closed menu reports no close";
}

TEST(RuntimeUi, CreationRefusesMissingTablesAndFailedAllocations) {
  MenuHost host;
  const KorvexRuntimeUiItem items[] = {toggle_item("a", "X", "A")};
  EXPECT_EQ(korvex_runtime_ui_create(nullptr), nullptr);
  // A null table with a count of 1, and below it a real table with a count of 0: either half
  // missing is enough to refuse the menu.
  KorvexRuntimeUiConfig no_table = host.config(nullptr, 1);
  EXPECT_EQ(korvex_runtime_ui_create(&no_table), nullptr);
  KorvexRuntimeUiConfig no_items = host.config(items, 0);
  EXPECT_EQ(korvex_runtime_ui_create(&no_items), nullptr);
  // The record, then the section list: either failing gives null and frees
  // what was taken (the sanitized build checks for leaks).
  KorvexRuntimeUiConfig c = host.config(items, 1);
  for (int n = 0; n < 2; n++) {
    // The number counts allocations from 0, so 0 fails the first and 1 the second. Passing -1
    // afterwards lets allocations succeed again, so that the failure does not reach later code.
    alloc_double::fail_nth(n);
    EXPECT_EQ(korvex_runtime_ui_create(&c), nullptr) << "allocation " << n;
    alloc_double::fail_nth(-1);
  }
  // Null menus are no-ops.
  korvex_runtime_ui_open(nullptr);
  korvex_runtime_ui_close(nullptr);
  korvex_runtime_ui_destroy(nullptr);
  korvex_runtime_ui_set_status(nullptr, "x");
  // With no menu the input is reported as not consumed, so the caller can use it elsewhere.
  EXPECT_FALSE(korvex_runtime_ui_handle_input(nullptr, KORVEX_RUNTIME_UI_INPUT_MENU, 1, 0));
  EXPECT_FALSE(korvex_runtime_ui_commit_text(nullptr, items, "x"));
}

// Each test fills items first and then calls make(), which hands over the vector's data pointer
// and size. The vector is left alone after that, since growing it could move the items. The host
// stands behind the menu's callbacks: tests set its values and read back what the menu sent.
class MenuTest : public testing::Test {
 protected:
  MenuHost host;
  std::vector<KorvexRuntimeUiItem> items;
  Menu *m = nullptr;

  void make() {
    KorvexRuntimeUiConfig c = host.config(items.data(), items.size());
    m = korvex_runtime_ui_create(&c);
    ASSERT_NE(m, nullptr);
  }
  // Runs for tests that destroyed the menu themselves too. They must set m to null, which destroy
  // accepts; otherwise the same menu would be destroyed twice.
  void TearDown() override { korvex_runtime_ui_destroy(m); }
  // Opens the menu and selects item n of section s.
  void select(size_t s, size_t n) {
    // The order matters: open() on a menu that is already open goes back to the section list,
    // which would undo enter_section if it came later. The item cursor is then written directly,
    // past the menu's own navigation, so the caller must pass a valid row.
    korvex_runtime_ui_open(m);
    korvex_runtime_ui_enter_section(m, s);
    m->item_cursor = n;
  }
};

TEST_F(MenuTest, OpeningClosingAndWhatInputIsConsumed) {
  items = {toggle_item("a", "One", "A"), toggle_item("b", "Two", "B")};
  make();
  // Closed: only a fresh press of menu is taken.
  EXPECT_FALSE(press(m, KORVEX_RUNTIME_UI_INPUT_ACCEPT));
  EXPECT_FALSE(press(m, KORVEX_RUNTIME_UI_INPUT_MENU, 1));
  EXPECT_FALSE(korvex_runtime_ui_handle_input(m, KORVEX_RUNTIME_UI_INPUT_MENU, 0, 0));
  // Moved while the menu is still closed, to a value other than the default 0, so that the check
  // after opening can tell a kept cursor from a reset one.
  m->section_cursor = 1;
  EXPECT_TRUE(press(m, KORVEX_RUNTIME_UI_INPUT_MENU));
  EXPECT_TRUE(korvex_runtime_ui_is_open(m));
  EXPECT_EQ(host.open_events, std::vector<int>{1});
  EXPECT_EQ(m->section_cursor, 1u) << "the section cursor stays as last left";

  // Open: releases and unknown inputs are consumed without effect.
  EXPECT_TRUE(korvex_runtime_ui_handle_input(m, KORVEX_RUNTIME_UI_INPUT_BACK, 0, 0));
  EXPECT_TRUE(press(m, 7));
  EXPECT_TRUE(press(m, -1));
  EXPECT_TRUE(korvex_runtime_ui_is_open(m));

  // Accept enters the section (not on a repeat); back leaves it, then closes.
  m->section_cursor = 0;
  // The repeat is consumed (true) yet the section is not entered: an open menu keeps input to
  // itself even when it does nothing with it.
  EXPECT_TRUE(press(m, KORVEX_RUNTIME_UI_INPUT_ACCEPT, 1));
  EXPECT_EQ(m->in_section, 0);
  press(m, KORVEX_RUNTIME_UI_INPUT_ACCEPT);
  EXPECT_EQ(m->in_section, 1);
  press(m, KORVEX_RUNTIME_UI_INPUT_BACK, 1);
  EXPECT_EQ(m->in_section, 1) << "a repeated back does nothing";
  press(m, KORVEX_RUNTIME_UI_INPUT_BACK);
  EXPECT_EQ(m->in_section, 0);
  EXPECT_TRUE(korvex_runtime_ui_is_open(m));
  press(m, KORVEX_RUNTIME_UI_INPUT_BACK);
  EXPECT_FALSE(korvex_runtime_ui_is_open(m));
  EXPECT_EQ(host.open_events, (std::vector<int>{1, 0}));

  // open() on an open menu only resets the cursors.
  korvex_runtime_ui_open(m);
  korvex_runtime_ui_enter_section(m, 1);
  m->item_cursor = 0;
  // The event list checked below gains a single 1, from the open() before this one. Opening again
  // leaves the section but does not tell the host a second time.
  korvex_runtime_ui_open(m);
  EXPECT_EQ(m->in_section, 0);
  EXPECT_EQ(host.open_events, (std::vector<int>{1, 0, 1}));
  // Menu (not repeated) closes from anywhere and ends text editing.
  korvex_runtime_ui_enter_section(m, 1);
  // Set by hand, because the items here are toggles and could not start a text edit themselves.
  m->text_editing = 1;
  // Since a repeated menu press is ignored, holding the button that opened the menu does not close
  // it again.
  press(m, KORVEX_RUNTIME_UI_INPUT_MENU, 1);
  EXPECT_TRUE(korvex_runtime_ui_is_open(m));
  press(m, KORVEX_RUNTIME_UI_INPUT_MENU);
  EXPECT_FALSE(korvex_runtime_ui_is_open(m));
  EXPECT_EQ(m->text_editing, 0);
  EXPECT_EQ(m->in_section, 0);
  // Closing a closed menu reports nothing; destroying an open one reports a close.
  korvex_runtime_ui_close(m);
  korvex_runtime_ui_open(m);
  korvex_runtime_ui_destroy(m);
  m = nullptr;
  // Three pairs of open and close: closed by back, closed by menu, and closed by destroy. The
  // second open() on an open menu and the close() on a closed one leave no entry.
  EXPECT_EQ(host.open_events, (std::vector<int>{1, 0, 1, 0, 1, 0}));
}

TEST_F(MenuTest, UpAndDownWrapInBothLists) {
  // The lists differ in length, two sections against three items in "One", so a wrap that used the
  // wrong count would show: up from item 0 must reach 2, while up from section 0 must reach 1.
  items = {toggle_item("a", "One", "A"), toggle_item("b", "One", "B"), toggle_item("c", "One", "C"),
           toggle_item("d", "Two", "D")};
  make();
  korvex_runtime_ui_open(m);
  press(m, KORVEX_RUNTIME_UI_INPUT_UP);
  EXPECT_EQ(m->section_cursor, 1u) << "up from the first section goes to the last";
  press(m, KORVEX_RUNTIME_UI_INPUT_DOWN, 1);
  EXPECT_EQ(m->section_cursor, 0u) << "down from the last goes to the first, repeats included";
  press(m, KORVEX_RUNTIME_UI_INPUT_ACCEPT);
  press(m, KORVEX_RUNTIME_UI_INPUT_UP);
  EXPECT_EQ(m->item_cursor, 2u);
  press(m, KORVEX_RUNTIME_UI_INPUT_DOWN);
  EXPECT_EQ(m->item_cursor, 0u);
  press(m, KORVEX_RUNTIME_UI_INPUT_DOWN);
  EXPECT_EQ(m->item_cursor, 1u);
  // Left and right do nothing in the section list.
  korvex_runtime_ui_leave_section(m);
  press(m, KORVEX_RUNTIME_UI_INPUT_RIGHT);
  EXPECT_EQ(host.sets, 0);
  // A section cursor out of range puts the item cursor at 0 and adjusts nothing.
  m->in_section = 1;
  // A state that navigation does not produce: inside a section whose index, 9, is past the two
  // that exist. Such a section has no items, so there is nothing to wrap around or adjust, and the
  // stale item cursor 2 falls back to 0.
  m->item_cursor = 2;
  m->section_cursor = 9;
  press(m, KORVEX_RUNTIME_UI_INPUT_DOWN);
  EXPECT_EQ(m->item_cursor, 0u);
  press(m, KORVEX_RUNTIME_UI_INPUT_RIGHT);
  EXPECT_EQ(host.sets, 0);
  // enter_section ignores indexes past the end.
  korvex_runtime_ui_enter_section(m, 2);
  EXPECT_EQ(m->section_cursor, 9u);
}

TEST_F(MenuTest, RangesStepAndClampAndStopSendingAtTheEnds) {
  items = {range_item("vol", "A", "Volume", 0, 100, 5), range_item("zero_step", "A", "Z", -3, 3, 0)};
  make();
  host.values = {{"vol", 95}, {"zero_step", 2}};
  select(0, 0);
  // 95 + 5 gives exactly the maximum. Repeats count here, unlike for toggles and actions, so a
  // held button keeps a range moving.
  press(m, KORVEX_RUNTIME_UI_INPUT_RIGHT, 1);
  EXPECT_EQ(host.values["vol"], 100);
  EXPECT_EQ(host.changed, 1);
  EXPECT_STREQ(m->status_text, "Saved");
  EXPECT_EQ(m->status_frames, 90);
  // Held at the end: the clamped value equals the current one, nothing is sent.
  press(m, KORVEX_RUNTIME_UI_INPUT_RIGHT, 1);
  press(m, KORVEX_RUNTIME_UI_INPUT_ACCEPT, 1);
  EXPECT_EQ(host.sets, 1);
  EXPECT_EQ(host.changed, 1);
  press(m, KORVEX_RUNTIME_UI_INPUT_LEFT);
  EXPECT_EQ(host.values["vol"], 95);
  host.values["vol"] = 2;
  // 2 - 5 would be -3 and is clamped to the minimum 0. This differs from the current 2, so it is
  // still sent.
  press(m, KORVEX_RUNTIME_UI_INPUT_LEFT);
  EXPECT_EQ(host.values["vol"], 0);
  // A step below 1 counts as 1.
  m->item_cursor = 1;
  press(m, KORVEX_RUNTIME_UI_INPUT_RIGHT);
  EXPECT_EQ(host.values["zero_step"], 3);
  // A refused value shows no status and reports no change.
  m->status_frames = 0;
  host.refuse_set = true;
  // The menu tries 3 - 1 = 2 and the host refuses. The change count stays at 4, from the accepted
  // steps 95 to 100, 100 to 95, 2 to 0 and 2 to 3.
  press(m, KORVEX_RUNTIME_UI_INPUT_LEFT);
  EXPECT_EQ(host.values["zero_step"], 3);
  EXPECT_EQ(m->status_frames, 0);
  EXPECT_EQ(host.changed, 4);
  // No value from the host: nothing is sent.
  host.refuse_set = false;
  host.values.erase("zero_step");
  // Taken fresh, so the comparison covers just the next press and does not depend on how the host
  // counted the refused one.
  const int sets = host.sets;
  press(m, KORVEX_RUNTIME_UI_INPUT_LEFT);
  EXPECT_EQ(host.sets, sets);
}

TEST_F(MenuTest, ChoicesWrapWithAndWithoutValueLists) {
  // Static, because the items hold plain pointers to these arrays and TearDown destroys the menu
  // after the test body's locals are gone.
  static const int32_t values[] = {0, 1, 2};
  static const char *const labels[] = {"X", "Y", "Z"};
  KorvexRuntimeUiItem listed = kind_item("listed", "A", "Listed", KORVEX_RUNTIME_UI_CHOICE);
  listed.choices = labels;
  listed.choice_count = 3;
  listed.choice_values = values;
  // Without a value list the choices are the whole numbers from min to max, here 1, 2 and 3. The
  // item below has max under min, which leaves no choices.
  KorvexRuntimeUiItem plain = kind_item("plain", "A", "Plain", KORVEX_RUNTIME_UI_CHOICE);
  plain.min = 1;
  plain.max = 3;
  KorvexRuntimeUiItem empty = kind_item("empty", "A", "Empty", KORVEX_RUNTIME_UI_CHOICE);
  empty.min = 5;
  empty.max = 4;
  items = {listed, plain, empty};
  make();
  // With a list, stepping works on the index: 7 is not listed and counts as index 0, so left wraps
  // to index 2, value 2. For the plain item at -10, the offset from min is -11; one step left
  // makes -12, a multiple of the three choices, which agrees with landing on 1.
  struct Case {
    const char *id;
    size_t row;
    int32_t from;
    int input;
    int32_t to;
  } cases[] = {
      // A host value matching none of the values counts as index 0.
      {"listed", 0, 7, KORVEX_RUNTIME_UI_INPUT_RIGHT, 1},
      {"listed", 0, 7, KORVEX_RUNTIME_UI_INPUT_LEFT, 2},
      {"listed", 0, 2, KORVEX_RUNTIME_UI_INPUT_ACCEPT, 0},
      {"plain", 1, 3, KORVEX_RUNTIME_UI_INPUT_RIGHT, 1},
      {"plain", 1, 1, KORVEX_RUNTIME_UI_INPUT_LEFT, 3},
      {"plain", 1, 2, KORVEX_RUNTIME_UI_INPUT_RIGHT, 3},
      // A host value below min still lands on a choice.
      {"plain", 1, -10, KORVEX_RUNTIME_UI_INPUT_LEFT, 1},
      // No choices at all: nothing happens.
      {"empty", 2, 5, KORVEX_RUNTIME_UI_INPUT_RIGHT, 5},
  };
  for (const Case &c : cases) {
    host.values[c.id] = c.from;
    select(0, c.row);
    // Sent as a repeat on purpose: choices step on held buttons, and accept steps forward like
    // right.
    press(m, c.input, 1);
    EXPECT_EQ(host.values[c.id], c.to) << c.id << " from " << c.from << " input " << c.input;
  }
}

TEST_F(MenuTest, TogglesActionsAndDisabledItems) {
  items = {toggle_item("t", "A", "T"), kind_item("act", "A", "Act", KORVEX_RUNTIME_UI_ACTION),
           toggle_item("off", "A", "Off")};
  make();
  host.values = {{"t", 0}, {"off", 0}};
  host.disabled["off"] = true;
  select(0, 0);
  // The value carries over from one input to the next, so the flips run 0 to 1, 1 to 0 and 0 to 1,
  // and both directions are covered. The repeat goes first, to show that it leaves the value as it
  // was.
  for (int input : {KORVEX_RUNTIME_UI_INPUT_ACCEPT, KORVEX_RUNTIME_UI_INPUT_LEFT, KORVEX_RUNTIME_UI_INPUT_RIGHT}) {
    const int32_t before = host.values["t"];
    press(m, input, 1);
    EXPECT_EQ(host.values["t"], before) << "repeated input " << input << " leaves a toggle alone";
    press(m, input);
    EXPECT_EQ(host.values["t"], before ? 0 : 1) << "input " << input << " flips a toggle";
  }
  host.values["t"] = 5;
  press(m, KORVEX_RUNTIME_UI_INPUT_RIGHT);
  // A toggle at 5 goes to 0, not to 1 or 4: the menu reads the value as on or off and writes back
  // plain 0 or 1.
  EXPECT_EQ(host.values["t"], 0) << "any non-zero value counts as on";

  // Actions run on a fresh accept only and then show "Done".
  m->item_cursor = 1;
  press(m, KORVEX_RUNTIME_UI_INPUT_ACCEPT, 1);
  press(m, KORVEX_RUNTIME_UI_INPUT_RIGHT);
  EXPECT_TRUE(host.actions.empty());
  press(m, KORVEX_RUNTIME_UI_INPUT_ACCEPT);
  EXPECT_EQ(host.actions, std::vector<std::string>{"act"});
  EXPECT_STREQ(m->status_text, "Done");
  EXPECT_EQ(m->status_frames, 90);
  m->status_frames = 0;
  host.action_result = false;
  press(m, KORVEX_RUNTIME_UI_INPUT_ACCEPT);
  EXPECT_EQ(host.actions.size(), 2u);
  EXPECT_EQ(m->status_frames, 0) << "a failed action shows nothing";
  // An action that says what it did keeps its words, done or not; an older
  // status goes when the next action runs.
  host.menu = m;
  // The 180 frames are what set_status gives, against 90 for the menu's own "Done". Text set
  // during the action therefore outlives the result handling, whichever result the action returns.
  for (const bool done : {true, false}) {
    host.action_result = done;
    host.action_status = done ? "Saved to slot 3" : "Slot 3 not saved";
    press(m, KORVEX_RUNTIME_UI_INPUT_ACCEPT);
    EXPECT_STREQ(m->status_text, host.action_status.c_str());
    EXPECT_EQ(m->status_frames, 180);
  }
  host.action_status.clear();
  // The result is still false from the loop's last round, so nothing new is shown. A frame count
  // of 0 means that the old text was cleared before the action ran.
  press(m, KORVEX_RUNTIME_UI_INPUT_ACCEPT);
  EXPECT_EQ(m->status_frames, 0) << "the old status went with the next action";
  host.action_result = true;
  press(m, KORVEX_RUNTIME_UI_INPUT_ACCEPT);
  EXPECT_STREQ(m->status_text, "Done");

  // A disabled item is left alone, whatever the input.
  m->item_cursor = 2;
  const int sets = host.sets;
  press(m, KORVEX_RUNTIME_UI_INPUT_ACCEPT);
  press(m, KORVEX_RUNTIME_UI_INPUT_RIGHT);
  EXPECT_EQ(host.sets, sets);
  EXPECT_EQ(host.values["off"], 0);
}

TEST_F(MenuTest, MissingCallbacksMakeChangesImpossible) {
  items = {toggle_item("t", "A", "T"), kind_item("act", "A", "Act", KORVEX_RUNTIME_UI_ACTION)};
  host.values["t"] = 0;
  // Built here instead of through make(), since the callbacks must be gone before the menu is
  // created.
  KorvexRuntimeUiConfig c = host.config(items.data(), items.size());
  c.set_value = nullptr;
  c.run_action = nullptr;
  c.is_enabled = nullptr;
  m = korvex_runtime_ui_create(&c);
  ASSERT_NE(m, nullptr);
  select(0, 0);
  press(m, KORVEX_RUNTIME_UI_INPUT_ACCEPT);
  EXPECT_EQ(host.values["t"], 0);
  m->item_cursor = 1;
  press(m, KORVEX_RUNTIME_UI_INPUT_ACCEPT);
  EXPECT_EQ(m->status_frames, 0);
  // Without an is_enabled callback an item counts as enabled, so a host that disables nothing can
  // leave it out.
  EXPECT_TRUE(korvex_runtime_ui_item_enabled(m, &items[0]));
  int32_t v = 0;
  EXPECT_FALSE(korvex_runtime_ui_current_value(m, &items[0], nullptr));
  // The menu holds its own copy of the configuration, so the callback is removed there; changing c
  // at this point would have no effect. Reading a value fails without the callback, just as it
  // does without a place to store the result.
  m->config.get_value = nullptr;
  EXPECT_FALSE(korvex_runtime_ui_current_value(m, &items[0], &v));
}

TEST_F(MenuTest, TextItemsLoadTheirTextAndCommitThroughTheHost) {
  items = {kind_item("name", "A", "Name", KORVEX_RUNTIME_UI_TEXT), kind_item("none", "A", "None",
                                                                              KORVEX_RUNTIME_UI_TEXT)};
  make();
  host.texts["name"] = "Player";
  select(0, 0);
  EXPECT_FALSE(korvex_runtime_ui_wants_text_input(m));
  press(m, KORVEX_RUNTIME_UI_INPUT_ACCEPT, 1);
  press(m, KORVEX_RUNTIME_UI_INPUT_RIGHT);
  EXPECT_EQ(m->text_editing, 0) << "only a fresh activation starts an edit";
  press(m, KORVEX_RUNTIME_UI_INPUT_ACCEPT);
  EXPECT_TRUE(korvex_runtime_ui_wants_text_input(m));
  EXPECT_STREQ(m->text_buffer, "Player");
  // An item without text starts from an empty buffer.
  m->text_editing = 0;
  m->item_cursor = 1;
  press(m, KORVEX_RUNTIME_UI_INPUT_ACCEPT);
  EXPECT_STREQ(m->text_buffer, "");

  // The commit goes to the item passed in, not to the one under the cursor, which stands on the
  // second item here.
  EXPECT_TRUE(korvex_runtime_ui_commit_text(m, &items[0], "Kart"));
  EXPECT_EQ(host.texts["name"], "Kart");
  EXPECT_STREQ(m->status_text, "Saved");
  EXPECT_EQ(host.changed, 1);
  host.refuse_set = true;
  m->status_frames = 0;
  EXPECT_FALSE(korvex_runtime_ui_commit_text(m, &items[0], "X"));
  EXPECT_FALSE(korvex_runtime_ui_commit_text(m, &items[0], nullptr));
  EXPECT_FALSE(korvex_runtime_ui_commit_text(m, nullptr, "X"));
  EXPECT_EQ(m->status_frames, 0);
  EXPECT_EQ(host.changed, 1);
}

TEST_F(MenuTest, CurrentTextIsAlwaysTerminatedWithinItsBuffer) {
  items = {kind_item("t", "A", "T", KORVEX_RUNTIME_UI_TEXT)};
  make();
  // A host that fills the whole buffer without a terminator.
  m->config.get_text = [](void *, const KorvexRuntimeUiItem *, char *out, size_t cap) {
    // Fills all 8 bytes. The menu must put its terminator in the last one, which leaves 7
    // characters.
    memset(out, 'x', cap);
    return 1;
  };
  char buf[8];
  korvex_runtime_ui_current_text(m, &items[0], buf, sizeof buf);
  EXPECT_STREQ(buf, "xxxxxxx");
  // A host that writes and then says "no text".
  m->config.get_text = [](void *, const KorvexRuntimeUiItem *, char *out, size_t cap) {
    // What the callback writes counts for nothing when it returns 0, so "junk" must not show
    // through.
    snprintf(out, cap, "junk");
    return 0;
  };
  korvex_runtime_ui_current_text(m, &items[0], buf, sizeof buf);
  EXPECT_STREQ(buf, "");
  // A capacity of 1 has room for the terminator alone.
  char one = 'z';
  korvex_runtime_ui_current_text(m, &items[0], &one, 1);
  EXPECT_EQ(one, 0);
  korvex_runtime_ui_current_text(m, &items[0], nullptr, 8);  // no-op
}

TEST_F(MenuTest, StatusTextAndBackdrop) {
  items = {toggle_item("t", "A", "T")};
  make();
  const std::string sixty(60, 'q');
  korvex_runtime_ui_set_status(m, sixty.c_str());
  // 60 characters are cut to 47, which with the terminator take 48 bytes. Longer status texts lose
  // their end; they are not refused.
  EXPECT_EQ(std::string(m->status_text), sixty.substr(0, 47));
  EXPECT_EQ(m->status_frames, 180);
  // Null clears the text and the frame count together, so the status disappears at once instead of
  // running out.
  korvex_runtime_ui_set_status(m, nullptr);
  EXPECT_STREQ(m->status_text, "");
  EXPECT_EQ(m->status_frames, 0);

  // Both numbers are held to 0 to 1. NaN compares false with everything, so a clamp made of plain
  // less-than and greater-than tests would let it through; the menu must turn it into 0.
  struct {
    float dim, opacity, want_dim, want_opacity;
  } cases[] = {{0.25f, 0.5f, 0.25f, 0.5f}, {-1, 2, 0, 1}, {7, -0.5f, 1, 0}, {NAN, NAN, 0, 0}};
  for (const auto &c : cases) {
    korvex_runtime_ui_set_backdrop(m, c.dim, c.opacity);
    EXPECT_FLOAT_EQ(m->backdrop_dim, c.want_dim);
    EXPECT_FLOAT_EQ(m->panel_opacity, c.want_opacity);
  }
}

// ---- Standard items ----

KorvexRuntimeUiStandardConfig standard(MenuHost &host, uint64_t mask) {
  // The braces zero all other fields, so a test states just what it needs: no extras, no view
  // modes, no scale limits. The base has no items of its own, because the table is made from the
  // mask and the extras.
  KorvexRuntimeUiStandardConfig c{};
  c.base = host.config(nullptr, 0);
  c.standard_items = mask;
  return c;
}

TEST(RuntimeUiStandard, TheWholeTableInSectionOrder) {
  MenuHost host;
  const KorvexRuntimeUiItem extra[] = {toggle_item("host.thing", "Host", "Thing"),
                                       toggle_item("host.more", "Audio", "More")};
  // The low 17 bits, one for each standard item: 4 for Display, 7 for Graphics, 2 for Audio and 4
  // for System. With the two extras this makes the 19 items checked below. Extras follow the
  // standard items, so "host.more" lands last in the existing Audio section and "Host" becomes the
  // last section.
  KorvexRuntimeUiStandardConfig c = standard(host, 0x1FFFF);
  c.extra_items = extra;
  c.extra_count = 2;
  Menu *m = korvex_runtime_ui_create_standard(&c);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(sections_of(m), (std::vector<std::string>{"Display", "Graphics", "Audio", "System", "Host"}));
  EXPECT_EQ(ids_of(m, 0), (std::vector<std::string>{"display.fullscreen", "display.window_scale", "display.view_mode",
                                                     "display.widescreen_hud"}));
  EXPECT_EQ(ids_of(m, 1),
            (std::vector<std::string>{"graphics.integer_scale", "graphics.linear_filter", "graphics.texture_filter",
                                      "graphics.fmv_filter", "graphics.resolution_scale",
                                      "graphics.color_correction", "graphics.lcd_ghosting"}));
  EXPECT_EQ(ids_of(m, 2), (std::vector<std::string>{"audio.enabled", "audio.volume", "host.more"}));
  EXPECT_EQ(ids_of(m, 3), (std::vector<std::string>{"system.resume", "system.save_state", "system.load_state",
                                                     "system.reset"}));
  EXPECT_EQ(ids_of(m, 4), std::vector<std::string>{"host.thing"});
  // The combined table belongs to the menu, not to the caller, and the configuration points to
  // that same table.
  EXPECT_EQ(m->owned_items, m->config.items);
  EXPECT_EQ(m->config.item_count, 19u);

  const KorvexRuntimeUiItem *fs = korvex_runtime_ui_section_item(m, 0, 0);
  EXPECT_STREQ(fs->label, "Fullscreen");
  EXPECT_STREQ(fs->help, "Choose windowed or fullscreen output.");
  EXPECT_EQ(fs->kind, KORVEX_RUNTIME_UI_CHOICE);
  EXPECT_EQ(fs->choices, kFullscreenChoices);
  EXPECT_EQ(fs->choice_count, 3u);
  const KorvexRuntimeUiItem *vol = korvex_runtime_ui_section_item(m, 2, 1);
  EXPECT_EQ(vol->kind, KORVEX_RUNTIME_UI_RANGE);
  EXPECT_EQ(vol->min, 0);
  EXPECT_EQ(vol->max, 100);
  EXPECT_EQ(vol->step, 5);
  const KorvexRuntimeUiItem *hud = korvex_runtime_ui_section_item(m, 0, 3);
  EXPECT_STREQ(hud->label, "Edge HUD");
  EXPECT_EQ(hud->kind, KORVEX_RUNTIME_UI_TOGGLE);
  EXPECT_EQ(hud->max, 1);
  const KorvexRuntimeUiItem *reset = korvex_runtime_ui_section_item(m, 3, 3);
  EXPECT_STREQ(reset->label, "Reset game");
  EXPECT_EQ(reset->kind, KORVEX_RUNTIME_UI_ACTION);
  EXPECT_EQ(reset->max, 0);
  EXPECT_EQ(korvex_runtime_ui_section_item(m, 1, 3)->choices, kFmvFilterChoices);
  EXPECT_EQ(korvex_runtime_ui_section_item(m, 1, 2)->choices, kTextureFilterChoices);
  korvex_runtime_ui_destroy(m);
}

TEST(RuntimeUiStandard, MasksThatGiveOneSectionOrNone) {
  MenuHost host;
  KorvexRuntimeUiStandardConfig fmv = standard(host, KORVEX_SETTING_FMV_FILTER);
  Menu *m = korvex_runtime_ui_create_standard(&fmv);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(sections_of(m), std::vector<std::string>{"Graphics"});
  EXPECT_STREQ(korvex_runtime_ui_section_item(m, 0, 0)->label, "FMV filtering");
  // The view-mode item is not in this mask, so no label list was made for it.
  EXPECT_EQ(m->owned_view_labels, nullptr);
  korvex_runtime_ui_destroy(m);

  // Bits 12 to 15, which are the four System items.
  KorvexRuntimeUiStandardConfig system = standard(host, 0xF000);
  m = korvex_runtime_ui_create_standard(&system);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(sections_of(m), std::vector<std::string>{"System"});
  EXPECT_EQ(korvex_runtime_ui_section_item_count(m, 0), 4u);
  korvex_runtime_ui_destroy(m);

  // Bits without a standard item add nothing; with no extras there is no menu.
  KorvexRuntimeUiStandardConfig high = standard(host, ~0ull << 17);
  EXPECT_EQ(korvex_runtime_ui_create_standard(&high), nullptr);
  EXPECT_EQ(korvex_runtime_ui_create_standard(nullptr), nullptr);
  KorvexRuntimeUiStandardConfig none = standard(host, 0);
  EXPECT_EQ(korvex_runtime_ui_create_standard(&none), nullptr);
  // Spare slots of the high bits stay unused behind the extras.
  const KorvexRuntimeUiItem extra[] = {toggle_item("x", nullptr, "X")};
  high.extra_items = extra;
  high.extra_count = 1;
  m = korvex_runtime_ui_create_standard(&high);
  ASSERT_NE(m, nullptr);
  // The count covers the items really filled in, here the one extra, and not the 47 set bits.
  EXPECT_EQ(m->config.item_count, 1u);
  EXPECT_EQ(sections_of(m), std::vector<std::string>{"Settings"});
  korvex_runtime_ui_destroy(m);
}

TEST(RuntimeUiStandard, ScaleBounds) {
  MenuHost host;
  struct {
    int32_t given;
    int32_t max;
  } cases[] = {{0, 8}, {-4, 8}, {3, 3}, {12, 12}};
  for (const auto &c : cases) {
    KorvexRuntimeUiStandardConfig sc = standard(host, KORVEX_SETTING_WINDOW_SCALE | KORVEX_SETTING_RESOLUTION_SCALE);
    sc.max_window_scale = c.given;
    sc.max_resolution_scale = c.given;
    Menu *m = korvex_runtime_ui_create_standard(&sc);
    ASSERT_NE(m, nullptr);
    // The two settings fall into different sections, window scale in Display (0) and resolution
    // scale in Graphics (1), so item 0 of each section is the one to check.
    for (size_t s = 0; s < 2; s++) {
      const KorvexRuntimeUiItem *it = korvex_runtime_ui_section_item(m, s, 0);
      EXPECT_EQ(it->min, 1);
      EXPECT_EQ(it->max, c.max) << it->id << " given " << c.given;
    }
    korvex_runtime_ui_destroy(m);
  }
}

TEST(RuntimeUiStandard, ViewModesOfferOnlyTheChosenViews) {
  MenuHost host;
  // Native is offered in all four cases. The values stay fixed per mode and are not positions in
  // the list: with adaptive alone, its value is still 2 although it is the second entry. A null
  // label falls back to "Adaptive".
  struct {
    uint32_t modes;
    const char *adaptive;
    std::vector<std::string> labels;
    std::vector<int32_t> values;
  } cases[] = {
      {0, nullptr, {"Native"}, {0}},
      {KORVEX_VIEW_FIXED, nullptr, {"Native", "16:9 fixed"}, {0, 1}},
      {KORVEX_VIEW_ADAPTIVE, "Live", {"Native", "Live"}, {0, 2}},
      {KORVEX_VIEW_FIXED | KORVEX_VIEW_ADAPTIVE, nullptr, {"Native", "16:9 fixed", "Adaptive"}, {0, 1, 2}},
  };
  for (const auto &c : cases) {
    KorvexRuntimeUiStandardConfig sc = standard(host, 0x7);
    sc.view_modes = c.modes;
    sc.adaptive_label = c.adaptive;
    Menu *m = korvex_runtime_ui_create_standard(&sc);
    ASSERT_NE(m, nullptr);
    const KorvexRuntimeUiItem *view = korvex_runtime_ui_section_item(m, 0, 2);
    ASSERT_STREQ(view->id, "display.view_mode");
    // Fatal on a mismatch, because the loop below indexes the menu's arrays by the expected
    // length.
    ASSERT_EQ(view->choice_count, c.labels.size());
    for (size_t i = 0; i < c.labels.size(); i++) {
      EXPECT_EQ(view->choices[i], c.labels[i]);
      EXPECT_EQ(view->choice_values[i], c.values[i]);
    }
    EXPECT_EQ(m->owned_view_values, view->choice_values);

    // Stepping right walks the offered values and wraps.
    host.values["display.view_mode"] = 0;
    korvex_runtime_ui_open(m);
    korvex_runtime_ui_enter_section(m, 0);
    m->item_cursor = 2;
    std::vector<int32_t> walked;
    for (size_t i = 0; i < c.values.size(); i++) {
      press(m, KORVEX_RUNTIME_UI_INPUT_RIGHT);
      walked.push_back(host.values["display.view_mode"]);
    }
    // The walk starts at value 0, so it meets the second value first and 0 last: {0, 2} gives 2,
    // 0. With Native alone, the single press stays on 0.
    std::vector<int32_t> want(c.values.begin() + 1, c.values.end());
    want.push_back(0);
    EXPECT_EQ(walked, want) << "modes " << c.modes;
    korvex_runtime_ui_destroy(m);
  }
}

TEST(RuntimeUiStandard, FailedAllocationsFreeEverything) {
  MenuHost host;
  KorvexRuntimeUiStandardConfig c = standard(host, 0x7);
  // The mask includes the view-mode item, so the allocations for its labels and values are among
  // those made to fail.
  c.view_modes = KORVEX_VIEW_FIXED;
  alloc_double::fail_nth(-1);
  Menu *m = korvex_runtime_ui_create_standard(&c);
  // Read straight after the creation, before destroy or a check can run, so that it gives the
  // number of allocations a successful creation needs.
  const int allocations = alloc_double::seen();
  ASSERT_NE(m, nullptr);
  korvex_runtime_ui_destroy(m);
  // Without this check a count of 0 would skip the loop below, and the test would pass without
  // failing a single allocation.
  ASSERT_GT(allocations, 0);
  // Each failure gives null; the sanitized build finds any leak.
  for (int n = 0; n < allocations; n++) {
    alloc_double::fail_nth(n);
    EXPECT_EQ(korvex_runtime_ui_create_standard(&c), nullptr) << "allocation " << n;
    alloc_double::fail_nth(-1);
  }
}

}  // namespace
