// Beam, timing and interrupts: the beam's walk through the frame, the H/V
// timer interrupt, the automatic joypad read window, the clock sync, the
// interrupt and line distances, DRAM refresh and the audio catch-up.
#include <cstring>
#include <vector>

#include "console/audio/apu.h"
#include "console/ppu/ppu.h"
#include "support/snes_console.h"

namespace {

constexpr uint32_t kLine = 1364;
constexpr uint32_t kFrame = 357368;

class SnesBeam : public testkit::SnesConsoleTest {
 protected:
  void enable(uint8_t nmitimen, uint16_t htime, uint16_t vtime) {
    snes_write(snes, 0x4200, nmitimen);
    snes->h_timer = htime;
    snes->v_timer = vtime;
  }
  // Syncs the console to the target as the frame driver does, taking each
  // interrupt on the way; returns how many fired.
  int sync_through_irqs(uint64_t target) {
    int fired = 0;
    while (snes->master_clock < target) {
      snes_sync_master_clock(snes, target);
      if (snes->irq_flag) {
        fired++;
        snes->irq_flag = 0;
      }
    }
    return fired;
  }
};

TEST_F(SnesBeam, PositionAfterAnAdvance) {
  struct Case {
    uint32_t n;
    uint16_t v, h;
    uint8_t vblank;
  };
  const Case cases[] = {
      {0, 0, 0, 0},
      {1023, 0, 1023, 0},
      {1024, 0, 1024, 0},
      {kLine, 1, 0, 0},
      {224 * kLine + 1363, 224, 1363, 0},
      {225 * kLine, 225, 0, 1},
      {kFrame - 1, 261, 1363, 1},
      {kFrame, 0, 0, 0},
      {3 * kFrame + 5, 0, 5, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.n);
    place_beam(0, 0);
    EXPECT_EQ(snes_advance_beam(snes, c.n), c.n);
    EXPECT_EQ(snes->v_pos, c.v);
    EXPECT_EQ(snes->h_pos, c.h);
    EXPECT_EQ(snes->in_vblank, c.vblank);
    EXPECT_EQ(snes->master_clock, 0u) << "the advance leaves the clock to its caller";
  }
}

TEST_F(SnesBeam, SmallStepsEndWhereOneStepEnds) {
  for (uint32_t step : {1u, 7u, 340u, 1023u, 1365u}) {
    SCOPED_TRACE(step);
    place_beam(0, 0);
    uint32_t total = 0;
    while (total + step <= kFrame + 12345) total += snes_advance_beam(snes, step);
    EXPECT_EQ(snes->v_pos * kLine + snes->h_pos, total % kFrame);
  }
}

// Whole lines on which only the HDMA point falls go in one step; lines with
// an interrupt point or the automatic joypad read go event by event. From
// random beams, timers, joypad reads and an HDMA channel, syncs of random
// short steps (event by event nearly everywhere) and of long ones (whole
// lines, to a line's end half the time) bring the console to the same state: the beam, the
// interrupts fired, counted late or missed, the joypad read, the HDMA
// channel and the bytes it wrote.
TEST_F(SnesBeam, WholeLineStepsEndWhereShortStepsEnd) {
  const bool hdma = dma_unit_built();
  struct State {
    uint16_t h, v;
    uint8_t vblank, irq_flag, fired_this_frame;
    uint32_t irq_count, missed, late_count, late_position, lateness;
    uint64_t fire_clock, clock, joy_start;
    uint16_t joy_timer;
    uint16_t table_adr;
    uint8_t rep_count, terminated;
    uint32_t port;
    uint8_t written[1024];
    bool operator==(const State &) const = default;
  };
  uint32_t x = 0x9E3779B9u;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  for (int round = 0; round < 60; round++) {
    SCOPED_TRACE(round);
    const uint32_t seed = next();
    auto run = [&](bool short_steps) {
      uint32_t r = seed;
      auto pick = [&r](uint32_t n) {
        r = r * 1103515245u + 12345u;
        return (r >> 8) % n;
      };
      place_beam((uint16_t)pick(262), (uint16_t)pick(1364));
      snes->h_irq_enabled = pick(3) == 0;
      snes->v_irq_enabled = pick(3) == 0;
      snes->h_timer = (uint16_t)pick(360);
      snes->v_timer = (uint16_t)pick(270);
      snes->auto_joy_enabled = pick(2);
      snes->auto_joy_timer = (uint16_t)(pick(3) == 0 ? pick(4225) : 0);
      snes->auto_joy_start = 0;
      snes->irq_flag = snes->irq_deferred = 0;
      snes->irq_fired_this_frame = (uint8_t)pick(2);
      snes->irq_count = snes->irq_missed_frames = snes->irq_late_count = 0;
      snes->irq_late_position = snes->irq_lateness = 0;
      snes->irq_fire_clock = 0;
      snes->hdma_beam_disabled = pick(4) == 0;
      if (hdma) {
        // A table at $7E:0100 of two entries of 127 lines that write a
        // byte a line through the work-RAM port into $7F:0000 on.
        for (int e = 0; e < 2; e++) {
          g_ram[0x100 + 128 * e] = 0xFF;
          for (int i = 1; i < 128; i++) g_ram[0x100 + 128 * e + i] = (uint8_t)(e * 127 + i);
        }
        g_ram[0x200] = 0;
        memset(g_ram + 0x10000, 0, sizeof State::written);
        snes->wram_port_addr = 0x10000;
        const int c = (int)pick(8);
        DmaChannel &ch = dma().channel[c];
        ch = DmaChannel{};
        ch.b_adr = 0x80;
        ch.a_bank = 0x7E;
        ch.a_adr = 0x0100;
        ch.table_adr = 0x0100;
        ch.rep_count = 1;
        ch.do_transfer = true;
        dma_set_hdma_active(&dma(), c, pick(4) != 0);
      }
      const uint64_t target = snes->master_clock + 2 * kFrame + pick(kFrame);
      while (snes->master_clock < target) {
        // Long steps end at a line's end half the time, as the frame
        // driver's syncs do.
        const uint64_t line_end = snes->master_clock + kLine - snes->h_pos;
        const uint64_t to = short_steps ? snes->master_clock + 1 + pick(300)
                            : pick(2)   ? line_end
                                        : snes->master_clock + 1 + pick(3 * kLine);
        snes_sync_master_clock(snes, to < target ? to : target);
        snes->irq_flag = 0;  // taken, as the frame driver takes it
        EXPECT_EQ(snes->in_vblank, snes->v_pos > 224);
      }
      State s{snes->h_pos, snes->v_pos, snes->in_vblank, snes->irq_flag, snes->irq_fired_this_frame,
              snes->irq_count, snes->irq_missed_frames, snes->irq_late_count, snes->irq_late_position,
              snes->irq_lateness, snes->irq_fire_clock, snes->master_clock, snes->auto_joy_start,
              snes->auto_joy_timer, 0, 0, 0, snes->wram_port_addr, {}};
      if (hdma) {
        for (const DmaChannel &ch : dma().channel) {
          if (!ch.hdma_active) continue;
          s.table_adr = ch.table_adr;
          s.rep_count = ch.rep_count;
          s.terminated = ch.terminated;
        }
        memcpy(s.written, g_ram + 0x10000, sizeof s.written);
      }
      for (int c = 0; c < 8; c++) {
        dma().channel[c] = DmaChannel{};
        dma_set_hdma_active(&dma(), c, false);
      }
      return s;
    };
    const State stepped = run(true);
    const State long_steps = run(false);
    EXPECT_TRUE(stepped == long_steps) << "h " << stepped.h << "/" << long_steps.h << " v " << stepped.v << "/"
                                       << long_steps.v << " irqs " << stepped.irq_count << "/"
                                       << long_steps.irq_count;
  }
}

struct IrqCase {
  const char *name;
  uint8_t nmitimen;
  uint16_t htime, vtime;
  uint16_t start_v, start_h;
  uint32_t n;
  uint32_t advanced;  // what the advance returns
  uint16_t end_v, end_h;
  bool fired;
};

TEST_F(SnesBeam, TimerInterruptPoints) {
  const IrqCase cases[] = {
      {"H 340 never fires", 0x10, 340, 0, 0, 0, kFrame, kFrame, 0, 0, false},
      {"H 0 fires 14 clocks in", 0x10, 0, 0, 0, 0, kFrame, 15, 0, 15, true},
      {"H 339's point falls 6 clocks into the next line", 0x10, 339, 0, 0, 0, kFrame, 7, 0, 7, true},
      {"H point already passed fires next line", 0x10, 100, 0, 3, 500, kFrame, 864 + 415, 4, 415, true},
      {"H and V", 0x30, 10, 5, 0, 0, kFrame, 5 * kLine + 55, 5, 55, true},
      {"H and V, V out of range", 0x30, 10, 300, 0, 0, kFrame, kFrame, 0, 0, false},
      {"H with the V timer set: none on line 0", 0x10, 100, 0x1FF, 0, 0, kFrame, kLine + 415, 1, 415, true},
      {"V only at line 100", 0x20, 0x1FF, 100, 0, 0, kFrame, 100 * kLine + 11, 100, 11, true},
      {"V only at line 0", 0x20, 0x1FF, 0, 0, 0, kFrame, 11, 0, 11, true},
      {"V only, line passed, waits for next frame", 0x20, 0, 10, 10, 11, kFrame, kFrame, 10, 11, true},
      {"V only out of range", 0x20, 0, 262, 0, 0, kFrame, kFrame, 0, 0, false},
      {"stopping on the point does not fire", 0x10, 100, 0, 7, 0, 414, 414, 7, 414, false},
      {"V line in vertical blank", 0x20, 0, 240, 0, 0, kFrame, 240 * kLine + 11, 240, 11, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    snes_reset(snes, true);
    snes->irq_count = 0;  // a diagnostic: reset keeps it
    enable(c.nmitimen, c.htime, c.vtime);
    place_beam(c.start_v, c.start_h);
    EXPECT_EQ(snes_advance_beam(snes, c.n), c.advanced);
    EXPECT_EQ(snes->v_pos, c.end_v);
    EXPECT_EQ(snes->h_pos, c.end_h);
    EXPECT_EQ(snes->irq_flag, c.fired ? 1 : 0);
    EXPECT_EQ(snes->irq_count, c.fired ? 1u : 0u);
    EXPECT_EQ(snes->in_vblank, c.end_v > 224 ? 1 : 0);
  }
}

TEST_F(SnesBeam, HIrqFiresOncePerLine) {
  enable(0x10, 200, 0);
  EXPECT_EQ(sync_through_irqs(kFrame), 262);
  EXPECT_EQ(snes->irq_count, 262u);
  EXPECT_EQ(snes->master_clock, (uint64_t)kFrame);
}

TEST_F(SnesBeam, LateInterruptPointCountsOncePerLineAndPoint) {
  place_beam(5, 800);
  enable(0x10, 100, 0);  // point 414, already behind the beam
  snes_advance_beam(snes, 100);
  snes_advance_beam(snes, 100);
  EXPECT_EQ(snes->irq_flag, 0);
  EXPECT_EQ(snes->irq_late_count, 1u);
  EXPECT_EQ(snes->irq_late_position, 5u << 16 | 414);
  EXPECT_EQ(snes->irq_lateness, 386u << 16 | 5);

  // A new point on the same line counts again.
  snes->h_timer = 150;
  snes_advance_beam(snes, 10);
  EXPECT_EQ(snes->irq_late_count, 2u);
  EXPECT_EQ(snes->irq_late_position, 5u << 16 | 614);

  // Once an interrupt has fired in the frame, passed points are not late.
  snes_advance_beam(snes, kLine);  // fires on line 6
  ASSERT_EQ(snes->irq_flag, 1);
  snes->h_timer = 10;
  snes_advance_beam(snes, 100);
  EXPECT_EQ(snes->irq_late_count, 2u);
}

TEST_F(SnesBeam, FrameWithoutTheEnabledInterruptIsCountedMissed) {
  enable(0x20, 0, 300);  // a line that never comes
  snes_advance_beam(snes, kFrame);
  EXPECT_EQ(snes->irq_missed_frames, 1u);
  EXPECT_EQ(snes->irq_missed_vtimer, 300);

  snes->v_timer = 20;
  sync_through_irqs(snes->master_clock + kFrame);  // fires in this frame
  EXPECT_EQ(snes->irq_missed_frames, 1u);
  EXPECT_EQ(snes->irq_fired_this_frame, 0) << "cleared when the frame wraps";

  snes_write(snes, 0x4200, 0);
  snes_advance_beam(snes, kFrame);
  EXPECT_EQ(snes->irq_missed_frames, 1u) << "nothing enabled, nothing missed";
}

// $4212 bit 0 reads back the automatic joypad read, which starts with line
// 225 and lasts 4224 master clocks.
TEST_F(SnesBeam, AutomaticReadWindowThroughHvbjoy) {
  struct Case {
    const char *name;
    uint8_t nmitimen;
    uint16_t htime;
    uint32_t after;  // clocks after line 225 starts
    uint8_t bit0;
  };
  const Case cases[] = {
      {"line start itself", 0x01, 0x1FF, 0, 0},
      {"first clock", 0x01, 0x1FF, 1, 1},
      {"last clock", 0x01, 0x1FF, 4223, 1},
      {"window over", 0x01, 0x1FF, 4224, 0},
      {"read off", 0x00, 0x1FF, 1, 0},
      {"H-IRQs inside the window do not shorten it", 0x11, 100, 4223, 1},
      {"H-IRQs inside the window, over", 0x11, 100, 4224, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    snes_reset(snes, true);
    enable(c.nmitimen, c.htime, 0x1FF);
    uint64_t start = 225 * kLine;
    sync_through_irqs(start);
    ASSERT_EQ(snes->master_clock, start);
    EXPECT_EQ(snes->auto_joy_timer, 0) << "the read belongs to the next advance";
    sync_through_irqs(start + c.after);
    g_cpu.master = start + c.after;
    EXPECT_EQ(snes_read(snes, 0x4212) & 1, c.bit0);
  }
}

TEST_F(SnesBeam, AutomaticReadStartsOncePerFrame) {
  enable(0x01, 0x1FF, 0x1FF);
  snes_advance_beam(snes, 225 * kLine);
  snes_advance_beam(snes, 100);
  EXPECT_EQ(snes->auto_joy_timer, 4124);
  snes_advance_beam(snes, 100);
  EXPECT_EQ(snes->auto_joy_timer, 4024);
  snes_advance_beam(snes, kFrame - 200);  // to line 225 of the next frame
  EXPECT_EQ(snes->auto_joy_timer, 0);
  snes_advance_beam(snes, 1);
  EXPECT_EQ(snes->auto_joy_timer, 4223);
}

TEST_F(SnesBeam, HvbjoyFollowsTheCpuClock) {
  struct Case {
    uint64_t master;
    uint8_t value;
  };
  const Case cases[] = {
      {0, 0x40},  // the H-blank of the line before, to 2 clocks in
      {2, 0x40},
      {3, 0x00},
      {1095, 0x00},
      {1096, 0x40},
      {224 * kLine + 1363, 0x40},
      {225 * kLine, 0xC0},
      {225 * kLine + 3, 0x80},
      {225 * kLine + 1096, 0xC0},
      {261 * kLine + 5, 0x80},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.master);
    place_beam(0, 0);
    g_cpu.master = c.master;
    EXPECT_EQ(snes_read(snes, 0x4212), c.value);
    EXPECT_EQ(snes->master_clock, c.master);
  }
  // While the interpreter drives the audio unit the read leaves the beam
  // (and reports it at the CPU's clock, worked out ahead).
  place_beam(0, 0);
  g_cpu.master = 1100;
  g_interp_apu_driving = 1;
  EXPECT_EQ(snes_read(snes, 0x4212), 0x40);
  EXPECT_EQ(snes->master_clock, 0u);
}

// The frame driver brings the console to the end of each line before the
// CPU's slices of that line run. The beam reads then report where the beam
// is at the CPU's clock, worked out back from where the console stands.
TEST_F(SnesBeam, BeamReadsFollowTheCpuWhileTheConsoleIsAhead) {
  struct Case {
    const char *name;
    uint64_t console, cpu;
    uint8_t hvbjoy;  // bits 7 and 6
    uint16_t h, v;   // latched through $2137: dots and lines
  };
  const Case cases[] = {
      {"early in line 100", 101 * kLine, 100 * kLine + 10, 0x00, 2, 100},
      {"last clock before H-blank", 101 * kLine, 100 * kLine + 1095, 0x00, 273, 100},
      {"H-blank of line 100", 101 * kLine, 100 * kLine + 1096, 0x40, 274, 100},
      {"H-blank of line 224, before V-blank", 225 * kLine, 224 * kLine + 1100, 0x40, 275, 224},
      {"V-blank's first line", 226 * kLine, 225 * kLine + 5, 0x80, 1, 225},
      // (Dots 323 and 327 take 6 clocks.)
      {"the frame's last H-blank, console in the next frame", kFrame + 2 * kLine, 261 * kLine + 1300, 0xC0, 324,
       261},
      {"a line and more behind", 102 * kLine + 700, 100 * kLine + 1363, 0x40, 339, 100},
      {"console not ahead", 50 * kLine + 1100, 50 * kLine + 1100, 0x40, 275, 50},
  };
  g_snes = snes;  // the PPU's latch reads the beam of the console
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    place_beam(0, 0);
    snes_sync_master_clock(snes, c.console);
    g_cpu.master = c.cpu;
    EXPECT_EQ(snes_read(snes, 0x4212) & 0xC0, c.hvbjoy);
    EXPECT_EQ(snes->master_clock, c.console) << "the reads leave the console where it is";
    snes_read(snes, 0x213F);  // both counters' low bytes first
    snes_read(snes, 0x2137);
    const uint16_t h = (uint16_t)(snes_read(snes, 0x213C) | snes_read(snes, 0x213C) << 8);
    const uint16_t v = (uint16_t)(snes_read(snes, 0x213D) | snes_read(snes, 0x213D) << 8);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(v, c.v);
    // The latch through WRIO reads the same position.
    snes_write(snes, 0x4201, 0x80);
    snes_write(snes, 0x4201, 0x00);
    EXPECT_EQ(snes->ppu->v_count, c.v);
    EXPECT_EQ(snes->ppu->h_count, c.h);
  }
}

// $4212 bit 0 at the CPU's clock: the automatic read runs for the 4224
// clocks after line 225 begins, also while the console is lines ahead.
TEST_F(SnesBeam, AutomaticReadWindowAtTheCpuClock) {
  const uint64_t start = 225 * kLine;
  const struct {
    uint64_t console, cpu;
    uint8_t bit0;
  } cases[] = {
      {226 * kLine, start, 0},  {226 * kLine, start + 1, 1},       {228 * kLine, start + 4223, 1},
      {229 * kLine, start + 4223, 1}, {229 * kLine, start + 4224, 0}, {230 * kLine, start - 10, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.console << " " << c.cpu);
    snes_reset(snes, true);
    enable(0x01, 0x1FF, 0x1FF);
    snes_sync_master_clock(snes, c.console);
    g_cpu.master = c.cpu;
    EXPECT_EQ(snes_read(snes, 0x4212) & 1, c.bit0);
  }
}

// An H/V interrupt the beam fires ahead of the CPU raises TIMEUP when the
// CPU's clock reaches its point, not before.
TEST_F(SnesBeam, DeferredInterruptFlagRisesAtItsPoint) {
  enable(0x10, 200, 0);  // point 814 of every line
  place_beam(40, 0);
  const uint64_t line = 40 * kLine, point = line + 814;
  g_cpu.master = line + 10;
  snes_sync_master_clock(snes, line + kLine);  // the frame driver's sync: stops at the point
  ASSERT_EQ(snes->irq_flag, 1);
  EXPECT_EQ(snes->irq_fire_clock, point);
  snes_defer_irq(snes, g_cpu.master);
  EXPECT_EQ(snes->irq_flag, 0);
  EXPECT_EQ(snes->irq_deferred, 1);
  snes_sync_master_clock(snes, line + kLine);  // the rest of the line
  EXPECT_EQ(snes->master_clock, line + kLine);
  EXPECT_EQ(snes->irq_deferred, 1) << "the console ran on, the CPU did not";
  EXPECT_EQ(snes_beam_next_event(snes), point) << "the run core brings the console up at the point";

  g_cpu.master = point - 1;
  EXPECT_EQ(snes_read(snes, 0x4211), 0x00);
  snes_sync_master_clock(snes, g_cpu.master);
  EXPECT_EQ(snes->irq_deferred, 1);
  g_cpu.master = point;
  EXPECT_EQ(snes_read(snes, 0x4211), 0x80);
  EXPECT_EQ(snes_read(snes, 0x4211), 0x80) << "a read in the 4 clocks after the flag rose leaves it up";
  EXPECT_EQ(snes->irq_deferred, 0);
  g_cpu.master = point + 4;
  EXPECT_EQ(snes_read(snes, 0x4211), 0x80);
  EXPECT_EQ(snes_read(snes, 0x4211), 0x00);

  // Raised by the CPU's sync too, and switched off with the interrupts.
  const struct {
    const char *name;
    bool disable;
  } ends[] = {{"sync at the point", false}, {"interrupts off first", true}};
  for (const auto &e : ends) {
    SCOPED_TRACE(e.name);
    place_beam(41, 0);
    g_cpu.master = 41 * kLine;
    snes_sync_master_clock(snes, 42 * kLine);
    snes_defer_irq(snes, g_cpu.master);
    ASSERT_EQ(snes->irq_deferred, 1);
    if (e.disable) snes_write(snes, 0x4200, 0x00);
    g_cpu.master = 41 * kLine + 900;
    snes_sync_master_clock(snes, g_cpu.master);
    EXPECT_EQ(snes->irq_flag, e.disable ? 0 : 1);
    EXPECT_EQ(snes->irq_deferred, 0);
    snes_write(snes, 0x4200, 0x10);
  }
  // A CPU already at the point keeps the flag up.
  place_beam(42, 0);
  g_cpu.master = 42 * kLine + 815;
  snes_sync_master_clock(snes, 43 * kLine);
  snes_defer_irq(snes, g_cpu.master);
  EXPECT_EQ(snes->irq_flag, 1);
  EXPECT_EQ(snes->irq_deferred, 0);
}

// The H timer's interrupt enabled in a line before its point, while the
// console has run to the line's end with it off: it rises on that line,
// where the CPU's clock reaches the point. Enabled past the point, it
// waits for the next line.
TEST_F(SnesBeam, HIrqEnabledBeforeItsPointFiresOnThatLine) {
  const uint64_t line = 40 * kLine;
  const struct {
    const char *name;
    uint64_t enabled_at;
    uint64_t fires_at;
  } cases[] = {
      {"before the point", line + 100, line + 814},
      {"just before the point", line + 813, line + 814},
      {"past the point", line + 900, line + kLine + 814},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    snes_reset(snes, true);
    place_beam(40, 0);
    snes->h_timer = 200;  // point 814
    snes->v_timer = 0;
    snes_sync_master_clock(snes, line + kLine);  // the frame driver's sync, the IRQ off
    g_cpu.master = c.enabled_at;
    snes_write(snes, 0x4200, 0x10);
    g_cpu.master = c.fires_at - 1;
    EXPECT_EQ(snes_read(snes, 0x4211), 0x00);
    g_cpu.master = c.fires_at;
    if (c.fires_at > line + kLine) snes_sync_master_clock(snes, c.fires_at + 1);
    EXPECT_EQ(snes_read(snes, 0x4211), 0x80);
  }
}

// RDNMI's flag rises 2 clocks into line 225, also where the CPU's clock
// comes there before the frame driver does; a read in the 4 clocks after
// it rose leaves it up.
TEST_F(SnesBeam, RdnmiRisesTwoClocksIntoVerticalBlank) {
  place_beam(224, 1000);
  snes->nmi_flag = snes->nmi_raised = 0;
  const uint64_t start = 225 * kLine;
  g_cpu.master = start + 1;
  EXPECT_EQ(snes_read(snes, 0x4210), 0x02);
  g_cpu.master = start + 2;
  EXPECT_EQ(snes_read(snes, 0x4210), 0x82);
  EXPECT_EQ(snes_read(snes, 0x4210), 0x82) << "held";
  g_cpu.master = start + 6;
  EXPECT_EQ(snes_read(snes, 0x4210), 0x82);
  EXPECT_EQ(snes_read(snes, 0x4210), 0x02) << "cleared by the read after the hold";
  EXPECT_EQ(snes->nmi_raised, 1) << "once a vertical blank";
}

TEST_F(SnesBeam, SyncStopsAtTheInterruptAndResumes) {
  enable(0x20, 0, 3);
  EXPECT_EQ(snes_sync_master_clock(snes, 10 * kLine), 3 * kLine + 11);
  EXPECT_EQ(snes->master_clock, 3u * kLine + 11);
  EXPECT_EQ(snes->irq_flag, 1);
  EXPECT_EQ(snes_sync_master_clock(snes, 10 * kLine), 7 * kLine - 11);
  EXPECT_EQ(snes->master_clock, 10u * kLine);
  EXPECT_EQ(snes_sync_master_clock(snes, 5), 0u) << "a target behind the console does nothing";
  EXPECT_EQ(snes->master_clock, 10u * kLine);
}

TEST_F(SnesBeam, HeldBeamDoesNotMove) {
  snes_beam_hold(3);
  EXPECT_EQ(snes_beam_held(), 3);
  EXPECT_EQ(snes_sync_master_clock(snes, 5000), 3u);
  EXPECT_EQ(snes->master_clock, 0u);
  g_cpu.master = 5000;
  snes_read(snes, 0x4212);
  EXPECT_EQ(snes->h_pos, 0);
  snes_beam_hold(0);
  EXPECT_EQ(snes_advance_master_cycles(snes, 5000), 5000u);
  EXPECT_EQ(snes->master_clock, 5000u);
}

struct DistanceCase {
  const char *name;
  uint8_t nmitimen;
  uint16_t htime, vtime;
  uint16_t v, h;
  uint32_t until_irq;
};

const DistanceCase kDistanceCases[] = {
    {"nothing enabled", 0x00, 100, 10, 0, 0, 0},
    {"H ahead", 0x10, 100, 0, 0, 100, 314},
    {"H on the point", 0x10, 100, 0, 0, 414, 1364},
    {"H passed", 0x10, 100, 0, 0, 500, 1278},
    {"H out of range", 0x10, 340, 0, 0, 0, 0},
    {"H and V, lines ahead", 0x30, 100, 10, 5, 0, 5 * kLine + 414},
    {"H and V, passed on its line", 0x30, 100, 10, 10, 500, kFrame - 86},
    {"H and V, line passed", 0x30, 100, 10, 12, 0, 260 * kLine + 414},
    {"H and V, V out of range", 0x30, 100, 262, 0, 0, 0},
    {"V ahead", 0x20, 0, 10, 5, 100, 5 * kLine - 90},
    {"V past its point", 0x20, 0, 10, 10, 17, kFrame - 7},
    {"V passed", 0x20, 0, 10, 11, 0, 261 * kLine + 10},
    {"V out of range", 0x20, 0, 300, 0, 0, 0},
};

TEST_F(SnesBeam, ClocksUntilTheInterrupt) {
  for (const auto &c : kDistanceCases) {
    SCOPED_TRACE(c.name);
    snes_reset(snes, true);
    enable(c.nmitimen, c.htime, c.vtime);
    place_beam(c.v, c.h);
    EXPECT_EQ(snes_master_clocks_until_irq(snes), c.until_irq);
  }
  snes->irq_flag = 1;
  EXPECT_EQ(snes_master_clocks_until_irq(snes), 0u) << "an interrupt is already pending";
  EXPECT_EQ(snes_master_clocks_until_irq(nullptr), 0u);
}

// Where the distance is short of a whole frame, advancing by it brings the
// beam onto the interrupt point and the next clock fires it.
TEST_F(SnesBeam, DistanceAgreesWithTheBeam) {
  for (const auto &c : kDistanceCases) {
    if (c.until_irq == 0 || c.until_irq > kFrame - kLine) continue;
    if ((c.nmitimen & 0x10) && c.h == c.htime * 4 + 14) continue;  // fires on the very next clock
    SCOPED_TRACE(c.name);
    snes_reset(snes, true);
    enable(c.nmitimen, c.htime, c.vtime);
    place_beam(c.v, c.h);
    EXPECT_EQ(snes_advance_beam(snes, c.until_irq), c.until_irq);
    EXPECT_EQ(snes->irq_flag, 0);
    EXPECT_EQ(snes_advance_beam(snes, 10), 1u);
    EXPECT_EQ(snes->irq_flag, 1);
  }
}

TEST_F(SnesBeam, NextInterruptMaster) {
  struct Case {
    const char *name;
    uint8_t nmitimen;
    uint16_t htime, vtime;
    uint16_t v, h;
    bool found;
    uint64_t at;  // relative to now
  };
  const Case cases[] = {
      {"nothing enabled", 0x00, 100, 10, 0, 0, false, 0},
      {"H ahead", 0x10, 100, 0, 0, 100, true, 314},
      {"H on the point", 0x10, 100, 0, 0, 414, true, 0},
      {"H passed", 0x10, 100, 0, 0, 500, true, 1278},
      {"H out of range", 0x10, 340, 0, 0, 0, false, 0},
      {"H and V on its line", 0x30, 100, 10, 10, 100, true, 314},
      {"H and V passed on its line", 0x30, 100, 10, 10, 500, true, 414 + 864 + 261 * kLine},
      {"H and V lines ahead", 0x30, 100, 10, 5, 100, true, 5 * kLine + 314},
      {"H and V, V out of range", 0x30, 100, 262, 5, 100, false, 0},
      {"V at its point", 0x20, 0, 10, 10, 10, true, 0},
      {"V just past its point", 0x20, 0, 10, 10, 15, true, kFrame - 5},
      {"V lines ahead", 0x20, 0, 10, 5, 0, true, 5 * kLine + 10},
      {"V across the frame end", 0x20, 0, 2, 260, 4, true, 4 * kLine + 6},
      {"V out of range", 0x20, 0, 300, 0, 0, false, 0},
  };
  const uint64_t now = 1000000;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    snes_reset(snes, true);
    enable(c.nmitimen, c.htime, c.vtime);
    place_beam(c.v, c.h);
    uint64_t out = 0;
    EXPECT_EQ(snes_next_irq_master(snes, now, &out), c.found);
    if (c.found) {
      EXPECT_EQ(out, now + c.at);
    }
  }
}

