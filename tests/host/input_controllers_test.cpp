// Controller slots with SDL's virtual game controllers: the GUID pass, the
// fill pass, removal and refill, and reading a slot into the input word.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/desktop_input.h"
#include "host/desktop_input_internal.h"
#include "host/desktop_settings.h"
#include "host/diag_script.h"
#include "host/keybinds.h"
#include "support/captured_output.h"

namespace {

// Every test gets its own SDL game controller subsystem and a copy of g_settings to put back.
// attached_ holds a second open handle on each virtual device, apart from the ones the slots hold,
// so a test can drive a device's inputs whether or not a slot took it.
class ControllerSlotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_settings;
    // Source 1 reads the keyboard alone, and empty GUIDs leave nothing for the GUID pass to match.
    // A test that changes neither therefore sees the fill pass by itself.
    g_settings.source[0] = g_settings.source[1] = 1;
    g_settings.deadzone[0] = g_settings.deadzone[1] = 10;
    g_settings.pad_guid[0][0] = g_settings.pad_guid[1][0] = 0;
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    keybinds_reset_player(1);
    keybinds_reset_player(2);
  }
  void TearDown() override {
    // The slots give up their controllers before the devices are detached, and the subsystem goes
    // last, since each step needs what the next one takes away.
    input_close_controllers();
    for (auto &[id, joy] : attached_) {
      // unplug() sets joy to null, so a handle is not closed twice; detach() then finds no such id
      // and does nothing.
      if (joy) SDL_JoystickClose(joy);
      detach(id);
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    g_settings = saved_;
  }

  // Attaches a virtual controller; returns its instance id.
  SDL_JoystickID attach(const char *name, Uint16 product) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // With the full set of axes and buttons, the SDL_CONTROLLER_ constants can serve as raw
    // joystick indices when a test sets an input.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = 0x1234;
    // The product id goes into SDL's GUID, so controllers attached with different numbers can be
    // told apart by guid_of().
    desc.product_id = product;
    desc.name = name;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    EXPECT_TRUE(SDL_IsGameController(index));
    // A device index shifts when another device goes away, while the instance id stays the same
    // for as long as the device is attached. The tests therefore keep the id.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    attached_.push_back({id, SDL_JoystickOpen(index)});  // kept open to drive its inputs
    return id;
  }

  void detach(SDL_JoystickID id) {
    // SDL detaches by device index, so the id is looked up afresh. The loop stops at the match
    // because detaching renumbers the devices after it.
    for (int i = 0; i < SDL_NumJoysticks(); i++) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) {
        SDL_JoystickDetachVirtual(i);
        return;
      }
    }
  }

  // Unplugs a controller the way the game loop sees it.
  void unplug(SDL_JoystickID id) {
    for (auto &[aid, joy] : attached_) {
      if (aid == id && joy) {
        SDL_JoystickClose(joy);
        joy = nullptr;
      }
    }
    // The device has to be off SDL's list before input_controller_removed() runs, as that call
    // also refills the slot and could otherwise find the same device again.
    detach(id);
    input_controller_removed(id);
  }

  SDL_Joystick *joystick(SDL_JoystickID id) {
    for (auto &[aid, joy] : attached_)
      if (aid == id) return joy;
    return nullptr;
  }

  std::string guid_of(SDL_JoystickID id) {
    char text[64];
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick(id)), text, sizeof(text));
    return text;
  }

  SDL_JoystickID slot_id(int slot) {
    SDL_GameController *c = input_controller_slot(slot);
    // SDL numbers instances from 0 up, so -1 for an empty slot matches no attached controller.
    return c ? SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) : -1;
  }

  std::string refresh() {
    testkit::CapturedOutput captured(testkit::kStdout);
    refresh_controller_bindings();
    return captured.out();
  }

  HostSettings saved_{};
  std::vector<std::pair<SDL_JoystickID, SDL_Joystick *>> attached_;
};

}  // namespace

TEST_F(ControllerSlotsTest, NoControllersLeavesBothSlotsEmpty) {
  EXPECT_EQ(refresh(), "");
  EXPECT_EQ(input_controller_slot(0), nullptr);
  EXPECT_EQ(input_controller_slot(1), nullptr);
}

TEST_F(ControllerSlotsTest, FillPassTakesControllersInDeviceOrderWhateverTheSources) {
  const SDL_JoystickID a = attach("Pad A", 1), b = attach("Pad B", 2);
  attach("Pad C", 3);
  EXPECT_EQ(refresh(), "[Input] Gamepad 1 connected: Pad A\n[Input] Gamepad 2 connected: Pad B\n");
  EXPECT_EQ(slot_id(0), a);
  EXPECT_EQ(slot_id(1), b);
  EXPECT_EQ(refresh(), "");  // nothing changes on a second refresh
}

TEST_F(ControllerSlotsTest, RemovingSlotZeroRefillsItWithTheSpareController) {
  const SDL_JoystickID a = attach("Pad A", 1), b = attach("Pad B", 2), c = attach("Pad C", 3);
  // This refresh fills the slots with A and B and leaves C spare. The capture starts after it, so
  // the text compared below comes from the unplugging alone.
  refresh();
  testkit::CapturedOutput captured(testkit::kStdout);
  unplug(a);
  EXPECT_EQ(captured.out(),
            "[Input] Gamepad 1 disconnected\n[Input] Gamepad 1 connected: Pad C\n");
  EXPECT_EQ(slot_id(0), c);
  EXPECT_EQ(slot_id(1), b);
}

