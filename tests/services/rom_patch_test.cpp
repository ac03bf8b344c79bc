// IPS, IPS32 and BPS patch application, with damaged and hostile patches.
#include "services/rom_patch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crc32.h"
#include "support/patch_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The characters alone, without a terminating zero, so sizes match the bytes of a real patch.
Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

void append(Bytes &b, const Bytes &more) { testkit::patch_append(b, more); }

using testkit::Bps;
using testkit::Ips;
using testkit::put_le32;

// Applies through a given entry point and keeps the output in a vector.
struct Result {
  int ok = 0;
  Bytes out;
  // Meaningful for failures: a refused patch must leave both the pointer and the length of the
  // caller alone.
  bool untouched = true;  // destinations left as they were
};

// The arguments are source and its size, patch and its size, then where to put the output and its
// size. The result is 1 on success and 0 on failure.
typedef int (*Applier)(const uint8_t *, uint64_t, const uint8_t *, uint64_t, uint8_t **, uint64_t *);

// Calls f with recognisable values in both destinations, so that a write to either one during a
// failed call shows up as untouched == false. Empty vectors are passed as a null pointer with size
// 0, which makes the appliers prove that they accept that form. On success the output belongs to
// the caller; it is copied into the result and then released with free.
Result run(Applier f, const Bytes &src, const Bytes &patch) {
  Result r;
  uint8_t sentinel = 0;
  uint8_t *out = &sentinel;
  uint64_t len = 0xDEADBEEF;
  r.ok = f(src.empty() ? nullptr : src.data(), src.size(), patch.empty() ? nullptr : patch.data(), patch.size(), &out,
           &len);
  r.untouched = out == &sentinel && len == 0xDEADBEEF;
  if (r.ok) {
    r.out.assign(out, out + len);
    free(out);
  }
  return r;
}

// ApplyBps in the same shape as the other appliers.
int apply_bps_adapter(const uint8_t *s, uint64_t sl, const uint8_t *p, uint64_t pl, uint8_t **out, uint64_t *len) {
  // ApplyBps signals failure by a null return. The destinations are written after that check, so a
  // failure looks the same here as with the other appliers.
  uint64_t size = 0;
  uint8_t *t = ApplyBps(s, sl, p, pl, &size);
  if (!t) return 0;
  *out = t;
  *len = size;
  return 1;
}

// Steps of 7 give 0, 7, 14, 21 and so on, wrapping at 256. As 7 is odd, no value repeats within
// 256 bytes, so a copy from a wrong offset in these short buffers is noticed.
Bytes counting(size_t n, uint8_t start = 0) {
  Bytes b(n);
  for (size_t i = 0; i < n; i++) b[i] = (uint8_t)(start + i * 7);
  return b;
}

// ---------------------------------------------------------------- IPS

TEST(IpsApply, RecordsAndRunsOverTheSource) {
  Bytes src = counting(64);
  Bytes patch = Ips().record(2, {0xAA, 0xBB}).run(10, 4, 0x55).done();
  Result r = run(ips_apply, src, patch);
  ASSERT_EQ(r.ok, 1);
  Bytes want = src;
  // The record covers offsets 2 and 3 and the run covers 10 to 13; the rest stays as in the source
  // and the size stays 64.
  want[2] = 0xAA;
  want[3] = 0xBB;
  for (int i = 10; i < 14; i++) want[i] = 0x55;
  EXPECT_EQ(r.out, want);
}

TEST(IpsApply, RecordPastTheEndGrowsWithZeroFilledGap) {
  // The source ends at 0x80000 and is filled with FF, so the zeros expected in the gap up to
  // 0x8000F cannot be mistaken for source bytes. The record's three bytes end at 0x80013, which is
  // the new size.
  Bytes src(512 * 1024, 0xFF);
  Bytes patch = Ips().record(0x80010, {1, 2, 3}).done();
  Result r = run(ips_apply, src, patch);
  ASSERT_EQ(r.ok, 1);
  ASSERT_EQ(r.out.size(), 0x80013u);
  EXPECT_EQ(r.out[0x7FFFF], 0xFF);
  for (size_t i = 0x80000; i < 0x80010; i++) ASSERT_EQ(r.out[i], 0) << i;
  EXPECT_EQ(r.out[0x80010], 1);
  EXPECT_EQ(r.out[0x80012], 3);
}

