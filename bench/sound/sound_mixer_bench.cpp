// The software mixer with 128 playing voices: mono 22 050 Hz sounds
// resampled to the 44 100 Hz output, positioned in 3-D around the listener,
// looping. Reported as a multiple of real time ("realtime": seconds of mix
// per second of processor time).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/audio/audio_mixer.h"

namespace {

constexpr std::uint32_t VOICES = 128;
constexpr std::uint32_t BLOCK = 1024;

void BM_Mixer128Voices3d(benchmark::State& state) {
  CAudioMixer mixer(nullptr);
  const AudioWaveFormat format = AudioPcmFormat(1, 22050);
  std::vector<CAudioVoice*> voices;
  for (std::uint32_t v = 0; v < VOICES; ++v) {
    CAudioVoice* voice = mixer.CreateVoice(format, 22050 * 2, true);
    void *p1, *p2;
    std::uint32_t s1, s2;
    mixer.Lock(voice, 0, 22050 * 2, &p1, &s1, &p2, &s2);
    auto* pcm = static_cast<std::int16_t*>(p1);
    for (std::uint32_t i = 0; i < 22050; ++i)
      pcm[i] = static_cast<std::int16_t>(3000 * std::sin(0.05 * (v + 1) * i));
    const float angle = 6.2831853f * v / VOICES;
    mixer.Set3d(voice, {{100.0f * std::cos(angle), 100.0f * std::sin(angle), 0}, 20.0f, 5000.0f},
                true, false);
    // Slightly different rates, as pitch variation gives.
    mixer.SetFrequency(voice, 22050 + 37 * v);
    mixer.Play(voice, true);
    voices.push_back(voice);
  }
  mixer.SetListener({0, 0, 0}, {0, 1, 0}, {0, 0, -1}, 1.0f, false);
  std::vector<std::int16_t> out(BLOCK * 2);
  for (auto _ : state) {
    mixer.Render(out.data(), BLOCK);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["realtime"] =
      benchmark::Counter(double(state.iterations()) * BLOCK / 44100.0, benchmark::Counter::kIsRate);
  for (CAudioVoice* voice : voices)
    mixer.Release(voice);
}
BENCHMARK(BM_Mixer128Voices3d)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
