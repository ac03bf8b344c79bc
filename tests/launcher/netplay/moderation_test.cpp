// The moderation list: moderation.ini's reading rules, the written form, the
// list operations and the blocked-id list, and that names and ids given by
// the lobby server cannot change the file's structure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "launcher/netplay/korvex_moderation.h"
#include "support/cart_builder.h"

namespace {

struct Entry {
  std::string id, label;
  int level;
  bool operator==(const Entry &o) const { return id == o.id && label == o.label && level == o.level; }
};

std::vector<Entry> entries() {
  std::vector<Entry> out;
  for (int i = 0; i < korvex_moderation_count(); i++) {
    char id[40], label[64];
    int level = -1;
    EXPECT_EQ(korvex_moderation_get(i, id, sizeof(id), label, sizeof(label), &level), 1);
    out.push_back({id, label, level});
  }
  return out;
}

std::string dump() {
  std::string s;
  for (const Entry &e : entries()) s += e.id + "=" + e.label + "@" + std::to_string(e.level) + ";";
  return s;
}

class Moderation : public ::testing::Test {
 protected:
  void load(const std::string &text) {
    ASSERT_TRUE(testkit::write_text(dir_.file("moderation.ini"), text));
    korvex_moderation_load(dir_.path().c_str());
  }
  std::string file() const { return testkit::read_text(dir_.file("moderation.ini")); }
  testkit::TempDir dir_;
};

TEST_F(Moderation, ReadsSectionsAndEntriesByTheFileRules) {
  const std::string id39(39, 'k'), id40(40, 'k');
  struct Case {
    const char *what;
    std::string text;
    std::string loaded;
  } cases[] = {
      {"both sections", "[ignored]\na = Ann\n[blocked]\nb=Bob\n", "a=Ann@1;b=Bob@2;"},
      {"section names are case-sensitive", "[Ignored]\na = Ann\n[blocked] \nb = Bob\n", "b=Bob@2;"},
      {"nothing may follow the bracket", "[blocked] x\nb = Bob\n", ""},
      {"entries outside a section", "a = Ann\n[ignored]\nc = Cy\n", "c=Cy@1;"},
      {"comments and blanks", "[ignored]\n# a = Ann\n; b = Bob\n\n  \t\nc = Cy\n", "c=Cy@1;"},
      {"no label; no id", "[ignored]\nlonely =\n= nobody\nbare\n", "lonely=@1;bare=@1;"},
      {"split at the first =, both trimmed", "[ignored]\n\t id = a = b \r\n", "id=a = b@1;"},
      {"39-character id kept, 40 dropped", "[ignored]\n" + id39 + " = x\n" + id40 + " = y\n", id39 + "=x@1;"},
      {"label cut to 63", "[ignored]\na = " + std::string(70, 'L') + "\n", "a=" + std::string(63, 'L') + "@1;"},
      {"an unknown section ends the last one", "[blocked]\na = A\n[friends]\nb = B\n", "a=A@2;"},
      {"duplicates kept", "[ignored]\na = 1\n[blocked]\na = 2\n", "a=1@1;a=2@2;"},
  };
  for (const Case &c : cases) {
    load(c.text);
    EXPECT_EQ(dump(), c.loaded) << c.what;
  }
  EXPECT_EQ(korvex_moderation_level("a"), 1) << "lookups take the first";

  // A missing file is an empty list; 512 entries at most.
  korvex_moderation_load((dir_.path() + "/nowhere").c_str());
  EXPECT_EQ(korvex_moderation_count(), 0);
  std::string many = "[blocked]\n";
  for (int i = 0; i < 520; i++) many += "id" + std::to_string(i) + " = x\n";
  load(many);
  EXPECT_EQ(korvex_moderation_count(), kModerationMaxEntries);
}

TEST_F(Moderation, ChangesAreWrittenBackInTheFixedForm) {
  load("");
  korvex_moderation_set("acct-1", "Ann", kModerationIgnored);
  korvex_moderation_set("acct-2", "Bob", kModerationBlocked);
  korvex_moderation_set("acct-3", nullptr, kModerationIgnored);
  const std::string text = file();
  EXPECT_EQ(text.find("# Players you have chosen not to hear from, or not to meet.\n"), 0u);
  EXPECT_NE(text.find("# Written by the launcher; safe to edit by hand while it is closed.\n\n[ignored]\n"
                      "acct-1 = Ann\nacct-3 = \n\n[blocked]\nacct-2 = Bob\n"),
            std::string::npos)
      << text;

  // Blocking an ignored player changes it in place; an empty label keeps
  // the old one.
  korvex_moderation_set("acct-1", "", kModerationBlocked);
  EXPECT_EQ(dump(), "acct-1=Ann@2;acct-2=Bob@2;acct-3=@1;");
  EXPECT_TRUE(korvex_moderation_is_blocked("acct-1"));
  EXPECT_TRUE(korvex_moderation_is_ignored("acct-1")) << "blocked includes ignored";
  EXPECT_FALSE(korvex_moderation_is_ignored("nobody"));
  EXPECT_EQ(korvex_moderation_level(nullptr), 0);
  EXPECT_EQ(korvex_moderation_level(""), 0);

  // Removing the first entry moves the last one into its place.
  korvex_moderation_set("acct-1", "Ann", 0);
  EXPECT_EQ(dump(), "acct-3=@1;acct-2=Bob@2;");
  korvex_moderation_set("ghost", "G", 0);
  korvex_moderation_set("", "G", kModerationBlocked);
  EXPECT_EQ(korvex_moderation_count(), 2);
  // Over-long ids are cut when set.
  korvex_moderation_set(std::string(50, 'z').c_str(), "Zed", kModerationIgnored);
  EXPECT_EQ(entries().back().id, std::string(39, 'z'));

  // What was written reads back, the ignored section first.
  korvex_moderation_load(dir_.path().c_str());
  EXPECT_EQ(dump(), "acct-3=@1;" + std::string(39, 'z') + "=Zed@1;acct-2=Bob@2;");

  char id[4] = "xx", label[4] = "yy";
  EXPECT_EQ(korvex_moderation_get(99, id, sizeof(id), label, sizeof(label), nullptr), 0);
  EXPECT_EQ(korvex_moderation_get(2, id, sizeof(id), nullptr, 0, nullptr), 1);
  EXPECT_STREQ(id, "acc") << "cut to the buffer";
}

TEST_F(Moderation, BlockedIdsAreJoinedAndCutAtWholeIds) {
  load("[blocked]\naaaaaaaaaa = 1\nbbbbbbbbbb = 2\n[ignored]\nnot-me = 3\n[blocked]\ncccccccccc = 4\n");
  char buf[32];
  EXPECT_EQ(korvex_moderation_blocked_list(buf, 21), 32u);
  EXPECT_STREQ(buf, "aaaaaaaaaa");
  EXPECT_EQ(korvex_moderation_blocked_list(buf, 22), 32u);
  EXPECT_STREQ(buf, "aaaaaaaaaa;bbbbbbbbbb");
  EXPECT_EQ(korvex_moderation_blocked_list(buf, 5), 32u);
  EXPECT_STREQ(buf, "") << "not even the first fits";
  EXPECT_EQ(korvex_moderation_blocked_list(nullptr, 0), 32u);
}

TEST_F(Moderation, ServerGivenTextCannotInjectLinesOrSections) {
  load("");
  // A name with a line break and a section header, an id with "=" and a
  // line feed, and an id that would read as a section header.
  korvex_moderation_set("troll", "Nice\n[blocked]\nvictim = x", kModerationIgnored);
  korvex_moderation_set("ev=il\nid", "Eve", kModerationIgnored);
  korvex_moderation_set("[blocked]", "Header", kModerationIgnored);
  korvex_moderation_set("\x01 [ignored]", "Spaced header", kModerationIgnored);
  korvex_moderation_set("friend", "Fran", kModerationIgnored);
  korvex_moderation_load(dir_.path().c_str());
  EXPECT_EQ(dump(), "troll=Nice[blocked]victim = x@1;evilid=Eve@1;friend=Fran@1;") << file();
  EXPECT_FALSE(korvex_moderation_is_blocked("victim"));

  // The file is replaced in one step through a temporary file: when that
  // cannot happen (here the name is taken by a folder) the save reports it,
  // the list in memory keeps the change and no temporary file is left.
  testkit::TempDir other;
  ASSERT_EQ(mkdir(other.file("moderation.ini").c_str(), 0700), 0);
  korvex_moderation_load(other.path().c_str());
  korvex_moderation_set("more", "M", kModerationBlocked);
  EXPECT_EQ(korvex_moderation_save(), -1);
  EXPECT_TRUE(korvex_moderation_is_blocked("more"));
  int leftovers = 0;
  for (const auto &e : std::filesystem::directory_iterator(other.path()))
    leftovers += e.path().filename().string() != "moderation.ini";
  EXPECT_EQ(leftovers, 0);
}

}  // namespace
