// Text models of a 1,000-character page: 25 lines of 40 characters in the
// built-in font, each line laid out, rasterized into its glyph pages,
// stored on the shared sheets and turned into a model, then closed (which
// returns its rectangles to the sheets), as a window redrawing its text
// does. Plain text, and text with a shadow (a blended-row converter).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/gr/grdevice.h"
#include "engine/gr/grfont.h"
#include "engine/gr/grrecord.h"

namespace {

constexpr u32 LINES = 25;
constexpr u32 LINE_CHARS = 40;

class Page {
 public:
  Page() {
    device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    font = GrFontCreateDefault();
    const std::u16string sample =
        u"The ferry to Vardenholm leaves at dawn; bring 12 torches, a map & rope! ";
    for (u32 line = 0; line < LINES; ++line) {
      std::u16string text;
      for (u32 i = 0; i < LINE_CHARS; ++i) text += sample[(line * 7 + i) % sample.size()];
      lines.push_back(text);
    }
  }
  ~Page() {
    HandleClose(font);
    HandleClose(device);
  }
  // Builds every line (21 units high, one pixel a unit) and closes them.
  void Build(u32 flags) {
    const float clip[4] = {0, 0, 1024, 768};
    for (u32 line = 0; line < LINES; ++line) {
      const float position[3] = {8, 740 - 22.0f * float(line), 0};
      HGrModel model = GrFontBuildModel(font, lines[line].data(), LINE_CHARS, 21, position, clip,
                                        0xFFE0D0A0, flags);
      benchmark::DoNotOptimize(model);
      HandleClose(model);
    }
    IGrFontEndFrame();
  }

  CGrRecorder recorder;
  HGrDevice device = nullptr;
  HGrFont font = nullptr;
  std::vector<std::u16string> lines;
};

void Run(benchmark::State& state, u32 flags) {
  Page page;
  for (auto _ : state) page.Build(flags);
  state.SetItemsProcessed(int64_t(state.iterations()) * LINES * LINE_CHARS);
  state.counters["pages_per_second"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_TextModelPagePlain(benchmark::State& state) { Run(state, 0); }
void BM_TextModelPageShadow(benchmark::State& state) { Run(state, GR_TEXT_SHADOW); }

BENCHMARK(BM_TextModelPagePlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextModelPageShadow)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
