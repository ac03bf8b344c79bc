// Save data (battery save backups, memory cards, the password record,
// transfer paks) and the ROM and MSU-1 patches, with synthetic files.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "launcher/model/launcher_media.h"
#include "launcher/model/launcher_rom_patch.h"
#include "launcher/model/launcher_save_data.h"
#include "launcher/model/memcard_format.h"
#include "platform/sha1.h"
#include "support/captured_output.h"
#include "support/special_files.h"
#include "tests/launcher/launcher_fixtures.h"

namespace {

using namespace launchertest;

// A file that cannot be opened gives an empty vector, the same as an empty file, so a comparison
// with non-empty expected bytes also fails when the file is missing.
std::vector<uint8_t> read_bytes(const std::string &path) {
  std::vector<uint8_t> v;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return v;
  // An int, not a char: fgetc returns a byte of 0xFF as 255 and the end of file as EOF, and a
  // narrower type could confuse the two and stop early.
  int c;
  while ((c = fgetc(f)) != EOF) v.push_back((uint8_t)c);
  fclose(f);
  return v;
}

// Skips every name that starts with a dot, so hidden files go uncounted along with "." and "..". A
// directory that cannot be opened gives the same empty list as an empty one.
std::vector<std::string> names_in(const std::string &dir) {
  std::vector<std::string> out;
  DIR *d = opendir(dir.c_str());
  if (!d) return out;
  while (dirent *e = readdir(d))
    if (e->d_name[0] != '.') out.push_back(e->d_name);
  closedir(d);
  return out;
}

// "PATCH", one record writing `bytes` at `offset`, "EOF".
std::vector<uint8_t> ips(uint32_t offset, const std::vector<uint8_t> &bytes) {
  std::vector<uint8_t> p = {'P', 'A', 'T', 'C', 'H'};
  // The offset takes three bytes, high byte first: 16 becomes 00 00 10. An offset above 0xFFFFFF
  // would lose its top bits.
  p.push_back((uint8_t)(offset >> 16));
  p.push_back((uint8_t)(offset >> 8));
  p.push_back((uint8_t)offset);
  // The length takes two bytes, high byte first: four bytes of data give 00 04. In an IPS file a
  // length of zero marks a run-length record, so `bytes` must not be empty, and it must stay below
  // 65536 bytes.
  p.push_back((uint8_t)(bytes.size() >> 8));
  p.push_back((uint8_t)bytes.size());
  p.insert(p.end(), bytes.begin(), bytes.end());
  // The std::string keeps the terminating zero out of the loop; looping over the bare literal
  // would append a fourth byte.
  for (char c : std::string("EOF")) p.push_back((uint8_t)c);
  return p;
}

// The digest of 20 bytes becomes 40 hex digits, and the 41st char holds the terminator.
std::string sha1_of(const std::vector<uint8_t> &v) {
  uint8_t d[20];
  char hex[41];
  korvexui_sha1_compute(v.data(), v.size(), d);
  korvexui_sha1_hex(d, hex);
  return hex;
}

class SaveDataTest : public ::testing::Test {
 protected:
  // Writes the file into the test's own directory and returns its full path. It uses EXPECT
  // because the fatal ASSERT macros work only in functions that return void.
  std::string put(const std::string &name, const std::vector<uint8_t> &bytes) {
    const std::string p = dir_.file(name);
    EXPECT_TRUE(testkit::write_file(p, bytes));
    return p;
  }
  testkit::TempDir dir_;
};

TEST_F(SaveDataTest, BatterySaveGoesOnlyAfterAVerifiedBackup) {
  const std::vector<uint8_t> save = pattern_bytes(8192, 1), incoming = pattern_bytes(8192, 2);
  const std::string path = put("game.srm", save), src = put("other.srm", incoming);
  LauncherHostDescriptor d = snes_descriptor();
  // The descriptor holds a bare pointer into `path`, so the string is neither changed nor
  // destroyed while the model is in use.
  d.battery_save_path = path.c_str();
  auto m = init_model(nullptr, &d);

  EXPECT_TRUE(launcher_model_import_sram(m.get(), src.c_str()));
  EXPECT_EQ(read_bytes(path), incoming);
  EXPECT_EQ(read_bytes(path + ".bak"), save);
  // Clearing makes a backup too. It replaces the one the import made, so .bak now holds the
  // imported bytes and the first save is gone.
  EXPECT_TRUE(launcher_model_clear_sram(m.get()));
  EXPECT_FALSE(file_exists(path));
  EXPECT_EQ(read_bytes(path + ".bak"), incoming) << "only the latest backup is kept";
  EXPECT_FALSE(launcher_model_clear_sram(m.get())) << "nothing to clear";

  // A backup that cannot be written stops both operations: the save stays.
  ASSERT_TRUE(testkit::write_file(path, save));
  // The old backup has to go first, because mkdir fails on a name that exists. A directory under
  // that name then blocks the backup even for a user whom file permissions do not stop.
  remove((path + ".bak").c_str());
  ASSERT_EQ(mkdir((path + ".bak").c_str(), 0755), 0);
  EXPECT_FALSE(launcher_model_clear_sram(m.get()));
  EXPECT_FALSE(launcher_model_import_sram(m.get(), src.c_str()));
  EXPECT_EQ(read_bytes(path), save);
  // Frees the backup name again, so that the import below can fail only because of its missing
  // source.
  rmdir((path + ".bak").c_str());

  // Importing a missing file changes nothing; no temporary file is left.
  EXPECT_FALSE(launcher_model_import_sram(m.get(), dir_.file("missing.srm").c_str()));
  EXPECT_EQ(read_bytes(path), save);
  for (const std::string &n : names_in(dir_.path())) EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
}

// An import reads only a regular file no larger than any save: a FIFO is
// never waited on, a device never read, a huge file never becomes the save.
TEST_F(SaveDataTest, ImportTakesOnlyARegularFileOfASavesSize) {
  const std::vector<uint8_t> save = pattern_bytes(8192, 1);
  const std::string path = put("game.srm", save);
  LauncherHostDescriptor d = snes_descriptor();
  d.battery_save_path = path.c_str();
  auto m = init_model(nullptr, &d);
  const std::string huge = put("huge.srm", {1, 2, 3});
  // Grows the three-byte file to 1 GiB by setting its length, without the test writing that much
  // data.
  std::filesystem::resize_file(huge, 1ull << 30);
  // Each case pairs a source with the phrase its message must contain. The FIFO and the device
  // join the list only where the system lets the test make them.
  std::vector<std::pair<std::string, std::string>> cases = {{huge, "larger than any save"}};
  if (testkit::make_fifo(dir_.file("pipe.srm"))) cases.push_back({dir_.file("pipe.srm"), "not a regular file"});
  if (testkit::make_zero_device(dir_.file("zero.srm"))) cases.push_back({dir_.file("zero.srm"), "not a regular file"});
  for (const auto &[source, why] : cases) {
    // A fresh capture for each source, so the text compared is exactly the one line this import
    // printed.
    testkit::CapturedOutput captured(testkit::kStderr);
    EXPECT_FALSE(launcher_model_import_sram(m.get(), source.c_str()));
    EXPECT_EQ(captured.err(), "[Launcher] " + source + " is " + why + "; it is not imported\n");
    EXPECT_EQ(read_bytes(path), save);
    // The missing .bak shows that a source is refused before the current save is backed up, so an
    // older backup would not be lost to a refused import.
    EXPECT_FALSE(file_exists(path + ".bak")) << "nothing was touched";
  }
}

TEST_F(SaveDataTest, NewMemoryCardImage) {
  const std::string card = dir_.file("card.mcd");
  ASSERT_EQ(korvexui_memcard_format_file(card.c_str()), 0);
  const std::vector<uint8_t> img = read_bytes(card);
  // 131072 bytes are 1024 frames of 128 bytes, or 16 blocks of 8192. The offsets below are written
  // as frame number times 128.
  ASSERT_EQ(img.size(), 131072u);
  EXPECT_EQ(img[0], 'M');
  EXPECT_EQ(img[1], 'C');
  // The last byte of a frame is the XOR of the 127 before it. In the header only the two letters
  // count: 0x4D ^ 0x43 = 0x0E.
  EXPECT_EQ(img[127], 0x0E);
  // Frame 1 is the first directory entry, where 0xA0 marks a free block; its checksum at byte 255
  // comes to the same value.
  EXPECT_EQ(img[128], 0xA0);
  EXPECT_EQ(img[128 + 127], 0xA0);
  EXPECT_EQ(img[16 * 128], 0xFF);
  EXPECT_EQ(img[16 * 128 + 127], 0x00);
  // Frame 63, bytes 8064 to 8191, closes the first block and must repeat the header frame exactly.
  EXPECT_EQ(0, memcmp(&img[63 * 128], &img[0], 128));
  // Byte 8192 is the first after the directory block and 131071 the last of the card, so these two
  // check both ends of the 0xFF fill.
  EXPECT_EQ(img[8192], 0xFF);
  EXPECT_EQ(img[131071], 0xFF);
  EXPECT_EQ(korvexui_memcard_format_file(""), -1);
  // The formatter does not create missing folders; it reports -1, as it does for an empty path.
  EXPECT_EQ(korvexui_memcard_format_file(dir_.file("no/such/dir.mcd").c_str()), -1);

  LauncherHostDescriptor d = snes_descriptor();
  d.console_name = "PLAYSTATION";
  auto m = init_model(nullptr, &d);
  EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 0), 0x0025);
  EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 1), 0x0009);
  EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 2), 0);
  // Slot 1 read 0x0009 just above, so the 0 expected below can only come from the new card.
  launcher_model_new_memcard(m.get(), 1, dir_.file("new.mcd").c_str());
  EXPECT_TRUE(m->memcard_created[1]);
  EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 1), 0);
}

