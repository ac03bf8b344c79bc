// ROM verification and loading, the remembered ROM in rom.cfg, the
// verification services and the ROM resolution that falls back to a file
// dialog.
#include "host/rom_image_verify.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/crc32.h"
#include "platform/sha256.h"
#include "rom_digest_config.h"
#include "services/file_picker.h"
#include "services/host_paths.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"
#include "support/file_faults.h"
#include "support/special_files.h"

using testkit::TempDir;
using testkit::write_file;
using testkit::write_text;

namespace {

// Fills an image of the exact payload size from a linear congruential generator, so the same seed
// gives the same bytes on each run. The seed is multiplied by an odd constant, which keeps
// different seeds apart in 32 bits. Bytes come from bits 16 to 23 because the low bits of such a
// generator repeat after very few steps.
std::vector<uint8_t> synthetic_payload(uint32_t seed = 1) {
  std::vector<uint8_t> p(kRomPayloadSize);
  uint32_t x = seed * 2654435761u + 12345;
  for (auto &b : p) {
    x = x * 1103515245u + 12345;
    b = (uint8_t)(x >> 16);
  }
  return p;
}

// Builds the descriptor that accepts exactly this payload. Both CRC slots get the same value, so a
// test that wants a mismatch in one slot can overwrite it and leave the other valid.
RomDigestExpectation expectation_of(const std::vector<uint8_t> &payload) {
  RomDigestExpectation e{};
  e.has_digest = 1;
  sha256_compute(payload.data(), payload.size(), e.sha256);
  e.crc32[0] = crc32_compute(payload.data(), payload.size());
  e.crc32[1] = e.crc32[0];
  return e;
}

// Puts filler bytes before the payload: 512 of them imitate a copier header, other amounts make a
// file of a wrong size.
std::vector<uint8_t> with_front(size_t bytes, const std::vector<uint8_t> &payload) {
  std::vector<uint8_t> v(bytes, 0x5A);
  v.insert(v.end(), payload.begin(), payload.end());
  return v;
}

// The loader's buffer is released with free, so a unique_ptr with its default delete would be
// wrong here.
struct Freer {
  void operator()(uint8_t *p) const { free(p); }
};
using Buffer = std::unique_ptr<uint8_t, Freer>;

// Message boxes must not find a display while the tests run.
class NoDisplay {
 public:
  // Takes both display variables away while the object lives, so that messages end up on standard
  // error, where the tests capture them.
  NoDisplay() : display_("DISPLAY", nullptr), wayland_("WAYLAND_DISPLAY", nullptr) {}

 private:
  testkit::ScopedEnv display_, wayland_;
};

// Members are initialised in the order declared: payload has to come before good, which is
// computed from it.
class RomVerifyTest : public testing::Test {
 protected:
  TempDir dir;
  std::vector<uint8_t> payload = synthetic_payload();
  RomDigestExpectation good = expectation_of(payload);
  NoDisplay no_display;

  // Writes a file in the test's directory and returns its path; a second call with the same name
  // replaces the file. It uses EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  std::string put(const std::string &name, const std::vector<uint8_t> &bytes) {
    std::string path = dir.file(name);
    EXPECT_TRUE(write_file(path, bytes));
    return path;
  }
};

// ---------------------------------------------------------------------------
// load_and_verify_rom

