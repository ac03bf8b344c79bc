// What the tests reach inside the frame watchdog (runtime/watchdog.h).
#pragma once
// The limit in force, in seconds.
double WatchdogLimitSeconds();
