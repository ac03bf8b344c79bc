// The frame driver over small ROM programs: lines rendered per frame, the
// frame clock, vertical blank and the NMI, IRQ delivery and masking, the
// pad word, the frame-end audio advance, the interrupt frame in emulation
// mode, the traces, and the ways a frame ends the program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>

#include "console/audio/dsp.h"
#include "console/joypad.h"
#include "runtime/scheduler.h"
#include "support/captured_output.h"
#include "support/frame_rig.h"
#include "support/korvex_program.h"

namespace {

using namespace testkit;

// Main line: CLC / XCE / SEP #$20 / LDA #nmitimen / STA $4200 / REP #$30 /
// loop: INC $10 / BRA loop.  NMI ($8100): INC $12 / RTI.
// IRQ ($8200): LDA $4211 / INC $14 / RTI.
CartBuilder busy_program(uint8_t nmitimen) {
  CartBuilder cart = CartBuilder::lorom();
  cart.nmi_vector(0x8100).emu_nmi_vector(0x8100).irq_vector(0x8200).emu_irq_vector(0x8200);
  cart.place(0x008000, {0x18, 0xFB, 0xE2, 0x20, 0xA9, nmitimen, 0x8D, 0x00, 0x42, 0xC2, 0x30, 0xE6, 0x10, 0x80, 0xFC});
  cart.place(0x008100, {0xE6, 0x12, 0x40});
  cart.place(0x008200, {0xAD, 0x11, 0x42, 0xE6, 0x14, 0x40});
  return cart;
}

// Main line: WAI / BRA back. Parked from the first slice on, it runs no
// instructions (and gives the audio unit no time) between frame ends.
CartBuilder waiting_program() {
  CartBuilder cart = busy_program(0x00);
  cart.place(0x008000, {0xCB, 0x80, 0xFD});
  return cart;
}

class FrameTest : public FrameRigTest {};

TEST_F(FrameTest, FramesRender225LinesAfterAFirstExtraLineZero) {
  boot(busy_program(0x00));
  frame();
  std::vector<int> first = {0};
  for (int l = 0; l <= 224; l++) first.push_back(l);
  EXPECT_EQ(rendered_lines(), first);
  EXPECT_EQ(frame_driver_base_clock(), 357368u);
  for (int f = 2; f <= 3; f++) {
    const uint16_t counter = word(0x10);
    frame();
    EXPECT_EQ(rendered_lines().size(), 225u);
    EXPECT_EQ(rendered_lines().front(), 0);
    EXPECT_EQ(rendered_lines().back(), 224);
    EXPECT_EQ(frame_driver_base_clock(), 357368u * f);
    EXPECT_EQ(snes_frame_counter, f);
    EXPECT_GT(word(0x10), counter);  // the main line ran
    // The CPU stops at most one instruction past the frame's end.
    EXPECT_GE(g_cpu.master, frame_driver_base_clock());
    EXPECT_LT(g_cpu.master, frame_driver_base_clock() + 100);
  }
  EXPECT_GT(bwk_total_slices, 262u * 3 - 1);
}

TEST_F(FrameTest, VerticalBlankRaisesTheNmiFlagEvenWithTheNmiOff) {
  // Main line: LDA $4210 / BPL back / STA $20 / BRA self (8-bit A)
  CartBuilder cart = busy_program(0x00);
  cart.place(0x008009, {0xAD, 0x10, 0x42, 0x10, 0xFB, 0x85, 0x20, 0x80, 0xFE});
  boot(cart);
  frame();
  EXPECT_EQ(g_ram[0x20], 0x82);  // the flag read back through $4210 (and cleared)
  EXPECT_EQ(g_ram[0x12], 0);     // no NMI handler

  boot(busy_program(0x00));
  frame();
  EXPECT_EQ(g_snes->nmi_flag, 1);  // nobody read it
  EXPECT_EQ(g_ram[0x12], 0);

  boot(busy_program(0x80));
  const uint64_t nmis = bwk_nmi_count;
  frame();
  frame();
  EXPECT_EQ(g_ram[0x12], 2);  // one NMI per frame
  EXPECT_EQ(bwk_nmi_count - nmis, 2u);
}

// Enabling the NMI in vertical blank while RDNMI is still set signals the
// NMI with the store (whatever I), each time it is enabled; the processor
// takes it after the next instruction, its look at the signal coming in
// that instruction's last cycle. With the flag read first it waits for
// the next vertical blank.
TEST_F(FrameTest, EnablingTheNmiInVerticalBlankStartsItAfterTheNextInstruction) {
  // Main line: CLC / XCE / SEP #$20 / wait: LDA $4212 / BPL wait /
  // <enabling> / LDA $12 / STA $14 / loop: INC $10 / BRA loop.
  // NMI ($8100): INC $12 / RTI.
  using Bytes = std::vector<uint8_t>;
  const Bytes enable = {0xA9, 0x80, 0x8D, 0x00, 0x42};  // LDA #$80 / STA $4200
  struct Case {
    const char *name;
    Bytes enabling;
    uint8_t seen_after_store, after_frame1, after_frame2;
  };
  Bytes read_first = {0xAD, 0x10, 0x42};  // LDA $4210
  read_first.insert(read_first.end(), enable.begin(), enable.end());
  Bytes toggled = enable;
  for (int i = 0; i < 2; i++) toggled.insert(toggled.end(), {0x9C, 0x00, 0x42, 0x8D, 0x00, 0x42});  // STZ / STA $4200
  const Case cases[] = {
      {"enabled with the flag set", enable, 0, 1, 2},
      {"off and on again twice: three NMIs", toggled, 2, 3, 4},
      {"flag read first", read_first, 0, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CartBuilder cart = busy_program(0x00);
    Bytes main = {0x18, 0xFB, 0xE2, 0x20, 0xAD, 0x12, 0x42, 0x10, 0xFB};
    main.insert(main.end(), c.enabling.begin(), c.enabling.end());
    main.insert(main.end(), {0xA5, 0x12, 0x85, 0x14, 0xE6, 0x10, 0x80, 0xFC});
    cart.place(0x008000, main);
    boot(cart);
    frame();
    EXPECT_EQ(g_ram[0x14], c.seen_after_store) << "NMIs handled by the instruction after the store";
    EXPECT_EQ(g_ram[0x12], c.after_frame1);
    EXPECT_EQ(g_snes->nmi_pending, 0);
    frame();
    EXPECT_EQ(g_ram[0x12], c.after_frame2) << "the next vertical blank's NMI as usual";
  }
}

TEST_F(FrameTest, AnIrqWaitsWhileTheCpuMasksIt) {
  // Main line: set the V-timer to line 100, enable the V-IRQ, then CLI or
  // NOP, and loop.
  struct Case {
    uint8_t after_setup;  // $58 CLI, $EA NOP
    uint16_t handled;
    uint8_t pending;
  } cases[] = {{0x58, 2, 0}, {0xEA, 0, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.after_setup == 0x58 ? "I clear" : "I set");
    CartBuilder cart = busy_program(0x00);
    cart.place(0x008000, {0x18, 0xFB, 0xE2, 0x20, 0xA9, 0x64, 0x8D, 0x09, 0x42, 0x9C, 0x0A, 0x42, 0xA9, 0x20, 0x8D,
                          0x00, 0x42, c.after_setup, 0xC2, 0x30, 0xE6, 0x10, 0x80, 0xFC});
    boot(cart);
    frame();
    frame();
    EXPECT_EQ(word(0x14), c.handled);
    EXPECT_EQ(g_snes->irq_flag, c.pending);
  }
}

// A WAI with interrupts masked ends all the same when the timer IRQ is
// raised: the main line goes on after the WAI without the handler.
TEST_F(FrameTest, AMaskedIrqEndsAWaiWithoutTheHandler) {
  // Main line: CLC / XCE / SEP #$20 / V timer 100 / enable the V-IRQ /
  // wait: WAI / INC $16 / LDA $4211 / BRA wait (I stays set).
  CartBuilder cart = busy_program(0x00);
  cart.place(0x008000, {0x18, 0xFB, 0xE2, 0x20, 0xA9, 0x64, 0x8D, 0x09, 0x42, 0x9C, 0x0A, 0x42, 0xA9, 0x20, 0x8D,
                        0x00, 0x42, 0xCB, 0xE6, 0x16, 0xAD, 0x11, 0x42, 0x80, 0xF8});
  boot(cart);
  frame();
  frame();
  EXPECT_EQ(g_ram[0x16], 2) << "one wait ended a frame";
  EXPECT_EQ(word(0x14), 0) << "no handler";
  EXPECT_EQ(g_snes->irq_flag, 0) << "read by the main line";
}

// Where an interrupt handler's first instruction starts. A main line
// parked in WAI wakes at the interrupt's signal (6 clocks into the line
// vertical blank begins with; 4 clocks after the timer's point, which is
// 10 clocks into the V timer's line or 14 into the H timer's dot), takes
// the two internal cycles of the wake-up (from its look at the signal,
// which falls on it here) and then the interrupt sequence: two internal
// cycles, the pushes into work RAM (8 clocks each; the program bank in
// native mode only) and the vector's two bytes from bank $00 ROM (8 each):
// 8 cycles, 60 clocks, in native mode and 7 cycles, 52 clocks, in
// emulation mode. A running main line takes it at the end of the first
// instruction whose last cycle sees the signal, without the wake-up.
TEST_F(FrameTest, InterruptEntryTimes) {
  using Bytes = std::vector<uint8_t>;
  const Bytes native = {0x18, 0xFB, 0xE2, 0x20};       // CLC / XCE / SEP #$20
  const Bytes vtimer50 = {0xA9, 0x32, 0x8D, 0x09, 0x42, 0x9C, 0x0A, 0x42};   // LDA #50 / STA $4209 / STZ $420A
  const Bytes htimer200 = {0xA9, 0xC8, 0x8D, 0x07, 0x42, 0x9C, 0x08, 0x42};  // LDA #200 / STA $4207 / STZ $4208
  const Bytes waiting = {0xCB, 0x80, 0xFD};                // WAI / BRA back
  const Bytes running = {0xE6, 0x10, 0x80, 0xFC};          // INC $10 / BRA back
  struct Case {
    const char *name;
    Bytes setup;
    uint8_t nmitimen;
    bool parked;
    uint32_t handler;
    uint64_t signal;  // in the frame
    uint64_t entry;   // clocks after the signal (the least for a running main line)
  };
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes &p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
  };
  const Case cases[] = {
      {"NMI from WAI", native, 0x80, true, 0x8100, 225 * 1364 + 6, 12 + 60},
      {"NMI from WAI in emulation mode", {}, 0x80, true, 0x8100, 225 * 1364 + 6, 12 + 52},
      {"V-IRQ from WAI", join({native, vtimer50, {0x58}}), 0x20, true, 0x8200, 50 * 1364 + 14, 12 + 60},
      {"H+V-IRQ from WAI", join({native, vtimer50, htimer200, {0x58}}), 0x30, true, 0x8200,
       50 * 1364 + 800 + 18, 12 + 60},
      {"NMI to a running main line", native, 0x80, false, 0x8100, 225 * 1364 + 6, 60},
      {"H+V-IRQ to a running main line", join({native, vtimer50, htimer200, {0x58}}), 0x30, false, 0x8200,
       50 * 1364 + 800 + 18, 60},
  };
  static uint64_t s_entry;
  static int s_entries;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CartBuilder cart = busy_program(0x00);
    // setup / LDA #nmitimen / STA $4200 / the main loop
    cart.place(0x008000, join({c.setup, {0xA9, c.nmitimen, 0x8D, 0x00, 0x42}, c.parked ? waiting : running}));
    boot(cart);
    interp_bridge_set_pre_opcode_hook(c.handler, [](CpuState *cpu, uint32_t) {
      if (s_entries++ == 0) s_entry = cpu->master;
    });
    frame();
    const uint64_t base = frame_driver_base_clock();
    s_entries = 0;
    frame();
    interp_bridge_set_pre_opcode_hook(0, nullptr);
    ASSERT_EQ(s_entries, 1);
    if (c.parked) {
      EXPECT_EQ(s_entry, base + c.signal + c.entry);
    } else {
      EXPECT_GE(s_entry, base + c.signal + c.entry);
      EXPECT_LT(s_entry, base + c.signal + c.entry + 60) << "one instruction at most before it is taken";
    }
  }
}

