// Choosing the game media: names, size labels, header strips, digests,
// SBI files and disc slots.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "launcher/model/launcher_media.h"
#include "platform/crc32.h"
#include "platform/sha1.h"
#include "platform/sha256.h"
#include "support/captured_output.h"
#include "support/special_files.h"
#include "tests/launcher/launcher_fixtures.h"

namespace {

using namespace launchertest;

// Writes small media files into a temporary directory, hands their paths to the launcher model and
// checks what the model reports about them. A typical test builds payload bytes, lists their
// digests in a host descriptor, creates a model with that descriptor and a path, then reads the
// label, name and verification result. The disc tests set the console name to PLAYSTATION, which
// takes the model down its disc path. The descriptors borrow pointers to digests, lists and disc
// entries, so those have to stay alive while a model is built from them.
class MediaTest : public ::testing::Test {
 protected:
  testkit::TempDir dir_;
  // A failed write is recorded as a test failure, but the path is still returned, so the caller's
  // later checks run against a file that may not be there.
  std::string put(const std::string &name, const std::vector<uint8_t> &bytes) {
    const std::string p = dir_.file(name);
    EXPECT_TRUE(testkit::write_file(p, bytes));
    return p;
  }
};

// A descriptor listing the CRC-32 and SHA-256 of `payload`.
struct Digests {
  // One row of 32 bytes, shaped as the list of SHA-256 digests that the descriptor expects.
  uint8_t sha[1][32];
  uint32_t crc;
  explicit Digests(const std::vector<uint8_t> &payload) {
    crc = crc32_compute(payload.data(), payload.size());
    sha256_compute(payload.data(), payload.size(), sha[0]);
  }
  // The descriptor points at this object's `sha` rather than holding a copy, so keep the Digests
  // in a named variable that outlives it.
  LauncherHostDescriptor descriptor() const {
    LauncherHostDescriptor d = snes_descriptor();
    d.expected_crc32 = crc;
    d.has_expected_crc32 = 1;
    d.expected_sha256 = sha;
    d.expected_sha256_count = 1;
    return d;
  }
};

TEST_F(MediaTest, CopierHeaderIsStrippedAndTheSizeLabelled) {
  const std::vector<uint8_t> payload = pattern_bytes(4 * 1024 * 1024, 3);
  // The header bytes come from a different pattern argument than the payload. The digests cover
  // the payload alone, so verification passes once the 512 extra bytes are left out of the hash.
  std::vector<uint8_t> with_header = pattern_bytes(512, 99);
  with_header.insert(with_header.end(), payload.begin(), payload.end());
  ASSERT_EQ(with_header.size(), 4194816u);
  const Digests dg(payload);
  const LauncherHostDescriptor d = dg.descriptor();

  auto m = init_model(nullptr, &d, put("headered.smc", with_header).c_str());
  EXPECT_TRUE(launcher_model_rom_verified(m.get()));
  // At two decimals 4194816 bytes would also read 4.00 MB, so the digest check above is the
  // stronger sign that the header came off.
  EXPECT_STREQ(m->media_size_label, "4.00 MB (32 Mbit)");
  EXPECT_STREQ(m->rom_file_name, "headered.smc");

  auto whole = init_model(nullptr, &d, put("plain.sfc", payload).c_str());
  EXPECT_TRUE(launcher_model_rom_verified(whole.get()));
  EXPECT_STREQ(whole->media_size_label, "4.00 MB (32 Mbit)");
}

TEST_F(MediaTest, InesHeaderComesOffBeforeTheCopierRule) {
  // The payload is 1520 bytes and the file 1536, which leaves 512 modulo 1024 and looks like a
  // copier header. Taking 16 bytes off first leaves 1520, or 496 modulo 1024, so nothing more is
  // cut. In the other order 512 bytes of the file would be lost and the digests would not match.
  const std::vector<uint8_t> payload = pattern_bytes(1024 - 16 + 512, 5);  // file size % 1024 == 512
  std::vector<uint8_t> file = {'N', 'E', 'S', 0x1A};
  file.resize(16, 0);
  file.insert(file.end(), payload.begin(), payload.end());
  ASSERT_EQ(file.size() % 1024, 512u);
  const Digests dg(payload);
  const LauncherHostDescriptor d = dg.descriptor();
  EXPECT_TRUE(launcher_model_rom_verified(init_model(nullptr, &d, put("game.nes", file).c_str()).get()));

  // Sixteen bytes or fewer are hashed whole.
  const std::vector<uint8_t> tiny = {'N', 'E', 'S', 0x1A, 1, 2, 3};
  const Digests t(tiny);
  const LauncherHostDescriptor td = t.descriptor();
  EXPECT_TRUE(launcher_model_rom_verified(init_model(nullptr, &td, put("tiny.nes", tiny).c_str()).get()));
}

TEST_F(MediaTest, VerificationNeedsAListedDigestAndEveryKindToMatch) {
  const std::vector<uint8_t> payload = pattern_bytes(8192, 11);
  const std::string path = put("rom.sfc", payload);
  LauncherHostDescriptor none = snes_descriptor();
  auto m = init_model(nullptr, &none, path.c_str());
  EXPECT_TRUE(m->media_selected);
  EXPECT_FALSE(launcher_model_rom_verified(m.get())) << "no digest listed";
  EXPECT_STREQ(m->rom_sha1, "") << "SHA-1 only when listed";

  uint8_t sha1[20];
  korvexui_sha1_compute(payload.data(), payload.size(), sha1);
  // Twenty digest bytes give 40 hexadecimal digits plus the terminator.
  char hex[41];
  korvexui_sha1_hex(sha1, hex);
  std::string upper(hex);
  for (char &c : upper) c = (char)toupper((unsigned char)c);
  const std::string long_entry = std::string(hex) + "0";
  // Three lists of two entries: upper-case digits match regardless of case, a 41-digit entry that
  // merely begins with the right digest is refused, and a null entry is passed over so that the
  // second one is still compared.
  const char *lists[3][2] = {{upper.c_str(), nullptr}, {long_entry.c_str(), nullptr}, {nullptr, hex}};
  const bool verified[3] = {true, false, true};
  for (int i = 0; i < 3; i++) {
    LauncherHostDescriptor d = snes_descriptor();
    d.expected_sha1 = lists[i];
    d.expected_sha1_count = 2;
    auto k = init_model(nullptr, &d, path.c_str());
    EXPECT_EQ(launcher_model_rom_verified(k.get()), verified[i]) << i;
    // The computed digest is kept in lower case even for the list that did not match.
    EXPECT_STREQ(k->rom_sha1, hex);
  }

  // A wrong CRC-32 fails even with a matching SHA-256.
  Digests dg(payload);
  LauncherHostDescriptor d = dg.descriptor();
  // Flipping one bit is enough to spoil the CRC-32 while the SHA-256 stays right.
  d.expected_crc32 ^= 0x10;
  EXPECT_FALSE(launcher_model_rom_verified(init_model(nullptr, &d, path.c_str()).get()));

  // Choosing nothing clears the choice; a file that does not open gives "--".
  auto c = init_model(nullptr, &d, path.c_str());
  launcher_model_set_rom(c.get(), nullptr);
  EXPECT_FALSE(c->media_selected);
  EXPECT_STREQ(c->rom_file_name, "(none)");
  EXPECT_STREQ(c->media_size_label, "--");
  launcher_model_set_rom(c.get(), dir_.file("gone.sfc").c_str());
  // A selected medium means that a path was chosen, not that it can be opened.
  EXPECT_TRUE(c->media_selected);
  EXPECT_STREQ(c->media_size_label, "--");
  EXPECT_FALSE(launcher_model_rom_verified(c.get()));
}

TEST_F(MediaTest, SizeLabelsAreSixtyFourBit) {
  char label[48];
  lm_size_label(4194304, label, sizeof(label));
  EXPECT_STREQ(label, "4.00 MB (32 Mbit)");
  // The cast comes before the shift because 3 << 30 is 3221225472, which does not fit a 32-bit
  // int. Divided by 1048576 it gives 3072 MB, and times eight 24576 Mbit.
  lm_size_label((int64_t)3 << 30, label, sizeof(label));
  EXPECT_STREQ(label, "3072.00 MB (24576 Mbit)");

  // A disc image of 3 GiB (sparse): measured, not read.
  const std::string path = dir_.file("big.bin");
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // Extending the file by truncation sets its length without writing 3 GiB of data.
  ASSERT_EQ(ftruncate(fileno(f), (off_t)3 << 30), 0);
  fclose(f);
  LauncherHostDescriptor d = snes_descriptor();
  d.console_name = "PLAYSTATION";
  auto m = init_model(nullptr, &d, path.c_str());
  EXPECT_STREQ(m->media_size_label, "3072.00 MB (24576 Mbit)");
  EXPECT_STREQ(m->disc_serial, "SLUS-00000") << "unidentified disc gets the fallback identity";
  EXPECT_STREQ(m->disc_region, "USA");
  EXPECT_EQ(m->disc_verdict, 1);
  EXPECT_EQ(launcher_model_can_launch(m.get()), 1);
}

// A cartridge image larger than any of its console's is measured and
// refused by its size, never read; a FIFO or a device is no media at all
// and never holds the launcher.
TEST_F(MediaTest, OnlyARegularFileOfACartridgesSizeIsRead) {
  const std::vector<uint8_t> payload = pattern_bytes(524288, 5);
  const Digests dg(payload);
  const LauncherHostDescriptor d = dg.descriptor();
  // 3 GiB that take no room: reading them would take 3 GiB of memory.
  const std::string big = put("big.sfc", payload);
  // The first 524288 bytes are still the payload whose digests are listed, so a check that hashed
  // just that beginning would pass. The size becomes 3221225472 + 524288 = 3221749760 bytes, or
  // 3072.5 MB.
  std::filesystem::resize_file(big, (3ull << 30) + 524288);
  // Capturing has to start before the model is built, because the message is printed during
  // construction.
  testkit::CapturedOutput captured(testkit::kStderr);
  auto m = init_model(nullptr, &d, big.c_str());
  EXPECT_EQ(captured.err(),
            "[Launcher] " + big + " is 3221749760 bytes, larger than any SUPER NINTENDO image; it is not verified\n");
  EXPECT_STREQ(m->media_size_label, "3072.50 MB (24580 Mbit)");
  EXPECT_FALSE(launcher_model_rom_verified(m.get()));

  const std::string pipe = dir_.file("pipe.sfc");
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
  // model that simply opened the path would hang the test.
  SKIP_UNLESS_MADE(testkit::make_fifo(pipe), "a FIFO");
  std::vector<std::string> odd = {pipe};
  // A zero device delivers bytes without end. Creating one may fail, so it joins the list when it
  // could be made.
  if (testkit::make_zero_device(dir_.file("zero.sfc"))) odd.push_back(dir_.file("zero.sfc"));
  for (const std::string &path : odd) {
    auto n = init_model(nullptr, &d, path.c_str());
    EXPECT_STREQ(n->media_size_label, "--") << path;
    EXPECT_FALSE(launcher_model_rom_verified(n.get()));
  }
}

TEST_F(MediaTest, SbiFilesAreNotMedia) {
  struct Host {
    // Stands in for the host's resolver: zero with a message refuses the file, one with a path in
    // `out` accepts it. The SBI name decides which.
    static int resolve(const char *disc, const char *sbi, char out[512], char message[256]) {
      if (strstr(sbi, "bad")) {
        snprintf(message, 256, "no match for %s", disc);
        return 0;
      }
      snprintf(out, 512, "%s+sbi", disc);
      return 1;
    }
  };
  const std::string disc = put("game.cue", {1, 2, 3});
  LauncherHostDescriptor d = snes_descriptor();
  d.console_name = "PLAYSTATION";
  auto m = init_model(nullptr, &d);
  // The upper-case extension is recognised too, and without a disc the file is turned down before
  // it can become the selected medium.
  launcher_model_set_rom(m.get(), "game.SBI");
  EXPECT_FALSE(m->media_selected);
  EXPECT_STREQ(m->media_message, "Select a supported disc first, then select its matching SBI file.");

  d.resolve_sbi = Host::resolve;
  auto k = init_model(nullptr, &d, disc.c_str());
  launcher_model_set_rom(k.get(), "bad.sbi");
  // A refusal leaves the current disc in place and shows the resolver's own text.
  EXPECT_STREQ(k->rom_path, disc.c_str());
  EXPECT_EQ(std::string(k->media_message), "no match for " + disc);
  launcher_model_set_rom(k.get(), "good.sbi");
  // On success the resolver's output replaces the path, and the earlier refusal message is
  // cleared.
  EXPECT_EQ(std::string(k->rom_path), disc + "+sbi");
  EXPECT_STREQ(k->media_message, "");
}

TEST_F(MediaTest, DiscSlotsFollowTheChoiceAndFillSiblings) {
  const std::string d1 = put("Game (Disc 1).cue", {1});
  const std::string d2 = put("Game (Disc 2).cue", {2});
  const std::string d12 = put("Game (Disc 12).cue", {3});
  // The second and third slots have a null and an empty label, and both get a generated one. The
  // third has number 0, so its label "Disc 3" comes from its position.
  static LauncherDiscEntry discs[3] = {{1, "First", nullptr}, {2, nullptr, nullptr}, {0, "", "x/other.cue"}};
  static std::string def1;
  def1 = d1;
  discs[0].default_path = def1.c_str();
  // Differs from `d2` in directory, case and extension, so just the stem, compared without case,
  // can link the two.
  discs[1].default_path = "elsewhere/GAME (DISC 2).bin";
  LauncherHostDescriptor d = snes_descriptor();
  d.console_name = "PLAYSTATION";
  d.discs = discs;
  d.disc_count = 3;
  auto m = init_model(nullptr, &d, d1.c_str());
  EXPECT_EQ(launcher_model_disc_count(m.get()), 3);
  EXPECT_EQ(launcher_model_disc_selected(m.get()), 0);
  EXPECT_STREQ(launcher_model_disc_label(m.get(), 0), "First");
  EXPECT_STREQ(launcher_model_disc_label(m.get(), 1), "Disc 2");
  EXPECT_STREQ(launcher_model_disc_label(m.get(), 2), "Disc 3");
  EXPECT_STREQ(launcher_model_disc_suggested_name(m.get(), 1), "GAME (DISC 2).bin");
  // Index 3 is one past the last slot and gives an empty string rather than a null pointer.
  EXPECT_STREQ(launcher_model_disc_path(m.get(), 3), "");

  // The stem of a slot's default path selects it without changing its path.
  launcher_model_set_rom(m.get(), d2.c_str());
  EXPECT_EQ(launcher_model_disc_selected(m.get()), 1);
  EXPECT_STREQ(launcher_model_disc_path(m.get(), 1), "elsewhere/GAME (DISC 2).bin");
  EXPECT_EQ(m->disc_number, 2);

  // Autofill from the anchor Disc 1: slot 2's Disc 2 exists.
  auto a = init_model(nullptr, &d, d1.c_str());
  // Replacing the 1 in "Game (Disc 1).cue" by 2 names an existing file. No Disc 3 file exists, so
  // one slot is filled, and with the anchor two are ready.
  EXPECT_EQ(launcher_model_autofill_sibling_discs(a.get()), 1);
  EXPECT_EQ(std::string(launcher_model_disc_path(a.get(), 1)), d2);
  EXPECT_TRUE(launcher_model_disc_ready(a.get(), 1));
  EXPECT_EQ(launcher_model_discs_ready_count(a.get()), 2);

  // An anchor named Disc 12 with number 1 yields no candidate.
  discs[0].default_path = d12.c_str();
  auto b = init_model(nullptr, &d, d12.c_str());
  // Swapping the name's own 12 for 2 would find the existing "Game (Disc 2).cue", so a result of
  // zero shows that the slot's number must agree with the name.
  EXPECT_EQ(launcher_model_autofill_sibling_discs(b.get()), 0);

  // A profile without discs.
  EXPECT_EQ(launcher_model_disc_selected(init_model(nullptr, nullptr).get()), -1);
}

}  // namespace