TEST(IpsApply, RunOfCountZeroOnlyExtendsToItsOffset) {
  Bytes src = counting(16);
  Result r = run(ips_apply, src, Ips().run(40, 0, 0x99).done());
  ASSERT_EQ(r.ok, 1);
  ASSERT_EQ(r.out.size(), 40u);
  EXPECT_TRUE(std::equal(src.begin(), src.end(), r.out.begin()));
  for (size_t i = 16; i < 40; i++) EXPECT_EQ(r.out[i], 0);

  // Offset 3 lies inside the source, so an empty run there neither writes nor shortens anything.
  r = run(ips_apply, src, Ips().run(3, 0, 0x99).done());
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.out, src);
}

// Records that grow the output in steps, later ones writing into the gaps
// earlier ones left and over earlier records and the source: every record
// lands in patch order and every byte nothing wrote is 0. A record cut
// short after such growth still fails with nothing handed out.
TEST(IpsApply, GrowthInStepsKeepsEveryRecordInOrder) {
  const Bytes src = counting(16);
  Ips ips;
  // The output grows to 42, then 101, and finally to 120 through the empty run. The record at 41
  // comes after the one at 40 and replaces its second byte, so 2 must not survive in the result.
  ips.record(40, {1, 2}).run(20, 4, 0x77).record(100, {9}).record(41, {5, 6, 7}).run(0, 2, 0xEE).run(120, 0, 0x33);
  Result r = run(ips_apply, src, ips.done());
  ASSERT_EQ(r.ok, 1);
  Bytes want(120, 0);
  std::copy(src.begin(), src.end(), want.begin());
  want[0] = want[1] = 0xEE;
  for (int i = 20; i < 24; i++) want[i] = 0x77;
  want[40] = 1;
  want[41] = 5;
  want[42] = 6;
  want[43] = 7;
  want[100] = 9;
  EXPECT_EQ(r.out, want);

  Bytes cut = ips.bytes;
  // One more record is put together by hand: offset 200 in three bytes, then size 4 in two bytes.
  testkit::put_be(cut, 200, 3);
  testkit::put_be(cut, 4, 2);
  cut.push_back(1);  // 1 of the 4 data bytes
  r = run(ips_apply, src, cut);
  EXPECT_EQ(r.ok, 0);
  EXPECT_TRUE(r.untouched);

  // Gaps of megabytes: zeros throughout, with a record inside the first.
  r = run(ips_apply, src, Ips(true).record(32 << 20, {0xA1}).record(1 << 20, {0xB2, 0xC3}).done());
  ASSERT_EQ(r.ok, 1);
  ASSERT_EQ(r.out.size(), (32u << 20) + 1);
  EXPECT_TRUE(std::equal(src.begin(), src.end(), r.out.begin()));
  EXPECT_EQ(r.out[1 << 20], 0xB2);
  EXPECT_EQ(r.out[(1 << 20) + 1], 0xC3);
  EXPECT_EQ(r.out.back(), 0xA1);
  // Counting starts behind the 16 source bytes, since the source holds a zero itself. Of the
  // remaining bytes just A1, B2 and C3 are not zero.
  EXPECT_EQ((size_t)std::count(r.out.begin() + 16, r.out.end(), 0), r.out.size() - 16 - 3);
}

