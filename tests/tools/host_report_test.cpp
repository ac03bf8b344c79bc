// Breadcrumbs of the host report: the printed line, the text limit and the
// ring of the last 160.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tools/host_report.h"

namespace {

TEST(HostReport, BreadcrumbsArePrintedWithTheirTimeAndKeptInARing) {
  testing::internal::CaptureStderr();
  host_report_breadcrumb("savestate %s: %s", "save", "slot1.sav");
  const std::string err = testing::internal::GetCapturedStderr();
  // "[host +S.mmms] text"
  const size_t dot = err.find('.');
  EXPECT_EQ(err.rfind("[host +", 0), 0u) << err;
  ASSERT_NE(dot, std::string::npos);
  EXPECT_EQ(err.substr(dot + 4), "s] savestate save: slot1.sav\n") << err;
  EXPECT_EQ(err.find_first_not_of("0123456789", 7), dot) << err;
  EXPECT_EQ(err.find_first_not_of("0123456789", dot + 1), dot + 4) << err;

  // At most 191 characters of a longer text are kept and printed.
  const std::string long_text(300, 'x');
  testing::internal::CaptureStderr();
  host_report_breadcrumb("%s", long_text.c_str());
  const std::string cut = testing::internal::GetCapturedStderr();
  EXPECT_NE(cut.find("] " + std::string(191, 'x') + "\n"), std::string::npos);
  EXPECT_EQ(cut.find(std::string(192, 'x')), std::string::npos);

  // Only the last 160 stay, oldest first, from any thread.
  testing::internal::CaptureStderr();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++)
    threads.emplace_back([t] {
      for (int i = 0; i < 50; i++) host_report_breadcrumb("t%d #%d", t, i);
    });
  for (std::thread &th : threads) th.join();
  host_report_breadcrumb("last");
  testing::internal::GetCapturedStderr();
  std::vector<HostBreadcrumb> ring(kHostBreadcrumbs + 10);
  const int n = host_report_breadcrumbs(ring.data(), (int)ring.size());
  ASSERT_EQ(n, kHostBreadcrumbs);
  EXPECT_STREQ(ring[n - 1].text, "last");
  for (int i = 1; i < n; i++) EXPECT_GE(ring[i].ms, ring[i - 1].ms);
  EXPECT_EQ(host_report_breadcrumbs(ring.data(), 3), 3);
}

}  // namespace
