// The names controllers go by: a PlayStation player's controller name from
// its pad profile, and the name a controller gets when nothing better is
// known.
#pragma once

struct LauncherModel;

// PlayStation only: every gamepad player whose controller has no known name
// takes the one its pad profile remembers, else the fallback name.
void launcher_binds_hydrate_psx_pad_names(LauncherModel *m);
// False for an empty name and for "Gamepad", what the input layer calls a
// controller without a name.
bool launcher_pad_name_known(const char *name);
// The name a controller goes by when nothing better is known: "Controller
// <GUID>" for a GUID of fewer than 8 characters, "Controller …<last 8>"
// otherwise, "Controller" without a GUID.
void launcher_pad_fallback_name(const char *guid, char out[64]);