TEST_F(FrameTest, OpposingDirectionsAreClearedBeforeThePadsAreStored) {
  struct Case {
    uint32_t word;
    uint16_t p1, p2;
  } cases[] = {
      {1u << 16 | 1u << 17, 0, 0},                 // P2 Up + Down
      {1u << 18 | 1u << 19 | 1u << 20, 0, 1u << 8},  // P2 Left + Right, and A
      {1u << 4 | 1u << 5 | 1u, 1, 0},              // P1 Up + Down, and B
      {1u << 6 | 1u << 7, 0, 0},                   // P1 Left + Right
      {1u << 4 | 1u << 7, 0x90, 0},                // Up + Right stay
      {0xFFFFFFu, 0xF0F, 0xF0F},
  };
  boot(busy_program(0x00));
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.word);
    frame(c.word);
    EXPECT_EQ(joypad_get_pad(0), c.p1);
    EXPECT_EQ(joypad_get_pad(1), c.p2);
    EXPECT_EQ(g_snes->input_pad[0], c.p1);
    EXPECT_EQ(g_snes->input_pad[1], c.p2);
  }
}

TEST_F(FrameTest, TheAudioUnitFollowsToTheFrameBoundary) {
  boot(waiting_program());
  Apu *apu = g_snes->apu;
  anchor_audio(0);
  const uint64_t start = apu->total_cycles;
  testkit::CapturedOutput captured(testkit::kStderr);
  frame();
  EXPECT_EQ(apu->total_cycles - start, 17088u);  // frame 1 ends at 17088
  EXPECT_TRUE(g_apu_frame_time_valid);

  RtlSetSpeculativeFrame(true);
  frame();
  EXPECT_EQ(apu->total_cycles - start, 17088u);  // a speculative frame leaves it alone
  RtlSetSpeculativeFrame(false);
  frame();
  EXPECT_EQ(apu->total_cycles - start, 3u * 17088);
  EXPECT_EQ(captured.err().find("[apu]"), std::string::npos);

  // Far behind its target the advance stops at its budget.
  snes_frame_counter = 200;
  captured.start(testkit::kStderr);
  frame();
  EXPECT_EQ(captured.err(), "[apu] frame-boundary guest-clock sync timed out\n");
}