TEST_F(SnesBeam, ClocksUntilALine) {
  struct Case {
    int line;
    uint16_t v, h;
    uint32_t want;
  };
  const Case cases[] = {
      {0, 0, 0, 0},          {1, 0, 0, kLine},        {0, 0, 5, kFrame - 5}, {100, 150, 10, 212 * kLine - 10},
      {261, 0, 0, 261 * kLine}, {262, 0, 0, 0},       {-1, 0, 0, 0},
  };
  for (const auto &c : cases) {
    place_beam(c.v, c.h);
    EXPECT_EQ(snes_master_clocks_until_line(snes, c.line), c.want) << c.line << " from " << c.v << "/" << c.h;
  }
  EXPECT_EQ(snes_master_clocks_until_line(nullptr, 5), 0u);
}

TEST_F(SnesBeam, HdmaRunsFromTheBeamUnlessSwitchedOff) {
  if (!dma_unit_built()) GTEST_SKIP() << "needs the DMA unit";
  // A one-entry HDMA table at $7E:0000 writing $5A through the work-RAM port.
  g_ram[0] = 0x01;
  g_ram[1] = 0x5A;
  g_ram[2] = 0x00;
  for (int disabled = 0; disabled < 2; disabled++) {
    SCOPED_TRACE(disabled ? "switched off" : "on");
    g_ram[0x10000] = 0;
    snes->wram_port_addr = 0x10000;
    snes->hdma_beam_disabled = (uint8_t)disabled;
    DmaChannel &ch = dma().channel[0];
    ch = DmaChannel{};
    ch.b_adr = 0x80;
    ch.a_bank = 0x7E;
    ch.a_adr = 0x0000;
    ch.table_adr = 0xBEEF;
    dma_set_hdma_active(&dma(), 0, true);
    place_beam(261, 0);
    snes_advance_beam(snes, kLine + 1024);  // the frame start, then line 0's HDMA point
    EXPECT_EQ(g_ram[0x10000], disabled ? 0 : 0x5A);
    EXPECT_EQ(ch.table_adr == 0xBEEF, disabled == 1);
  }
}

