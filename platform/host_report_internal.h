// What the tests reach inside the crash report (platform/host_report.h).
#pragma once
#include "platform/host_report.h"

// Copies the stored breadcrumbs, oldest first, into out (at most max);
// returns how many were copied.
int host_report_breadcrumbs(HostBreadcrumb *out, int max);

// Milliseconds come from this counter divided by (frequency / 1000); the
// platform's high-resolution counter when unset (a null restores it).
void host_report_set_clock(int64_t (*counter)(), int64_t (*frequency)());
