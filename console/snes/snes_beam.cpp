// The beam: the console's master clock moving through 262 lines of 1364
// clocks, with the HDMA point of each visible line, the HDMA start of each
// frame, the automatic joypad read at line 225 and the H/V timer
// interrupt. Also the audio catch-up runner that the clock sync drives.
#include <algorithm>

#include "console/audio/apu.h"
#include "console/audio/audio_trace.h"
#include "console/dma/dma.h"
#include "console/joypad.h"
#include "console/snes/snes.h"

namespace {

constexpr uint32_t kLineClocks = 1364;
constexpr uint32_t kFrameLines = 262;
constexpr uint32_t kFrameClocks = kLineClocks * kFrameLines;  // 357,368
constexpr uint32_t kLastVisibleLine = 224;
constexpr uint32_t kHdmaPoint = 1024;
constexpr uint32_t kAutoJoyClocks = 4224;
constexpr uint32_t kLineZeroIrqEnd = 6;
constexpr uint32_t kMaxHTimer = 339;  // the last dot: its interrupt falls in the next line

void tick_auto_joy(Snes *snes, uint32_t clocks) {
  if (!snes->auto_joy_timer) return;
  snes->auto_joy_timer = clocks >= snes->auto_joy_timer ? 0 : (uint16_t)(snes->auto_joy_timer - clocks);
}

// Where the timer interrupt comes: the line it is on (-1 for every line)
// and the point in it, or false when none is enabled or the timers are
// out of range.
inline bool irq_place(const Snes *snes, int32_t *line, uint32_t *point) {
  if (snes->h_irq_enabled) {
    if (snes->h_timer > kMaxHTimer) return false;
    if (snes->v_irq_enabled && snes->v_timer > kFrameLines - 1) return false;
    uint32_t o = snes->h_timer * 4 + kHIrqDelay;
    int32_t l = snes->v_irq_enabled ? (int32_t)snes->v_timer : -1;
    if (o >= kLineClocks) {
      // A late dot's interrupt falls at the start of the next line.
      o -= kLineClocks;
      if (l >= 0) l = l + 1 == (int32_t)kFrameLines ? 0 : l + 1;
    }
    *line = l;
    *point = o;
    return true;
  }
  if (snes->v_irq_enabled) {
    if (snes->v_timer > kFrameLines - 1) return false;
    *line = snes->v_timer;
    *point = kVIrqPoint;
    return true;
  }
  return false;
}

// The H/V interrupt point on line v, or -1 when the line has none. With
// the V timer other than 0, none fires on line 0 once its first 6 clocks
// are past.
inline int32_t irq_point(const Snes *snes, uint32_t v) {
  if (!(snes->h_irq_enabled | snes->v_irq_enabled)) return -1;
  int32_t line;
  uint32_t p;
  if (!irq_place(snes, &line, &p)) return -1;
  if (v == 0 && snes->v_timer != 0 && p >= kLineZeroIrqEnd) return -1;
  return line < 0 || (uint32_t)line == v ? (int32_t)p : -1;
}

void end_of_frame(Snes *snes) {
  if (!snes->hdma_beam_disabled) dma_initHdma(snes->dma);
  if ((snes->h_irq_enabled || snes->v_irq_enabled) && !snes->irq_fired_this_frame) {
    snes->irq_missed_frames++;
    snes->irq_missed_vtimer = snes->v_timer;
  }
  snes->irq_fired_this_frame = 0;
}

uint32_t clamp32(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)v; }

// The line after v, the frame's end passed at the last one.
inline uint32_t next_line(Snes *snes, uint32_t v) {
  if (++v == kFrameLines) {
    end_of_frame(snes);
    v = 0;
  }
  return v;
}

// Whether nothing happens on the rest of line v from h but its HDMA point
// (no interrupt point, no joypad read starting or running); when so, the
// line's HDMA is done, so that the caller takes the rest in one step.
[[gnu::always_inline]] inline bool quiet_line_rest_done(Snes *snes, uint32_t h, uint32_t v) {
  if (snes->auto_joy_timer || (v == 225 && h == 0 && snes->auto_joy_enabled) || irq_point(snes, v) >= 0) return false;
  if (!snes->hdma_beam_disabled && v <= kLastVisibleLine && h < kHdmaPoint) dma_doHdma(snes->dma);
  return true;
}

