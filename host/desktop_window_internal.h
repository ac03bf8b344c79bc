// What the tests reach inside the desktop window (host/desktop_window.h).
#pragma once
// Reads the switch again and restarts the count (tests).
void desktop_window_reload_switches();