// The refresh points: dot 134.5 (538 clocks) of every line, here where the
// clock is 538 modulo 1364 (no console linked: the beam's line starts at
// the clock's multiples of 1364).
uint64_t refresh_point_from(uint64_t m) {
  const uint64_t h = m % kLine;
  return h <= 538 ? m - h + 538 : m - h + kLine + 538;
}

TEST_F(SnesBeam, RefreshCharge) {
  g_snes = nullptr;
  struct Case {
    const char *name;
    uint64_t phase, charged;  // charged 0: not started; 1: started from the clock 1000
    uint64_t master;
    uint64_t want_master, want_phase;
  };
  const Case cases[] = {
      {"not started", 0, 0, 5000, 5000, 369},          // the next point 5994
      {"clock went back", 7, 9000, 5000, 5000, 369},
      {"no time passed", 100, 5000, 5000, 5000, 100},
      {"to the point", 0, 1, 1902, 1902, 1363},        // from 1000, the point 1902
      {"past the point", 0, 1, 1903, 1943, 40},
      {"the refresh runs past the next point", 0, 1, 3227, 3307, 40},
      {"three points and a bit", 0, 1, 5092, 5212, 581},
      {"largest charged jump", 0, 1, 539 + 5588307, 539 + 5588307 + 4220 * 40, 1027},
      {"a longer jump charges nothing", 0, 1, 539 + 5588308, 539 + 5588308, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.charged <= 1) {
      snes_refresh_restart();
      g_cpu.master = 1000;
      if (c.charged == 1) snes_refresh_charge();
    } else {
      snes_refresh_state_set(c.phase, c.charged);
    }
    g_cpu.master = c.master;
    snes_refresh_charge();
    uint64_t phase = 0, charged = 0;
    snes_refresh_state_get(&phase, &charged);
    EXPECT_EQ(g_cpu.master, c.want_master);
    EXPECT_EQ(phase, c.want_phase);
    EXPECT_EQ(charged, c.want_master) << "added clocks are not charged again";
    snes_refresh_charge();
    EXPECT_EQ(g_cpu.master, c.want_master);
  }
  snes_refresh_state_get(nullptr, nullptr);
}