TEST_F(FrameTest, TheAudioTargetIsComputedPastTwoBillionCycles) {
  boot(waiting_program());
  Apu *apu = g_snes->apu;
  // Frame 200,000 ends at 3,417,600,000 guest cycles, past 2^31.
  snes_frame_counter = 199999;
  anchor_audio(199999ull * 17088);
  const uint64_t before = apu->total_cycles;
  testkit::CapturedOutput captured(testkit::kStderr);
  frame();
  EXPECT_EQ(captured.err(), "");
  EXPECT_EQ(snes_frame_counter, 200000);
  EXPECT_EQ(apu->total_cycles - before, 17088u);
}

TEST_F(FrameTest, AnInterruptEnteredInEmulationModeReturnsWhereItCameFrom) {
  // Main line in emulation mode: LDA #$80 / STA $4200 / loop: INC $10 / BRA loop.
  // NMI handler ($8100): INC $12 / RTI.
  CartBuilder cart = busy_program(0x80);
  cart.place(0x008000, {0xA9, 0x80, 0x8D, 0x00, 0x42, 0xE6, 0x10, 0x80, 0xFC});
  boot(cart);
  static uint16_t s_entry_s;
  static uint8_t s_frame_bytes[4];
  interp_bridge_set_pre_opcode_hook(0x008100, [](CpuState *cpu, uint32_t) {
    s_entry_s = cpu->s;
    for (int i = 0; i < 4; i++) s_frame_bytes[i] = g_ram[0x0100 | ((cpu->s + 1 + i) & 0xFF)];
  });
  for (uint16_t start_s : {uint16_t{0x01FF}, uint16_t{0x0101}}) {
    SCOPED_TRACE(testing::Message() << std::hex << start_s);
    frame();  // the main line enables the NMI (and loops)
    g_cpu.s = start_s;
    const uint8_t counter = g_ram[0x10];
    const uint8_t handled = g_ram[0x12];
    frame();
    EXPECT_EQ(g_ram[0x12], handled + 1);
    EXPECT_EQ(g_cpu.s, start_s);  // RTI took back exactly the frame pushed
    EXPECT_EQ(g_cpu.e, 1);
    EXPECT_NE(g_ram[0x10], counter);  // the main line went on after the NMI
    const uint32_t resume = frame_driver_resume_pc();
    EXPECT_TRUE(resume >= 0x008005 && resume <= 0x008007) << std::hex << resume;
    // Within page $01: P, PC low, PC high, bank.
    EXPECT_EQ(s_entry_s, 0x0100 | ((start_s - 4) & 0xFF));
    EXPECT_EQ(s_frame_bytes[3], 0x00);
    EXPECT_EQ(s_frame_bytes[2], 0x80);
    EXPECT_TRUE(s_frame_bytes[1] >= 0x05 && s_frame_bytes[1] <= 0x07);
  }
}

