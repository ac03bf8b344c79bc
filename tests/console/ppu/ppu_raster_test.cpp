/*
 * Exercises the recorder that logs PPU register writes by scanline and plays them back for
 * rendering. A test begins a frame to snapshot the registers, records writes, then either inspects
 * the recorder through its JSON dump or starts a render and applies lines to watch the live
 * registers change. The recorder's state sits outside the Ppu record and outlives a fixture, so
 * the tests call ppu_rasterBegin before recording anything.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <cstring>
#include <string>
#include <vector>

#include "console/ppu/ppu.h"
#include "console/ppu/ppu_raster.h"
#include "console/snes/snes.h"

namespace {

class RasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ppu = ppu_init();
    ppu_reset(ppu);
    // The global is shared by the whole process and a test overwrites it, so TearDown puts the old
    // value back.
    saved_hdmaen = g_quellforge_last_hdmaen;
  }
  void TearDown() override {
    g_quellforge_last_hdmaen = saved_hdmaen;
    ppu_free(ppu);
  }
  std::string dump(size_t size = 65536) {
    // The extra zero byte keeps the text terminated even if the dump used up the size it was
    // given.
    std::vector<char> buf(size + 1, '\0');
    int n = ppu_rasterDebugDump(buf.data(), size);
    EXPECT_GE(n, 0);
    return std::string(buf.data());
  }
  nlohmann::json dump_json() { return nlohmann::json::parse(dump()); }

  Ppu *ppu = nullptr;
  uint8_t saved_hdmaen = 0;
};

TEST_F(RasterTest, BeginTakesSnapshotFromRecord) {
  ppu->inidisp = 0x0F;
  ppu->hofs[0] = 0x123;
  ppu->vofs[0] = 0x045;
  ppu->tm = 0x11;
  ppu->tmw = 0x02;
  ppu->cgadsub = 0x83;
  g_quellforge_last_hdmaen = 0x0C;
  ppu_rasterBegin(ppu);
  nlohmann::json j = dump_json();
  EXPECT_EQ(j["count"], 0);
  EXPECT_EQ(j["armed"], 1);
  EXPECT_EQ(j["base"]["inidisp"], "0x0F");
  EXPECT_EQ(j["base"]["tm"], "0x11");
  EXPECT_EQ(j["base"]["tmw"], "0x02");
  EXPECT_EQ(j["base"]["cgadsub"], "0x83");
  // Scrolls are dumped as plain numbers, unlike the hex strings above, so 0x123 is compared with
  // the JSON number 291.
  EXPECT_EQ(j["base"]["bg1h"], 0x123);
  EXPECT_EQ(j["base"]["bg1v"], 0x045);
}

TEST_F(RasterTest, VisibleLinesRecordOtherLinesUpdateSnapshot) {
  ppu_rasterBegin(ppu);
  const struct { uint16_t line; bool recorded; } lines[] = {
      {0, false}, {1, true}, {100, true}, {224, true}, {225, false}, {261, false}, {0xFFFF, false},
  };
  int count = 0;
  for (auto l : lines) {
    ppu_rasterRecord(0x2100, l.line, 0x05);
    if (l.recorded) count++;
    EXPECT_EQ(dump_json()["count"], count) << "line " << l.line;
  }
  nlohmann::json j = dump_json();
  EXPECT_EQ(j["entries"][1]["l"], 100);
  EXPECT_EQ(j["entries"][1]["r"], "0x2100");
  EXPECT_EQ(j["entries"][1]["v"], "0x05");
}

TEST_F(RasterTest, OnlyTrackedRegistersAreRecorded) {
  ppu_rasterBegin(ppu);
  const struct { uint16_t reg; bool recorded; } regs[] = {
      {0x2100, true}, {0x210D, true}, {0x210E, true},  {0x212C, true},  {0x212E, true},
      {0x2131, true}, {0x420C, true}, {0x210F, false}, {0x2118, false}, {0x212D, false},
      {0x2132, false}, {0x420B, false},
  };
  int count = 0;
  for (auto r : regs) {
    ppu_rasterRecord(r.reg, 50, 1);
    if (r.recorded) count++;
    EXPECT_EQ(dump_json()["count"], count) << std::hex << r.reg;
  }
}

TEST_F(RasterTest, SnapshotScrollUsesWholeLatchByte) {
  ppu->scroll_latch = 0x00;
  ppu_rasterBegin(ppu);
  ppu_rasterRecord(0x210D, 0, 0xFF);
  ppu_rasterRecord(0x210D, 0, 0x01);  // (1 << 8 | 0xFF) & 0x3FF
  ppu_rasterRecord(0x210E, 240, 0x37);
  ppu_rasterRecord(0x210E, 240, 0x02);
  ppu_rasterRecord(0x212C, 230, 0x1F);
  ppu_rasterRecord(0x420C, 0, 0x04);
  nlohmann::json j = dump_json();
  EXPECT_EQ(j["count"], 0);
  EXPECT_EQ(j["base"]["bg1h"], 0x1FF);
  EXPECT_EQ(j["base"]["bg1v"], 0x237);
  EXPECT_EQ(j["base"]["tm"], "0x1F");
}

TEST_F(RasterTest, RecordingStopsAt256Entries) {
  ppu_rasterBegin(ppu);
  for (int i = 0; i < 257; i++) ppu_rasterRecord(0x212C, 10, (uint8_t)i);
  EXPECT_EQ(dump_json()["count"], 256);
  ppu_rasterBegin(ppu);
  EXPECT_EQ(dump_json()["count"], 0);
}

TEST_F(RasterTest, ReplayRestoresSnapshotAndAppliesLinesInOrder) {
  ppu->tm = 0x01;
  ppu->inidisp = 0x0F;
  ppu_rasterBegin(ppu);
  ppu_rasterRecord(0x212C, 10, 0x02);
  ppu_rasterRecord(0x420C, 50, 0x08);
  ppu_rasterRecord(0x2100, 100, 0x80);
  ppu_rasterRecord(0x212C, 101, 0x04);

  // Overwriting the live registers means the values checked next must come from the snapshot.
  ppu->tm = 0x77;
  ppu->inidisp = 0x00;
  ppu_rasterRenderBegin(ppu);
  EXPECT_EQ(ppu->tm, 0x01);
  EXPECT_EQ(ppu->inidisp, 0x0F);
  uint8_t hdmaen = 0;
  EXPECT_EQ(ppu_rasterTakeHdmaen(&hdmaen), 0);

  ppu_rasterApplyLine(ppu, 100);
  EXPECT_EQ(ppu->tm, 0x02);
  EXPECT_EQ(ppu->inidisp, 0x80);
  EXPECT_EQ(ppu_rasterTakeHdmaen(&hdmaen), 1);
  EXPECT_EQ(hdmaen, 0x08);
  EXPECT_EQ(ppu_rasterTakeHdmaen(&hdmaen), 0);

  ppu_rasterApplyLine(ppu, 101);
  EXPECT_EQ(ppu->tm, 0x04);

  // A second render starts again from the snapshot.
  ppu_rasterRenderBegin(ppu);
  EXPECT_EQ(ppu->tm, 0x01);
  ppu_rasterApplyLine(ppu, 10);
  EXPECT_EQ(ppu->tm, 0x02);
  EXPECT_EQ(ppu->inidisp, 0x0F);
}

TEST_F(RasterTest, ReplayedScrollGoesThroughRegisterLatches) {
  ppu_rasterBegin(ppu);
  ppu_rasterRecord(0x210D, 20, 0x34);
  ppu_rasterRecord(0x210D, 20, 0x01);
  ppu_rasterRenderBegin(ppu);
  ppu_rasterApplyLine(ppu, 20);
  // The two bytes combine to 0x01 << 8 | 0x34 = 0x134, and the one port feeds both the BG1 scroll
  // and the Mode 7 offset.
  EXPECT_EQ(ppu->hofs[0], 0x134);
  EXPECT_EQ(ppu->m7hofs, 0x134);
}

TEST_F(RasterTest, EmptyDumpAndBoundedOutput) {
  ppu_rasterBegin(ppu);
  std::string empty = dump();
  EXPECT_EQ(empty.substr(empty.size() - 13), "\"entries\":[]}");
  EXPECT_NE(empty.find("\"bg1v\":0},\"entries\":[]}"), std::string::npos);
  EXPECT_EQ(empty.front(), '{');

  for (int i = 0; i < 40; i++) ppu_rasterRecord(0x2131, 5, (uint8_t)i);
  std::vector<char> big(8192);
  int full = ppu_rasterDebugDump(big.data(), big.size());
  EXPECT_EQ(full, (int)strlen(big.data()));
  EXPECT_EQ(nlohmann::json::parse(big.data())["entries"].size(), 40u);

  // A small buffer stops adding entries, stays terminated and is never
  // overrun.
  std::vector<char> small(300 + 16, '#');
  // The 16 '#' bytes past the 300 offered are a guard area that shows a write beyond the size.
  int n = ppu_rasterDebugDump(small.data(), 300);
  EXPECT_LT(n, full);
  EXPECT_LT(strlen(small.data()), 300u);
  for (size_t i = 300; i < small.size(); i++) EXPECT_EQ(small[i], '#');
  // The 64-character reserve keeps the shortened text complete.
  nlohmann::json part = nlohmann::json::parse(small.data());
  EXPECT_GT(part["entries"].size(), 0u);
  EXPECT_LT(part["entries"].size(), 40u);
  EXPECT_EQ(n, (int)strlen(small.data()));

  // Without room no entry is written; the result is the header plus "]}".
  std::string text(big.data());
  EXPECT_EQ(ppu_rasterDebugDump(nullptr, 0), (int)(text.find('[') + 1 + 2));
}

}  // namespace