// The refresh line kept as the clock charged up to and the next point,
// against the plain rule: a charge pays 40 clocks for each point the clock
// has reached past (the refresh's own time counting on); a clock gone back,
// a start or a jump of 4097 lines and more begins again at the next point;
// an exemption skips the points and waits out a refresh it lands in. Random
// clocks (steps within a line, across lines, skips, going back), charges,
// exemptions and the state read back and set again leave the same clock,
// phase and charged clock.
TEST_F(SnesBeam, RefreshChargesThePointsThePlainRuleDoes) {
  g_snes = nullptr;
  struct Plain {
    uint64_t due = 0, charged = 0;
    void charge(uint64_t &m) {
      if (charged == 0 || charged > m || m - (due - 1363) > 5588307) {
        due = refresh_point_from(m);
        charged = m;
        return;
      }
      while (m > due) {
        m += 40;
        due = refresh_point_from(due + 1);
      }
      charged = m;
    }
    void exempt(uint64_t &m) {
      if (charged == 0) return;
      if (m > due) {
        due = refresh_point_from(m);
        const uint64_t last = due - kLine;
        if (m - last < 40) m = last + 40;
      }
      charged = m;
    }
  };
  uint64_t r = 0x2545F4914F6CDD1Dull;
  auto pick = [&r](uint64_t n) {
    r ^= r << 13;
    r ^= r >> 7;
    r ^= r << 17;
    return r % n;
  };
  for (int round = 0; round < 200; round++) {
    SCOPED_TRACE(round);
    Plain plain;
    snes_refresh_restart();
    uint64_t m = 1 + pick(100000);
    for (int step = 0; step < 500; step++) {
      const uint64_t what = pick(100);
      if (what < 70) {
        m += pick(what < 10 ? 3000 : 60);
      } else if (what < 73) {
        m += pick(6000000);
      } else if (what < 76) {
        m -= pick(m < 500 ? m : 500);
      } else if (what < 79) {
        g_cpu.master = m;
        plain.exempt(m);
        snes_refresh_exempt();
        ASSERT_EQ(g_cpu.master, m) << "step " << step;
        continue;
      } else if (what < 81) {
        uint64_t phase = 0, charged = 0;
        snes_refresh_state_get(&phase, &charged);
        snes_refresh_state_set(phase, charged);
        continue;
      }
      g_cpu.master = m;
      plain.charge(m);
      snes_refresh_charge();
      uint64_t phase = 0, charged = 0;
      snes_refresh_state_get(&phase, &charged);
      ASSERT_EQ(g_cpu.master, m) << "step " << step;
      ASSERT_EQ(phase, plain.charged - (plain.due - 1363)) << "step " << step;
      ASSERT_EQ(charged, plain.charged) << "step " << step;
    }
  }
}