TEST_F(SaveDataTest, PasswordRecordRoundTrips) {
  const std::string save = put("pass.sav", pattern_bytes(100, 9));
  LauncherHostDescriptor d = snes_descriptor();
  d.password_save_path = save.c_str();
  // The record starts 100 bytes past the end of the 100-byte save, so a commit has to fill the gap
  // from 100 to 199 as well as write the record.
  d.password_record_offset = 200;
  d.password_save_size = 128;
  auto m = init_model(nullptr, &d);
  EXPECT_STREQ(m->password_text, "");
  launcher_model_password_commit(m.get(), "1234-5678-1234");
  EXPECT_STREQ(m->password_text, "1234-5678-1234");
  std::vector<uint8_t> bytes = read_bytes(save);
  // The record covers bytes 200 to 221, which makes 22 bytes and a file of 222.
  ASSERT_EQ(bytes.size(), 222u) << "padded to the record's end";
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100), pattern_bytes(100, 9));
  EXPECT_EQ(bytes[150], 0);
  // Compares eight bytes, the zero after the letters included.
  EXPECT_EQ(0, memcmp(&bytes[200], "VKTPASS\0", 8));
  EXPECT_EQ(bytes[208], 1);
  EXPECT_EQ(bytes[209], 1);
  EXPECT_EQ(bytes[212], 4);

  // The first has the right shape and differs from the accepted password only in its last digit,
  // so shape alone is not enough. The next two have a last group of two and of five digits, and
  // the fourth has a letter in place of a hyphen. None may change the file.
  for (const char *bad : {"1234-5678-1239", "1234-5678-12", "1234-5678-12345", "1234x5678-1234"}) {
    launcher_model_password_commit(m.get(), bad);
    EXPECT_EQ(read_bytes(save), bytes) << bad;
  }
  // Reads the text back from the file, which shows that the record is still valid after the
  // refused commits.
  launcher_model_password_reload(m.get());
  EXPECT_STREQ(m->password_text, "1234-5678-1234");

  // A record of another version, or a wrong check byte, shows nothing.
  bytes[208] = 2;
  ASSERT_TRUE(testkit::write_file(save, bytes));
  launcher_model_password_reload(m.get());
  EXPECT_STREQ(m->password_text, "");
  // Puts the version back first, so that the check byte, the last of the record, is the only thing
  // wrong. XOR with 0xFF flips all its bits, so it is sure to differ.
  bytes[208] = 1;
  bytes[221] ^= 0xFF;
  ASSERT_TRUE(testkit::write_file(save, bytes));
  launcher_model_password_reload(m.get());
  EXPECT_STREQ(m->password_text, "");
}

