// Register decoder of the memory bus of translated code: byte order of
// word stores, the one-word VRAM store, the audio ports read together,
// MEMSEL and HDMAEN, and where register reads land.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "console/audio/apu.h"
#include "console/audio/apu_sync.h"
#include "console/dma/dma.h"
#include "console/joypad.h"
#include "console/ppu/ppu.h"
#include "runtime/cpu_bus.h"
#include "runtime/interp_bridge.h"
#include "support/bus_console.h"

namespace {

using testkit::BusConsoleTest;
using testkit::CartBuilder;

class BusRegistersTest : public BusConsoleTest {
 protected:
  void SetUp() override { start(CartBuilder::dsp_hirom()); }
};

TEST_F(BusRegistersTest, VramWordStoreIgnoresTheIncrementModeAndRemap) {
  struct Case {
    uint8_t vmain;
    uint16_t step;
  } cases[] = {
      {0x00, 1},    // increment after the low byte
      {0x80, 1},    // after the high byte
      {0x81, 32},
      {0x02, 128},
      {0x0C, 1},    // address remapping selected: the word store does not remap
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "VMAIN $" << std::hex << (int)c.vmain);
    cpu_write8(cpu, 0, 0x2115, c.vmain);
    cpu_write16(cpu, 0, 0x2116, 0x1234);
    cpu_write16(cpu, 0, 0x2118, 0xBEEF);
    EXPECT_EQ(g_ppu->vram[0x1234], 0xBEEF);
    EXPECT_EQ(g_ppu->vram_addr, 0x1234 + c.step);
    g_ppu->vram[0x1234] = 0;
  }
  // The address is masked to 15 bits.
  cpu_write8(cpu, 0, 0x2115, 0x80);
  cpu_write16(cpu, 0, 0x2116, 0xFFFF);
  cpu_write16(cpu, 0, 0x2118, 0x0102);
  EXPECT_EQ(g_ppu->vram[0x7FFF], 0x0102);
}

std::vector<std::pair<uint16_t, uint8_t>> s_port_writes;
int record_port_write(uint16_t adr, uint8_t value) {
  s_port_writes.push_back({adr, value});
  return 1;  // swallowed: the audio unit is not part of these checks
}

TEST_F(BusRegistersTest, AudioPortWordReachesTheHighPortFirst) {
  s_port_writes.clear();
  ASSERT_TRUE(RtlAddApuPortObserver(record_port_write));
  cpu_write16(cpu, 0, 0x2140, 0x1234);
  cpu_write16(cpu, 0x80, 0x2142, 0xABCD);
  cpu_write8(cpu, 0, 0x2141, 0x77);
  RtlRemoveApuPortObserver(record_port_write);
  std::vector<std::pair<uint16_t, uint8_t>> want = {
      {0x2141, 0x12}, {0x2140, 0x34}, {0x2143, 0xAB}, {0x2142, 0xCD}, {0x2141, 0x77}};
  EXPECT_EQ(s_port_writes, want);
}

TEST_F(BusRegistersTest, OtherRegisterWordsStoreTheLowByteFirst) {
  // WRMPYA then WRMPYB: the product of both bytes only when $4202 comes first.
  cpu_write16(cpu, 0, 0x4202, 0x0305);
  EXPECT_EQ(cpu_read16(cpu, 0, 0x4216), 15);
  // A DMA channel's registers through the same path.
  cpu_write16(cpu, 0, 0x4302, 0xC0DE);
  EXPECT_EQ(g_dma->channel[0].a_adr, 0xC0DE);
  EXPECT_EQ(cpu_read16(cpu, 0, 0x4302), 0xC0DE);
}

uint8_t port_value(uint16_t adr) { return (uint8_t)(0xA0 + (adr - 0x2140)); }
int answer_port_read(uint16_t adr, uint8_t *value) {
  *value = port_value(adr);
  return 1;
}

TEST_F(BusRegistersTest, AudioPortWordReadsBothPortsTogether) {
  ASSERT_TRUE(RtlAddApuPortReadObserver(answer_port_read));
  EXPECT_EQ(cpu_read16(cpu, 0, 0x2140), port_value(0x2140) | port_value(0x2141) << 8);
  EXPECT_EQ(cpu->open_bus, port_value(0x2141));
  EXPECT_EQ(cpu_read16(cpu, 0, 0x2142), port_value(0x2142) | port_value(0x2143) << 8);
  // The last port pairs with the first.
  EXPECT_EQ(cpu_read16(cpu, 0, 0x217F), port_value(0x217F) | port_value(0x2140) << 8);
  EXPECT_EQ(cpu_read8(cpu, 0, 0x2143), port_value(0x2143));
  RtlRemoveApuPortReadObserver(answer_port_read);
}

TEST_F(BusRegistersTest, AudioPortWordReadsTheUnitsOutputPorts) {
  // With the interpreter owning audio pacing the read's catch-up runs no
  // audio-unit cycles, so the ports hold what the test put there.
  g_interp_apu_driving = 1;
  uint8_t *out = g_snes->apu->out_ports;
  out[0] = 0x11, out[1] = 0x22, out[2] = 0x33, out[3] = 0x44;
  EXPECT_EQ(cpu_read16(cpu, 0, 0x2142), 0x4433);
  EXPECT_EQ(cpu_read16(cpu, 0x80, 0x2147), 0x1144);
  EXPECT_EQ(ReadRegWord(0x2141), 0x3322);
  EXPECT_EQ(g_cpu.open_bus, 0x33);
  g_interp_apu_driving = 0;
}