// snes_advance_beam, inline in the clock sync.
[[gnu::always_inline]] inline uint32_t advance_beam(Snes *snes, uint32_t n) {
  uint32_t h = snes->h_pos, v = snes->v_pos, done = 0;
  while (n > 0) {
    // The rest of a line on which nothing happens but its HDMA point (no
    // interrupt point, no joypad read starting or running), in one step.
    if (n >= kLineClocks - h && quiet_line_rest_done(snes, h, v)) {
      const uint32_t d = kLineClocks - h;
      n -= d;
      done += d;
      h = 0;
      v = next_line(snes, v);
      continue;
    }
    uint32_t d = n < kLineClocks - h ? n : kLineClocks - h;
    if (v <= kLastVisibleLine && h < kHdmaPoint && d > kHdmaPoint - h) d = kHdmaPoint - h;

    if (v == 225 && h == 0 && snes->auto_joy_enabled) {
      snes->auto_joy_timer = kAutoJoyClocks;
      snes->auto_joy_start = snes->master_clock + done;
      joypad_auto_read(snes);
    }

    int32_t o = irq_point(snes, v);
    if (o >= 0 && h <= (uint32_t)o && (uint32_t)o < h + d) {
      uint32_t step = (uint32_t)o - h + 1;
      tick_auto_joy(snes, step);
      // (A flag still to rise keeps the point it rises at, one up already
      // the point it rose at.)
      if (!snes->irq_deferred && !snes->irq_flag) snes->irq_fire_clock = snes->master_clock + done + ((uint32_t)o - h);
      snes->irq_flag = 1;
      snes->irq_count++;
      snes->irq_fired_this_frame = 1;
      done += step;
      h = (uint32_t)o + 1;
      if (h >= kLineClocks) {
        h = 0;
        if (++v == kFrameLines) v = 0;
      }
      snes->h_pos = (uint16_t)h;
      snes->v_pos = (uint16_t)v;
      snes->in_vblank = v > kLastVisibleLine;
      return done;
    }
    tick_auto_joy(snes, d);
    if (o >= 0 && (uint32_t)o < h && !snes->irq_fired_this_frame) {
      uint32_t where = v << 16 | (uint32_t)o;
      if (where != snes->irq_late_position) {
        snes->irq_late_count++;
        snes->irq_late_position = where;
        snes->irq_lateness = (h - (uint32_t)o) << 16 | v;
      }
    }

    h += d;
    n -= d;
    done += d;
    if (!snes->hdma_beam_disabled && v <= kLastVisibleLine && h == kHdmaPoint) dma_doHdma(snes->dma);
    if (h == kLineClocks) {
      h = 0;
      v = next_line(snes, v);
    }
  }
  snes->h_pos = (uint16_t)h;
  snes->v_pos = (uint16_t)v;
  snes->in_vblank = v > kLastVisibleLine;
  return done;
}

}  // namespace

uint32_t snes_advance_beam(Snes *snes, uint32_t n) { return advance_beam(snes, n); }

uint64_t snes_beam_next_event(const Snes *snes) {
  const uint32_t h = snes->h_pos, v = snes->v_pos;
  uint32_t d = kLineClocks - h;  // the line's end: the next line's events, the frame's end
  if (v <= kLastVisibleLine && h < kHdmaPoint) d = std::min(d, kHdmaPoint - h);
  const int32_t o = irq_point(snes, v);
  if (o >= 0 && (uint32_t)o >= h) d = std::min(d, (uint32_t)o - h);
  // The automatic joypad reading starts on the first step of line 225.
  if (v == 225 && h == 0 && snes->auto_joy_enabled) d = 0;
  const uint64_t next = snes->master_clock + d;
  // A flag that rises in the CPU's time, behind the beam.
  return snes->irq_deferred && snes->irq_fire_clock < next ? snes->irq_fire_clock : next;
}