TEST_F(FrameTest, TracesWriteEveryByteFirstThenTheChanges) {
  TempDir dir;
  {
    ScopedEnv wram("QUELLFORGE_WRAM_TRACE_FILE", dir.file("wram.jsonl").c_str());
    frame_driver_reset_traces();
    boot(busy_program(0x00));
    frame();
    frame();
    frame_driver_reset_traces();  // closes the file
  }
  std::ifstream in(dir.file("wram.jsonl"));
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_GT(lines.size(), 8192u);
  EXPECT_EQ(lines[0], "{\"f\":1,\"adr\":\"0x00000\",\"old\":\"0x00\",\"val\":\"0x00\"}");
  EXPECT_EQ(lines[8191].substr(0, 24), "{\"f\":1,\"adr\":\"0x01fff\",\"");
  // The second frame lists only what changed, the counter at $10 among it.
  bool counter_changed = false;
  for (size_t i = 8192; i < lines.size(); i++) {
    EXPECT_EQ(lines[i].substr(0, 7), "{\"f\":2,");
    if (lines[i].find("\"adr\":\"0x00010\"") != std::string::npos) counter_changed = true;
  }
  EXPECT_TRUE(counter_changed);
  EXPECT_LT(lines.size(), 8192u + 16);

  // The S-DSP output of the frames after the first: 534 stereo frames each.
  {
    ScopedEnv dspout("QUELLFORGE_DSPOUT", dir.file("dsp.raw").c_str());
    frame_driver_reset_traces();
    boot(waiting_program());
    anchor_audio(0);
    frame();
    frame();
    frame();
    frame_driver_reset_traces();
  }
  std::ifstream raw(dir.file("dsp.raw"), std::ios::binary | std::ios::ate);
  EXPECT_EQ((uint64_t)raw.tellg(), 2u * 534 * 4);
}

