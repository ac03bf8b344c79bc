// Tier-2 discovery: the capture switches, the journal and the manifest,
// mirror folding of sites, work-RAM routine records, the exit handler
// registration, and the small diagnostic outputs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "console/audio/apu_sync.h"
#include "machine/frame_driver.h"
#include "machine/game_rtl.h"
#include "runtime/tier2_capture_internal.h"
#include "support/captured_output.h"
#include "support/interp_rig.h"
#include "support/written_text.h"

namespace {

using namespace testkit;
using nlohmann::json;

// "<title>_YYYYMMDDThhmmssZ_p<pid>" with the given title part.
bool is_capture_id(const std::string &id, const std::string &title) {
  // The title has to match first; compare on an id shorter than the prefix simply finds it
  // unequal, so a short id is refused here and the offsets below start inside the string.
  const std::string digits = "0123456789";
  auto all_digits = [&](size_t at, size_t n) {
    // find_first_not_of gives the first non-digit at or after the offset, or npos, which is larger
    // than any offset. The length test is needed because npos would otherwise let a string that
    // ends too early pass.
    return at + n <= id.size() && id.find_first_not_of(digits, at) >= at + n;
  };
  if (id.compare(0, title.size() + 1, title + "_") != 0) return false;
  size_t at = title.size() + 1;
  // Counted from the end of "title_", the date is at 0 to 7, the T at 8, the time at 9 to 14 and
  // "Z_p" at 15 to 17. Each all_digits call proves the string reaches the position that the next
  // compare starts at, and compare throws on a position past the end.
  if (!all_digits(at, 8) || id.compare(at + 8, 1, "T") != 0 || !all_digits(at + 9, 6) ||
      id.compare(at + 15, 3, "Z_p") != 0)
    return false;
  at += 18;
  // The process id may have any number of digits but needs at least one, and nothing may follow
  // it.
  return at < id.size() && id.find_first_not_of(digits, at) == std::string::npos;
}

// Every switch the tests depend on belongs in this list, or a value from the developer's own shell
// could change a result.
const char *const kSwitches[] = {"QUELLFORGE_TIER2_CAPTURE", "QUELLFORGE_TIER2", "QUELLFORGE_TIER2_JOURNAL",
                                 "QUELLFORGE_TIER2_MANIFEST", "QUELLFORGE_TIER2_VERBOSE"};

// Starts each test with the capture switches unset and a plain LoROM cart, and gives access to
// both output files as parsed JSON.
class Tier2Test : public InterpRigTest {
 protected:
  void SetUp() override {
    // This precedes the rig's own start, so nothing that runs during set-up can find a switch left
    // over from outside.
    for (const char *name : kSwitches) unsetenv(name);
    InterpRigTest::SetUp();
    start(CartBuilder::lorom());
  }
  void TearDown() override {
    InterpRigTest::TearDown();
    // Several tests call setenv directly and do not undo it, so the values must go here before the
    // next test in the same process.
    for (const char *name : kSwitches) unsetenv(name);
  }

  static std::vector<json> journal_lines(const std::string &path) {
    std::vector<json> lines;
    std::ifstream in(path);
    // Each line is parsed alone, so a record spread over two lines throws. A file that does not
    // exist yields an empty list.
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
  }