TEST_F(SaveDataTest, TransferPakPorts) {
  LauncherHostDescriptor d = snes_descriptor();
  d.console_name = "PLAYSTATION";
  d.players = 4;
  d.memcard_port_count = 4;
  auto psx = init_model(nullptr, &d);
  EXPECT_EQ(launcher_model_pak_ports(psx.get()), 2) << "four players without the multitap";

  // Only the console name changes: the same four players and four card ports that gave two pak
  // ports above now give four.
  d.console_name = "NINTENDO 64";
  auto m = init_model(nullptr, &d);
  ASSERT_EQ(launcher_model_pak_ports(m.get()), 4);
  EXPECT_FALSE(launcher_model_tpak_enabled(m.get(), 0));
  launcher_model_set_tpak_rom(m.get(), 0, "zelda.gb");
  // State 0 leaves the choice to the cartridge: on when a path is set, off when there is none. 1
  // and -1 are the player's explicit on and off.
  m->settings.tpak_state[0] = 0;
  EXPECT_TRUE(launcher_model_tpak_enabled(m.get(), 0)) << "on because of its cartridge";
  // The toggle flips what is in effect, not the stored number. State 0 with a cartridge counts as
  // on, so it goes to -1, and the next toggle to 1.
  launcher_model_toggle_tpak(m.get(), 0);
  EXPECT_EQ(m->settings.tpak_state[0], -1);
  launcher_model_toggle_tpak(m.get(), 0);
  EXPECT_EQ(m->settings.tpak_state[0], 1);
  launcher_model_clear_tpak(m.get(), 0);
  EXPECT_STREQ(m->settings.tpak_rom_path[0], "");
  EXPECT_EQ(m->settings.tpak_state[0], 0);
  // Valid ports run from 0 to 3, so these two lie just past either end; the test asks only that
  // the calls return.
  launcher_model_set_tpak_rom(m.get(), 4, "x.gb");
  launcher_model_set_tpak_rom(m.get(), -1, "x.gb");
}

