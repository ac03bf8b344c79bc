// Game controllers while the launcher window is open: the list of connected
// controllers (opened on first sight, closed when they go away), optional
// gyroscope samples, and the held-button and at-rest queries that binding
// captures need. SDL's standard numbering: buttons 0-20, axes 0-5.
#pragma once
#include "launcher/model/launcher_model.h"

// Fills up to capacity (at most 8) entries; returns how many.
int launcher_input_poll(LauncherPadInfo *pads, int capacity, int want_gyro);
// 1 when the controller is not open, or holds no button 0-20 and every axis
// 0-5 lies within -7999..7999.
int launcher_input_gamepad_at_rest(int instance_id);
// Bit n for every held button n (0-20); 0 for a controller that is not open.
unsigned launcher_input_gamepad_button_mask(int instance_id);
// The held buttons of every open controller, ORed together.
unsigned launcher_input_any_button_mask();
// Closes every open controller: the input's reset, none open as the process
// starts.
void launcher_input_shutdown();

// The controllers listed by the frame loop's last poll.
extern LauncherPadInfo g_pads[8];
extern int g_pad_count;
