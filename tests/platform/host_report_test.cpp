// The host report: breadcrumbs (echo, time, text limit, the ring of 160),
// the fatal message, JSON escaping, the report members as a JSON document,
// the report copy and the dump in the output directory, and the crash-test
// switch. The report state lives for the whole process, so cases that need
// it fresh run in a child process.
#include <SDL.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/host_report.h"
#include "platform/host_report_internal.h"
#include "platform/platform.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"
#include "support/file_faults.h"

namespace {

using testkit::TempDir;

// A counter of microseconds the tests move by hand.
int64_t s_us = 7000000;
int64_t fake_counter() { return s_us; }
int64_t fake_frequency() { return 1000000; }

std::string dump_text() {
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&buf, &len);
  host_report_dump_json(f);
  fclose(f);
  std::string text(buf, len);
  free(buf);
  return text;
}

// The members inside an object closed by a member of the caller's own.
nlohmann::json dump_document() { return nlohmann::json::parse("{\n" + dump_text() + "  \"end\": true\n}"); }

template <typename F>
std::string stderr_of(F f) {
  testkit::CapturedOutput captured(testkit::kStderr);
  f();
  return captured.err();
}

bool ends_with(const std::string &s, const std::string &tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// For checks inside a child process: says on standard error which failed.
bool check(bool ok, const char *what) {
  if (!ok) fprintf(stderr, "check failed: %s\n", what);
  return ok;
}

// Runs body in a fresh child process; the child exits 0 when body returns
// true.
template <typename F>
void in_child(F body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exit(body() ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST(HostReport, BreadcrumbsArePrintedWithTheirTimeAndKeptInARing) {
  const std::string err = stderr_of([] { host_report_breadcrumb("savestate %s: %s", "save", "slot1.sav"); });
  // "[host +S.mmms] text"
  const size_t dot = err.find('.');
  EXPECT_EQ(err.rfind("[host +", 0), 0u) << err;
  ASSERT_NE(dot, std::string::npos);
  EXPECT_EQ(err.substr(dot + 4), "s] savestate save: slot1.sav\n") << err;
  EXPECT_EQ(err.find_first_not_of("0123456789", 7), dot) << err;
  EXPECT_EQ(err.find_first_not_of("0123456789", dot + 1), dot + 4) << err;

  // At most 191 characters of a longer text are kept and printed.
  const std::string long_text(300, 'x');
  const std::string cut = stderr_of([&] { host_report_breadcrumb("%s", long_text.c_str()); });
  EXPECT_NE(cut.find("] " + std::string(191, 'x') + "\n"), std::string::npos);
  EXPECT_EQ(cut.find(std::string(192, 'x')), std::string::npos);

  // Only the last 160 stay, oldest first, from any thread.
  stderr_of([] {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
      threads.emplace_back([t] {
        for (int i = 0; i < 50; i++) host_report_breadcrumb("t%d #%d", t, i);
      });
    for (std::thread &th : threads) th.join();
    host_report_breadcrumb("last");
  });
  std::vector<HostBreadcrumb> ring(kHostBreadcrumbs + 10);
  const int n = host_report_breadcrumbs(ring.data(), (int)ring.size());
  ASSERT_EQ(n, kHostBreadcrumbs);
  EXPECT_STREQ(ring[n - 1].text, "last");
  for (int i = 1; i < n; i++) EXPECT_GE(ring[i].ms, ring[i - 1].ms);
  EXPECT_EQ(host_report_breadcrumbs(ring.data(), 3), 3);
}

TEST(HostReport, TimesCountFromTheFirstBreadcrumb) {
  in_child([] {
    host_report_set_clock(fake_counter, fake_frequency);
    std::string err = stderr_of([] { host_report_breadcrumb("first"); });
    s_us += 1234567;
    err += stderr_of([] { host_report_breadcrumb("later %d", 2); });
    s_us += 64198000;
    err += stderr_of([] { host_report_breadcrumb("much later"); });
    HostBreadcrumb ring[3];
    const int n = host_report_breadcrumbs(ring, 3);
    return err == "[host +0.000s] first\n[host +1.234s] later 2\n[host +65.432s] much later\n" && n == 3 &&
           ring[1].ms == 1234 && ring[2].ms == 65432;
  });
}

TEST(HostReport, TheBreadcrumbMemberKeepsTheLast160) {
  in_child([] {
    host_report_set_clock(fake_counter, fake_frequency);
    // None yet: write_idx 0 and an empty list on its own line.
    const std::string empty = dump_text();
    bool ok = empty.find("  \"breadcrumbs\": {\"write_idx\": 0, \"events\": [\n  ]},\n") != std::string::npos;
    ok = ok && dump_document()["breadcrumbs"]["events"].empty();
    stderr_of([] {
      for (int i = 1; i <= 161; i++) {
        host_report_breadcrumb("crumb %d", i);
        s_us += 1000;
      }
    });
    const nlohmann::json doc = dump_document();
    const nlohmann::json &events = doc["breadcrumbs"]["events"];
    ok = ok && doc["breadcrumbs"]["write_idx"] == 161 && events.size() == 160;
    ok = ok && events.front()["msg"] == "crumb 2" && events.front()["t_ms"] == 1;
    ok = ok && events.back()["msg"] == "crumb 161" && events.back()["t_ms"] == 160;
    return ok;
  });
}

TEST(HostReport, JsonEscaping) {
  struct Case {
    const char *src;
    size_t capacity;
    const char *want;
  };
  const Case cases[] = {
      {"a\"b\\c\td", 64, "a\\\"b\\\\c\\td"},
      {"\x01", 64, "\\u0001"},
      {"\n\r\x1f", 64, "\\n\\r\\u001f"},
      {"caf\xc3\xa9 \x7f", 64, "caf\xc3\xa9 \x7f"},  // bytes of 0x80 and above unchanged
      {"abcdef", 8, "ab"},                         // stops once fewer than 7 bytes of room remain
      {"abcdef", 7, "a"},
      {"abcdef", 6, ""},
      {"\x02xyz", 13, "\\u0002x"},
      {nullptr, 8, ""},
  };
  for (const Case &c : cases) {
    char out[64];
    memset(out, '?', sizeof out);
    const size_t n = hr_json_escape(c.src, out, c.capacity);
    EXPECT_STREQ(out, c.want) << (c.src ? c.src : "(null)") << " into " << c.capacity;
    EXPECT_EQ(n, strlen(c.want));
  }
  char untouched = '?';
  EXPECT_EQ(hr_json_escape("abc", &untouched, 0), 0u);
  EXPECT_EQ(untouched, '?');

  // A breadcrumb's text comes back whole through a JSON reader.
  const std::string text = "say \"hi\"\\\there\x01";
  stderr_of([&] { host_report_breadcrumb("%s", text.c_str()); });
  const std::string dump = dump_text();
  EXPECT_NE(dump.find("\"msg\": \"say \\\"hi\\\"\\\\\\there\\u0001\""), std::string::npos);
  EXPECT_EQ(dump_document()["breadcrumbs"]["events"].back()["msg"], text);
}

TEST(HostReport, TheMembersFormAJsonDocumentInOrder) {
  in_child([] {
    stderr_of([] { host_report_init("kart", std::string(80, 'v').c_str()); });
    HostBreadcrumb first;
    host_report_breadcrumbs(&first, 1);
    const std::string text = dump_text();
    const nlohmann::json doc = dump_document();
    bool ok = check(std::string(first.text) == "host_report: kart " + std::string(63, 'v'), "init crumb");
    // Two spaces, the name, and ",\n" closing each member, in this order.
    ok = check(text.rfind("  \"build\": {", 0) == 0 && ends_with(text, "},\n"), "first and last") && ok;
    size_t last = 0;
    for (const char *name : {"os", "sdl", "modules", "breadcrumbs"}) {
      const size_t at = text.find(std::string(",\n  \"") + name + "\": ");
      ok = check(at != std::string::npos && at > last, name) && ok;
      last = at;
    }
    ok = check(doc.find("fatal") == doc.end(), "no fatal yet") && ok;

    ok = check(doc["build"]["game"] == "kart" && doc["build"]["version"] == std::string(63, 'v') &&
         doc["build"]["pe_timestamp"] == 0, "build") && ok;
    const nlohmann::json &os = doc["os"];
    ok = check(os["platform"] == "linux" &&
         std::regex_match(os["version"].get<std::string>(), std::regex("[0-9]+\\.[0-9]+\\.[0-9]+")) &&
         os["cpus"].get<int>() >= 1 && os["ram_total_mb"].get<uint64_t>() > 0 &&
         os["ram_avail_mb"].get<uint64_t>() <= os["ram_total_mb"].get<uint64_t>() &&
         os["cpu_brand"].get<std::string>().size() <= 63, "os") && ok;
#if defined(__x86_64__)
    ok = check(os["arch"] == 9, "arch") && ok;
#endif
    SDL_version compiled, linked;
    SDL_VERSION(&compiled);
    SDL_GetVersion(&linked);
    const auto version = [](const SDL_version &v) {
      return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
    };
    ok = check(doc["sdl"]["compiled"] == version(compiled) && doc["sdl"]["linked"] == version(linked) &&
                   doc["sdl"]["video_driver"] == "(none)" && doc["sdl"]["audio_driver"] == "(none)",
               "sdl") && ok;
    // The program itself comes first, then the libraries it loaded.
    char exe[512];
    const nlohmann::json &modules = doc["modules"];
    ok = check(plat_exe_path(exe, sizeof exe) && modules.size() > 1 && modules[0]["path"] == exe &&
                   modules[0]["size"].get<uint64_t>() > 0 && modules[0]["base"].get<uint64_t>() > 0,
               "first module") && ok;
    bool libc = false;
    for (const nlohmann::json &m : modules) libc = libc || m["path"].get<std::string>().find("libc.so") != std::string::npos;
    ok = check(libc && text.find("  \"modules\": [\n    {\"base\": ") != std::string::npos &&
                   text.find("}\n  ],\n  \"breadcrumbs\"") != std::string::npos,
               "module list") && ok;

    // A fatal message, null or not, adds the last member; the newest wins.
    const std::string err = stderr_of([] { host_report_fatal(nullptr); });
    ok = check(host_report_has_fatal() && err.find("] FATAL: (null)\n") != std::string::npos &&
                   dump_document()["fatal"] == "(null)",
               "fatal null") && ok;
    stderr_of([] { host_report_fatal("out of \"track\""); });
    const std::string with_fatal = dump_text();
    ok = check(ends_with(with_fatal, "}\n  ]},\n  \"fatal\": \"out of \\\"track\\\"\",\n") &&
                   dump_document()["fatal"] == "out of \"track\"",
               "fatal text") && ok;
    return ok;
  });
}

TEST(HostReport, ReportCopiesGoToTheOutputDirectoryWholeOrNotAtAll) {
  TempDir dir;
  const std::string out = dir.file("out");
  std::filesystem::create_directories(out);
  host_report_set_output_directory(out.c_str());
  host_report_set_output_directory("");
  host_report_set_output_directory(nullptr);

  const std::string source = dir.file("report.json");
  std::string body;
  for (int i = 0; i < 2000; i++) body += "{\"line\": " + std::to_string(i) + "}\n";
  ASSERT_TRUE(testkit::write_text(source, body));

  const char *copy = host_report_preserve_crash_copy(source.c_str());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(std::regex_match(std::string(copy), std::regex(out + "/crash_report_[0-9]{8}_[0-9]{6}\\.json")))
      << copy;
  EXPECT_EQ(testkit::read_text(copy), body);
  std::filesystem::remove(copy);

  // A missing source makes no file.
  EXPECT_EQ(host_report_preserve_crash_copy(dir.file("missing.json").c_str()), nullptr);
  EXPECT_EQ(host_report_preserve_crash_copy(nullptr), nullptr);
  EXPECT_TRUE(testkit::dir_entries(out).empty());

  // A copy that cannot be written whole is reported and removed.
  {
    testkit::ScopedFileSizeLimit cap(4096);
    EXPECT_EQ(host_report_preserve_crash_copy(source.c_str()), nullptr);
  }
  EXPECT_TRUE(testkit::dir_entries(out).empty());

  // This system writes no process dumps.
  EXPECT_EQ(host_report_write_minidump(nullptr), nullptr);
  EXPECT_TRUE(testkit::dir_entries(out).empty());

  // An output directory that does not exist gives no copy.
  host_report_set_output_directory(dir.file("gone").c_str());
  EXPECT_EQ(host_report_preserve_crash_copy(source.c_str()), nullptr);
  host_report_set_output_directory(".");
}

TEST(HostReport, TheCrashTestSwitchIsOffUnlessSet) {
  in_child([] {
    unsetenv("QUELLFORGE_CRASH_TEST");
    for (int i = 0; i < 200; i++)
      if (host_report_crash_test_tick() != 0) return false;
    return true;
  });
  in_child([] {
    setenv("QUELLFORGE_CRASH_TEST", "", 1);
    for (int i = 0; i < 200; i++)
      if (host_report_crash_test_tick() != 0) return false;
    return true;
  });
}

TEST(HostReport, TheCrashTestEndsTheProgramOnTheHundredAndTwentiethTick) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("QUELLFORGE_CRASH_TEST", "die", 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        for (int i = 1; i < 120; i++)
          if (host_report_crash_test_tick() != i) exit(3);
        host_report_crash_test_tick();
        exit(4);
      },
      testing::ExitedWithCode(1),
      "\\] QUELLFORGE_CRASH_TEST firing \\(mode=die\\)\nFATAL: QUELLFORGE_CRASH_TEST=die drill\n");
  // Any other value faults, for the host's crash handler to catch.
  EXPECT_DEATH(
      {
        setenv("QUELLFORGE_CRASH_TEST", "segv", 1);
        for (int i = 1; i <= 120; i++) host_report_crash_test_tick();
        exit(0);
      },
      "QUELLFORGE_CRASH_TEST firing \\(mode=segv\\)");
}

}  // namespace
