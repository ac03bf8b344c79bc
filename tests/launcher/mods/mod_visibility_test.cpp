// Which mod features and packages are shown, in released and local builds
// and without a host.
#include <gtest/gtest.h>

#include "launcher/mods/launcher_mod_visibility.h"
#include "tests/launcher/fake_mod_host.h"

namespace {

using modtest::FakeModHost;

// Checks the rules that decide which features and packages are shown, by calling the visibility
// functions directly without drawing anything. Each case names a build: a null host, a local host
// or a released one. Being hidden conceals a feature outright in a released build, while elsewhere
// it is listed only when enabled. A package's visibility follows from its features, which the
// functions fetch through the fake host's table.
enum class Build { kNoHost, kLocal, kReleased };

TEST(ModVisibility, FeatureConcealedAndListed) {
  struct Case {
    Build build;
    bool hidden, enabled;
    int concealed, listed;
  } cases[] = {
      {Build::kNoHost, false, false, 0, 1}, {Build::kNoHost, true, false, 0, 0}, {Build::kNoHost, true, true, 0, 1},
      {Build::kLocal, false, false, 0, 1},  {Build::kLocal, true, false, 0, 0},  {Build::kLocal, true, true, 0, 1},
      {Build::kReleased, false, true, 0, 1}, {Build::kReleased, true, true, 1, 0},
      {Build::kReleased, true, false, 1, 0},
  };
  // A fresh host for each case keeps released_build from carrying over. A null table is expected
  // to give the same answers as a local build.
  for (const Case &c : cases) {
    FakeModHost host;
    host.table.released_build = c.build == Build::kReleased;
    const KorvexLauncherCModHost *table = c.build == Build::kNoHost ? nullptr : &host.table;
    KorvexLauncherCModFeature f{};
    f.hidden = c.hidden;
    f.enabled = c.enabled;
    const std::string what = "build " + std::to_string((int)c.build) + " hidden " + std::to_string(c.hidden) +
                             " enabled " + std::to_string(c.enabled);
    EXPECT_EQ(launcher_mod_feature_concealed(table, &f), c.concealed) << what;
    EXPECT_EQ(launcher_mod_feature_listed(table, &f), c.listed) << what;
  }
  FakeModHost host;
  host.table.released_build = 1;
  // A null feature is neither listed nor concealed, so the two answers are not simply opposites.
  EXPECT_EQ(launcher_mod_feature_listed(&host.table, nullptr), 0);
  EXPECT_EQ(launcher_mod_feature_concealed(&host.table, nullptr), 0);
}

// Packages "mixed" (one hidden, one ordinary feature), "instruments" (two
// hidden ones), "plain" (no features).
void fill(FakeModHost &host) {
  host.add_package("mixed", "Mixed", "1");
  host.add_package("instruments", "Instruments", "1");
  host.add_package("plain", "Plain", "1");
  host.features.clear();
  host.add_feature("mixed", "probe", "Probe");
  host.add_feature("mixed", "music", "Music");
  host.add_feature("instruments", "a", "A");
  host.add_feature("instruments", "b", "B");
  // Indexes follow the order of adding: 0 is probe, 2 is a, 3 is b. b is also enabled, which makes
  // it count in a local build but not in a released one.
  host.features[0].hidden = 1;
  host.features[2].hidden = 1;
  host.features[3].hidden = 1;
  host.features[3].enabled = 1;
}

TEST(ModVisibility, PackageListedUnlessEveryFeatureIsHiddenInAReleasedBuild) {
  struct Case {
    Build build;
    const char *id;
    int listed;
  } cases[] = {
      {Build::kReleased, "mixed", 1}, {Build::kReleased, "instruments", 0}, {Build::kReleased, "plain", 1},
      {Build::kLocal, "instruments", 1}, {Build::kNoHost, "instruments", 1},
  };
  for (const Case &c : cases) {
    FakeModHost host;
    fill(host);
    host.table.released_build = c.build == Build::kReleased;
    const KorvexLauncherCModHost *table = c.build == Build::kNoHost ? nullptr : &host.table;
    EXPECT_EQ(launcher_mod_package_listed(table, c.id), c.listed) << c.id << " build " << (int)c.build;
  }
  FakeModHost host;
  fill(host);
  host.table.released_build = 1;
  EXPECT_EQ(launcher_mod_package_listed(&host.table, nullptr), 1);
  // Features that cannot be fetched do not count as hidden.
  host.failing_features = {2, 3};
  EXPECT_EQ(launcher_mod_package_listed(&host.table, "instruments"), 1);
  host.failing_features.clear();
  host.table.get_feature = nullptr;
  EXPECT_EQ(launcher_mod_package_listed(&host.table, "instruments"), 1);
}

TEST(ModVisibility, ListedFeatureCount) {
  FakeModHost host;
  fill(host);
  host.table.released_build = 1;
  EXPECT_EQ(launcher_mod_listed_feature_count(&host.table), 1);  // only "music"
  host.table.released_build = 0;
  EXPECT_EQ(launcher_mod_listed_feature_count(&host.table), 2);  // and the enabled hidden "b"
  // Index 1 is "music". Once it cannot be fetched it no longer counts, which leaves only "b".
  host.failing_features = {1};
  EXPECT_EQ(launcher_mod_listed_feature_count(&host.table), 1);
  EXPECT_EQ(launcher_mod_listed_feature_count(nullptr), 0);
  host.features.clear();
  EXPECT_EQ(launcher_mod_listed_feature_count(&host.table), 0);
}

}  // namespace
