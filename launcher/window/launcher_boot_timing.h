// Start-up timing marks of the launcher on standard error, switched on by
// PSX_LAUNCHER_BOOT_TIMING or LNG_BOOT_TIMING. Every mark of a process
// shares one start, so the totals form one time line.
#pragma once

void launcher_boot_timing_mark(const char *label);
// The next mark reads the switch again and starts a new time line.
void launcher_boot_timing_reset();