  static json manifest(const std::string &path) {
    // The title holds two quotes and a backslash on purpose; each must come out as an underscore,
    // giving "Brindle _wick__1".
    Tier2CoverageWriteManifest(path.c_str(), "Brindle \"wick\"\\1");
    std::ifstream in(path);
    return json::parse(in);
  }
};

TEST_F(Tier2Test, SwitchesDecideWhetherCaptureIsOn) {
  // A null pointer stands for an unset variable, which is a different case from an empty one. The
  // rows show the order of precedence: capture switch, tier2 switch, journal, then the game's
  // default. With capture "0" and tier2 "yes", the first one settles it and capture is off.
  struct Case {
    const char *capture, *tier2, *journal;
    bool game_default, on;
  } cases[] = {
      {nullptr, nullptr, nullptr, false, false},
      {nullptr, nullptr, nullptr, true, true},
      {nullptr, "no", "j.jsonl", false, false},  // the switch beats a journal path
      {nullptr, "yes", nullptr, false, true},
      {nullptr, "Off", nullptr, true, false},
      {nullptr, "", "j.jsonl", false, true},  // empty: the journal decides
      {"0", "yes", nullptr, false, false},     // the capture switch comes first
      {"true", "no", nullptr, false, true},
      {"F", nullptr, nullptr, true, false},
      {nullptr, nullptr, "0", false, false},
      {nullptr, nullptr, "", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << (c.capture ? c.capture : "-") << " / " << (c.tier2 ? c.tier2 : "-") << " / "
                                    << (c.journal ? c.journal : "-") << " / " << c.game_default);
    ScopedEnv a("QUELLFORGE_TIER2_CAPTURE", c.capture), b("QUELLFORGE_TIER2", c.tier2),
        j("QUELLFORGE_TIER2_JOURNAL", c.journal);
    // The reset comes after the environment is set and before the default is given, so what an
    // earlier row settled cannot decide this one.
    tier2_capture_reset();
    tier2_capture_set_default_enabled(c.game_default);
    EXPECT_EQ(tier2_capture_enabled(), c.on);
  }
}

TEST_F(Tier2Test, AJournalPathAloneWritesOneLinePerNewRecord) {
  TempDir dir;
  const std::string path = dir.file("misses.jsonl");
  setenv("QUELLFORGE_TIER2_JOURNAL", path.c_str(), 1);
  tier2_capture_reset();
  // A frame number other than zero shows that the record takes its frames from this counter.
  snes_frame_counter = 41;
  // In the mode argument bit 1 is M and bit 0 is X, so 2 is listed as M1X0. An outcome of -1
  // leaves the record pending, while 0 counts as a bail.
  EXPECT_EQ(tier2_discover(0x808123, 0x009000, 2, kTier2CallGap, -1), 0);
  // Here the target carries bank $80 and the site does not, the reverse of the call above, so both
  // addresses must be folded for the two to meet in record 0.
  EXPECT_EQ(tier2_discover(0x008123, 0x809000, 2, kTier2CallGap, 1), 0);  // the same record
  EXPECT_EQ(tier2_discover(0x008123, 0x009000, 3, kTier2CallGap, 0), 1);  // another mode
  // The counter is a global, and other tests expect their records to show frame 0.
  snes_frame_counter = 0;
  // The journal has not been closed at this point, so each line must reach the file when its
  // record is made.
  const std::vector<json> lines = journal_lines(path);
  // Three calls made two records. The repeated one adds no line, and the first line keeps the
  // counts it had when written, although an outcome came in later.
  ASSERT_EQ(lines.size(), 2u);
  const json &first = lines[0];
  EXPECT_EQ(first["schema"], "quellforge tier2 discovery v1");
  EXPECT_EQ(first["rom_title"], rtl_game_title());
  EXPECT_EQ(first["site_pc24"], "0x008123");
  EXPECT_EQ(first["target_pc24"], "0x009000");
  EXPECT_EQ(first["entry_mx"], "M1X0");
  EXPECT_EQ(first["site_kind"], "call_gap");
  EXPECT_EQ(first["clean_hits"], 0);
  EXPECT_EQ(first["bail_hits"], 0);
  EXPECT_EQ(first["outcome_pending"], true);
  EXPECT_EQ(first["first_frame"], 41);
  EXPECT_EQ(first["last_frame"], 41);
  EXPECT_TRUE(is_capture_id(first["capture_id"].get<std::string>(), rtl_game_title())) << first["capture_id"];
  EXPECT_EQ(lines[1]["entry_mx"], "M1X1");
  EXPECT_EQ(lines[1]["bail_hits"], 1);
  EXPECT_EQ(lines[1]["outcome_pending"], false);
  EXPECT_EQ(tier2_record_count(), 2);
}

// Title bytes of $80 and above reach the files as escapes of the characters
// with those codes: both files stay valid UTF-8 JSON, which a strict reader
// parses (json::parse refuses invalid UTF-8). The manifest keeps 63 bytes.
TEST_F(Tier2Test, TitleBytesAboveAsciiAreEscaped) {
  TempDir dir;
  // The space after \xFF also ends the hex escape in this literal. The quotes become underscores,
  // as in the other titles.
  const std::string title = "Kart\x80\xE9\xFF \"x\"";
  const std::string m_path = dir.file("m.json");
  Tier2CoverageWriteManifest(m_path.c_str(), title.c_str());
  std::ifstream m_in(m_path);
  const json m = json::parse(m_in);
  EXPECT_EQ(m["rom_title"], "Kart\u0080\u00E9\u00FF _x_");
  const std::string long_title(70, '\xC3');
  Tier2CoverageWriteManifest(m_path.c_str(), long_title.c_str());
  std::ifstream long_in(m_path);
  const std::string want = json::parse(long_in)["rom_title"];
  std::string expect;
  // The limit counts bytes of the title, not of the output: 63 bytes of $C3 become 63 characters,
  // which take 126 bytes once parsed to UTF-8.
  for (int i = 0; i < 63; i++) expect += "\u00C3";
  EXPECT_EQ(want, expect);

  const std::string j_path = dir.file("misses.jsonl");
  setenv("QUELLFORGE_TIER2_JOURNAL", j_path.c_str(), 1);
  tier2_capture_reset();
  ASSERT_EQ(tier2_capture_append_discovery(title.c_str(), 0x008000, 0x009000, "M0X0", "call_gap", -1, 3), 1);
  // Closing the journal first makes sure the line is in the file before it is read back.
  tier2_capture_close();
  const std::vector<json> lines = journal_lines(j_path);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["rom_title"], "Kart\u0080\u00E9\u00FF _x_");
}