// ---- Ways a frame ends the program ----

uint32_t bails(CpuState *) { return 3; }

void no_display() {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
}

TEST_F(FrameTest, AMainLineTheBridgeGivesUpOnEndsTheProgram) {
  // Main line: JSR $9000 / BRA self; the routine there asks for 3 frames.
  CartBuilder cart = busy_program(0x00);
  cart.place(0x008000, {0x20, 0x00, 0x90, 0x80, 0xFE});
  boot(cart, {row(0x009000, nullptr, nullptr, nullptr, bails)});
  EXPECT_EXIT(
      {
        no_display();
        frame();
      },
      testing::ExitedWithCode(1), "FATAL: mainline bridge bailed");
}

TEST_F(FrameTest, AnInterruptHandlerThatNeverReturnsEndsTheProgram) {
  CartBuilder cart = busy_program(0x80);
  cart.place(0x008100, {0x80, 0xFE});  // BRA self
  ScopedEnv cap("QUELLFORGE_INTERP_STEP_CAP", "1000");
  interp_bridge_reload_switches();
  boot(cart);
  EXPECT_EXIT(
      {
        no_display();
        frame();
      },
      testing::ExitedWithCode(1), "FATAL: interrupt did not reach RTI");
}

// A handler is bounded by console time as well as by steps: a frame's worth
// of master clocks without RTI ends the program as a handler past the step
// cap does, long before the default cap of 2,000,000 instructions (one of
// which may be a DMA of 65,536 bytes).
TEST_F(FrameTest, AnInterruptHandlerIsBoundedByAFrameOfConsoleTime) {
  // NMI: SEP #$20 / DMAP0 = 0, BBAD0 = $18, A address $00:0000 /
  // loop: count 0 (65,536 bytes) / STA $420B / BRA loop.
  const std::vector<uint8_t> dma_loop = {0xE2, 0x20, 0xA9, 0x00, 0x8D, 0x00, 0x43, 0xA9, 0x18, 0x8D, 0x01,
                                         0x43, 0x9C, 0x02, 0x43, 0x9C, 0x03, 0x43, 0x9C, 0x04, 0x43, 0x9C,
                                         0x05, 0x43, 0x9C, 0x06, 0x43, 0xA9, 0x01, 0x8D, 0x0B, 0x42, 0x80, 0xF3};
  struct Case {
    const char *what;
    std::vector<uint8_t> handler;
  } cases[] = {{"a DMA loop", dma_loop}, {"a tight loop", {0xE6, 0x20, 0x80, 0xFC}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CartBuilder cart = busy_program(0x80);
    cart.place(0x008100, c.handler);
    boot(cart);
    EXPECT_EXIT(
        {
          no_display();
          frame();
        },
        testing::ExitedWithCode(1),
        // Substrings, not one pattern: the two lines must match under the
        // Windows build's simple expressions too, where '.' stops at a line's end.
        testing::AllOf(testing::HasSubstr("interrupt handler $008100 ran "),
                       testing::HasSubstr(" master clocks (a frame's worth is 357368) without RTI"),
                       testing::HasSubstr("FATAL: interrupt did not reach RTI")));
  }
  // A handler that takes less than a frame returns as ever.
  CartBuilder cart = busy_program(0x80);
  cart.place(0x008100, {0xE2, 0x20, 0xA9, 0x00, 0x8D, 0x00, 0x43, 0xA9, 0x18, 0x8D, 0x01, 0x43, 0x9C, 0x05,
                        0x43, 0xA9, 0x80, 0x8D, 0x06, 0x43, 0xA9, 0x01, 0x8D, 0x0B, 0x42, 0xE6, 0x12, 0x40});
  boot(cart);
  frame();
  frame();
  EXPECT_EQ(g_ram[0x12], 2);  // two NMIs of a 32 KiB DMA each

  // The time of the game's translated routines a handler calls does not
  // count: NMI: SEP #$30 / JSR $9000 (more than a frame) / INC $12 / RTI.
  cart = busy_program(0x80);
  cart.place(0x008100, {0xE2, 0x30, 0x20, 0x00, 0x90, 0xE6, 0x12, 0x40});
  boot(cart, {row(0x009000, nullptr, nullptr, nullptr, [](CpuState *c) -> uint32_t {
                c->master += 2 * 357368;
                c->s += 2;  // its RTS
                return 0;
              })});
  frame();
  EXPECT_EQ(g_ram[0x12], 1);
}

// A stop request (a signal, the window's close) leaves the frame at its
// next slice boundary; the poll is asked at every one.
TEST_F(FrameTest, AStopRequestLeavesTheFrameAtTheNextSlice) {
  static int polls;
  polls = 0;
  boot(busy_program(0x80));
  RtlSetStopPoll([] { polls++; });
  frame();
  EXPECT_GE(polls, 262);
  EXPECT_EQ(rendered_lines().size(), 226u);
  frame_driver_set_line_renderer([](Ppu *, int line) {
    rendered_lines().push_back(line);
    if (line == 100) RtlRequestStop();
  });
  const uint16_t nmis = g_ram[0x12];
  frame();
  EXPECT_TRUE(RtlStopRequested());
  EXPECT_EQ(rendered_lines().back(), 100) << "no line after the request";
  EXPECT_EQ(g_ram[0x12], nmis) << "no vertical blank after the request";
  EXPECT_EQ(frame_driver_base_clock(), 2 * 357368u) << "the next frame starts on the next boundary";
  frame();
  EXPECT_TRUE(rendered_lines().empty()) << "nothing runs while the stop is asked";
  RtlClearStopRequest();
  RtlSetStopPoll(nullptr);
  frame_driver_set_line_renderer([](Ppu *, int line) { rendered_lines().push_back(line); });
  frame();
  EXPECT_EQ(rendered_lines().size(), 225u);
  EXPECT_EQ(g_ram[0x12], nmis + 1);
}

TEST_F(FrameTest, ALineThatNeverEndsEndsTheProgram) {
  // An IRQ that is never acknowledged, delivered to a handler whose time the
  // line never gets back: first masked when it is raised (so the slices
  // deliver it), then storming at the line start. The program ends naming
  // the interrupt, its vector and that it was never acknowledged.
  struct Case {
    const char *what;
    uint8_t after_setup;
  } cases[] = {{"delivered between slices", 0xEA}, {"delivered at the line start", 0x58}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CartBuilder cart = busy_program(0x00);
    cart.place(0x008000, {0x18, 0xFB, 0xE2, 0x20, 0xA9, 0x05, 0x8D, 0x09, 0x42, 0x9C, 0x0A, 0x42, 0xA9, 0x20, 0x8D,
                          0x00, 0x42, c.after_setup, 0xC2, 0x30, 0xE6, 0x10, 0x80, 0xFC});
    cart.place(0x008200, {0x40});  // RTI without reading $4211
    boot(cart);
    if (c.after_setup == 0xEA) {
      // Unmask once the IRQ is pending; the handler's time is taken back.
      interp_bridge_set_pre_opcode_hook(0x008014, [](CpuState *cpu, uint32_t) {
        if (g_snes->irq_flag) cpu->i = 0;
      });
      interp_bridge_set_pre_opcode_hook(0x008200, [](CpuState *cpu, uint32_t) { cpu->master = 6 * 1364 - 1000; });
    }
    EXPECT_EXIT(
        {
          no_display();
          frame();
        },
        testing::ExitedWithCode(1),
        "FATAL: IRQ never acknowledged: taken through vector \\$FFEE .* times in line .* with its flag "
        "still up \\(TIMEUP \\$4211 never read\\)");
    interp_bridge_set_pre_opcode_hook(0, nullptr);
  }
}

}  // namespace