SnesBeamPos snes_beam_at(const Snes *snes, uint64_t clock) {
  SnesBeamPos at{snes->h_pos, snes->v_pos};
  const uint32_t here = (uint32_t)snes->v_pos * kLineClocks + snes->h_pos;
  uint32_t then;
  if (clock >= snes->master_clock) {
    // Ahead of the beam (one stopped at an interrupt point): where it
    // will be.
    if (clock - snes->master_clock >= kFrameClocks) return at;
    then = here + (uint32_t)(clock - snes->master_clock);
    if (then >= kFrameClocks) then -= kFrameClocks;
    at.v = (uint16_t)(then / kLineClocks);
    at.h = (uint16_t)(then % kLineClocks);
    return at;
  }
  if (snes->master_clock - clock >= kFrameClocks) return at;
  const uint32_t back = (uint32_t)(snes->master_clock - clock);
  then = here >= back ? here - back : here + kFrameClocks - back;
  at.v = (uint16_t)(then / kLineClocks);
  at.h = (uint16_t)(then % kLineClocks);
  return at;
}

bool snes_auto_joy_busy_at(const Snes *snes, uint64_t clock) {
  // Ahead of the CPU, the read's window tells; else its timer.
  if (clock < snes->master_clock && snes->auto_joy_start != 0)
    return clock > snes->auto_joy_start && clock < snes->auto_joy_start + kAutoJoyClocks;
  return snes->auto_joy_timer != 0;
}

void snes_defer_irq(Snes *snes, uint64_t cpu_clock) {
  if (!snes->irq_flag || cpu_clock >= snes->irq_fire_clock) return;
  snes->irq_flag = 0;
  snes->irq_deferred = 1;
}

SnesBeamState g_snes_beam;

void snes_beam_unit_reset() { g_snes_beam = SnesBeamState{}; }

namespace {

// The sync's loop: the beam in steps up to target, stopping at an
// interrupt point.
[[gnu::noinline]] uint32_t sync_steps(Snes *snes, uint64_t target) {
  uint64_t total = 0;
  while (snes->master_clock < target) {
    uint32_t want = clamp32(target - snes->master_clock);
    uint32_t got = advance_beam(snes, want);
    snes->master_clock += got;
    total += got;
    if (got < want) break;  // stopped at an interrupt
  }
  return (uint32_t)total;
}

}  // namespace

uint32_t snes_sync_master_clock_to(Snes *snes, uint64_t target) {
  if (g_snes_beam.hold) return (uint32_t)g_snes_beam.hold;
  if (!snes) return 0;
  // (At the CPU's clock: the frame driver also syncs ahead of it.)
  snes_reveal_irq(snes, *g_snes_cpu_link.master);
  // The usual call, the frame driver's at each line's start: the rest of a
  // line on which nothing happens but its HDMA point, as advance_beam's
  // first step takes it.
  const uint32_t h = snes->h_pos, v = snes->v_pos;
  const uint32_t d = kLineClocks - h;
  if (target > snes->master_clock && target - snes->master_clock == d && quiet_line_rest_done(snes, h, v)) {
    const uint32_t next = next_line(snes, v);
    snes->h_pos = 0;
    snes->v_pos = (uint16_t)next;
    snes->in_vblank = next > kLastVisibleLine;
    snes->master_clock += d;
    return d;
  }
  return sync_steps(snes, target);
}

uint32_t snes_advance_master_cycles(Snes *snes, uint32_t n) {
  uint32_t got = snes_advance_beam(snes, n);
  snes->master_clock += got;
  return got;
}

void snes_beam_hold(int32_t v) { g_snes_beam.hold = v; }

int32_t snes_beam_held() { return g_snes_beam.hold; }

namespace {

// Master clocks from (h, v) to the next interrupt point ahead (one at h
// itself counting as a line or a frame away, as the beam has just passed
// it), or 0 when there is none.
uint64_t clocks_to_irq(const Snes *snes, uint32_t h, uint32_t v) {
  int32_t line;
  uint32_t p;
  if (!irq_place(snes, &line, &p)) return 0;
  if (line < 0) {
    // (Past line 0's point when it has none.)
    uint64_t d = h < p ? p - h : p + kLineClocks - h;
    const uint32_t at = h < p ? v : (v + 1 == kFrameLines ? 0 : v + 1);
    if (at == 0 && irq_point(snes, 0) < 0) d += kLineClocks;
    return d;
  }
  int64_t lines = (int64_t)line - v;
  if (lines < 0) lines += kFrameLines;
  if (lines == 0 && h >= p) return (uint64_t)((int64_t)p - h + kFrameClocks);
  return (uint64_t)(lines * kLineClocks + p - h);
}

}  // namespace

