// The chat filter: a word list of 200 entries (half whole-word) applied to
// 10,000 chat lines with replacement, beside the least such a pass can
// cost: the same words looked up in the same lines by a plain
// case-insensitive search. The ratio says what the list's rules add.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/rtl/str.h"
#include "bench/benchreport.h"
#include "game/chat/chatfilter.h"

namespace {

constexpr u32 ENTRIES = 200;
constexpr u32 LINES = 10000;

std::u16string Word(u32 i) {
  std::u16string w = u"w";
  for (u32 n = i + 17; n; n /= 7)
    w.push_back(char16_t(u'a' + n % 7 * 3));
  return w;
}

const std::vector<std::u16string>& Words() {
  static const std::vector<std::u16string> words = [] {
    std::vector<std::u16string> w;
    for (u32 i = 0; i < ENTRIES; ++i)
      w.push_back(Word(i));
    return w;
  }();
  return words;
}

const std::vector<std::u16string>& Lines() {
  static const std::vector<std::u16string> lines = [] {
    std::vector<std::u16string> l;
    u32 state = 7;
    for (u32 i = 0; i < LINES; ++i) {
      std::u16string line;
      for (u32 k = 0; k < 8; ++k) {
        state = state * 1664525u + 1013904223u;
        line += (state >> 24) % 16 == 0 ? Word((state >> 8) % ENTRIES) : u"hello there";
        line += u' ';
      }
      l.push_back(line);
    }
    return l;
  }();
  return lines;
}

void BM_Filter(benchmark::State& state) {
  ChatFilterList list;
  for (u32 i = 0; i < ENTRIES; ++i) {
    list.push_back(i % 2 ? u'w' : u'a');
    list += Words()[i];
    list.push_back(0);
  }
  list.push_back(0);
  std::vector<std::u16string> lines = Lines();
  for (auto _ : state) {
    u32 matched = 0;
    for (std::u16string& line : lines) {
      std::u16string copy = line;
      matched += ChatFilterApplyList(list, copy.data(), true);
    }
    benchmark::DoNotOptimize(matched);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * LINES);
}

void BM_PlainSearch(benchmark::State& state) {
  std::vector<std::u16string> lines = Lines();
  for (auto _ : state) {
    u32 found = 0;
    for (std::u16string& line : lines) {
      std::u16string copy = line;
      for (const std::u16string& w : Words())
        found += StrStrI(copy.c_str(), w.c_str()) != nullptr;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * LINES);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("chat/filter_list", BM_Filter);
  benchmark::RegisterBenchmark("chat/plain_search", BM_PlainSearch);
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string ours = "chat/filter_list";
  const std::string reference = "chat/plain_search";
  if (reporter.times.count(ours) && reporter.times.count(reference))
    std::printf(
        "\n%u entries over %u lines: the filter runs at %.3f of the plain search's rate\n",
        ENTRIES, LINES, reporter.Ratio(reference, ours));
  return 0;
}