// Adds to the save fixture a ROM whose SHA-1 is on the host's list, an empty cache folder and a
// valid patch. `d_` points into the string members, so tests copy `d_` to vary it and leave those
// strings alone.
class RomPatchTest : public SaveDataTest {
 protected:
  void SetUp() override {
    payload_ = pattern_bytes(4096, 11);
    rom_ = put("game.smc", payload_);
    sha1_ = sha1_of(payload_);
    // Points into `sha1_`, so it must be set after the digest is computed, and `sha1_` must not be
    // reassigned later.
    sha1_list_[0] = sha1_.c_str();
    cache_ = dir_.file("cache");
    ASSERT_EQ(mkdir(cache_.c_str(), 0755), 0);
    // Writes 1, 2, 3, 4 over bytes 16 to 19 of the ROM.
    patch_ = put("fix.ips", ips(16, {1, 2, 3, 4}));
    d_ = snes_descriptor();
    d_.offers_rom_patch = 1;
    d_.patch_cache_dir = cache_.c_str();
    d_.expected_sha1 = sha1_list_;
    d_.expected_sha1_count = 1;
  }
  std::vector<uint8_t> payload_;
  std::string rom_, sha1_, cache_, patch_;
  const char *sha1_list_[1];
  LauncherHostDescriptor d_;
};

TEST_F(RomPatchTest, PreparedFileIsNamedByBothDigests) {
  auto m = init_model(nullptr, &d_, rom_.c_str());
  ASSERT_TRUE(launcher_model_rom_verified(m.get()));
  // With no patch chosen, preparing succeeds and the effective path stays that of the original
  // ROM.
  EXPECT_TRUE(launcher_model_prepare_rom_patch(m.get())) << "no patch in use";
  EXPECT_STREQ(launcher_model_effective_rom_path(m.get()), rom_.c_str());

  launcher_model_set_rom_patch(m.get(), patch_.c_str());
  // The second run starts with the prepared file already in the cache and must end with the same
  // path, status and contents.
  for (int run = 0; run < 2; run++) {
    ASSERT_TRUE(launcher_model_prepare_rom_patch(m.get())) << m->rom_patch_status;
    // The source digest comes first, then that of the patch file, then the ROM's own extension.
    // Another ROM or another patch therefore gets another name.
    const std::string want = cache_ + "/" + sha1_ + "-" + sha1_of(ips(16, {1, 2, 3, 4})) + ".smc";
    EXPECT_STREQ(m->patched_rom_path, want.c_str());
    EXPECT_STREQ(launcher_model_effective_rom_path(m.get()), want.c_str());
    EXPECT_STREQ(m->rom_patch_status, "Patch prepared and checksum-verified.");
    std::vector<uint8_t> expect = payload_;
    for (int i = 0; i < 4; i++) expect[16 + i] = (uint8_t)(i + 1);
    EXPECT_EQ(read_bytes(want), expect);
    EXPECT_EQ(sha1_of(expect), m->patched_sha1);
    EXPECT_EQ(names_in(cache_).size(), 1u) << "one file, no .tmp";
  }
}