int32_t snes_irq_point(const Snes *snes, uint32_t v) { return irq_point(snes, v); }

uint32_t snes_master_clocks_until_irq(Snes *snes) {
  if (!snes || snes->irq_flag) return 0;
  return clamp32(clocks_to_irq(snes, snes->h_pos, snes->v_pos));
}

uint32_t snes_master_clocks_until_line(Snes *snes, int line) {
  if (!snes || line < 0 || line > (int)kFrameLines - 1) return 0;
  int64_t h = snes->h_pos, v = snes->v_pos;
  if (v == line && h == 0) return 0;
  int64_t lines = v < line ? line - v : line - v + kFrameLines;
  return clamp32((uint64_t)(lines * kLineClocks - h));
}

bool snes_next_irq_master(Snes *snes, uint64_t now, uint64_t *out) {
  if (!snes || !out) return false;
  int32_t line;
  uint32_t p;
  if (!irq_place(snes, &line, &p)) return false;
  const uint32_t h = snes->h_pos, v = snes->v_pos;
  // (A point at the beam itself is now.)
  *out = now + ((line < 0 || (uint32_t)line == v) && p == h ? 0 : clocks_to_irq(snes, h, v));
  return true;
}

void snes_irq_settings_changed(Snes *snes, const SnesIrqSettings &before, uint64_t now) {
  if (!snes) return;
  const SnesBeamPos at = snes_beam_at(snes, now);
  // The V timer alone is a condition on the line, true from the line's
  // interrupt point on: its becoming true (the timer enabled, or set to
  // this line, past that point) raises the interrupt at once.
  const bool v_alone = snes->v_irq_enabled && !snes->h_irq_enabled && at.v == snes->v_timer;
  const bool v_alone_before = before.v_irq_enabled && !before.h_irq_enabled && at.v == before.v_timer;
  // What the console, ahead of the CPU, raised with the old settings
  // after `now` has not happened: the rest of its way is gone over again.
  if (snes->irq_deferred && snes->irq_fire_clock >= now) snes->irq_deferred = 0;
  // (A flag up stays up, from where it rose.)
  if (snes->irq_flag) return;
  uint64_t rise = 0;
  bool rises = false;
  if (v_alone && !v_alone_before && at.h >= kVIrqPoint) {
    rise = now;
    rises = true;
  } else if (snes->master_clock > now) {
    uint64_t line_start = now - at.h;
    uint32_t v = at.v;
    while (line_start < snes->master_clock) {
      const int32_t o = snes_irq_point(snes, v);
      if (o >= 0 && line_start + (uint32_t)o >= now && line_start + (uint32_t)o < snes->master_clock) {
        rise = line_start + (uint32_t)o;
        rises = true;
        break;
      }
      line_start += kLineClocks;
      v = v + 1 == kFrameLines ? 0 : v + 1;
    }
  }
  if (!rises) return;
  snes->irq_deferred = 1;
  snes->irq_fire_clock = rise;
  snes->irq_count++;
  snes->irq_fired_this_frame = 1;
  snes_reveal_irq(snes, now);
}

double snes_catchupApu(Snes *snes) {
  if (!snes) return 0;
  if (snes->apu) apu_settle(snes->apu);
  // Most calls come with less than a cycle to run (the interpreter gives
  // its time in small pieces).
  if (const uint32_t cycles = snes_takeCatchup(snes)) {
    audio_trace_set_producer(1);
    apu_runCycles(snes->apu, cycles);
    audio_trace_set_producer(0);
  }
  return snes->apu_catchup;
}

void snes_catchup_stats(uint64_t *calls, uint64_t *cycles) {
  if (calls) *calls = g_snes_beam.catchup_calls;
  if (cycles) *cycles = g_snes_beam.catchup_cycles_total;
}