TEST_F(SnesBeam, RefreshAcrossManySmallSteps) {
  snes_refresh_state_set(0, 1);
  g_cpu.master = 1;
  for (int i = 0; i < 1364 * 10 / 4; i++) {
    g_cpu.master += 4;
    snes_refresh_charge();
  }
  EXPECT_EQ(g_cpu.master, 1u + 13640 + 400);
}

TEST_F(SnesBeam, RefreshExemptSkipsTime) {
  snes_refresh_state_set(0, 1000);
  g_cpu.master = 1000 + 10 * 1364;
  snes_refresh_exempt();
  snes_refresh_charge();
  EXPECT_EQ(g_cpu.master, 1000u + 10 * 1364);
}

TEST_F(SnesBeam, AudioCatchupRunsWholeCyclesUpToTenThousand) {
  struct Case {
    double owed, left;
    uint64_t cycles;
  };
  const Case cases[] = {{12345.75, 0, 10000}, {2.5, 0.5, 2}, {0.75, 0.75, 0}, {-3, 0, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.owed);
    uint64_t calls0 = 0, cycles0 = 0, calls1 = 0, cycles1 = 0;
    snes_catchup_stats(&calls0, &cycles0);
    uint64_t apu_before = snes->apu ? snes->apu->total_cycles : 0;
    snes->apu_catchup = c.owed;
    EXPECT_EQ(snes_catchupApu(snes), c.left);
    EXPECT_EQ(snes->apu_catchup, c.left);
    snes_catchup_stats(&calls1, &cycles1);
    EXPECT_EQ(calls1 - calls0, 1u);
    EXPECT_EQ(cycles1 - cycles0, c.cycles);
    if (snes->apu) {
      EXPECT_EQ(snes->apu->total_cycles - apu_before, c.cycles);
    }
  }
}

}  // namespace
