#include "console/ws_shadow.h"

namespace {
// Bit n: shadow world n (0 BG1, 1 BG2) is live this frame. No world can be
// set up yet, so it stays 0 and the write hook never goes further.
uint8_t s_active_worlds = 0;
}  // namespace

void WsShadowOnVramWrite(uint16_t, uint16_t) {
  if (!s_active_worlds) return;
}
