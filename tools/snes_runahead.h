// Run-ahead: hides input latency by running frames speculatively and
// rolling them back. This build never configures it.
#pragma once

// 1 when run-ahead is configured with at least one frame and the console
// record exists, else 0.
int snes_runahead_active();