// The game CPU's start at a reset vector that has a translated routine for
// the widths reset leaves: the frame driver's first slice enters it
// natively, and its far jump to the main loop resumes the slice there. The
// ROM bytes at $00:FF70 would, if interpreted, mark $20 and stop instead.
TEST_F(FrameTest, TheResetEntryRunsNativelyAndResumesAtTheMainLoop) {
  CartBuilder cart = CartBuilder::dsp_hirom();
  cart.reset_vector(0xFF70);
  cart.place(0x00FF70, {0xA9, 0xAA, 0x85, 0x20, 0xDB});  // LDA #$AA / STA $20 / STP
  cart.place(0x80803A, {0xE6, 0x10, 0x80, 0xFC});        // loop: INC $10 / BRA loop
  boot(cart);
  cpu_select_program(nullptr, 0, nullptr, 0);  // the game's own dispatch table
  frame();
  EXPECT_EQ(g_ram[0x20], 0);
  EXPECT_GT(word(0x10), 0);  // the main loop ran in the interpreter
  EXPECT_EQ(g_cpu.e, 0);
  EXPECT_EQ(g_cpu.s, 0x1FFF);
  EXPECT_EQ(g_memsel, 1);
  EXPECT_EQ(frame_driver_resume_pc() >> 16, 0x80u);
}
