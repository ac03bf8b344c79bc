// Bus write logs: the scoped log of a routine's stores and the address
// watch, driven through the real memory bus of translated code.
#include "runtime/wlog.h"

#include <gtest/gtest.h>

#include <string>

#include "console/audio/apu_sync.h"
#include "runtime/cpu_bus.h"
#include "runtime/interp_bridge.h"
#include "runtime/korvex_stack.h"
#include "support/bus_console.h"

namespace {

using testkit::CartBuilder;
using testkit::ScopedEnv;
using testkit::TempDir;

// Each test sets its log switches after SetUp has reset the logs, so the new values are picked up
// by the scope calls or stores that follow. The tests then store through the CPU bus and read the
// log file back as text, or look at the g_wlog counters. A test that changes a switch midway has
// to call wlog_reset first.
class WlogTest : public testkit::BusConsoleTest {
 protected:
  void SetUp() override {
    wlog_reset();
    KorvexStackReset();
    start(CartBuilder::dsp_hirom());
    // Address watch lines print both globals, here as f0 and ?, so a value left over from another
    // test would change the expected text.
    g_last_korvex_func = nullptr;
    snes_frame_counter = 0;
  }
  void TearDown() override {
    // dir is a member and is destroyed after TearDown, so the logs are reset while their directory
    // still exists.
    wlog_reset();
    KorvexStackReset();
    g_last_korvex_func = nullptr;
    snes_frame_counter = 0;
    BusConsoleTest::TearDown();
  }
  // Sets the registers that a scope's CALL line prints; s and d keep their values.
  void regs(uint16_t a, uint16_t x, uint16_t y, uint8_t m, uint8_t xf, uint8_t db, uint8_t pb) {
    cpu->a = a, cpu->x = x, cpu->y = y, cpu->m = m, cpu->xflag = xf, cpu->db = db, cpu->pb = pb;
  }
  TempDir dir;
};

TEST_F(WlogTest, ScopeRecordsEntryRegistersWritesAndExit) {
  ScopedEnv log("QUELLFORGE_WLOG", dir.file("w.txt").c_str());
  ScopedEnv max("QUELLFORGE_WLOG_MAXCALLS", nullptr);
  regs(0x1234, 0x0056, 0x789A, 1, 0, 0x7E, 0x80);
  ASSERT_TRUE(wlog_scope_available());
  wlog_scope_enter("interp:scoped_target");
  // These values differ from those at entry, so the CALL line has to hold the registers sampled on
  // entering and the EXIT line those sampled on leaving.
  regs(0xBEEF, 0x0001, 0x0002, 0, 1, 0x00, 0x80);
  cpu_write8(cpu, 0x7E, 0x0123, 0x5A);
  cpu_write16(cpu, 0x00, 0x1E10, 0x0A0B);
  wlog_scope_exit();
  EXPECT_EQ(g_ram[0x0123], 0x5A);  // the bus still stores
  // The word 0A0B is stored low byte first, so 0A lands at 1E11. Bank 00 reaches the same RAM as
  // bank 7E here, yet the log keeps the bank that was written.
  EXPECT_EQ(g_ram[0x1E11], 0x0A);
  EXPECT_EQ(testkit::read_text_mode(dir.file("w.txt")),
            "# CALL 0 interp:scoped_target A=1234 X=0056 Y=789A M=1 Xf=0 DB=7E PB=80\n"
            "7E:0123=5A w1\n"
            "00:1E10=0A0B w2\n"
            "# EXIT 0 A=BEEF X=0001 Y=0002 M=0 Xf=1 DB=00\n");
  EXPECT_EQ(g_wlog_calls, 1);

  // Outside a scope nothing is logged.
  cpu_write8(cpu, 0x7E, 0x0124, 1);
  EXPECT_EQ(testkit::read_text_mode(dir.file("w.txt")).find("0124"), std::string::npos);
}

TEST_F(WlogTest, EmptyScopesAreNotCountedAndTheMaximumHolds) {
  ScopedEnv log("QUELLFORGE_WLOG", dir.file("w.txt").c_str());
  ScopedEnv max("QUELLFORGE_WLOG_MAXCALLS", "2");
  // Scopes without a store leave no CALL line and no count, so they use up none of the two allowed
  // calls.
  for (int i = 0; i < 3; i++) {
    wlog_scope_enter("quiet");
    wlog_scope_exit();
  }
  EXPECT_EQ(g_wlog_calls, 0);
  // Calls 0 and 1 fill the maximum. The scope for i = 2 is still named busy, so its missing store
  // at 0202 shows the limit at work rather than the name.
  for (int i = 0; i < 4; i++) {
    wlog_scope_enter(i < 3 ? "busy" : "late");
    cpu_write8(cpu, 0x7E, (uint16_t)(0x200 + i), (uint8_t)i);
    wlog_scope_exit();
  }
  EXPECT_EQ(g_wlog_calls, 2);
  EXPECT_FALSE(wlog_scope_available());
  const std::string text = testkit::read_text_mode(dir.file("w.txt"));
  EXPECT_NE(text.find("# CALL 1 busy"), std::string::npos);
  EXPECT_NE(text.find("7E:0201=01 w1"), std::string::npos);
  EXPECT_EQ(text.find("7E:0202"), std::string::npos) << text;
  EXPECT_EQ(text.find("quiet"), std::string::npos);
  EXPECT_EQ(text.find("late"), std::string::npos);
}

TEST_F(WlogTest, LongNamesAreCutTo79Characters) {
  ScopedEnv log("QUELLFORGE_WLOG", dir.file("w.txt").c_str());
  const std::string name(100, 'n');
  wlog_scope_enter(name.c_str());
  cpu_write8(cpu, 0x7E, 0x0300, 1);
  wlog_scope_exit();
  const std::string text = testkit::read_text_mode(dir.file("w.txt"));
  // The register text has to follow the 79th n directly, so a longer or shorter cut would not
  // match.
  EXPECT_NE(text.find("# CALL 0 " + std::string(79, 'n') + " A="), std::string::npos) << text;
}

TEST_F(WlogTest, OffWithoutItsFile) {
  ScopedEnv log("QUELLFORGE_WLOG", nullptr);
  EXPECT_FALSE(wlog_scope_available());
  wlog_scope_enter("x");
  EXPECT_FALSE(g_wlog_active);
  cpu_write8(cpu, 0x7E, 0x0300, 1);
  wlog_scope_exit();
  EXPECT_EQ(g_wlog_configured, 0);

  // A file that cannot be opened leaves it off too.
  wlog_reset();
  // The parent directories do not exist, and the log does not create them.
  ScopedEnv bad("QUELLFORGE_WLOG", dir.file("missing/dir/w.txt").c_str());
  EXPECT_FALSE(wlog_scope_available());
}

// A routine whose name starts with the prefix opens a scope on its push and
// closes it when that slot is popped, not before.
TEST_F(WlogTest, CallNameStackOpensAndClosesTheScope) {
  ScopedEnv log("QUELLFORGE_WLOG", dir.file("w.txt").c_str());
  KorvexStackPush("bank_00_8000_M1X1");
  EXPECT_FALSE(g_wlog_active);
  KorvexStackPush("vram_payload_handler_M1X1");
  EXPECT_TRUE(g_wlog_active);
  KorvexStackPush("bank_00_9000_M1X1");
  cpu_write8(cpu, 0x7E, 0x0400, 7);
  // The inner pop must leave the scope open, because the scope belongs to the stack slot that
  // opened it.
  KorvexStackPop();
  EXPECT_TRUE(g_wlog_active);
  KorvexStackPop();
  EXPECT_FALSE(g_wlog_active);
  // -1 means that no stack slot owns a scope.
  EXPECT_EQ(g_wlog_aot_slot, -1);
  KorvexStackPop();
  const std::string text = testkit::read_text_mode(dir.file("w.txt"));
  EXPECT_NE(text.find("# CALL 0 vram_payload_handler_M1X1"), std::string::npos) << text;
  // The store made in the nested routine counts for the outer scope, and the EXIT line follows it
  // at once.
  EXPECT_NE(text.find("7E:0400=07 w1\n# EXIT 0"), std::string::npos) << text;
}

TEST_F(WlogTest, AddressWatchMatchesEveryBankWithinTheRange) {
  // The setting is low:high:file, with hex addresses and both ends included.
  ScopedEnv watch("QUELLFORGE_WLOG_ADDR", ("1E00:1E7F:" + dir.file("a.txt")).c_str());
  ScopedEnv state("QUELLFORGE_WLOG_STATE", nullptr);
  snes_frame_counter = 42;
  cpu_write8(cpu, 0x7E, 0x1E10, 0x11);
  g_last_korvex_func = "bank_00_8000_M1X1";
  // A 16-bit store is one match and one line, marked w2. Of the five stores in this test three
  // match.
  cpu_write16(cpu, 0x00, 0x1E10, 0x2233);
  cpu_write8(cpu, 0x7E, 0x1DFF, 0x44);  // below
  cpu_write8(cpu, 0x7F, 0x1E80, 0x55);  // above
  cpu_write8(cpu, 0x7F, 0x1E7F, 0x66);  // last address of the range
  EXPECT_EQ(testkit::read_text_mode(dir.file("a.txt")),
            "f42     7E:1E10=11 w1 ?\n"
            "f42     00:1E10=2233 w2 bank_00_8000_M1X1\n"
            "f42     7F:1E7F=66 w1 bank_00_8000_M1X1\n");
  EXPECT_EQ(g_wlog_addr_n, 3u);
}

TEST_F(WlogTest, AddressWatchCapStopsPrintingButKeepsCounting) {
  ScopedEnv watch("QUELLFORGE_WLOG_ADDR", ("0100:0100:" + dir.file("a.txt")).c_str());
  // The cap accepts a 0x prefix. Stores 0 and 1 are printed, and the counter still reaches 5.
  ScopedEnv cap("QUELLFORGE_WLOG_ADDR_CAP", "0x2");
  for (int i = 0; i < 5; i++) cpu_write8(cpu, 0x7E, 0x0100, (uint8_t)i);
  EXPECT_EQ(testkit::read_text_mode(dir.file("a.txt")), "f0      7E:0100=00 w1 ?\nf0      7E:0100=01 w1 ?\n");
  EXPECT_EQ(g_wlog_addr_n, 5u);
}

TEST_F(WlogTest, AddressWatchNeedsAllThreeParts) {
  for (const char *setting : {"1E00:1E7F", "1E00:1E7F:", "zz:1E7F:x.txt", ""}) {
    // A setting is kept once it has been read, so without this reset the later entries would be
    // judged by the first one.
    wlog_reset();
    ScopedEnv watch("QUELLFORGE_WLOG_ADDR", setting);
    cpu_write8(cpu, 0x7E, 0x1E10, 1);
    EXPECT_EQ(g_wlog_addr_enabled, 0) << setting;
  }
}

// With the register state every line carries the registers and the
// direct-page variables, and reading them leaves the open-bus byte alone.
TEST_F(WlogTest, AddressWatchRegisterState) {
  ScopedEnv watch("QUELLFORGE_WLOG_ADDR", ("0010:0010:" + dir.file("a.txt")).c_str());
  ScopedEnv state("QUELLFORGE_WLOG_STATE", "1");  // present: any value
  cpu->a = 0x0102, cpu->x = 0x0304, cpu->y = 0x0506, cpu->s = 0x1FF0, cpu->d = 0x0100, cpu->db = 0x7E;
  cpu->m = 1, cpu->xflag = 0;
  // The log prints 24 bits, so the top byte FF must not appear in IPC.
  g_interp_wlog_pc24 = 0xFF808123;
  // With d = 0100, p34 sits at RAM 0134. i = 0, 1 and 2 put A0, A1 and A2 there, printed high byte
  // first as A2A1A0. p57 lies 23 hex bytes further on, hence C3.
  for (int i = 0; i < 0x30; i++) g_ram[0x134 + i] = (uint8_t)(0xA0 + i);
  cpu_write8(cpu, 0x00, 0x0010, 0x99);
  EXPECT_EQ(cpu->open_bus, 0x99);
  EXPECT_EQ(testkit::read_text_mode(dir.file("a.txt")),
            "f0      00:0010=99 w1 ? A=0102 X=0304 Y=0506 S=1FF0 D=0100 DB=7E M=1 Xf=0 IPC=808123"
            " p34=A2A1A0 p38=A5A4 p3C=A9A8 p3E=ABAA p42=AE p46=B2 p4A=B6 p4E=BA p52=BE p53=BF p54=C1C0"
            " p56=C2 p57=C3\n");
  g_interp_wlog_pc24 = 0;
}

}  // namespace
