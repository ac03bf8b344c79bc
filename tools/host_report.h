// Host report: breadcrumbs of what the program did last, kept for crash
// reports.
#pragma once
#include <cstdint>

// Formats the text (at most 191 characters are kept), stores it with the
// milliseconds since the first breadcrumb in a ring of the last 160, and
// prints it to standard error as "[host +%u.%03us] %s\n". Thread-safe.
void host_report_breadcrumb(const char *format, ...) __attribute__((format(printf, 1, 2)));

constexpr int kHostBreadcrumbs = 160;
constexpr int kHostBreadcrumbText = 192;

struct HostBreadcrumb {
  uint32_t ms;  // since the first breadcrumb
  char text[kHostBreadcrumbText];
};

// Copies the stored breadcrumbs, oldest first, into out (at most max);
// returns how many were copied.
int host_report_breadcrumbs(HostBreadcrumb *out, int max);