TEST(IpsApply, EmptySourceBuildsTheOutputFromRecords) {
  // run passes this source as a null pointer with size 0, which is valid; a null pointer with a
  // size above 0 is refused further down.
  Result r = run(ips_apply, {}, Ips().record(5000, {7}).done());
  ASSERT_EQ(r.ok, 1);
  ASSERT_EQ(r.out.size(), 5001u);
  EXPECT_EQ(r.out[5000], 7);
  EXPECT_EQ(r.out[4999], 0);

  // A patch without records over an empty source succeeds with an output of length 0, so success
  // cannot be judged by the length.
  r = run(ips_apply, {}, Ips().done());
  EXPECT_EQ(r.ok, 1);
  EXPECT_TRUE(r.out.empty());
}

TEST(IpsApply, Ips32ReachesPast16MiB) {
  Result r = run(ips_apply, {1, 2}, Ips(true).record(0x01000010, {0xAB}).run(0x01000020, 2, 0xCD).done());
  ASSERT_EQ(r.ok, 1);
  // The run at 0x01000020 has two bytes, so the output ends at 0x01000022.
  ASSERT_EQ(r.out.size(), 0x01000022u);
  EXPECT_EQ(r.out[0], 1);
  EXPECT_EQ(r.out[0x01000010], 0xAB);
  EXPECT_EQ(r.out[0x01000021], 0xCD);

  // Three offset bytes stop at $FFFFFF.
  r = run(ips_apply, {1, 2}, Ips().record(0xFFFFFF, {0xEE}).done());
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.out.size(), 0x01000000u);
}

// Every cut of a patch: cuts that end on a record boundary are complete,
// cuts inside a record or inside the header fail without output.
TEST(IpsApply, TruncatedPatches) {
  for (bool ips32 : {false, true}) {
    Ips ips(ips32);
    // Width of a record offset, and also of the ending marker.
    const size_t w = ips32 ? 4 : 3;
    ips.record(1, {0x11, 0x22, 0x33});
    // For plain IPS this is 5 + 3 + 2 + 3 = 13, and the run adds 3 + 2 + 2 + 1 to reach 21. Cuts
    // of 13 to 15 and of 21 to 24 bytes are therefore accepted and those of 16 to 20 are not. For
    // IPS32 the accepted ranges are 14 to 17 and 23 to 27.
    const size_t after_first = ips.bytes.size();
    ips.run(8, 3, 0x44);
    const size_t after_second = ips.bytes.size();
    Bytes full = ips.done();
    Bytes src(16, 0);
    for (size_t cut = 0; cut <= full.size(); cut++) {
      Bytes patch(full.begin(), full.begin() + cut);
      Result r = run(ips_apply, src, patch);
      // Fewer than `width` bytes after a whole record count as an ending.
      const bool expect_ok = cut >= 5 + w && ((cut >= after_first && cut < after_first + w) || cut >= after_second);
      EXPECT_EQ(r.ok, expect_ok ? 1 : 0) << "ips32=" << ips32 << " cut=" << cut;
      if (!r.ok) {
        EXPECT_TRUE(r.untouched) << cut;
        continue;
      }
      EXPECT_EQ(r.out[1], 0x11);
      // Offset 10 is the last byte of the run at 8, so it stays 0 in cuts that end with the first
      // record.
      EXPECT_EQ(r.out[10], cut >= after_second ? 0x44 : 0x00);
    }
  }
}