TEST_F(RomVerifyTest, BadImagesGiveExactlyOneMessageAndNothing) {
  // The SHA-256 stays right so that the check reaches the CRC. Both slots must be wrong, as a
  // match in either is accepted, while the message names only the first.
  RomDigestExpectation wrong_crc = good;
  wrong_crc.crc32[0] = 0x1234ABCD;
  wrong_crc.crc32[1] = 0x0BADF00D;
  std::vector<uint8_t> altered = payload;
  // One flipped bit is enough to change both digests.
  altered[1000] ^= 1;
  const std::string plain = put("plain.sfc", payload);
  // Uses a regular file as if it were a folder, so the open itself fails.
  const std::string not_a_dir = plain + "/rom.sfc";
  // A FIFO without a writer would hold a plain open for ever.
  const std::string fifo = dir.file("pipe.sfc");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir.file("folder.sfc");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);

  // The sizes follow from the header rule: 512 bytes are dropped when the file length leaves 512
  // over a multiple of 1024. With 1536 bytes in front the file has 525,824 bytes, which leaves
  // 512, so 525,312 remain and are still too many. With 1024 in front nothing is left over, and
  // the same 525,312 are reported with no header removed.
  struct Case {
    const char *what;
    std::string path;
    // A std::string cannot hold a null pointer, so this flag asks for one to be passed in place of
    // path.
    bool null_path;
    const RomDigestExpectation *expected;
    std::string message;
  } cases[] = {
      {"no path", "", true, &good, "No ROM path provided."},
      {"empty path", "", false, &good, "No ROM path provided."},
      {"missing file", dir.file("missing.sfc"), false, &good, "Cannot open ROM file: " + dir.file("missing.sfc")},
      {"path through a file", not_a_dir, false, &good, "Cannot open ROM file: " + not_a_dir},
      {"FIFO", fifo, false, &good, "ROM path is not a file: " + fifo},
      {"folder", folder, false, &good, "ROM path is not a file: " + folder},
      {"device", "/dev/zero", false, &good, "ROM path is not a file: /dev/zero"},
      {"one byte short", put("short.sfc", std::vector<uint8_t>(payload.begin(), payload.end() - 1)), false, &good,
       "ROM file size too small: 524287 bytes (expected 524,288)."},
      {"empty file", put("empty.sfc", {}), false, &good, "ROM file size too small: 0 bytes (expected 524,288)."},
      {"+1024: no copier header assumed", put("k1.sfc", with_front(1024, payload)), false, &good,
       "Invalid ROM payload size: 525312 bytes (expected 524,288)."},
      {"+1536: header assumed, payload still too long", put("k15.sfc", with_front(1536, payload)), false, &good,
       "Invalid ROM payload size: 525312 bytes (expected 524,288)."},
      {"+256", put("q.sfc", with_front(256, payload)), false, &good,
       "Invalid ROM payload size: 524544 bytes (expected 524,288)."},
      // Both digests differ: the SHA-256 test comes first.
      {"wrong digest", put("altered.sfc", altered), false, &good,
       "ROM SHA-256 verification mismatch! Expected Brindlewick (USA)."},
      {"right digest, neither CRC", plain, false, &wrong_crc, "ROM CRC32 verification mismatch! Expected 1234ABCD."},
  };
  for (const Case &c : cases) {
    char err[512];
    // Filled with a visible character, so that a message without its terminator or a buffer left
    // alone would show in the comparison.
    memset(err, '#', sizeof(err));
    // An arbitrary value that must survive, because a failed load may not touch the size.
    uint64_t size = 77;
    testkit::CapturedOutput captured(testkit::kStderr);
    Buffer rom(load_and_verify_rom_expecting(c.null_path ? nullptr : c.path.c_str(), c.expected, &size, err,
                                             sizeof(err)));
    // The reason goes to the caller's buffer only; printing it as well would give the player two
    // messages.
    std::string printed = captured.err();
    EXPECT_EQ(rom, nullptr) << c.what;
    EXPECT_EQ(std::string(err), c.message) << c.what;
    EXPECT_EQ(size, 77u) << c.what;
    EXPECT_EQ(printed, "") << c.what;
  }
}

TEST_F(RomVerifyTest, GoodImagesLoadTheirPayload) {
  // Only the second slot matches now, so this image loads only if both slots are tried.
  RomDigestExpectation second_crc = good;
  second_crc.crc32[0] = 0xCAFEBABE;  // shown to the player, not this image's
  struct Case {
    const char *what;
    std::vector<uint8_t> file;
    const RomDigestExpectation *expected;
  } cases[] = {
      {"bare payload", payload, &good},
      {"512-byte copier header", with_front(512, payload), &good},
      {"the second accepted CRC", payload, &second_crc},
  };
  for (const Case &c : cases) {
    std::string path = put("good.sfc", c.file);
    // Success has to clear old text, otherwise a caller could show a stale reason.
    char err[256] = "untouched";
    uint64_t size = 0;
    Buffer rom(load_and_verify_rom_expecting(path.c_str(), c.expected, &size, err, sizeof(err)));
    ASSERT_NE(rom, nullptr) << c.what << ": " << err;
    EXPECT_EQ(size, kRomPayloadSize) << c.what;
    // With the copier header in front, this also proves that the returned buffer begins at the
    // payload and not at the header.
    EXPECT_EQ(memcmp(rom.get(), payload.data(), payload.size()), 0) << c.what;
    EXPECT_STREQ(err, "") << c.what;
  }
}

TEST_F(RomVerifyTest, ErrorTextIsCutToTheBuffer) {
  // Room for seven characters and the terminator: "No ROM path provided." becomes "No ROM ", and
  // the longer message below is cut in the same place.
  char err[8];
  memset(err, '#', sizeof(err));
  char guard[8];
  memset(guard, '#', sizeof(guard));
  EXPECT_EQ(load_and_verify_rom_expecting("", &good, nullptr, err, sizeof(err)), nullptr);
  EXPECT_STREQ(err, "No ROM ");
  std::string missing = dir.file("a-rather-long-name-that-does-not-fit.sfc");
  EXPECT_EQ(load_and_verify_rom_expecting(missing.c_str(), &good, nullptr, err, sizeof(err)), nullptr);
  EXPECT_STREQ(err, "Cannot ");
  // No buffer at all is fine too.
  EXPECT_EQ(load_and_verify_rom_expecting("", &good, nullptr, nullptr, 0), nullptr);
}

