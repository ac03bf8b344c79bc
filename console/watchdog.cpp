#include "console/watchdog.h"

#include "console/snes.h"

// The full version also counts the calls of an armed watchdog and, once a
// frame has run for more than 5 seconds, reports it and leaves the frame.
void WatchdogCheck() { snes_refresh_charge(); }