TEST_F(RomPatchTest, FailuresSayWhy) {
  struct Case {
    const char *what;
    // Breaks one thing in a copy of the working descriptor, so each status can be traced to a
    // single cause.
    std::function<void(LauncherHostDescriptor &)> setup;
    std::string patch_bytes;
    const char *status;
  };
  // The length is passed because the patch holds zero bytes, at which a plain C string would end.
  // Both temporaries live until the end of the statement, so the pointer stays valid while the
  // string copies from it.
  const std::string good(reinterpret_cast<const char *>(ips(16, {9}).data()), ips(16, {9}).size());
  const Case cases[] = {
      {"no SHA-1 list", [](LauncherHostDescriptor &d) { d.expected_sha1_count = 0; }, good,
       "The source ROM must verify before applying a patch."},
      {"no cache", [](LauncherHostDescriptor &d) { d.patch_cache_dir = ""; }, good,
       "Patch file or cache directory is unavailable."},
      {"other release", [](LauncherHostDescriptor &d) { d.expected_patched_sha1 = "0000"; }, good,
       "This executable was built for a different patch release."},
      {"bad patch", [](LauncherHostDescriptor &) {}, "NOT A PATCH",
       "Patch rejected: wrong source, invalid data, or checksum failure."},
  };
  for (const Case &c : cases) {
    LauncherHostDescriptor d = d_;
    c.setup(d);
    const std::string p = dir_.file("case.ips");
    ASSERT_TRUE(testkit::write_text(p, c.patch_bytes));
    auto m = init_model(nullptr, &d, rom_.c_str());
    launcher_model_set_rom_patch(m.get(), p.c_str());
    EXPECT_FALSE(launcher_model_prepare_rom_patch(m.get())) << c.what;
    EXPECT_STREQ(m->rom_patch_status, c.status) << c.what;
    EXPECT_STREQ(m->patched_rom_path, "") << c.what;
  }
  EXPECT_TRUE(names_in(cache_).empty());

  // A cache folder that cannot be written: nothing is left behind.
  auto m = init_model(nullptr, &d_, rom_.c_str());
  launcher_model_set_rom_patch(m.get(), patch_.c_str());
  // Set on the finished model. An empty name, tried above, counts as unavailable; a folder that
  // does not exist is found out only when the file is written.
  m->patch_cache_dir = "/nonexistent/bwk-cache/";
  EXPECT_FALSE(launcher_model_prepare_rom_patch(m.get()));
  EXPECT_STREQ(m->rom_patch_status, "Could not write the patched-ROM cache.");
}

// The patch and the ROM are read only as regular files within their bounds.
TEST_F(RomPatchTest, PatchFilesAreReadWithinTheirBound) {
  auto m = init_model(nullptr, &d_, rom_.c_str());
  const std::string huge = dir_.file("huge.ips");
  ASSERT_TRUE(testkit::write_file(huge, ips(16, {9})));
  // One byte over the bound, the smallest size that counts as larger. The file still begins with a
  // valid patch.
  std::filesystem::resize_file(huge, kLmPatchFileMax + 1);
  std::vector<std::pair<std::string, std::string>> cases = {
      {huge, "is larger than " + std::to_string(kLmPatchFileMax) + " bytes"}};
  if (testkit::make_fifo(dir_.file("pipe.ips"))) cases.push_back({dir_.file("pipe.ips"), "is not a regular file"});
  for (const auto &[patch, why] : cases) {
    launcher_model_set_rom_patch(m.get(), patch.c_str());
    testkit::CapturedOutput captured(testkit::kStderr);
    EXPECT_FALSE(launcher_model_prepare_rom_patch(m.get()));
    EXPECT_EQ(captured.err(), "[Launcher] " + patch + " " + why + "; it is not read\n");
    // The status text is the same for both files; the exact reason appears only on stderr.
    EXPECT_STREQ(m->rom_patch_status, "Could not read the source ROM or patch file.");
  }
}