// With no digest the size and header checks still run and the digests are
// not looked at.
TEST_F(RomVerifyTest, WithoutDigestsOnlySizeAndHeaderAreChecked) {
  // A payload unlike the one good describes, with a copier header, so that only the size and
  // header rules can decide.
  std::string path = put("any.sfc", with_front(512, synthetic_payload(99)));
  char err[256];
  uint64_t size = 0;
  // The note about skipped checks appears once per process, so whether it is printed here depends
  // on which tests ran before. The output is therefore captured and thrown away.
  testkit::CapturedOutput captured(testkit::kStderr);
  Buffer rom(load_and_verify_rom_expecting(path.c_str(), nullptr, &size, err, sizeof(err)));
  // A descriptor with has_digest at 0 must behave like a null one.
  RomDigestExpectation none{};
  Buffer rom2(load_and_verify_rom_expecting(path.c_str(), &none, &size, err, sizeof(err)));
  captured.err();
  ASSERT_NE(rom, nullptr) << err;
  ASSERT_NE(rom2, nullptr) << err;
  EXPECT_EQ(size, kRomPayloadSize);
  std::string small = put("small.sfc", std::vector<uint8_t>(1000));
  EXPECT_EQ(load_and_verify_rom_expecting(small.c_str(), nullptr, &size, err, sizeof(err)), nullptr);
  EXPECT_STREQ(err, "ROM file size too small: 1000 bytes (expected 524,288).");
}

// The launcher's check has to agree with what happens at game start, so that a file it accepts is
// not turned down later for its size or board. Digests are left out, which is why images from the
// cartridge builder can pass.
TEST_F(RomVerifyTest, MediaCheckForTheLauncherRefusesWhatGameStartWouldRefuse) {
  // The size and header texts of the loader, then the board; never a digest.
  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;
    const char *reason;  // null: accepted
  };
  // The two images differ in the board they declare, which makes the coprocessor the only reason
  // for refusing the plain one.
  const std::vector<uint8_t> dsp_hi = testkit::CartBuilder::dsp_hirom().build();
  const std::vector<uint8_t> plain_hi = testkit::CartBuilder::hirom().build();
  const Case cases[] = {
      {"dsp1.sfc", dsp_hi, nullptr},
      {"copier.smc", with_front(512, dsp_hi), nullptr},
      {"tiny.sfc", std::vector<uint8_t>(1000), "ROM file size too small: 1000 bytes (expected 524,288)."},
      {"big.sfc", with_front(1024, dsp_hi), "Invalid ROM payload size: 525312 bytes (expected 524,288)."},
      {"plain.sfc", plain_hi, "ROM does not have DSP-1 coprocessor!"},
      {"noise.sfc", payload, "ROM does not have DSP-1 coprocessor!"},
  };
  testkit::CapturedOutput captured(testkit::kStderr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = put(c.name, c.bytes);
    // Must be emptied when the file is accepted, and replaced when it is refused.
    char reason[256] = "stale";
    EXPECT_EQ(quellforge_rom_check_media(path.c_str(), reason, sizeof(reason)), c.reason ? 0 : 1);
    EXPECT_STREQ(reason, c.reason ? c.reason : "");
  }
  char reason[256];
  EXPECT_EQ(quellforge_rom_check_media(dir.path().c_str(), reason, sizeof(reason)), 0);
  EXPECT_EQ(std::string(reason), "ROM path is not a file: " + dir.path());
  EXPECT_EQ(captured.err(), "");
}

