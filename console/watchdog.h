// Frame watchdog: the check every translated block makes.
#pragma once

// Charges DRAM refresh time up to the game CPU's master clock.
void WatchdogCheck();