TEST(IpsApply, RejectsBadArgumentsAndMagic) {
  Bytes src = counting(8);
  Bytes good = Ips().record(0, {1}).done();
  uint8_t *out = nullptr;
  uint64_t len = 0;
  EXPECT_EQ(ips_apply(src.data(), src.size(), good.data(), good.size(), nullptr, &len), 0);
  EXPECT_EQ(ips_apply(src.data(), src.size(), good.data(), good.size(), &out, nullptr), 0);
  // A null source is refused here because its size is 8, not 0.
  EXPECT_EQ(ips_apply(nullptr, 8, good.data(), good.size(), &out, &len), 0);
  EXPECT_EQ(ips_apply(src.data(), src.size(), nullptr, 10, &out, &len), 0);
  EXPECT_EQ(out, nullptr);

  // The short entries fail because a patch needs its magic plus one full offset width: PATCHEO has
  // 7 of 8 bytes, and IPS32EOF has 8 of 9. In the last entry the record announces 0xFFFF bytes but
  // three follow.
  const std::vector<Bytes> bad = {
      text("PATCH"), text("PATC"), text("PATCHEO"), text("IPS32EOF"), text("XATCHAAAAAEOF"),
      text("BPS1AAAAAAAAAAAAAAAAAAAAAA"),
      // A record header cut after the offset; a run without its fill byte.
      Bytes{'P', 'A', 'T', 'C', 'H', 0, 0, 1}, Bytes{'P', 'A', 'T', 'C', 'H', 0, 0, 1, 0, 0, 0, 4},
      // Data longer than the rest of the patch.
      Bytes{'P', 'A', 'T', 'C', 'H', 0, 0, 1, 0xFF, 0xFF, 1, 2, 3}};
  for (const Bytes &p : bad) {
    Result r = run(ips_apply, src, p);
    EXPECT_EQ(r.ok, 0) << std::string(p.begin(), p.end());
    EXPECT_TRUE(r.untouched);
  }
}

// ---------------------------------------------------------------- BPS

struct BpsEntry {
  // Serves as the suffix of the test name and as the text shown when a test fails.
  const char *name;
  Applier apply;
};

// GoogleTest finds this by the argument's type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const BpsEntry &e, std::ostream *os) { *os << e.name; }

// Each test of this suite runs once per entry point, so the three have to agree on results and on
// refusals.
class BpsApply : public ::testing::TestWithParam<BpsEntry> {};

TEST_P(BpsApply, AllFourActions) {
  Bytes src = counting(32);
  // The wanted output is built by hand next to the patch, so the builder's actions are checked
  // against plain copies: 4 + 3 + 5 + 6 + 2 + 12 = 32 bytes.
  Bytes target;
  // source read 4, target read 3, source copy 5 from 20, target copy 6 from 1
  target.insert(target.end(), src.begin(), src.begin() + 4);
  append(target, {0xA1, 0xA2, 0xA3});
  target.insert(target.end(), src.begin() + 20, src.begin() + 25);
  for (int i = 0; i < 6; i++) target.push_back(target[1 + i]);
  // Then a source copy moving back and a source read of the tail.
  target.insert(target.end(), src.begin() + 2, src.begin() + 4);
  // A source read has no offset of its own and starts at the current output position, which is 20
  // at this point.
  target.insert(target.end(), src.begin() + 20, src.begin() + 32);
  ASSERT_EQ(target.size(), 32u);
  // Copy offsets are relative to where the previous copy of the same kind ended. The first source
  // copy goes from 20 to 25, so reaching offset 2 takes a move of 2 - 25 = -23.
  Bytes patch = Bps()
                    .source_read(4)
                    .target_read({0xA1, 0xA2, 0xA3})
                    .source_copy(5, 20)
                    .target_copy(6, 1)
                    .source_copy(2, 2 - 25)
                    .source_read(12)
                    .build(src, target);
  Result r = run(GetParam().apply, src, patch);
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.out, target);
}

TEST_P(BpsApply, TargetCopyOfTheByteJustWrittenRepeatsIt) {
  Bytes target(9, 'A');
  target[0] = 'Z';
  // When the copy starts, two bytes exist and it reads from offset 1, so from its second byte on
  // it reads what it has just written itself. The bytes must be copied one after another in rising
  // order; a block copy of the old contents would not repeat the A.
  Bytes patch = Bps().target_read({'Z', 'A'}).target_copy(7, 1).build({}, target);
  Result r = run(GetParam().apply, {}, patch);
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.out, target);
}

TEST_P(BpsApply, EmptyTarget) {
  Result r = run(GetParam().apply, {1, 2, 3}, Bps().build({1, 2, 3}, {}));
  EXPECT_EQ(r.ok, 1);
  EXPECT_TRUE(r.out.empty());
}

