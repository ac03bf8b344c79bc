#include "tools/snes_runahead.h"

#include <cstdio>
#include <cstdlib>

#include "console/audio/apu_sync.h"
#include "console/audio/audio_resample.h"
#include "console/snes/snes.h"
#include "machine/frame_driver.h"
#include "machine/game_rtl.h"
#include "machine/snapshot.h"

namespace {

constexpr int kMaxFrames = 4;
constexpr int kUnrewindableLimit = 120;
// One-time warnings already printed.
constexpr int kWarnedCapture = 1;
constexpr int kWarnedBuffer = 2;

// The unit's state, module globals by the names the design gives them; one
// instance, put back by snes_runahead_reset. A snapshot holds none of it:
// the frame count, the capture switch and the warnings are host-side, the
// buffer a scratch the rollback state is saved into each frame.
int s_frames;  // speculative frames per real frame; 0 = off
SnesRunaheadCapture s_capture;
void *s_capture_ctx;
uint8_t *s_blob;
size_t s_cap;
int s_unrewindable;
int s_warned;

void set_frames(long n) {
  // The audio catch-up asks whether frames are being replayed; only frames
  // set here can make the answer yes.
  rtl_apu_set_replay_query(snes_runahead_active);
  const int clamped = n < 0 ? 0 : n > kMaxFrames ? kMaxFrames : (int)n;
  if (clamped == s_frames) return;
  s_frames = clamped;
  fprintf(stderr, "[runahead] %d frame(s)%s\n", clamped, n <= 0 ? " (off)" : "");
}

void capture(int on) { s_capture(s_capture_ctx, on); }

// Every save overwrites the whole buffer, so a larger one need not keep
// the old contents.
bool grow_blob(size_t need) {
  if (need <= s_cap) return true;
  uint8_t *grown = static_cast<uint8_t *>(malloc(need));
  if (!grown) return false;
  free(s_blob);
  s_blob = grown;
  s_cap = need;
  fprintf(stderr, "[runahead] snapshot buffer is %zu bytes\n", need);
  return true;
}

}  // namespace

void snes_runahead_configure() {
  const char *v = getenv("QUELLFORGE_RUNAHEAD");
  if (!v || !*v) return;
  set_frames(strtol(v, nullptr, 10));
}

void snes_runahead_set_frames(int n) { set_frames(n); }

int snes_runahead_frames() { return s_frames; }

int snes_runahead_active() { return s_frames > 0 && g_snes ? 1 : 0; }

void snes_runahead_set_capture(SnesRunaheadCapture cb, void *context) {
  s_capture = cb;
  s_capture_ctx = context;
}

bool snes_runahead_run_frame(uint32_t pad) {
  if (s_frames <= 0 || !g_snes) return false;
  if (!s_capture) {
    if (!(s_warned & kWarnedCapture))
      fprintf(stderr, "[runahead] host provided no frame capture; disabling run-ahead\n");
    s_warned |= kWarnedCapture;
    s_frames = 0;
    return false;
  }

  RtlRunFrame(pad);

  if (g_rtl_game_info && g_rtl_game_info->rollback_extra_bound && g_rtl_game_info->rollback_extra_bound() == 0) {
    if (++s_unrewindable == kUnrewindableLimit) {
      fprintf(stderr, "[runahead] this build cannot rewind the game's execution position; disabling run-ahead\n");
      s_frames = 0;
    }
    capture(1);
    return true;
  }
  s_unrewindable = 0;

  const size_t bound = RtlRollbackSnapshotBound();
  if (bound == 0 || !grow_blob(bound)) {
    if (!(s_warned & kWarnedBuffer)) fprintf(stderr, "[runahead] no snapshot buffer; running normally\n");
    s_warned |= kWarnedBuffer;
    capture(1);
    return true;
  }

  capture(0);
  const size_t saved = RtlRollbackSaveToMemory(s_blob, s_cap);
  if (saved == 0) {
    capture(1);
    return true;
  }

  const uint8_t pending = g_snes->runahead_pending;
  const int32_t counter = snes_frame_counter;
  // Not in the rollback buffer: without it the next real frame would start
  // where the speculative ones ended, with the clock rolled back.
  const FrameDriverPlace place = frame_driver_place();
  const int producer = RtlAudioProducerCursor();
  RtlSetSpeculativeFrame(true);
  const int frames = s_frames;
  for (int i = 1; i <= frames; i++) {
    g_snes->runahead_pending = i < frames ? 1 : 0;
    RtlRunFrame(pad);
  }
  g_snes->runahead_pending = pending;
  capture(1);
  RtlSetSpeculativeFrame(false);
  RtlAudioRewindProducer(producer);

  if (RtlRollbackLoadFromMemory(s_blob, saved)) {
    frame_driver_set_place(place);
  } else {
    fprintf(stderr,
            "[runahead] rollback load FAILED; disabling run-ahead (the guest has advanced %d extra frame(s))\n",
            frames);
    s_frames = 0;
  }
  snes_frame_counter = counter;
  g_snes->runahead_pending = pending;
  return true;
}

void snes_runahead_shutdown() {
  free(s_blob);
  s_blob = nullptr;
  s_cap = 0;
}

void snes_runahead_reset() {
  snes_runahead_shutdown();
  s_frames = s_unrewindable = s_warned = 0;
  s_capture = nullptr;
  s_capture_ctx = nullptr;
}
