// Controllers that come and go while the launcher runs: SDL's virtual
// joysticks stand in for real pads, and every poll must list what is
// attached now, open new pads and close the ones that went away.
#include <gtest/gtest.h>

#include <SDL.h>

#include "launcher/model/launcher_model.h"
#include "launcher/window/launcher_input.h"

namespace {

class PadHotPlug : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError(); }
  void TearDown() override {
    for (int i = SDL_NumJoysticks() - 1; i >= 0; i--)
      if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
    launcher_input_shutdown();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  static int attach() {
    return SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                     SDL_CONTROLLER_BUTTON_MAX, 0);
  }
  int poll() { return launcher_input_poll(pads_, 8, 0); }
  LauncherPadInfo pads_[8];
};

TEST_F(PadHotPlug, PollFollowsPadsArrivingAndLeaving) {
  EXPECT_EQ(poll(), 0);
  const int first = attach();
  ASSERT_GE(first, 0) << SDL_GetError();
  ASSERT_TRUE(SDL_IsGameController(first));
  ASSERT_EQ(poll(), 1);
  const int first_id = pads_[0].instance_id;
  EXPECT_STRNE(pads_[0].name, "");
  EXPECT_EQ(launcher_input_gamepad_at_rest(first_id), 1);

  ASSERT_GE(attach(), 0);
  ASSERT_EQ(poll(), 2);
  EXPECT_EQ(pads_[0].instance_id, first_id) << "the pad already open keeps its place";
  const int second_id = pads_[1].instance_id;
  EXPECT_NE(second_id, first_id);

  // A held button on the second pad reaches its mask only.
  SDL_Joystick *j = SDL_JoystickFromInstanceID(second_id);
  ASSERT_NE(j, nullptr) << "the poll opened it";
  ASSERT_EQ(SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_B, 1), 0);
  SDL_GameControllerUpdate();
  EXPECT_EQ(launcher_input_gamepad_button_mask(second_id), 1u << SDL_CONTROLLER_BUTTON_B);
  EXPECT_EQ(launcher_input_gamepad_button_mask(first_id), 0u);
  EXPECT_EQ(launcher_input_gamepad_at_rest(second_id), 0);

  // The first pad is pulled out: the next poll lists the other alone and
  // forgets the one that left.
  ASSERT_EQ(SDL_JoystickDetachVirtual(first), 0);
  ASSERT_EQ(poll(), 1);
  EXPECT_EQ(pads_[0].instance_id, second_id);
  EXPECT_EQ(launcher_input_gamepad_button_mask(first_id), 0u);
  EXPECT_EQ(launcher_input_gamepad_at_rest(first_id), 1) << "a pad that is not open is at rest";

  // Plugged in again it comes back as a new controller.
  ASSERT_GE(attach(), 0);
  ASSERT_EQ(poll(), 2);
  EXPECT_NE(pads_[1].instance_id, first_id);
}

TEST_F(PadHotPlug, NoMoreThanTheCallerAskedFor) {
  for (int i = 0; i < 3; i++) ASSERT_GE(attach(), 0);
  EXPECT_EQ(launcher_input_poll(pads_, 2, 0), 2);
  EXPECT_EQ(launcher_input_poll(pads_, 0, 0), 0);
  EXPECT_EQ(launcher_input_poll(nullptr, 8, 0), 0);
  EXPECT_EQ(poll(), 3);
}

}  // namespace
