// Per-frame text work of the netplay pages: finding emoji sequences in a
// chat line, turning a line into display form once its sequences are known,
// and the moderation look-up every chat line and listed player costs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "launcher/emoji/korvex_emoji.h"
#include "launcher/emoji/launcher_emoji_text.h"
#include "launcher/netplay/korvex_moderation.h"

namespace {

// A chat line of 99 bytes with a joined sequence, a flag and a
// keycap among plain words.
const std::string &chat_line() {
  static const std::string line =
      "gg everyone \xE2\x9D\xA4\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x94\xA5 that last lap was close, "
      "rematch from \xF0\x9F\x87\xBA\xF0\x9F\x87\xB8 at 1\xEF\xB8\x8F\xE2\x83\xA3 more race? \xF0\x9F\x98\x80";
  return line;
}

void BM_EmojiScanChatLine(benchmark::State &state) {
  const std::string &text = chat_line();
  for (auto _ : state) {
    size_t pos = 0, start = 0, len = 0, found = 0;
    while (korvex_emoji_scan(text.data(), text.size(), pos, &start, &len)) {
      pos = start + len;
      found++;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_EmojiScanChatLine);

// After the first sight every sequence is one hash look-up (this desktop has
// no platform renderer, so the sprites hold no picture and the line keeps
// its text; the look-up is the same either way).
void BM_EmojiDisplaySeenLine(benchmark::State &state) {
  g_emoji_px = 16;
  char out[640];
  emoji_display(chat_line().c_str(), out, sizeof(out));
  for (auto _ : state) benchmark::DoNotOptimize(emoji_display(chat_line().c_str(), out, sizeof(out)));
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)chat_line().size());
}
BENCHMARK(BM_EmojiDisplaySeenLine);

// A full list (512 entries) and an id that is not on it: the worst case of
// the chat filter.
void BM_ModerationLookupFullList(benchmark::State &state) {
  const std::string dir = (std::filesystem::temp_directory_path() / "bwk_bench_moderation").string();
  std::filesystem::create_directories(dir);
  korvex_moderation_load(dir.c_str());
  for (int i = 0; korvex_moderation_count() < kModerationMaxEntries; i++) {
    char id[40];
    snprintf(id, sizeof(id), "acct-%08d-0000-0000", i);
    korvex_moderation_set(id, "Player", i % 2 ? kModerationIgnored : kModerationBlocked);
  }
  for (auto _ : state) benchmark::DoNotOptimize(korvex_moderation_is_ignored("acct-99999999-0000-0000"));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ModerationLookupFullList);

}  // namespace