TEST_F(BusRegistersTest, MemselFollowsBitZeroOf420D) {
  cpu_write8(cpu, 0, 0x420D, 0x03);
  EXPECT_EQ(g_memsel, 1);
  uint64_t m = cpu->master;
  cpu_charge_block(cpu, 0x80, 6);
  EXPECT_EQ(cpu->master - m, 36u);
  cpu_write16(cpu, 0x80, 0x420C, 0x0200);  // HDMAEN = 0, then MEMSEL = 2
  EXPECT_EQ(g_memsel, 0);
  EXPECT_EQ(g_quellforge_last_hdmaen, 0x00);
  m = cpu->master;
  cpu_charge_block(cpu, 0x80, 6);
  EXPECT_EQ(cpu->master - m, 48u);
  WriteReg(0x420C, 0x81);
  EXPECT_EQ(g_quellforge_last_hdmaen, 0x81);
}

TEST_F(BusRegistersTest, ReadsOfUnansweredRegistersGiveTheOpenBus) {
  struct Case {
    uint16_t addr;
  } cases[] = {{0x2000}, {0x2007}, {0x2184}, {0x3000}, {0x4000}, {0x4380}, {0x4800}, {0x5FFF}};
  for (const Case &c : cases) {
    EXPECT_EQ(ReadRegOpenBus(c.addr, 0x6B), 0x6B) << std::hex << c.addr;
    g_cpu.open_bus = 0x3C;
    EXPECT_EQ(ReadReg(c.addr), 0x3C) << std::hex << c.addr;
  }
}

TEST_F(BusRegistersTest, InternalRegistersGoToTheConsole) {
  // RDNMI: the CPU version in its low bits.
  EXPECT_EQ(cpu_read8(cpu, 0, 0x4210) & 0x0F, 0x02);
  cpu_write8(cpu, 0, 0x4204, 0x64);
  cpu_write8(cpu, 0, 0x4205, 0x00);
  cpu_write8(cpu, 0, 0x4206, 0x07);
  EXPECT_EQ(korvex_read_internal_reg(0x4214), 100 / 7);
  EXPECT_EQ(cpu_read8(cpu, 0x80, 0x4216), 100 % 7);
}

// A strobe written through this bus latches the pads even after the
// automatic read has left the serial positions at their end: the serial
// reads then give the pads' bits in order, then 1s.
TEST_F(BusRegistersTest, JoypadStrobeLatchesThePadsForSerialReads) {
  const uint16_t pads[2] = {0x0A95, 0x0562};
  g_snes->input_pad[0] = pads[0];
  g_snes->input_pad[1] = pads[1];
  joypad_auto_read(g_snes);
  ASSERT_EQ(cpu_read8(cpu, 0, 0x4016), 1) << "the automatic read ends the serial stream";
  const struct {
    const char *name;
    uint8_t bank;
    bool word;
  } strobes[] = {{"byte stores", 0x00, false}, {"byte stores in bank $80", 0x80, false}, {"one word store", 0, true}};
  for (const auto &s : strobes) {
    SCOPED_TRACE(s.name);
    if (s.word) {
      cpu_write16(cpu, s.bank, 0x4016, 0x0001);  // $4017 takes the high byte and ignores it
      cpu_write16(cpu, s.bank, 0x4016, 0x0000);
    } else {
      cpu_write8(cpu, s.bank, 0x4016, 1);
      cpu_write8(cpu, s.bank, 0x4016, 0);
    }
    for (int port = 0; port < 2; port++) {
      std::vector<int> got, want;
      for (int i = 0; i < 20; i++) {
        got.push_back(cpu_read8(cpu, s.bank, (uint16_t)(0x4016 + port)));
        want.push_back(i < 16 ? pads[port] >> i & 1 : 1);
      }
      EXPECT_EQ(got, want) << "port " << port + 1;
    }
  }
}

TEST_F(BusRegistersTest, WorkRamPortThroughTheBBus) {
  cpu_write16(cpu, 0, 0x2181, 0x0345);
  cpu_write8(cpu, 0, 0x2183, 0x01);
  cpu_write8(cpu, 0, 0x2180, 0x5A);
  EXPECT_EQ(g_ram[0x10345], 0x5A);
  cpu_write16(cpu, 0, 0x2181, 0x0345);
  EXPECT_EQ(cpu_read8(cpu, 0, 0x2180), 0x5A);
}

TEST_F(BusRegistersTest, PpuRegistersByteAndWord) {
  cpu_write16(cpu, 0, 0x2121, 0x0010);  // CGADD = $10, then CGDATA gets $00
  cpu_write8(cpu, 0, 0x2122, 0x1F);
  EXPECT_EQ(g_ppu->cgram[0x10], 0x1F00);
  cpu_write8(cpu, 0, 0x2100, 0x0F);
  EXPECT_EQ(g_ppu->inidisp, 0x0F);
}

}  // namespace