// The note is printed once per process. Run in a fresh process so that no
// earlier test has printed it already.
TEST(RomVerifyDeathTest, SkippedChecksAreNotedOnce) {
  // This style starts the test program afresh for the child and runs just this test up to the
  // statement below. A plain fork would inherit the once-only state from whatever ran earlier.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir;
  std::string path = dir.file("rom.sfc");
  ASSERT_TRUE(write_file(path, synthetic_payload()));
  // The child loads the same file twice. The pattern is anchored at both ends, so a second note,
  // or any other output, would fail the match.
  EXPECT_EXIT(
      {
        char err[256];
        uint64_t size = 0;
        uint8_t *a = load_and_verify_rom_expecting(path.c_str(), nullptr, &size, err, sizeof(err));
        uint8_t *b = load_and_verify_rom_expecting(path.c_str(), nullptr, &size, err, sizeof(err));
        bool loaded = a && b;
        free(a);  // nothing left for the leak checker at exit
        free(b);
        exit(loaded ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^\\[ROM\\] no expected digest configured; SHA-256 and CRC-32 checks skipped\n$");
}

// The build's own settings: without configured digests any well-sized image
// loads and the descriptor carries no digest; with them a synthetic image is
// refused.
TEST_F(RomVerifyTest, ConfiguredDigestsDecideTheDefaultLoader) {
  // The descriptor is there in either kind of build; has_digest alone tells whether its values
  // count.
  const RomDigestExpectation *configured = quellforge_rom_expected_digests();
  ASSERT_NE(configured, nullptr);
  EXPECT_EQ(configured->has_digest, BWK_ROM_DIGEST_CONFIGURED);
  EXPECT_EQ(configured->crc32[0], kExpectedCrc32[0]);
  EXPECT_EQ(memcmp(configured->sha256, kExpectedSha256, 32), 0);
  std::string path = put("rom.sfc", payload);
  char err[256];
  uint64_t size = 0;
  // Captured and dropped, since the note about skipped checks may or may not come at this point.
  testkit::CapturedOutput captured(testkit::kStderr);
  Buffer rom(load_and_verify_rom(path.c_str(), &size, err, sizeof(err)));
  captured.err();
#if BWK_ROM_DIGEST_CONFIGURED
  EXPECT_EQ(rom, nullptr);
  EXPECT_STREQ(err, "ROM SHA-256 verification mismatch! Expected Brindlewick (USA).");
#else
  EXPECT_NE(rom, nullptr) << err;
  EXPECT_EQ(size, kRomPayloadSize);
#endif
}

// ---------------------------------------------------------------------------
// rom.cfg

class RomCacheTest : public RomVerifyTest {
 protected:
  // Pretends the executable is in the test's own directory, so rom.cfg is written there. The file
  // named here is not created; only its folder matters.
  void SetUp() override { quellforge_paths_override_exe(dir.file("game").c_str()); }
  // The override is process-wide and would otherwise carry over into later tests.
  void TearDown() override { quellforge_paths_override_exe(nullptr); }
  std::string cfg() const { return dir.file("rom.cfg"); }
};

TEST_F(RomCacheTest, RoundTripBesideTheExecutable) {
  // The writer ends the path with a line feed and the reader takes it off again, so the text
  // survives unchanged, spaces and brackets included.
  ASSERT_EQ(quellforge_rom_cache_write("/games/Brindlewick (USA).sfc"), 1);
  EXPECT_EQ(testkit::read_text(cfg()), "/games/Brindlewick (USA).sfc\n");
  char buf[256];
  ASSERT_EQ(quellforge_rom_cache_read(buf, sizeof(buf)), 1);
  EXPECT_STREQ(buf, "/games/Brindlewick (USA).sfc");
  // Writing replaces the file.
  ASSERT_EQ(quellforge_rom_cache_write("b.sfc"), 1);
  // The new path is shorter than the old one; nothing of the old may remain behind it.
  EXPECT_EQ(testkit::read_text(cfg()), "b.sfc\n");
}

TEST_F(RomCacheTest, ReadingEdgeCases) {
  struct Case {
    const char *what;
    const char *content;  // null: no file
    int result;
    const char *path;
  } cases[] = {
      {"no file", nullptr, 0, ""},
      {"empty file", "", 0, ""},
      {"only a line end", "\n", 0, ""},
      {"only CR LF", "\r\n", 0, ""},
      {"CR LF line end", "C:\\roms\\game.sfc\r\n", 1, "C:\\roms\\game.sfc"},
      {"no line end", "x.sfc", 1, "x.sfc"},
      {"only the first line counts", "first.sfc\nsecond.sfc\n", 1, "first.sfc"},
      {"blank first line", "\nsecond.sfc\n", 0, ""},
      {"spaces are part of the path", " a b.sfc \n", 1, " a b.sfc "},
  };
  for (const Case &c : cases) {
    // Each case starts without a file, so a null content really means that none exists.
    remove(cfg().c_str());
    if (c.content) {
      ASSERT_TRUE(write_text(cfg(), c.content));
    }
    char buf[256];
    // The buffer must end up as an empty string when nothing is remembered, not merely be left as
    // it was.
    memset(buf, '#', sizeof(buf));
    EXPECT_EQ(quellforge_rom_cache_read(buf, sizeof(buf)), c.result) << c.what;
    EXPECT_STREQ(buf, c.path) << c.what;
  }
}

// A first line longer than the buffer is no path (cut, it would name another
// file): nothing is remembered. A line that just fits is read, also with a
// carriage return before its line feed.
TEST_F(RomCacheTest, LineLongerThanTheBufferIsNoPath) {
  // Four characters and the terminator. "abcd" fits and "abcde" does not, while in "abcd\r\n" the
  // carriage return is the fifth character yet belongs to the line end and does not count. In the
  // last case the second line would fit, but it is not used in place of the first.
  char buf[5];
  const struct {
    const char *text, *path;
  } cases[] = {
      {"abcdefghij\n", ""}, {"abcde\n", ""}, {"abcd\n", "abcd"}, {"abcd\r\n", "abcd"}, {"abcd", "abcd"},
      {"abcdefghij\nabc\n", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(write_text(cfg(), c.text));
    memset(buf, 'x', sizeof(buf));
    EXPECT_EQ(quellforge_rom_cache_read(buf, sizeof(buf)), c.path[0] ? 1 : 0);
    EXPECT_STREQ(buf, c.path);
  }
  // With no room even for a terminator, the call may only report failure.
  EXPECT_EQ(quellforge_rom_cache_read(buf, 0), 0);
}

TEST_F(RomCacheTest, WritingNothingOrFailing) {
  EXPECT_EQ(quellforge_rom_cache_write(""), 0);
  EXPECT_EQ(quellforge_rom_cache_write(nullptr), 0);
  // A refused write must not leave an empty rom.cfg behind.
  EXPECT_EQ(testkit::dir_entries(dir.path()).count("rom.cfg"), 0u);
  // A full disk: the previous path stays whole, and nothing is left beside it.
  ASSERT_EQ(quellforge_rom_cache_write("/old.sfc"), 1);
  {
    // Writes past four bytes fail as on a full disk. The inner block lifts the limit before the
    // file is looked at again.
    testkit::ScopedFileSizeLimit limit(4);
    EXPECT_EQ(quellforge_rom_cache_write("/a/path/longer/than/four/bytes.sfc"), 0);
  }
  EXPECT_EQ(testkit::read_text(cfg()), "/old.sfc\n");
  // Any helper file used during the write must be gone, so the folder holds rom.cfg and nothing
  // else.
  EXPECT_EQ(testkit::dir_entries(dir.path()), (std::set<std::string>{"rom.cfg"}));
  remove(cfg().c_str());
  ASSERT_EQ(mkdir(cfg().c_str(), 0755), 0);  // rom.cfg is a folder
  EXPECT_EQ(quellforge_rom_cache_write("x.sfc"), 0);
  char buf[64];
  EXPECT_EQ(quellforge_rom_cache_read(buf, sizeof(buf)), 0);
  // The folder has to go first, since mkfifo fails on a name already taken.
  rmdir(cfg().c_str());
  // A FIFO in its place reads as nothing remembered, without waiting.
  ASSERT_EQ(mkfifo(cfg().c_str(), 0600), 0);
  EXPECT_EQ(quellforge_rom_cache_read(buf, sizeof(buf)), 0);
  remove(cfg().c_str());
}

// A rom.cfg that is there but not for reading remembers nothing, and one
// line says so, once, as for config.ini.
TEST_F(RomCacheTest, AFileThatCannotBeReadRemembersNothingWithOneLine) {
  // made counts the kinds of unreadable file that could be set up, and k gives each its own folder
  // and so its own path.
  int made = 0, k = 0;
  for (const testkit::UnreadableTextFile &c : testkit::unreadable_text_files()) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir.file("case" + std::to_string(k++)), path = folder + "/rom.cfg";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // Not every kind can be made in every environment; those are skipped, and the count at the end
    // keeps the test from passing with nothing tried.
    if (!c.make(path)) continue;
    made++;
    quellforge_paths_override_exe((folder + "/game").c_str());
    testkit::CapturedOutput captured(testkit::kStdoutAndStderr);
    char buf[64] = "unset";
    EXPECT_EQ(quellforge_rom_cache_read(buf, sizeof(buf)), 0);
    // The second read fails as well but adds no second line. The next case has another path and
    // gets a line of its own.
    EXPECT_EQ(quellforge_rom_cache_read(buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(captured.err(), "[ROM] " + path + " " + c.reason + "; it is not read\n");
    EXPECT_EQ(captured.out(), "");
  }
  EXPECT_GE(made, 2) << "a folder and a large file can be made anywhere";
}

TEST_F(RomCacheTest, UnknownExecutableDirectoryUsesTheWorkingDirectory) {
  // A name without a separator tells nothing about the folder, so rom.cfg goes to the current
  // directory, which is the temporary one here.
  quellforge_paths_override_exe("game-without-folder");
  testkit::ScopedCwd cwd(dir.path());
  ASSERT_EQ(quellforge_rom_cache_write("here.sfc"), 1);
  EXPECT_EQ(testkit::read_text(dir.file("rom.cfg")), "here.sfc\n");
}

// ---------------------------------------------------------------------------
// Image loading and the verification services

TEST_F(RomVerifyTest, ImageLoadAppliesTheCopierHeaderRule) {
  // Files of 1536, 512 and 3,146,240 bytes leave 512 over a multiple of 1024, so their first 512
  // bytes count as a header; those of 1000 and 2048 bytes are kept whole. A file that is nothing
  // but a header loads with an empty payload, and no particular payload size is demanded, unlike
  // in the verifying loader.
  struct Case {
    size_t front, body;
    uint64_t payload;
  } cases[] = {{0, 1000, 1000}, {512, 1024, 1024}, {512, 0, 0}, {1024, 1024, 2048}, {512, 3 << 20, 3 << 20}};
  for (const Case &c : cases) {
    std::vector<uint8_t> body(c.body, 0x42);
    std::string path = put("img.bin", with_front(c.front, body));
    RomImage img;
    ASSERT_EQ(rom_image_load(path.c_str(), &img), 1);
    EXPECT_EQ(img.payload_size, c.payload);
    // The payload points into the same buffer, behind whatever was skipped: 512 + 1024 - 1024 =
    // 512 for the second case, 0 for the fourth.
    EXPECT_EQ(img.payload, img.data + (c.front + c.body - c.payload));
    // Only data is the start of the allocation; payload may point into the middle of it and must
    // not be freed.
    free(img.data);
  }
}

TEST_F(RomVerifyTest, ImageLoadFailures) {
  RomImage img;
  // Filled with junk so that a failed load has to clear the fields itself; a caller may then look
  // at them or free data without harm.
  memset(&img, 0xAB, sizeof(img));
  testkit::CapturedOutput captured(testkit::kStderr);
  EXPECT_EQ(rom_image_load(dir.file("none.bin").c_str(), &img), 0);
  EXPECT_EQ(captured.err(), "[Launcher] Cannot open '" + dir.file("none.bin") + "'\n");
  EXPECT_EQ(img.data, nullptr);
  EXPECT_EQ(img.payload, nullptr);
  EXPECT_EQ(img.payload_size, 0u);

  std::string empty = put("empty.bin", {});
  captured.start(testkit::kStderr);
  EXPECT_EQ(rom_image_load(empty.c_str(), &img), 0);
  EXPECT_EQ(captured.err(), "") << "an empty file fails silently";
  // Readable only says that a regular file can be opened. It does not promise that the load
  // succeeds, as the empty file shows.
  EXPECT_EQ(quellforge_rom_is_readable(empty.c_str()), 1);
  EXPECT_EQ(quellforge_rom_is_readable(dir.file("none.bin").c_str()), 0);
  EXPECT_EQ(quellforge_rom_is_readable(""), 0);

  // Only regular files, and a FIFO without a writer does not hold the call.
  const std::string fifo = dir.file("pipe.bin");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // These exist, yet they get the same message as a missing file.
  for (const std::string &odd : {fifo, dir.path(), std::string("/dev/zero")}) {
    captured.start(testkit::kStderr);
    EXPECT_EQ(rom_image_load(odd.c_str(), &img), 0) << odd;
    EXPECT_EQ(captured.err(), "[Launcher] Cannot open '" + odd + "'\n");
    EXPECT_EQ(quellforge_rom_is_readable(odd.c_str()), 0) << odd;
  }
}

TEST_F(RomVerifyTest, Crc32Verification) {
  std::string path = put("rom.smc", with_front(512, payload));
  // The file carries 512 extra bytes in front, so a match shows that the CRC is taken over the
  // payload alone.
  EXPECT_EQ(quellforge_rom_verify_crc32(path.c_str(), good.crc32[0]), 1);
  // An expected value of 0 switches the check off before the file matters, so even a missing one
  // passes.
  EXPECT_EQ(quellforge_rom_verify_crc32(dir.file("absent.smc").c_str(), 0), 1) << "0 checks nothing";
  testkit::CapturedOutput captured(testkit::kStderr);
  EXPECT_EQ(quellforge_rom_verify_crc32(path.c_str(), 0x12345678), 0);
  std::string printed = captured.err();
  // Eight hexadecimal digits and the terminator.
  char got[9];
  snprintf(got, sizeof(got), "%08X", good.crc32[0]);
  EXPECT_EQ(printed, std::string("[Launcher] ROM CRC32 mismatch.\n\nExpected: 12345678\nGot:      ") + got +
                         "\n\nPlease select the correct ROM file.\n");
  captured.start(testkit::kStderr);
  // A missing file fails once there is a value to compare. The wording is not checked here, only
  // kept out of the test's output.
  EXPECT_EQ(quellforge_rom_verify_crc32(dir.file("absent.smc").c_str(), 0x12345678), 0);
  captured.err();
}

// Writes the digest as 64 lower-case digits, the form in which the messages show it.
std::string hex(const uint8_t d[32]) {
  std::string s;
  char b[3];
  for (int i = 0; i < 32; i++) {
    snprintf(b, sizeof(b), "%02x", d[i]);
    s += b;
  }
  return s;
}

TEST_F(RomVerifyTest, Sha256VerificationAndMatching) {
  std::string path = put("rom.sfc", payload);
  EXPECT_EQ(quellforge_rom_verify_sha256(path.c_str(), good.sha256), 1);
  // A null digest switches the check off, just as 0 does for the CRC.
  EXPECT_EQ(quellforge_rom_verify_sha256(dir.file("absent").c_str(), nullptr), 1);

  RomDigestExpectation other = expectation_of(synthetic_payload(2));
  testkit::CapturedOutput captured(testkit::kStderr);
  EXPECT_EQ(quellforge_rom_verify_sha256(path.c_str(), other.sha256), 0);
  EXPECT_EQ(captured.err(), "[Launcher] ROM SHA-256 mismatch.\n\nExpected:\n" +
                                                        hex(other.sha256) + "\n\nGot:\n" + hex(good.sha256) +
                                                        "\n\nPlease select the correct ROM file.\n");

  // The right digest is in the list twice, so the result 1 shows that the first match is the one
  // reported.
  uint8_t list[3][32];
  memcpy(list[0], other.sha256, 32);
  memcpy(list[1], good.sha256, 32);
  memcpy(list[2], good.sha256, 32);
  EXPECT_EQ(quellforge_rom_match_sha256(path.c_str(), list, 3), 1);
  captured.start(testkit::kStderr);
  // With a count of 1 only the first entry is looked at, and it is the wrong one. No match is -1
  // because 0 is a valid index.
  EXPECT_EQ(quellforge_rom_match_sha256(path.c_str(), list, 1), -1);
  EXPECT_EQ(captured.err(),
            "[Launcher] ROM SHA-256 " + hex(good.sha256) + " matches no known hash.\n");
  captured.start(testkit::kStderr);
  EXPECT_EQ(quellforge_rom_match_sha256(dir.file("absent").c_str(), list, 3), -1);
  captured.err();
}

// ---------------------------------------------------------------------------
// ROM resolution

// A scripted file dialog: hands out the queued answers in order, then
// cancels.
std::deque<std::string> s_picks;
// One entry for each dialog opened, so tests can tell how often the player was asked.
std::vector<std::string> s_titles;
// The handler is a plain function without a context pointer, which is why its script is kept in
// globals. An empty queue answers as cancelled, and this also ends a resolver that keeps asking.
FilePickResult scripted_picker(const FilePickRequest *req, char *out, size_t size) {
  s_titles.push_back(req->title);
  if (s_picks.empty()) return kFilePickCancelled;
  snprintf(out, size, "%s", s_picks.front().c_str());
  s_picks.pop_front();
  return kFilePickChosen;
}

class ResolveTest : public RomCacheTest {
 protected:
  void SetUp() override {
    RomCacheTest::SetUp();
    // The globals outlive each test, so leftovers of an earlier one have to go.
    s_picks.clear();
    s_titles.clear();
    good_path = put("good.sfc", payload);
    // The right size but other contents: it can be loaded and fails only the digest checks.
    bad_path = put("bad.sfc", synthetic_payload(3));
  }
  void TearDown() override {
    // Later tests count on no dialog being installed unless they install one.
    quellforge_file_picker_set_handler(nullptr);
    RomCacheTest::TearDown();
  }
  struct Outcome {
    int result;
    std::string path, out, err;
  };
  // Calls one of the resolvers as main would and collects its result, path and output. The
  // arguments are taken by value because argv needs writable strings that live through the call,
  // and the list ends with a null pointer that argc does not count.
  template <typename F>
  Outcome run(std::vector<std::string> args, F resolve) {
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    char buf[1024];
    testkit::CapturedOutput captured;
    int r = resolve((int)args.size(), argv.data(), buf, sizeof(buf));
    // The buffer is read as a string even after a failure, so each resolver has to terminate it in
    // that case too.
    Outcome o{r, buf, "", ""};
    o.err = captured.err();
    o.out = captured.out();
    return o;
  }
  std::string good_path, bad_path;
};

TEST_F(ResolveTest, CommandLineComesFirstEvenWhenItDoesNotVerify) {
  uint32_t crc = good.crc32[0];
  auto by_crc = [&](int argc, char **argv, char *out, size_t size) {
    return quellforge_launcher_resolve_rom(argc, argv, out, size, crc);
  };
  ASSERT_TRUE(write_text(cfg(), good_path + "\n"));
  // Options and empty arguments are passed over; the first one left is the ROM. It is preferred to
  // the good path in rom.cfg although its CRC is wrong.
  Outcome o = run({"game", "--launcher", "", bad_path}, by_crc);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.path, bad_path);
  EXPECT_NE(o.err.find("[Launcher] Warning: CRC mismatch for '" + bad_path + "' - continuing anyway\n"),
            std::string::npos)
      << o.err;
  EXPECT_EQ(o.out, "[Launcher] ROM: " + bad_path + "\n");
  // Used, but not remembered: the good path of an earlier start stays.
  EXPECT_EQ(testkit::read_text(cfg()), good_path + "\n");

  // A relative argument is made absolute.
  testkit::ScopedCwd cwd(dir.path());
  o = run({"game", "good.sfc"}, by_crc);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.path, good_path);
  EXPECT_EQ(o.err, "");
}

TEST_F(ResolveTest, RememberedRomIsUsedOnlyWhenItVerifies) {
  auto by_sha = [&](int argc, char **argv, char *out, size_t size) {
    return quellforge_launcher_resolve_rom_sha256(argc, argv, out, size, good.sha256);
  };
  ASSERT_TRUE(write_text(cfg(), good_path + "\n"));
  // No path on the command line, so the one in rom.cfg is verified and used without asking.
  Outcome o = run({"game"}, by_sha);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.path, good_path);
  EXPECT_EQ(o.out, "[Launcher] ROM: " + good_path + "\n");

  // A remembered ROM that does not verify goes to the dialog; without a
  // dialog in this build the player cannot pick one.
  ASSERT_TRUE(write_text(cfg(), bad_path + "\n"));
  // No picker is installed here, so the resolver can only report that and give up.
  o = run({"game"}, by_sha);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.path, "");
  EXPECT_NE(o.err.find("[Launcher] No file dialog is available in this build.\n"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("[Launcher] No ROM selected - exiting.\n"), std::string::npos) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(testkit::read_text(cfg()), bad_path + "\n") << "nothing remembered";
}

TEST_F(ResolveTest, DialogRepeatsUntilAChosenFileVerifies) {
  quellforge_file_picker_set_handler(scripted_picker);
  // The first file has the wrong contents, the second does not exist and the third is right.
  s_picks = {bad_path, dir.file("missing.sfc"), good_path};
  uint32_t crc = good.crc32[0];
  Outcome o = run({"game"}, [&](int argc, char **argv, char *out, size_t size) {
    return quellforge_launcher_resolve_rom(argc, argv, out, size, crc);
  });
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.path, good_path);
  // Three titles mean three dialogs: each failed choice led to another question.
  EXPECT_EQ(s_titles, std::vector<std::string>(3, "Select SNES ROM"));
  EXPECT_EQ(testkit::read_text(cfg()), good_path + "\n");

  // Cancelling gives up.
  s_picks = {bad_path};
  // rom.cfg still names the good file from above, but that does not match the CRC asked for now.
  // The dialog opens, the bad file fails as well, and the next request finds the queue empty.
  o = run({"game"}, [&](int argc, char **argv, char *out, size_t size) {
    return quellforge_launcher_resolve_rom(argc, argv, out, size, 0xFFFFFFFF);
  });
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.path, "");
  EXPECT_NE(o.err.find("[Launcher] No ROM selected - exiting.\n"), std::string::npos);
}

