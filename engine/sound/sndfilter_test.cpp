// The level meter.

#include "engine/sound/sndfilter.h"

#include <vector>

#include "tools/testing/qvtest.h"

namespace {

SndWaveFormat Mono(u32 rate) {
  return {1, 1, rate, rate * 2, 2, 16, 0};
}

TEST(SndFilter, SilenceStaysAtZero) {
  SndLevelFilter* f = SndFilterCreate(0);
  const SndWaveFormat format = Mono(8000);
  f->InitLevel(&format, 1000);
  std::vector<s16> silence(8000);
  f->ProcessSamples(silence.data(), 16000);
  float level = 1;
  f->ReadLevel(&level);
  EXPECT_EQ(level, 0.0f);
  SndFilterChainSetStep(f, 5);
  for (int i = 0; i < 10; ++i) {
    f->ReadLevel(&level);
    EXPECT_EQ(level, 0.0f);
  }
  SndFilterChainRelease(f);
}

TEST(SndFilter, FullScaleSquareRisesByBoundedAcceleration) {
  SndLevelFilter* f = SndFilterCreate(0);
  const SndWaveFormat format = Mono(1000);  // one sample per block
  f->InitLevel(&format, 100000);
  std::vector<s16> square(20000);
  for (size_t i = 0; i < square.size(); ++i)
    square[i] = (i / 5) % 2 ? -32768 : 32767;
  // Each complete block writes one ring entry; read them back in order.
  f->ProcessSamples(square.data(), static_cast<u32>(square.size() * 2));
  SndFilterChainSetStep(f, 1);
  f->ResetReader();
  // The reader starts 200 entries in: entries 0..199 are not read. Rebuild
  // the expected sequence to compare from entry 200 on.
  std::vector<float> expected;
  float level = 0, velocity = 0;
  for (int i = 0; i < 19999; ++i) {
    const float target = 32768.0f * (1.0f / 32768.0f) * 0.9f;
    float change = std::min(std::max((target - level) - velocity, -0.00004f), 0.00009f);
    velocity += change;
    level += velocity;
    if (level > 0.4f) {
      level = 0.4f;
      velocity = 0;
    }
    expected.push_back(level);
  }
  EXPECT_FLOAT_EQ(expected[0], 0.00009f);
  EXPECT_FLOAT_EQ(expected[1], 0.00027f);
  EXPECT_FLOAT_EQ(expected[2], 0.00054f);
  for (int i = 200; i < 260; ++i) {
    float read = -1;
    f->ReadLevel(&read);
    EXPECT_FLOAT_EQ(read, expected[i]) << i;
  }
  SndFilterChainSetStep(f, 0);
  f->ReadLevel(&level);
  EXPECT_FLOAT_EQ(level, 0.4f) << "step 0 reads the smoothed level, held at 0.4";
  SndFilterChainRelease(f);
}

TEST(SndFilter, ReaderThatCaughtUpReadsZeroAndSmallRingsStaySafe) {
  SndLevelFilter* f = SndFilterCreate(0);
  EXPECT_EQ(SndFilterCreate(1), nullptr);
  const SndWaveFormat format = Mono(1000);
  f->InitLevel(&format, 10);  // a tiny file: the ring still holds the reader's start
  std::vector<s16> loud(205, 20000);
  f->ProcessSamples(loud.data(), 410);
  SndFilterChainSetStep(f, 100);
  float level = -1;
  f->ReadLevel(&level);  // entry 200
  EXPECT_GT(level, 0.0f);
  f->ReadLevel(&level);  // the reader has met the writer
  EXPECT_EQ(level, 0.0f);
  SndFilterChainRelease(f);
}

}  // namespace
