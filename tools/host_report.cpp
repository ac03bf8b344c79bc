/*
 * Formats a breadcrumb on the caller's stack, then stamps, stores and prints it under one mutex
 * that the reader also takes. A single running count gives both the next slot and how many entries
 * are valid.
 */
#include "tools/host_report.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

std::mutex s_lock;
HostBreadcrumb s_ring[kHostBreadcrumbs];
uint64_t s_written;  // breadcrumbs stored so far; the ring keeps the last 160
bool s_started;
std::chrono::steady_clock::time_point s_first;

}  // namespace

void host_report_breadcrumb(const char *format, ...) {
  HostBreadcrumb crumb;
  va_list args;
  va_start(args, format);
  int n = -1;
  if (format) n = vsnprintf(crumb.text, sizeof crumb.text, format, args);
  va_end(args);
  if (n < 0) crumb.text[0] = 0;

  std::lock_guard<std::mutex> hold(s_lock);
  // Read under the lock, so times never decrease along the ring.
  const auto now = std::chrono::steady_clock::now();
  if (!s_started) {
    s_started = true;
    s_first = now;
  }
  crumb.ms = (uint32_t)std::chrono::duration_cast<std::chrono::milliseconds>(now - s_first).count();
  s_ring[s_written % kHostBreadcrumbs] = crumb;
  s_written++;
  fprintf(stderr, "[host +%u.%03us] %s\n", crumb.ms / 1000, crumb.ms % 1000, crumb.text);
}

int host_report_breadcrumbs(HostBreadcrumb *out, int max) {
  std::lock_guard<std::mutex> hold(s_lock);
  const uint64_t kept = s_written < kHostBreadcrumbs ? s_written : kHostBreadcrumbs;
  int copied = 0;
  // After 200 breadcrumbs this runs from 40 to 199; a smaller max drops the newest ones.
  for (uint64_t i = s_written - kept; i < s_written && copied < max; i++) out[copied++] = s_ring[i % kHostBreadcrumbs];
  return copied;
}
