// Whole frames of the frame driver (nothing drawn) on a synthetic cartridge
// whose main line, once a frame, calls three game-like subroutines 64
// times over and then waits for the NMI: a table sum (a 4-pass loop of
// indexed ROM reads), a buffer transform (2 words from ROM through a
// direct-page key into work RAM) and a bit count (an 8-pass shift loop),
// 17 to 40 instructions each. A routine still running at the end of its
// slice (a line's time) yields; its body is resumable, so the next slice
// enters it again where it stopped rather than interpret the rest of it.
// BM_TranslatedRoutines runs the routines translated, written in the form
// of the game's routines; BM_InterpretedRoutines interprets the same code.
// Counters: frames per second, interpreted instructions per frame, and the
// routines' calls per frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "console/cpu/interp816.h"
#include "console/snes/snes.h"
#include "game/form.h"
#include "machine/frame_driver.h"
#include "machine/frame_driver_internal.h"
#include "machine/game_rtl.h"
#include "runtime/dispatch.h"
#include "runtime/interp_bridge.h"
#include "support/cart_builder.h"

namespace {

// $8000: CLC / XCE / REP #$30 / LDA #$0080 / STA $4200 (NMI on)
// $800A frame: LDA #64 / STA $16
// $800F pass:  JSR $9000 / JSR $9100 / JSR $9200 / DEC $16 / BNE pass
// $801C        WAI / BRA frame                      $8100 (NMI): RTI
// $9000 sum:   LDX #0 / LDA #0 / loop: CLC / ADC $A000,X / INX / INX /
//              CPX #8 / BNE loop / STA $10 / RTS
// $9100 copy:  LDY #0 / LDX #2 / loop: LDA $A000,X / EOR $12 /
//              STA $0200,Y / INY / INY / DEX / DEX / BPL loop / INC $12 / RTS
// $9200 bits:  LDA $10 / LDY #0 / LDX #8 / loop: ASL A / BCC skip / INY /
//              skip: DEX / BNE loop / STY $14 / RTS
// $A000: 128 bytes of table.
std::vector<uint8_t> &image() {
  static std::vector<uint8_t> img = [] {
    testkit::CartBuilder cart = testkit::CartBuilder::lorom();
    cart.place(0x008000, {0x18, 0xFB, 0xC2, 0x30, 0xA9, 0x80, 0x00, 0x8D, 0x00, 0x42,  //
                          0xA9, 0x40, 0x00, 0x85, 0x16,                                //
                          0x20, 0x00, 0x90, 0x20, 0x00, 0x91, 0x20, 0x00, 0x92,        //
                          0xC6, 0x16, 0xD0, 0xF3,                                      //
                          0xCB, 0x80, 0xEB});
    cart.place(0x008100, {0x40});
    cart.nmi_vector(0x8100);
    cart.place(0x009000, {0xA2, 0x00, 0x00, 0xA9, 0x00, 0x00, 0x18, 0x7D, 0x00, 0xA0, 0xE8, 0xE8, 0xE0, 0x08, 0x00,
                          0xD0, 0xF5, 0x85, 0x10, 0x60});
    cart.place(0x009100, {0xA0, 0x00, 0x00, 0xA2, 0x02, 0x00, 0xBD, 0x00, 0xA0, 0x45, 0x12, 0x99, 0x00, 0x02, 0xC8,
                          0xC8, 0xCA, 0xCA, 0x10, 0xF2, 0xE6, 0x12, 0x60});
    cart.place(0x009200, {0xA5, 0x10, 0xA0, 0x00, 0x00, 0xA2, 0x08, 0x00, 0x0A, 0x90, 0x01, 0xC8, 0xCA, 0xD0, 0xF9,
                          0x84, 0x14, 0x60});
    std::vector<uint8_t> table(128);
    uint32_t x = 0x2545F491u;
    for (uint8_t &b : table) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      b = (uint8_t)x;
    }
    cart.place(0x00A000, table);
    return cart.build();
  }();
  return img;
}

uint64_t s_calls;

// The three routines, translated (16-bit A and index registers). Their
// bodies keep every value in the CPU state and memory, so a routine the end
// of a slice stopped is entered again where it stopped.
template <uint8_t B>
uint32_t sum_9000(CpuState *cpu) {
  auto f = form::Rt<B>::begin(cpu);
  if (!f.resuming()) s_calls++;
  FORM_RESUMABLE(f) {
    FORM_POINT(f, 0x9000, 6);
    f.ldx16(0x0000);  // LDX #$0000
    f.lda16(0x0000);  // LDA #$0000
  loop:
    FORM_POINT(f, 0x9006, 16);
    f.clc();                    // CLC
    f.adc16(f.abx(0xA000));     // ADC $A000,X
    f.inx();                    // INX
    f.inx();                    // INX
    f.cpx16(0x0008);            // CPX #$0008
    if (f.bne()) goto loop;     // BNE $9006
    FORM_POINT(f, 0x9011, 10);
    f.sta16(f.dp(0x10));        // STA $10
    return f.rts(0x9013);       // RTS
  }
}

