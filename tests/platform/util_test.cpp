/*
 * These tests pin down the helpers of platform/util.h through their results: a growing byte array,
 * file reading and path building, text cutting, bool parsing and two lookups in packed binary
 * blobs. The text helpers cut the caller's buffer in place and move a cursor, so calls within a
 * test depend on the ones before them. For the lookups, addr_map and indexed16 build the blobs
 * byte by byte, and some tests then damage them to show that bad input gives a null pointer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/util.h"
#include "support/cart_builder.h"

namespace {

TEST(Util, ByteArrayGrowth) {
  ByteArray arr = {};
  const uint8_t bytes[3] = {1, 2, 3};
  ByteArray_AppendData(&arr, bytes, 3);
  EXPECT_EQ(arr.size, 3u);
  // An append that does not fit grows the capacity to the larger of the size needed and the old
  // capacity plus half of it plus 8.
  EXPECT_EQ(arr.capacity, 8u);  // max(3, 0 + 0 + 8)
  ByteArray_AppendData(&arr, bytes, 3);
  ByteArray_AppendData(&arr, bytes, 3);
  EXPECT_EQ(arr.size, 9u);
  // The second append reaches size 6 and still fits in 8; the third needs 9 and so triggers the
  // growth to 20.
  EXPECT_EQ(arr.capacity, 20u);  // 8 + 4 + 8
  EXPECT_EQ(arr.data[8], 3);
  ByteArray_Resize(&arr, 100);
  // The growth step alone would give 20 + 10 + 8 = 38, so the requested size wins.
  EXPECT_EQ(arr.capacity, 100u);
  ByteArray_Destroy(&arr.data);
  EXPECT_EQ(arr.data, nullptr);
}

TEST(Util, ReadWholeFileAndFilenames) {
  testkit::TempDir dir;
  ASSERT_TRUE(testkit::write_text(dir.file("f.txt"), "abc"));
  size_t len = 0;
  uint8_t *data = ReadWholeFile(dir.file("f.txt").c_str(), &len);
  ASSERT_TRUE(data);
  EXPECT_EQ(len, 3u);
  // The buffer holds a zero byte after the contents that the length does not count, so text can be
  // used as a C string.
  EXPECT_EQ(data[3], 0);
  free(data);
  EXPECT_EQ(ReadWholeFile(dir.file("missing").c_str(), &len), nullptr);

  char *p = ReplaceFilenameWithNewPath("dir\\sub/rom.sfc", "save.srm");
  // The cut comes after the last separator, and both kinds count: the slash is the last one here,
  // and the backslash before it stays.
  EXPECT_STREQ(p, "dir\\sub/save.srm");
  free(p);
  p = ReplaceFilenameWithNewPath("rom.sfc", "save.srm");
  EXPECT_STREQ(p, "save.srm");
  // StrSet changes the pointer through its address, so p must be read again afterwards; the caller
  // still owns the result and frees it.
  StrSet(&p, "other");
  EXPECT_STREQ(p, "other");
  free(p);
}

TEST(Util, TextScanning) {
  char text[] = "Hello world";
  EXPECT_STREQ(SkipPrefix(text, "Hello "), "world");
  EXPECT_EQ(SkipPrefix(text, "hello"), nullptr);
  EXPECT_EQ(StringEqualsNoCase("AbC", "aBc"), 1);
  EXPECT_EQ(StringEqualsNoCase("AbC", "aBcd"), 0);
  EXPECT_STREQ(StringStartsWithNoCase("FooBar", "fOO"), "Bar");
  EXPECT_STREQ(StringStartsWithNoCase("FooBar", ""), "FooBar");
  EXPECT_EQ(StringStartsWithNoCase("Fo", "foo"), nullptr);

  // A writable array is needed, because the split ends the key inside this buffer.
  char kv[] = "  key \t=  \tvalue here";
  char *v = SplitKeyValue(kv);
  ASSERT_TRUE(v);
  EXPECT_STREQ(v, "value here");
  // Blanks between the key and the equals sign are cut, but those before the key stay.
  EXPECT_STREQ(kv, "  key");
  char nokv[] = "no equals";
  EXPECT_EQ(SplitKeyValue(nokv), nullptr);

  char list[] = "  a,b ,c";
  char *cur = list;
  EXPECT_STREQ(NextDelim(&cur, ','), "a");
  // Blanks are skipped in front of an item but kept behind it.
  EXPECT_STREQ(NextDelim(&cur, ','), "b ");
  EXPECT_STREQ(NextDelim(&cur, ','), "c");
  // The last item sets the cursor to null, which marks the end and makes further calls return
  // null.
  EXPECT_EQ(cur, nullptr);
  EXPECT_EQ(NextDelim(&cur, ','), nullptr);

  char lines[] = "  one # comment\t\r\ntwo  \r\n";
  cur = lines;
  EXPECT_STREQ(NextLineStripComments(&cur), "one");
  EXPECT_STREQ(NextLineStripComments(&cur), "two");
  // The text ends with a newline, so an empty last line follows it; only that call sets the cursor
  // to null.
  EXPECT_STREQ(NextLineStripComments(&cur), "");
  EXPECT_EQ(cur, nullptr);

  char words[] = "  plain \"quoted words\"  \"open";
  cur = words;
  EXPECT_STREQ(NextPossiblyQuotedString(&cur), "plain");
  EXPECT_STREQ(NextPossiblyQuotedString(&cur), "quoted words");
  // A quote that is never closed runs to the end of the text.
  EXPECT_STREQ(NextPossiblyQuotedString(&cur), "open");
  // Unlike NextDelim, an exhausted cursor gives an empty string and not null.
  EXPECT_STREQ(NextPossiblyQuotedString(&cur), "");
}

TEST(Util, ParseBool) {
  struct Case {
    const char *text;
    int ok;
    bool value;
  };
  const Case cases[] = {{"ON", 1, true}, {"off", 1, false}, {"Yes", 1, true}, {"FALSE", 1, false},
                        {"1", 1, true},  {"0", 1, false},   {"onx", 0, false}, {"01", 0, false},
                        {"", 0, false}};
  for (const auto &c : cases) {
    // Starting from the opposite value makes the check fail if ParseBool reports success without
    // writing.
    bool v = !c.value;
    EXPECT_EQ(ParseBool(c.text, &v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
    // Without an output pointer the return value is the parsed value itself: "off" gives 1 with a
    // pointer but 0 without one, the same as invalid text.
    EXPECT_EQ(ParseBool(c.text, nullptr), c.ok && c.value ? 1 : 0) << c.text;
  }
}

// Layout: a 16-bit row count, all 24-bit keys, all 24-bit values, then pad bytes of payload, with
// numbers low byte first. Two rows take 2 + 6 + 6 = 14 bytes, hence the payload's start.
std::vector<uint8_t> addr_map(const std::vector<std::pair<uint32_t, uint32_t>> &rows, size_t pad) {
  std::vector<uint8_t> b = {(uint8_t)rows.size(), (uint8_t)(rows.size() >> 8)};
  for (auto &r : rows)
    for (int i = 0; i < 3; i++) b.push_back((uint8_t)(r.first >> (8 * i)));
  for (auto &r : rows)
    for (int i = 0; i < 3; i++) b.push_back((uint8_t)(r.second >> (8 * i)));
  b.resize(b.size() + pad, 0xEE);
  return b;
}

TEST(Util, FindAddrInMemblk) {
  // Two keys; values point into the blob's payload (which starts at 14).
  auto blob = addr_map({{0x008000, 14}, {0x009000, 20}}, 10);
  MemBlk m = {blob.data(), blob.size()};
  // The distance from the nearest key at or below the address is added to that key's value: 14 + 2
  // = 16.
  EXPECT_EQ(FindAddrInMemblk(m, 0x008002), blob.data() + 16);
  EXPECT_EQ(FindAddrInMemblk(m, 0x009003), blob.data() + 23);
  EXPECT_EQ(FindAddrInMemblk(m, 0x007FFF), nullptr);  // below the first key
  EXPECT_EQ(FindAddrInMemblk(m, 0x009004), nullptr);  // position 24 is outside
  // Count claims more rows than the blob holds: invalid, never read past.
  auto bad = addr_map({{0x008000, 0}}, 0);
  // Three rows would need 2 + 3 * 6 = 20 bytes, but the blob has 8.
  bad[0] = 3;
  MemBlk mb = {bad.data(), bad.size()};
  EXPECT_EQ(FindAddrInMemblk(mb, 0x008000), nullptr);
  MemBlk tiny = {bad.data(), 1};
  EXPECT_EQ(FindAddrInMemblk(tiny, 0x008000), nullptr);
}

// Each offset is the end of an element, counted from the start of the data; the last element has
// none and ends where the data ends. "ab", "cde", "f" give the offsets 2 and 5 and the trailer
// $8002. The list must not be empty, since the count is its size less one.
std::vector<uint8_t> indexed16(const std::vector<std::string> &elems) {
  // c offsets (16-bit), element data, trailer with bit 15 set.
  size_t c = elems.size() - 1;
  std::vector<uint8_t> b;
  size_t off = 0;
  std::vector<uint16_t> ends;
  for (size_t i = 0; i < c; i++) {
    off += elems[i].size();
    ends.push_back((uint16_t)off);
  }
  for (auto e : ends) {
    b.push_back((uint8_t)e);
    b.push_back((uint8_t)(e >> 8));
  }
  for (auto &e : elems) b.insert(b.end(), e.begin(), e.end());
  uint16_t t = (uint16_t)(0x8000 | c);
  b.push_back((uint8_t)t);
  b.push_back((uint8_t)(t >> 8));
  return b;
}

TEST(Util, FindIndexInMemblk) {
  auto blob = indexed16({"ab", "cde", "f"});
  struct Case {
    size_t index;
    std::string expect;
    bool found;
  };
  const Case cases[] = {{0, "ab", true}, {1, "cde", true}, {2, "f", true}, {3, "", false}};
  for (const auto &c : cases) {
    MemBlk r = FindIndexInMemblk({blob.data(), blob.size()}, c.index);
    EXPECT_EQ(r.ptr != nullptr, c.found) << c.index;
    if (c.found) {
      EXPECT_EQ(std::string((const char *)r.ptr, r.size), c.expect);
    }
  }

  // Malformed blobs: offsets past the data area, a table longer than the
  // blob, too short for a trailer.
  auto past = blob;
  // Byte 2 is the low byte of the second offset, so the end moves from 5 to 64 while the data is 6
  // bytes long.
  past[2] = 0x40;  // element 1 would end far beyond the data
  EXPECT_EQ(FindIndexInMemblk({past.data(), past.size()}, 1).ptr, nullptr);
  std::vector<uint8_t> claims = {0x00, 0x80 | 0x0F};  // 15 offsets claimed, none present
  claims.insert(claims.begin(), 4, 0);
  EXPECT_EQ(FindIndexInMemblk({claims.data(), claims.size()}, 0).ptr, nullptr);
  uint8_t one = 0;
  EXPECT_EQ(FindIndexInMemblk({&one, 1}, 0).ptr, nullptr);

  // With a remap table (byte entries): index 0 -> element 2, 1 -> element 0.
  std::vector<uint8_t> r = indexed16({"xy", "z", "w"});
  // With a remap table the order after the data is remap bytes, 16-bit offset count, trailer, and
  // the trailer's low bits hold the highest valid index instead of the count.
  r.resize(r.size() - 2);  // drop the plain trailer
  r.push_back(2);          // remap[0]
  r.push_back(0);          // remap[1]
  r.push_back(2);          // count c = 2 (16-bit)
  r.push_back(0);
  uint16_t t = 0x8000 | 0x4000 | 1;  // m = 1: two remap entries
  r.push_back((uint8_t)t);
  r.push_back((uint8_t)(t >> 8));
  MemBlk m = {r.data(), r.size()};
  MemBlk e0 = FindIndexInMemblk(m, 0);
  ASSERT_TRUE(e0.ptr);
  EXPECT_EQ(std::string((const char *)e0.ptr, e0.size), "w");
  MemBlk e1 = FindIndexInMemblk(m, 1);
  ASSERT_TRUE(e1.ptr);
  EXPECT_EQ(std::string((const char *)e1.ptr, e1.size), "xy");
  // Element 2 exists, but the limit applies to the index before it is remapped.
  EXPECT_EQ(FindIndexInMemblk(m, 2).ptr, nullptr);  // above m
}

// EXPECT_EXIT runs each call in a child process and matches its stderr, so the test itself
// survives the exit. The video driver is set first so that the children inherit it.
TEST(UtilDeathTest, DieReportsAndExitsWithOne) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  EXPECT_EXIT(Die("disk on fire"), testing::ExitedWithCode(1), "FATAL: disk on fire");
  EXPECT_EXIT(Die(nullptr), testing::ExitedWithCode(1), "FATAL: Unknown error");
}

}  // namespace