// Short extensions such as .smc carry over to the cached file, but this one of 17 letters is
// replaced.
TEST_F(RomPatchTest, LongExtensionsBecomeRom) {
  const std::string rom = put("game.verylongextension", payload_);
  auto m = init_model(nullptr, &d_, rom.c_str());
  launcher_model_set_rom_patch(m.get(), patch_.c_str());
  ASSERT_TRUE(launcher_model_prepare_rom_patch(m.get()));
  const std::string name = m->patched_rom_path;
  EXPECT_EQ(name.substr(name.size() - 4), ".rom");
}

TEST_F(RomPatchTest, Msu1PatchWritesASiblingAndSelectsIt) {
  char out[700];
  // The marker goes in front of the extension, or at the end when the name has none.
  ASSERT_TRUE(lm_msu1_output_path("C:/roms/Game.sfc", out, sizeof(out)));
  EXPECT_STREQ(out, "C:/roms/Game.msu1.sfc");
  ASSERT_TRUE(lm_msu1_output_path("/roms/Game", out, sizeof(out)));
  EXPECT_STREQ(out, "/roms/Game.msu1");

  const std::string msu = put("msu.ips", ips(0, {0xAA}));
  LauncherHostDescriptor d = snes_descriptor();
  d.offers_msu1 = 1;
  d.msu1_ips_patch_path = msu.c_str();
  d.expected_crc32 = 0;
  const std::string rom = put("Game.sfc", payload_);
  auto m = init_model(nullptr, &d, rom.c_str());
  // The two flags are set by hand, so the patch step is tested without a ROM that really matches a
  // known checksum.
  m->crc_match = true;
  m->msu1_patch_offered = true;
  launcher_model_apply_msu1_patch(m.get());
  const std::string want = dir_.file("Game.msu1.sfc");
  // The model now points at the patched sibling, and the offer is withdrawn.
  EXPECT_STREQ(m->rom_path, want.c_str());
  EXPECT_TRUE(m->msu1_patch_applied);
  EXPECT_FALSE(m->msu1_patch_offered);
  EXPECT_EQ(read_bytes(want)[0], 0xAA);
  for (const std::string &n : names_in(dir_.path())) EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;

  // A name the model cannot keep whole is refused, not cut and selected.
  const std::string deep = dir_.file(std::string(200, 'd'));
  ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  const std::string deeper = deep + "/" + std::string(200, 'e');
  ASSERT_EQ(mkdir(deeper.c_str(), 0755), 0);
  // Keeps the unsigned subtraction below from wrapping and leaves at least four letters for the
  // file name.
  ASSERT_LT(dir_.path().size(), 100u);
  // With a directory path of L characters the total is L + 201 + 201 + 1 + (103 - L) + 4 = 510,
  // whatever L is. Adding ".msu1" gives 515, past the limit of 511.
  const std::string long_rom = deeper + "/" + std::string(103 - dir_.path().size(), 'g') + ".sfc";
  ASSERT_TRUE(testkit::write_file(long_rom, payload_));
  ASSERT_LE(long_rom.size(), 511u);
  ASSERT_GT(long_rom.size() + 5, 511u) << "the .msu1 name must not fit";
  auto k = init_model(nullptr, &d, nullptr);
  // The path is copied straight into a model that started without a ROM, and the flags that the
  // patch step needs are set by hand.
  lm_copy_text(k->rom_path, sizeof(k->rom_path), long_rom.c_str());
  k->media_selected = true;
  k->msu1_patch_offered = true;
  launcher_model_apply_msu1_patch(k.get());
  EXPECT_STREQ(k->rom_path, long_rom.c_str());
  EXPECT_FALSE(k->msu1_patch_applied);
}

}  // namespace