TEST_F(ControllerSlotsTest, GuidPassBindsAPlayerWhoseSourceIsTheController) {
  attach("Pad A", 1);
  const SDL_JoystickID b = attach("Pad B", 2);
  const SDL_JoystickID c = attach("Pad C", 3);
  g_settings.source[1] = 2;
  snprintf(g_settings.pad_guid[1], sizeof(g_settings.pad_guid[1]), "%s", guid_of(c).c_str());
  // Player 1's GUID names B, but player 1 reads the keyboard: no binding.
  snprintf(g_settings.pad_guid[0], sizeof(g_settings.pad_guid[0]), "%s", guid_of(b).c_str());
  // The GUID pass goes first: slot 1 takes C although it is the third device. The fill pass then
  // gives slot 0 the first device, A, and B stays unused.
  EXPECT_EQ(refresh(), "[Input] Gamepad 2 bound by GUID: Pad C\n[Input] Gamepad 1 connected: Pad A\n");
  EXPECT_EQ(slot_id(1), c);
}

TEST_F(ControllerSlotsTest, OneControllerBoundForBothPlayersLeavesBothSlotsWhenUnplugged) {
  const SDL_JoystickID a = attach("Pad A", 1);
  g_settings.source[0] = g_settings.source[1] = 2;
  for (auto &g : {0, 1}) snprintf(g_settings.pad_guid[g], sizeof(g_settings.pad_guid[g]), "%s", guid_of(a).c_str());
  EXPECT_EQ(refresh(), "[Input] Gamepad 1 bound by GUID: Pad A\n[Input] Gamepad 2 bound by GUID: Pad A\n");
  EXPECT_EQ(slot_id(0), a);
  EXPECT_EQ(slot_id(1), a);
  testkit::CapturedOutput captured(testkit::kStdout);
  // One removal must empty both slots, since both refer to the same device. No other controller is
  // attached, so neither slot is refilled.
  unplug(a);
  captured.out();
  EXPECT_EQ(input_controller_slot(0), nullptr);
  EXPECT_EQ(input_controller_slot(1), nullptr);
}

TEST_F(ControllerSlotsTest, PlayerOnControllerSourceSwitchesFromKeyboardOnceOneIsConnected) {
  g_settings.source[0] = 2;
  // Source 0 gives player 2 no input, so the words below hold player 1's bits alone.
  g_settings.source[1] = 0;
  std::vector<uint8_t> keys(SDL_NUM_SCANCODES, 0);
  keys[SDL_SCANCODE_X] = 1;  // player 1's A on the keyboard
  DiagScript none{};
  refresh();
  // Source 2 falls back to the keyboard while slot 0 is empty, so the held X still counts.
  EXPECT_EQ(input_build_word(keys.data(), &none, 0), kPadA);

  const SDL_JoystickID a = attach("Pad A", 1);
  refresh();
  ASSERT_EQ(slot_id(0), a);
  SDL_JoystickSetVirtualButton(joystick(a), SDL_CONTROLLER_BUTTON_A, 1);  // south: B
  SDL_JoystickSetVirtualAxis(joystick(a), SDL_CONTROLLER_AXIS_LEFTX, -20000);
  SDL_JoystickSetVirtualAxis(joystick(a), SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000);
  // SDL passes on values set on a virtual joystick at its next update, so this must come before
  // the word is built.
  SDL_GameControllerUpdate();
  // X is still held, yet kPadA is gone: with a controller in the slot, source 2 no longer reads
  // the keyboard. At 10 % the stick needs about 3277, so -20000 counts as left.
  EXPECT_EQ(input_build_word(keys.data(), &none, 0), kPadB | kPadLeft | kPadR);
  // 70 % of 32767 is about 22937, so the stick drops out. The trigger has its own fixed threshold
  // and still gives R.
  EXPECT_EQ(poll_controller_with_deadzone(input_controller_slot(0), 70), kPadB | kPadR);  // -20000 inside 70 %
}

TEST_F(ControllerSlotsTest, BothSourcesKeyboardFillsSlotsButReadsNeither) {
  const SDL_JoystickID a = attach("Pad A", 1), b = attach("Pad B", 2);
  refresh();
  SDL_JoystickSetVirtualButton(joystick(a), SDL_CONTROLLER_BUTTON_START, 1);
  SDL_JoystickSetVirtualButton(joystick(b), SDL_CONTROLLER_BUTTON_START, 1);
  SDL_GameControllerUpdate();
  std::vector<uint8_t> keys(SDL_NUM_SCANCODES, 0);
  DiagScript none{};
  EXPECT_EQ(input_build_word(keys.data(), &none, 0), 0u);
  g_settings.source[1] = 3;  // keyboard and controller
  // The change takes effect without another refresh. Start on controller B lands 12 bits up as
  // player 2's, while Start on A stays out because player 1 still reads the keyboard.
  EXPECT_EQ(input_build_word(keys.data(), &none, 0), kPadStart << 12);
}