// Patches whose CRCs are all in order but whose contents are hostile or
// inconsistent: each must fail without output.
TEST_P(BpsApply, RejectsInconsistentPatches) {
  const Bytes src = counting(16);
  const Bytes t8 = counting(8, 3);
  struct Case {
    const char *what;
    Bytes patch;
  };
  const Bytes long_number(11, 0x00);  // never ends within 10 bytes
  // The numbers after the target in build replace the sizes stated in the patch, so one rule can
  // be broken while the rest stays consistent. A source copy of 8 bytes from 9 ends at 17, one
  // past the 16-byte source. A target copy from 1 with one byte written starts at a byte that does
  // not exist yet. The raw action announces 8 literal bytes but supplies 2, so reading on would
  // run into the footer.
  const std::vector<Case> cases = {
      {"source read past the source", Bps().source_read(17).build(src, Bytes(17, 0), 16, 17)},
      {"target read past the footer", Bps().raw({(7 << 2) | 1 | 0x80, 1, 2}).build(src, t8)},
      {"source copy before the start", Bps().source_copy(8, -1).build(src, t8)},
      {"source copy past the end", Bps().source_copy(8, 9).build(src, t8)},
      {"target copy of unwritten bytes", Bps().target_copy(8, 0).build(src, t8)},
      {"target copy reaching ahead", Bps().target_read({1}).target_copy(7, 1).build(src, t8)},
      {"target copy far past the output", Bps().target_read({1}).target_copy(7, 100000).build(src, t8)},
      {"source copy far past the end", Bps().source_copy(8, 100000).build(src, t8)},
      {"target copy cursor below zero", Bps().target_read({1}).target_copy(7, -1).build(src, t8)},
      {"action longer than the target", Bps().source_read(9).build(src, t8)},
      {"actions stop short of the target", Bps().source_read(4).build(src, t8)},
      {"bytes left before the footer", Bps().source_read(8).raw({0x80}).build(src, Bytes(src.begin(), src.begin() + 8))},
      {"source size differs", Bps().source_read(8).build(src, Bytes(src.begin(), src.begin() + 8), 15, 8)},
      {"metadata past the footer", [&] {
         Bytes p = Bps().build(src, {}, 16, 0);
         // The magic takes bytes 0 to 3, and the sizes 16 and 0 take one byte each, which puts the
         // metadata size at 6. The high bit marks the last byte of a number, so this reads as 100.
         p[6] = 0x80 | 100;  // metadata size byte
         // Fix the patch CRC so only the size is wrong.
         p.resize(p.size() - 4);
         // The patch CRC covers everything before itself, so the old one is cut off first and the
         // new one is computed over the rest.
         put_le32(p, crc32_compute(p.data(), p.size()));
         return p;
       }()},
      {"number longer than ten bytes", Bps().raw(long_number).build(src, t8)},
      {"wrong target CRC", Bps().source_read(8).build(src, Bytes(src.begin(), src.begin() + 8), 16, 8, {}, false)},
      {"shorter than the smallest patch", Bytes{'B', 'P', 'S', '1', 0x80, 0x80, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    Result r = run(GetParam().apply, src, c.patch);
    EXPECT_EQ(r.ok, 0) << c.what;
    // This includes the wrong target CRC: the output may be handed over no earlier than after that
    // comparison.
    EXPECT_TRUE(r.untouched) << c.what;
  }
}

// Any single damaged byte, and any cut, is caught before output is made.
TEST_P(BpsApply, DamagedPatchesFail) {
  const Bytes src = counting(40);
  const Bytes middle = counting(20, 9);
  Bytes target(src.begin(), src.begin() + 10);
  append(target, middle);
  target.insert(target.end(), target.begin(), target.begin() + 20);
  Bytes patch = Bps().source_read(10).target_read(middle).target_copy(20, 0).build(src, target);
  // The intact patch has to work first, or the failures below would prove nothing about the
  // damage.
  ASSERT_EQ(run(GetParam().apply, src, patch).ok, 1);
  for (size_t i = 0; i < patch.size(); i++) {
    // The lowest bit changes a value slightly; the highest bit also decides where a number ends.
    // The loop covers the three CRCs in the footer as well.
    for (uint8_t flip : {0x01, 0x80}) {
      Bytes bad = patch;
      bad[i] ^= flip;
      Result r = run(GetParam().apply, src, bad);
      ASSERT_EQ(r.ok, 0) << "byte " << i;
      ASSERT_TRUE(r.untouched);
    }
  }
  // The loop stops before the full size, because the uncut patch is valid.
  for (size_t cut = 0; cut < patch.size(); cut++)
    ASSERT_EQ(run(GetParam().apply, src, Bytes(patch.begin(), patch.begin() + cut)).ok, 0) << cut;
}

TEST_P(BpsApply, WrongSourceFails) {
  const Bytes src = counting(16);
  Bytes patch = Bps().source_read(16).build(src, src);
  Bytes other = src;
  // Same size, one bit changed, so the stated source size still matches and the source CRC has to
  // catch it. The longer source below differs in size as well.
  other[5] ^= 1;
  EXPECT_EQ(run(GetParam().apply, other, patch).ok, 0);
  Bytes longer = src;
  longer.push_back(0);
  EXPECT_EQ(run(GetParam().apply, longer, patch).ok, 0);
  EXPECT_EQ(run(GetParam().apply, {}, patch).ok, 0);
}

// The generated names may hold just letters, digits and underscores, which the three function
// names satisfy.
INSTANTIATE_TEST_SUITE_P(Entries, BpsApply,
                         ::testing::Values(BpsEntry{"bps_apply", bps_apply}, BpsEntry{"ApplyBps", apply_bps_adapter},
                                           BpsEntry{"rom_patch_apply", rom_patch_apply}),
                         [](const ::testing::TestParamInfo<BpsEntry> &i) { return std::string(i.param.name); });

TEST(BpsMetadata, SkippedByBpsApplyRefusedByApplyBps) {
  const Bytes src = counting(8);
  // The sizes equal the real ones and are spelled out because the metadata argument comes after
  // them.
  Bytes patch = Bps().source_read(8).build(src, src, 8, 8, text("<meta/>"));
  Result r = run(bps_apply, src, patch);
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.out, src);
  EXPECT_EQ(run(apply_bps_adapter, src, patch).ok, 0);
}

TEST(BpsEntryChecks, MissingDestinationsOrSource) {
  const Bytes src = counting(8);
  Bytes patch = Bps().source_read(8).build(src, src);
  uint8_t *out = nullptr;
  uint64_t len = 0;
  EXPECT_EQ(bps_apply(src.data(), 8, patch.data(), patch.size(), nullptr, &len), 0);
  EXPECT_EQ(rom_patch_apply(src.data(), 8, patch.data(), patch.size(), &out, nullptr), 0);
  EXPECT_EQ(bps_apply(nullptr, 8, patch.data(), patch.size(), &out, &len), 0);
  EXPECT_EQ(ApplyBps(src.data(), 8, patch.data(), patch.size(), nullptr), nullptr);
  // The refused calls that were given out must not have stored anything in it.
  EXPECT_EQ(out, nullptr);
}

// ---------------------------------------------------------------- output limit

// Outputs beyond 64 MiB are refused: patches of a few bytes that ask for
// gigabytes fail at once (the fuzz target checks that nothing is allocated
// for them), and the limit itself is reachable.
TEST(RomPatchLimit, OutputsAbove64MiBAreRefused) {
  const Bytes src = counting(64);
  // The last three entries sit right at the edge. A one-byte record at offset kRomPatchMaxOutput
  // and a three-byte run starting at the maximum minus 2 both end one byte too far. The BPS entry
  // states the excessive size but carries a single byte, so the stated size alone must be enough
  // to refuse it.
  const struct {
    const char *what;
    Applier f;
    Bytes patch;
  } refused[] = {
      {"IPS32 at 4 GiB", ips_apply, testkit::ips32_asking_4gib()},
      {"IPS32 at 4 GiB, by magic", rom_patch_apply, testkit::ips32_asking_4gib()},
      {"BPS of 4 GiB", bps_apply, testkit::bps_asking_4gib(src)},
      {"BPS of 4 GiB, by magic", rom_patch_apply, testkit::bps_asking_4gib(src)},
      {"BPS of 4 GiB, no metadata", apply_bps_adapter, testkit::bps_asking_4gib(src)},
      {"BPS one byte past the limit", bps_apply,
       Bps().target_read({0x11}).build(src, {0x11}, src.size(), kRomPatchMaxOutput + 1)},
      {"IPS32 one byte past the limit", ips_apply, Ips(true).record(kRomPatchMaxOutput, {0x01}).done()},
      {"IPS32 run one byte past the limit", ips_apply, Ips(true).run(kRomPatchMaxOutput - 2, 3, 0x01).done()},
  };
  for (const auto &c : refused) {
    SCOPED_TRACE(c.what);
    const Result r = run(c.f, src, c.patch);
    EXPECT_EQ(r.ok, 0);
    EXPECT_TRUE(r.untouched);
  }
  // One byte at the maximum minus 1 makes the output exactly as large as allowed.
  const Result at_limit = run(ips_apply, src, Ips(true).record(kRomPatchMaxOutput - 1, {0x01}).done());
  ASSERT_EQ(at_limit.ok, 1);
  EXPECT_EQ(at_limit.out.size(), kRomPatchMaxOutput);
  EXPECT_EQ(at_limit.out.back(), 0x01);
  // The limit applies to the copied source too, even when the patch has no records.
  Bytes big(kRomPatchMaxOutput + 1, 0);
  EXPECT_EQ(run(ips_apply, big, Ips().done()).ok, 0) << "a source above the limit";
}

// ---------------------------------------------------------------- format choice

TEST(RomPatchFormat, DetectionAndDispatch) {
  // Detection looks at the magic alone and is case sensitive: 1 is IPS, 2 is IPS32, 3 is BPS and 0
  // is none of them. A bare PATCH or BPS1 is thus recognised although the appliers refuse it as
  // too short.
  struct Case {
    std::string bytes;
    int format;
  } cases[] = {
      {"PATCHEOF", 1}, {"PATCH", 1},  {"PATC", 0},     {"IPS32EEOF", 2}, {"IPS32", 2},
      {"BPS1", 3},     {"BPS", 0},    {"", 0},         {"ips32EEOF", 0}, {"UPS1abcd", 0},
  };
  for (const Case &c : cases) {
    Bytes b = text(c.bytes);
    EXPECT_EQ(ips_detect_format(b.empty() ? nullptr : b.data(), b.size()), c.format) << c.bytes;
  }
  // A null pointer gives 0 even with a size of 10, so the size alone does not lead to a read.
  EXPECT_EQ(ips_detect_format(nullptr, 10), 0);

  const Bytes src = counting(8);
  Result ips = run(rom_patch_apply, src, Ips().record(0, {0xEE}).done());
  ASSERT_EQ(ips.ok, 1);
  EXPECT_EQ(ips.out[0], 0xEE);
  Result ips32 = run(rom_patch_apply, src, Ips(true).record(1, {0xEE}).done());
  ASSERT_EQ(ips32.ok, 1);
  EXPECT_EQ(ips32.out[1], 0xEE);
  // An unknown magic is refused, while the bare BPS1 on the next line is recognised and then fails
  // in the BPS code for its length.
  EXPECT_EQ(run(rom_patch_apply, src, text("UPS1garbagegarbagegarbage")).ok, 0);
  EXPECT_EQ(run(rom_patch_apply, src, text("BPS1")).ok, 0);
}

}  // namespace