TEST_F(ResolveTest, MultiDigestResolutionLoadsUnknownRomsWithAWarning) {
  quellforge_file_picker_set_handler(scripted_picker);
  uint8_t digests[2][32];
  // Belongs to neither file of this test, so the good ROM is recognised only if the search goes on
  // to the second digest.
  memcpy(digests[0], expectation_of(synthetic_payload(7)).sha256, 32);
  memcpy(digests[1], good.sha256, 32);
  auto multi = [&](int argc, char **argv, char *out, size_t size) {
    return quellforge_launcher_resolve_rom_sha256_multi(argc, argv, out, size, digests, 2);
  };

  // Known ROM remembered: used at once, no dialog.
  ASSERT_TRUE(write_text(cfg(), good_path + "\n"));
  Outcome o = run({"game"}, multi);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.path, good_path);
  EXPECT_EQ(o.err, "");
  // No title was recorded, so the dialog did not open.
  EXPECT_TRUE(s_titles.empty());

  // Remembered ROM gone: pick again; the unknown pick is loaded anyway.
  ASSERT_TRUE(write_text(cfg(), dir.file("gone.sfc") + "\n"));
  // A single pick is enough: unlike the resolvers for one digest, this one accepts an unknown file
  // and does not ask again.
  s_picks = {bad_path};
  o = run({"game"}, multi);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.path, bad_path);
  EXPECT_NE(o.err.find("[Launcher] '" + dir.file("gone.sfc") + "' is not readable - pick again.\n"),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("[Launcher] Warning: '" + bad_path +
                       "' is not a recognized ROM for this build - loading anyway; the game may misbehave.\n"),
            std::string::npos)
      << o.err;
  // An unrecognised ROM is loaded but not remembered.
  EXPECT_EQ(testkit::read_text(cfg()), dir.file("gone.sfc") + "\n");

  // A command-line path is taken without any readability check.
  o = run({"game", dir.file("nowhere.sfc")}, multi);
  // The path counts as resolved although no such file exists; a problem with it comes up only when
  // the ROM is loaded.
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.path, dir.file("nowhere.sfc"));

  // Nothing remembered and the dialog cancelled.
  remove(cfg().c_str());
  // The queue was used up by the pick above, so the first dialog is already answered with a
  // cancel.
  o = run({"game"}, multi);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.path, "");
}

}  // namespace
