// 32 MP3 voices streamed at once through the decode thread, on the
// DirectSound-class device mixing into the null sink, under the simulated
// clock: each iteration is one stream period (166 ms) of the sound system.
// Reported: "realtime", seconds of sound per second of processor time of
// the whole pass, and "thread_load", the decode thread's busy share of the
// simulated time (1.0 would be one core kept busy).

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "base/os/exe/time.h"
#include "engine/sound/sndmain.h"
#include "engine/sound/sndthread.h"
#include "platform/audio/audio_sink.h"
#include "platform/sys/clock.h"

namespace {

constexpr int STREAMS = 32;

std::vector<u8> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

void Settle() {
  while (SndDecodeIsRunning() && SysClockSettledWaiters() < 1)
    std::this_thread::yield();
}

void BM_Stream32Mp3Voices(benchmark::State& state) {
  SysClockSimulate(0x10000);
  ExeTimeResetOffset();
  AudioSetSink(nullptr);
  int window = 0;
  SndSetWindow(&window);
  SndSetDeviceType(SND_DEVICE_DSOUND);
  SndInitialize(1);
  const std::vector<u8> data =
      ReadFile(std::string(QV_MP3_TESTDATA_DIR) + "/music_j44_cbr128.mp3");
  if (data.empty()) {
    state.SkipWithError("fixture missing");
    return;
  }
  std::vector<HDecodeTask> tasks;
  std::vector<SndDeviceSound*> sounds;
  for (int i = 0; i < STREAMS; ++i)
    tasks.push_back(SndDecodeTaskCreate(nullptr, data.data(), static_cast<u32>(data.size()),
                                        SND_FLAG_STREAMING | SND_FLAG_LOOPING, nullptr));
  for (HDecodeTask& task : tasks) {
    SndDeviceSound* sound = nullptr;
    u32 bytes = 0;
    SndWaveFormat format{};
    while (!SndDecodeTaskGetResult(&task, &sound, &bytes, &format)) {
      SysClockAdvance(1);
      Settle();
    }
    SndInfo info;
    info.flags = SND_FLAG_STREAMING | SND_FLAG_LOOPING;
    SndGetDevice()->PlaySound(info, format, sound);
    sounds.push_back(sound);
  }
  const double busyBefore = SndDecodeBusySeconds();
  for (auto _ : state) {
    SysClockAdvance(SND_STREAM_PERIOD_MS);
    Settle();
    SndFrameUpdate();
  }
  const double simulated = double(state.iterations()) * SND_STREAM_PERIOD_MS / 1000.0;
  state.counters["realtime"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
  state.counters["thread_load"] = (SndDecodeBusySeconds() - busyBefore) / simulated;
  for (HDecodeTask task : tasks)
    HandleCloseSafe(task);
  for (SndDeviceSound* sound : sounds)
    SndGetDevice()->ReleaseSound(sound);
  SndShutdown();
  SysClockUseReal();
}
BENCHMARK(BM_Stream32Mp3Voices)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