template <uint8_t B>
uint32_t copy_9100(CpuState *cpu) {
  auto f = form::Rt<B>::begin(cpu);
  if (!f.resuming()) s_calls++;
  FORM_RESUMABLE(f) {
    FORM_POINT(f, 0x9100, 6);
    f.ldy16(0x0000);  // LDY #$0000
    f.ldx16(0x0002);  // LDX #$0002
  loop:
    FORM_POINT(f, 0x9106, 25);
    f.lda16(f.abx(0xA000));     // LDA $A000,X
    f.eor16(f.dp(0x12));        // EOR $12
    f.sta16(f.aby_w(0x0200));   // STA $0200,Y
    f.iny();                    // INY
    f.iny();                    // INY
    f.dex();                    // DEX
    f.dex();                    // DEX
    if (f.bpl()) goto loop;     // BPL $9106
    FORM_POINT(f, 0x9114, 13);
    f.inc16(f.dp(0x12));        // INC $12
    return f.rts(0x9116);       // RTS
  }
}

template <uint8_t B>
uint32_t bits_9200(CpuState *cpu) {
  auto f = form::Rt<B>::begin(cpu);
  if (!f.resuming()) s_calls++;
  FORM_RESUMABLE(f) {
    FORM_POINT(f, 0x9200, 10);
    f.lda16(f.dp(0x10));  // LDA $10
    f.ldy16(0x0000);      // LDY #$0000
    f.ldx16(0x0008);      // LDX #$0008
  loop:
    FORM_POINT(f, 0x9208, 4);
    f.asl_a16();                // ASL A
    if (f.bcc()) goto skip;     // BCC $920C
    FORM_POINT(f, 0x920B, 2);
    f.iny();                    // INY
  skip:
    FORM_POINT(f, 0x920C, 4);
    f.dex();                    // DEX
    if (f.bne()) goto loop;     // BNE $9208
    FORM_POINT(f, 0x920F, 10);
    f.sty16(f.dp(0x14));        // STY $14
    return f.rts(0x9211);       // RTS
  }
}

FORM_FUNCTION_RESUMABLE(00, 9000, M0X0, sum_9000)
FORM_FUNCTION_RESUMABLE(00, 9100, M0X0, copy_9100)
FORM_FUNCTION_RESUMABLE(00, 9200, M0X0, bits_9200)

const DispatchEntry kRows[] = {
    {0x009000, 0, {bank_00_9000_M0X0, nullptr, nullptr, nullptr}, 0, {}},
    {0x009100, 0, {bank_00_9100_M0X0, nullptr, nullptr, nullptr}, 0, {}},
    {0x009200, 0, {bank_00_9200_M0X0, nullptr, nullptr, nullptr}, 0, {}},
};

void frames(benchmark::State &state, bool translated) {
  snes_free(g_snes);
  SnesInit(image().data(), (int32_t)image().size());
  static const DispatchEntry kNone[1] = {};
  cpu_select_program(translated ? kRows : kNone, translated ? 3 : 0, nullptr, 0);
  interp_bridge_reset_between_frames();
  GameSessionReset();
  RtlRegisterGame(&kGameInfo);
  frame_driver_set_line_renderer([](Ppu *, int) {});
  for (int i = 0; i < 4; i++) RtlRunFrame(0);  // past the start
  const uint64_t insns0 = interp816_insns_total(), calls0 = s_calls;
  for (auto _ : state) RtlRunFrame(0);
  state.counters["frames/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
  state.counters["insns/frame"] = (double)(interp816_insns_total() - insns0) / (double)state.iterations();
  state.counters["calls/frame"] = (double)(s_calls - calls0) / (double)state.iterations();
  frame_driver_set_line_renderer(nullptr);
  cpu_select_program(nullptr, 0, nullptr, 0);
}

void BM_TranslatedRoutines(benchmark::State &state) { frames(state, true); }
BENCHMARK(BM_TranslatedRoutines)->Unit(benchmark::kMillisecond);

void BM_InterpretedRoutines(benchmark::State &state) { frames(state, false); }
BENCHMARK(BM_InterpretedRoutines)->Unit(benchmark::kMillisecond);

}  // namespace
