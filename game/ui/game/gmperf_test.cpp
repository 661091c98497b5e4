// The diagnostics line: the sound graph's samples, one graph for all lines
// (made with the first, closed with the last), the line's text.
#include "game/ui/game/gmperf.h"

#include <gtest/gtest.h>

#include "engine/controls/ctltext.h"
#include "game/ui/uipreftest_util.h"

namespace gmperf_test {

TEST(GmPerf, SoundSamplesTakeMemoryInMegabytes) {
  const u32 stats[GM_PERF_SERIES] = {3, 1, 2, 5u << 20, 7};
  float out[GM_PERF_SERIES];
  GmPerfSoundSamples(stats, out);
  const float expected[GM_PERF_SERIES] = {3, 1, 2, 5, 7};
  for (u32 i = 0; i < GM_PERF_SERIES; ++i)
    EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
}

// The lines on the frame system, in the preference store's event context.
using GmPerfLineTest = uipreftest::PrefContextTest;

TEST_F(GmPerfLineTest, LinesShareOneGraphUntilTheLastGoes) {
  EXPECT_FALSE(GmPerfHasGraph());
  const u32 a = FrameCreate(m_frame, 0, 7, &GmPerfProc, nullptr, nullptr);
  const u32 b = FrameCreate(m_frame, 0, 8, &GmPerfProc, nullptr, nullptr);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_TRUE(GmPerfHasGraph());
  GmPerfRefreshLines();
  for (u32 line : {a, b}) {
    TArray<char16_t> text;
    FrameSendMessage(FrameGetChild(line, GM_PERF_CHILD_TEXT), CTLTEXT_MSG_GET_TEXT, nullptr, &text);
    EXPECT_GT(text.Count(), 1u) << "the line has its text";
  }
  FrameDestroy(a);
  EXPECT_TRUE(GmPerfHasGraph());
  FrameDestroy(b);
  EXPECT_FALSE(GmPerfHasGraph());
}

}  // namespace gmperf_test