TEST_F(Tier2Test, TheOffSwitchBeatsAJournalPath) {
  TempDir dir;
  const std::string path = dir.file("misses.jsonl");
  setenv("QUELLFORGE_TIER2_JOURNAL", path.c_str(), 1);
  setenv("QUELLFORGE_TIER2", "no", 1);
  tier2_capture_reset();
  // The call still returns index 0, so a caller can report an outcome for the record even with
  // capture off.
  EXPECT_EQ(tier2_discover(0x008123, 0x009000, 0, kTier2CallGap, -1), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(tier2_record_count(), 1);  // kept in memory all the same
}

TEST_F(Tier2Test, AJournalThatCannotOpenCountsFailures) {
  // The parent directory is missing, so the file cannot be created.
  setenv("QUELLFORGE_TIER2_JOURNAL", "/nonexistent-dir/x.jsonl", 1);
  tier2_capture_reset();
  testkit::CapturedOutput captured(testkit::kStderr);
  tier2_discover(0x008123, 0x009000, 0, kTier2CallGap, -1);
  // A different site makes a second new record, and with it a second attempt to write; a repeat of
  // the first would not try again.
  tier2_discover(0x008124, 0x009000, 0, kTier2CallGap, -1);
  const std::string err = captured.err();
  // The comparison covers the whole text, so the message must appear once although two writes
  // failed. The manifest below still counts both.
  EXPECT_EQ(err, "[tier2] cannot append dispatch-miss journal: /nonexistent-dir/x.jsonl\n");
  TempDir dir;
  const json m = manifest(dir.file("m.json"));
  EXPECT_EQ(m["journal_write_failures"], 2);
  EXPECT_EQ(m["distinct_sites"], 2);
}

TEST_F(Tier2Test, RecordsAreListedOnePerLine) {
  const int a = tier2_discover(0x808123, 0x009000, 1, kTier2GotoGap, -1);
  // The index returned by tier2_discover names the record. True adds a clean hit and false a bail
  // hit, so these three calls make 2 and 1.
  tier2_record_outcome(a, true);
  tier2_record_outcome(a, false);
  tier2_record_outcome(a, true);
  // Bank $7E is work RAM and no mirror of bank $00, so the address must come out unfolded.
  tier2_discover(0x7E2000, 0x7E2000, 0, kTier2BankMiss, -1);
  // The text starts with a line break and ends without one or a comma, so the caller can put it
  // directly between the brackets of an array.
  const std::string written = testkit::written_by([&](FILE *f) { tier2_emit_discoveries(f, "  "); });
  EXPECT_EQ(written,
               "\n  {\"site_pc24\": \"0x008123\", \"target_pc24\": \"0x009000\", \"entry_mx\": \"M0X1\", \"site_kind\": "
               "\"goto_gap\", \"clean_hits\": 2, \"bail_hits\": 1, \"first_frame\": 0, \"last_frame\": 0},\n"
               "  {\"site_pc24\": \"0x7E2000\", \"target_pc24\": \"0x7E2000\", \"entry_mx\": \"M0X0\", \"site_kind\": "
               "\"bank_miss\", \"clean_hits\": 0, \"bail_hits\": 0, \"first_frame\": 0, \"last_frame\": 0}");
  int records = 0;
  uint64_t clean = 0, bail = 0;
  // The totals run over all records: 2 + 0 clean hits and 1 + 0 bail hits.
  interp_tier2_stats(&records, &clean, &bail);
  EXPECT_EQ(records, 2);
  EXPECT_EQ(clean, 2u);
  EXPECT_EQ(bail, 1u);
}

TEST_F(Tier2Test, WorkRamRoutinesKeepTheirBytesAndNoticeChanges) {
  // LDA #$01 / RTS, provided that M is 1: with a 16-bit accumulator the $60 would be the high byte
  // of the operand.
  const uint8_t lda_rts[] = {0xA9, 0x01, 0x60};
  memcpy(g_ram + 0x2000, lda_rts, sizeof lda_rts);
  // Bank $7F is the second 64 KB of g_ram, hence $10000 + $3000. The 1024 NOPs reach well past the
  // 512 bytes that are kept.
  memset(g_ram + 0x13000, 0xEA, 0x400);  // $7F:3000, no terminator in 512 bytes
  memcpy(g_ram + 0x4000, lda_rts, sizeof lda_rts);

  ram_routine_note(0x7E2000, 0x008123, 3);
  // The bytes are the same as before, so this only raises the hit count to 2.
  ram_routine_note(0x7E2000, 0x008123, 3);
  ram_routine_note(0x7F3000, 0x008200, 0);
  ram_routine_note(0x7E4000, 0x008300, 0);
  g_ram[0x4001] = 0x02;  // the game rewrote this one
  ram_routine_note(0x7E4000, 0x008300, 0);
  ram_routine_note(0x004000, 0x008300, 0);  // not a work-RAM bank

  TempDir dir;
  const json m = manifest(dir.file("m.json"));
  EXPECT_EQ(m["schema"], "quellforge tier2 coverage v1");
  EXPECT_EQ(m["rom_title"], "Brindle _wick__1");
  const json &list = m["ram_routines"];
  // Five distinct notes would be too many: the repeats join their entries and the bank $00 address
  // is dropped, leaving three in the order they were first seen.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["entry_pc24"], "0x7E2000");
  EXPECT_EQ(list[0]["likely_len"], 3);
  EXPECT_EQ(list[0]["terminated"], true);
  EXPECT_EQ(list[0]["bytes"], "A90160");
  EXPECT_EQ(list[0]["hits"], 2);
  EXPECT_EQ(list[0]["first_caller"], "0x008123");
  EXPECT_EQ(list[0]["entry_mx"], "M1X1");
  EXPECT_EQ(list[0]["nondeterministic"], false);
  char hash[16];
  uint32_t h = 0x811C9DC5u;
  // The XOR comes before the multiplication, and uint32_t wraps at 32 bits. Swapping the two steps
  // would give another hash.
  for (uint8_t b : lda_rts) h = (h ^ b) * 0x01000193u;
  snprintf(hash, sizeof hash, "0x%08X", h);
  EXPECT_EQ(list[0]["hash"], hash);
  EXPECT_EQ(list[1]["likely_len"], 512);
  EXPECT_EQ(list[1]["terminated"], false);
  std::string nops;
  for (int i = 0; i < 512; i++) nops += "EA";
  EXPECT_EQ(list[1]["bytes"], nops);
  EXPECT_EQ(list[2]["nondeterministic"], true);
  // The refused bank $00 address does not count as overflow either.
  EXPECT_EQ(m["ram_routines_overflow"], 0);
}

TEST_F(Tier2Test, NoFileIsWrittenAtExitUnlessCaptureWasOnAtRegistration) {
  for (bool game_default : {false, true}) {
    SCOPED_TRACE(game_default ? "default on" : "default off");
    // Where the child runs this case again from the top (Windows), it takes
    // the parent's folder through the environment instead of making its own.
    const std::string var = std::string("BWK_TEST_TIER2_DIR_") + (game_default ? "1" : "0");
    // The folder is made only on the branch that needs it, so a child given one by its parent
    // creates none.
    std::optional<TempDir> made;
    std::string folder;
    if (const char *inherited = getenv(var.c_str())) {
      folder = inherited;
    } else {
      made.emplace();
      folder = made->path();
    }
    // The variable has a name for each round, so a child that runs from the top finds the right
    // folder in both.
    testkit::ScopedEnv pass_on(var.c_str(), folder.c_str());
    // The exit handlers run in the child, and the parent judges only the files left behind. exit
    // does not unwind the block, so the working directory is still the folder when the handlers
    // write their relative path. The game info is static because the registration keeps being used
    // until then.
    EXPECT_EXIT(
        {
          ScopedCwd cwd(folder);
          tier2_capture_reset();
          static GameInfo info{};
          info.name = "bwk";
          info.tier2_default = game_default ? 1 : 0;
          RtlRegisterGame(&info);
          tier2_discover(0x008123, 0x009000, 0, kTier2CallGap, -1);
          exit(0);
        },
        testing::ExitedWithCode(0), "");
    std::vector<std::string> written;
    for (const auto &e : std::filesystem::directory_iterator(folder)) written.push_back(e.path().filename().string());
    if (!game_default) {
      // A discovery was made in this round too, so an empty folder shows that no handler wrote it
      // out.
      EXPECT_TRUE(written.empty());
    } else {
      // Only the manifest is expected; the game's default alone starts no journal file.
      ASSERT_EQ(written.size(), 1u);
      const std::string &name = written[0];
      // The 11 characters are "tier2_" and ".json". The size is tested first, since the
      // subtraction would wrap for a shorter name.
      EXPECT_TRUE(name.size() > 11 && name.compare(0, 6, "tier2_") == 0 &&
                  name.compare(name.size() - 5, 5, ".json") == 0 &&
                  is_capture_id(name.substr(6, name.size() - 11), "bwk"))
          << name;
      std::ifstream in(folder + "/" + written[0]);
      const json m = json::parse(in);
      EXPECT_EQ(m["rom_title"], "bwk");
      EXPECT_EQ(m["discoveries"].size(), 1u);
    }
  }
}

TEST_F(Tier2Test, JournalPathFollowsTheManifestPath) {
  setenv("QUELLFORGE_TIER2_MANIFEST", "out/cover.json", 1);
  tier2_capture_reset();
  // A path given by the switch is used as it stands, without the title.
  EXPECT_STREQ(tier2_capture_manifest_path("bwk"), "out/cover.json");
  EXPECT_STREQ(tier2_capture_journal_path("bwk"), "out/cover.jsonl");
  unsetenv("QUELLFORGE_TIER2_MANIFEST");
  tier2_capture_reset();
  // In a made-up path the title is put in lower case and other characters become underscores, so
  // "Brindle Wick!" turns into "brindle_wick_", followed by the underscore that opens the date.
  const std::string m = tier2_capture_manifest_path("Brindle Wick!");
  EXPECT_TRUE(m.size() > 11 && m.compare(0, 6, "tier2_") == 0 && m.compare(m.size() - 5, 5, ".json") == 0 &&
              is_capture_id(m.substr(6, m.size() - 11), "brindle_wick_"))
      << m;
  // The title "x" has no effect, because the journal takes the manifest path already chosen and
  // swaps the extension.
  EXPECT_EQ(std::string(tier2_capture_journal_path("x")), m.substr(0, m.size() - 5) + ".jsonl");
}

TEST_F(Tier2Test, BailTraceAndDisabledTraceSections) {
  InterpTraceStep path[2] = {{0x008000, 0x18}, {0x008001, 0xFB}};
  InterpTraceStep ring[kInterpTraceRing] = {};
  // Step i has address $9000 + i and opcode i, so a printed line tells which step it came from.
  for (int i = 0; i < 50; i++) ring[i] = InterpTraceStep{(uint32_t)(0x009000 + i), (uint8_t)i};
  testkit::CapturedOutput captured(testkit::kStderr);
  // Of 50 steps the last 48 are printed, numbers 2 to 49, which are $009002 to $009031.
  itrace_dump(0x008000, path, 2, ring, 50);
  const std::string err = captured.err();
  EXPECT_EQ(err.substr(0, err.find("    $009002")),
            "[interp_trace] BAIL entry=$008000 total_steps=50\n[interp_trace] entry path:\n"
            "    [0] $008000 op=$18\n    [1] $008001 op=$FB\n[interp_trace] last 48 steps (the spin):\n");
  EXPECT_NE(err.find("    $009031 op=$31\n"), std::string::npos);
  EXPECT_EQ(err.find("$009001 op"), std::string::npos);  // only the last 48

  const std::string written = testkit::written_by([&](FILE *f) { ppudma_dump_json(f); });
  // With the recorders off, each section still appears with its usual key, and the text ends in a
  // comma because the caller goes on with the same object.
  EXPECT_EQ(written,
               "  \"ppu_frames\": {\"disabled\":true,\"snaps\":[]},\n  \"wram_probes\": {\"disabled\":true},\n"
               "  \"dma_events\": {\"disabled\":true,\"events\":[]},\n");
}

}  // namespace
