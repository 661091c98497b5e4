// The chat log on a change of the chat filter: every one of its 512 entries
// filters its decoded text again and rewrites it (the typed words as
// literal runs, template codes as links), beside what the same refresh
// costs without the rewrite: the decoded text only filtered, as a decode
// with no rewrite delivers it. Entries a second; the ratio says what the
// rewrite adds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/benchreport.h"
#include "game/account/cli/acctemplate.h"
#include "game/chat/chatfilter.h"
#include "game/ui/game/gmchatlog.h"

namespace {

constexpr u32 ENTRIES = 512;
constexpr u32 WORDS = 200;

const ChatFilterList& List() {
  static const ChatFilterList list = [] {
    ChatFilterList l;
    for (u32 i = 0; i < WORDS; ++i) {
      l.push_back(i % 2 ? u'w' : u'a');
      l += u"w";
      for (u32 n = i + 17; n; n /= 7)
        l.push_back(char16_t(u'a' + n % 7 * 3));
      l.push_back(0);
    }
    l.push_back(0);
    return l;
  }();
  return list;
}

void Filter(std::u16string* text) {
  if (text->empty())
    return;
  std::u16string copy = *text;
  ChatFilterApplyList(List(), copy.data(), true);
  *text = copy.c_str();
}

// Decoded entries as players write them: a name, the marker and a line,
// every eighth with markup and every sixteenth with a template code.
const std::vector<std::u16string>& Entries() {
  static const std::vector<std::u16string> entries = [] {
    std::vector<std::u16string> e;
    for (u32 i = 0; i < ENTRIES; ++i) {
      std::u16string line = u"<a=1>Player Name</a>: <quote>meet at the gate, bring the rope";
      if (i % 8 == 0)
        line += u" <c=#ff0000>now</c>";
      if (i % 16 == 0)
        line += u" [My Build;OQAAAAAAAAAAAAAA]";
      e.push_back(line);
    }
    return e;
  }();
  return entries;
}

void BM_RefilterWithRewrite(benchmark::State& state) {
  const GmChatRewriteEnv env{&Filter, &AccountCliTemplateFindByCode, {u"", u""}};
  for (auto _ : state) {
    size_t links = 0;
    for (const std::u16string& entry : Entries()) {
      std::u16string text = entry;
      links += GmChatLogRewrite(&text, 0, env).size();
      benchmark::DoNotOptimize(text.data());
    }
    benchmark::DoNotOptimize(links);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * ENTRIES);
}

void BM_RefilterDecodedOnly(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::u16string& entry : Entries()) {
      std::u16string text = entry;
      Filter(&text);
      benchmark::DoNotOptimize(text.data());
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * ENTRIES);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("chatlog/refilter_rewrite", BM_RefilterWithRewrite);
  benchmark::RegisterBenchmark("chatlog/refilter_decoded_only", BM_RefilterDecodedOnly);
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string ours = "chatlog/refilter_rewrite";
  const std::string reference = "chatlog/refilter_decoded_only";
  if (reporter.times.count(ours) && reporter.times.count(reference))
    std::printf("\n%u entries refiltered: %.0f entries a second with the rewrite, %.3f of the rate "
                "without it\n",
                ENTRIES, ENTRIES / reporter.times[ours] * 1e9, reporter.Ratio(reference, ours));
  return 0;
}
