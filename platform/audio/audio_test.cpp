// The software mixer and its two faces, rendered through the capture sink
// under the simulated clock.

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/audio/audio_ds.h"
#include "platform/audio/audio_kit.h"
#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_sink.h"
#include "platform/sys/clock.h"
#include "tools/testing/qvtest.h"

namespace {

constexpr float PI = 3.14159265358979f;

std::vector<std::int16_t> Tone(std::uint32_t rate, float hz, std::uint32_t frames, float amp) {
  std::vector<std::int16_t> pcm(frames);
  for (std::uint32_t i = 0; i < frames; ++i)
    pcm[i] = static_cast<std::int16_t>(amp * 32767.0f * std::sin(2 * PI * hz * i / rate));
  return pcm;
}

double Rms(const std::vector<std::int16_t>& s, size_t from, size_t to, int channel) {
  double sum = 0;
  size_t n = 0;
  for (size_t f = from; f < to; ++f, ++n)
    sum += double(s[2 * f + channel]) * s[2 * f + channel];
  return n ? std::sqrt(sum / n) : 0;
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SysClockSimulate(0x7FFFF000);  // crosses the sign change while rendering
    AudioSetSink(&m_capture);
    AudioDsResetState();
    AudioKitResetState();
  }
  void TearDown() override {
    AudioSetSink(nullptr);
    SysClockUseReal();
  }
  void Fill(CAudioMixer* mixer, CAudioVoice* voice, const std::vector<std::int16_t>& pcm) {
    void *p1, *p2;
    std::uint32_t s1, s2;
    ASSERT_TRUE(mixer->Lock(voice, 0, static_cast<std::uint32_t>(pcm.size() * 2), &p1, &s1, &p2,
                            &s2));
    std::memcpy(p1, pcm.data(), s1);
  }
  CAudioCaptureSink m_capture;
};

TEST_F(AudioTest, RendersExactlyTheFramesOfTheClock) {
  CAudioMixer mixer(&m_capture);
  const std::uint32_t steps[] = {1, 9, 10, 23, 1000, 7};
  std::uint64_t ms = 0;
  for (std::uint32_t step : steps) {
    SysClockAdvance(step);
    ms += step;
    mixer.CatchUp();
    EXPECT_EQ(m_capture.Frames(), ms * 44100 / 1000) << "after " << ms << " ms";
  }
  const std::vector<std::uint8_t> wav = m_capture.Wav();
  ASSERT_EQ(wav.size(), 44 + m_capture.Frames() * 4);
  EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
  EXPECT_EQ(std::memcmp(wav.data() + 36, "data", 4), 0);
}

TEST_F(AudioTest, ToneAtHalfVolumeHasHalfTheLevel) {
  CAudioDs* ds = nullptr;
  ASSERT_EQ(AudioDsCreate(&ds), AUDIO_DS_OK);
  const AudioWaveFormat format = AudioPcmFormat(1, 44100);
  const auto tone = Tone(44100, 1000.0f, 44100, 0.5f);
  double rms[2] = {};
  const std::int32_t volumes[2] = {0, -602};  // 1.0 and 0.5
  for (int i = 0; i < 2; ++i) {
    CAudioDsBuffer* buffer = nullptr;
    AudioDsBufferDesc desc{AUDIO_DS_DESC_SIZE, AUDIO_DSB_CTRLVOLUME | AUDIO_DSB_SOFTWARE,
                           44100 * 2, &format, {}};
    ASSERT_EQ(ds->CreateSoundBuffer(desc, &buffer), AUDIO_DS_OK);
    Fill(ds->Mixer(), buffer->Voice(), tone);
    ASSERT_EQ(buffer->SetVolume(volumes[i]), AUDIO_DS_OK);
    m_capture.Clear();
    ASSERT_EQ(buffer->Play(AUDIO_DS_PLAY_LOOPING), AUDIO_DS_OK);
    SysClockAdvance(500);
    ds->Mixer()->CatchUp();
    rms[i] = Rms(m_capture.Samples(), 0, m_capture.Frames(), 0);
    EXPECT_NEAR(Rms(m_capture.Samples(), 0, m_capture.Frames(), 1), rms[i], 1.0) << "centred";
    buffer->Release();
  }
  EXPECT_NEAR(rms[1] / rms[0], 0.5, 0.005);
  ds->Release();
}

TEST_F(AudioTest, LockGivesOneOrTwoRegions) {
  CAudioMixer mixer(&m_capture);
  CAudioVoice* v = mixer.CreateVoice(AudioPcmFormat(2, 44100), 1000, false);
  struct Case {
    std::uint32_t offset, bytes;
    bool ok;
    std::uint32_t size1, size2;
  } cases[] = {{0, 1000, true, 1000, 0}, {800, 400, true, 200, 200}, {100, 100, true, 100, 0},
               {0, 1001, false, 0, 0},   {1000, 4, false, 0, 0}};
  for (const Case& c : cases) {
    void *p1 = nullptr, *p2 = reinterpret_cast<void*>(1);
    std::uint32_t s1 = 0, s2 = 99;
    EXPECT_EQ(mixer.Lock(v, c.offset, c.bytes, &p1, &s1, &p2, &s2), c.ok) << c.offset;
    if (!c.ok)
      continue;
    EXPECT_EQ(s1, c.size1);
    EXPECT_EQ(s2, c.size2);
    EXPECT_EQ(p2 != nullptr, c.size2 != 0);
  }
  EXPECT_EQ(mixer.Release(v), 0);
}

TEST_F(AudioTest, ResampledOneShotEndsAfterItsDuration) {
  CAudioMixer mixer(&m_capture);
  // One second at 22 050 Hz played at its own rate, and at double rate.
  const std::uint32_t rates[] = {0, 44100};
  const std::uint64_t lengths[] = {44100, 22050};
  for (int i = 0; i < 2; ++i) {
    CAudioVoice* v = mixer.CreateVoice(AudioPcmFormat(1, 22050), 44100, false);
    Fill(&mixer, v, Tone(22050, 440, 22050, 0.5f));
    mixer.SetFrequency(v, rates[i]);
    mixer.RecordEvents(true);
    mixer.Play(v, false);
    SysClockAdvance(1100);
    EXPECT_FALSE(mixer.IsPlaying(v));
    const auto events = mixer.TakeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, AUDIO_EVENT_PLAY);
    EXPECT_EQ(events[1].kind, AUDIO_EVENT_END);
    // The end is noted at the close of the 1024-frame block that reached it.
    const std::uint64_t played = events[1].frame - events[0].frame;
    EXPECT_GE(played, lengths[i]);
    EXPECT_LT(played, lengths[i] + 1024);
    mixer.Release(v);
  }
}

TEST_F(AudioTest, LoopingCursorWrapsAndEndOfLoopStops) {
  CAudioMixer mixer(&m_capture);
  CAudioVoice* v = mixer.CreateVoice(AudioPcmFormat(1, 44100), 44100 * 2, false);  // 1 s
  mixer.Play(v, true);
  SysClockAdvance(1500);
  EXPECT_TRUE(mixer.IsPlaying(v));
  EXPECT_EQ(mixer.GetPosition(v), 22050u * 2);
  mixer.SetLooping(v, false);
  SysClockAdvance(400);
  EXPECT_TRUE(mixer.IsPlaying(v));
  SysClockAdvance(200);
  EXPECT_FALSE(mixer.IsPlaying(v));
  mixer.Release(v);
}

TEST_F(AudioTest, ThreeDimensionalGainAndPan) {
  CAudioMixer mixer(&m_capture);
  const auto tone = Tone(44100, 1000.0f, 4410, 0.5f);
  struct Case {
    AudioVec3 position;
    float expectLeft, expectRight;  // relative to a centred sound inside min distance
  } cases[] = {
      {{0, 5, 0}, 1.0f, 1.0f},                       // ahead, inside min
      {{0, 20, 0}, 0.5f, 0.5f},                      // twice the min distance
      {{10, 0, 0}, 0.0f, 1.4142f},                   // to the right (top x front = +x)
      {{-10, 0, 0}, 1.4142f, 0.0f},                  // to the left
      {{0, 2000, 0}, 0.0f, 0.0f},                    // beyond max, muted there
  };
  double reference = 0;
  for (const Case& c : cases) {
    CAudioVoice* v = mixer.CreateVoice(AudioPcmFormat(1, 44100), 4410 * 2, true);
    Fill(&mixer, v, tone);
    mixer.Set3d(v, {c.position, 10.0f, 1000.0f}, true, false);
    mixer.SetListener({0, 0, 0}, {0, 1, 0}, {0, 0, -1}, 1.0f, false);
    m_capture.Clear();
    mixer.Play(v, true);
    SysClockAdvance(100);
    mixer.Release(v);
    const auto s = m_capture.Samples();
    const double l = Rms(s, 0, 4410, 0), r = Rms(s, 0, 4410, 1);
    if (reference == 0)
      reference = l;
    EXPECT_NEAR(l / reference, c.expectLeft, 0.01) << c.position.x << "," << c.position.y;
    EXPECT_NEAR(r / reference, c.expectRight, 0.01) << c.position.x << "," << c.position.y;
  }
}

TEST_F(AudioTest, DeferredSettingsWaitForTheCommit) {
  CAudioMixer mixer(&m_capture);
  CAudioVoice* v = mixer.CreateVoice(AudioPcmFormat(1, 44100), 4410 * 2, true);
  Fill(&mixer, v, Tone(44100, 1000.0f, 4410, 0.5f));
  mixer.SetListener({0, 0, 0}, {0, 1, 0}, {0, 0, -1}, 1.0f, false);
  mixer.Set3d(v, {{0, 5, 0}, 10.0f, 1000.0f}, false, false);
  mixer.Play(v, true);
  mixer.Set3d(v, {{0, 40, 0}, 10.0f, 1000.0f}, false, true);
  m_capture.Clear();
  SysClockAdvance(100);
  mixer.CatchUp();
  const double before = Rms(m_capture.Samples(), 0, 4410, 0);
  mixer.CommitDeferred();
  m_capture.Clear();
  SysClockAdvance(100);
  mixer.CatchUp();
  const double after = Rms(m_capture.Samples(), 0, 4410, 0);
  EXPECT_NEAR(after / before, 0.25, 0.01);
  mixer.Release(v);
}

// The decode thread and the update thread on one voice. Locked memory is
// the voice's own, as on the platform: the writer keeps clear of the play
// cursor. Here the main thread plays at most two of the buffer's ten
// seconds, and the writer fills the second half, which is never played.
TEST_F(AudioTest, TwoThreadsOnOneVoice) {
  CAudioMixer mixer(&m_capture);
  constexpr std::uint32_t BYTES = 10 * 44100 * 4;
  CAudioVoice* v = mixer.CreateVoice(AudioPcmFormat(2, 44100), BYTES, false);
  mixer.Play(v, true);
  mixer.AddRef(v);
  std::thread other([&] {
    for (int i = 0; i < 2000; ++i) {
      void *p1, *p2;
      std::uint32_t s1, s2;
      const std::uint32_t pos = mixer.GetPosition(v);
      if (mixer.Lock(v, BYTES / 2 + pos % (BYTES / 4) / 4 * 4, 400, &p1, &s1, &p2, &s2)) {
        std::memset(p1, 1, s1);
        if (p2)
          std::memset(p2, 1, s2);
      }
      mixer.SetVolume(v, -(i % 3000));
    }
    mixer.Release(v);
  });
  for (int i = 0; i < 2000; ++i) {
    SysClockAdvance(1);
    mixer.SetPan(v, (i % 200) - 100);
    mixer.IsPlaying(v);
  }
  other.join();
  EXPECT_EQ(mixer.LiveVoices(), 1u);
  EXPECT_EQ(mixer.Release(v), 0);
  EXPECT_EQ(mixer.LiveVoices(), 0u);
}

// --- the DirectSound-class face ---------------------------------------------

TEST_F(AudioTest, DsDescriptorSizesAndHardwareVoices) {
  AudioDsGlobal().config.accept36 = false;
  AudioDsGlobal().config.hardware3dVoices = 2;
  CAudioDs* ds = nullptr;
  ASSERT_EQ(AudioDsCreate(&ds), AUDIO_DS_OK);
  const AudioWaveFormat mono = AudioPcmFormat(1, 44100);
  CAudioDsBuffer* b = nullptr;
  AudioDsBufferDesc desc{AUDIO_DS_DESC_SIZE, AUDIO_DSB_HARDWARE | AUDIO_DSB_CTRL3D, 16, &mono, {}};
  EXPECT_EQ(ds->CreateSoundBuffer(desc, &b), AUDIO_DS_ERR_INVALIDPARAM);
  desc.size = AUDIO_DS_DESC_SIZE_OLD;
  CAudioDsBuffer* made[3] = {};
  EXPECT_EQ(ds->CreateSoundBuffer(desc, &made[0]), AUDIO_DS_OK);
  EXPECT_EQ(ds->CreateSoundBuffer(desc, &made[1]), AUDIO_DS_OK);
  EXPECT_EQ(ds->CreateSoundBuffer(desc, &made[2]), AUDIO_DS_ERR_ALLOCATED);
  made[0]->Release();
  EXPECT_EQ(ds->CreateSoundBuffer(desc, &made[2]), AUDIO_DS_OK) << "a released voice is free";
  // A stereo 3-D buffer is refused.
  const AudioWaveFormat stereo = AudioPcmFormat(2, 44100);
  AudioDsBufferDesc bad{AUDIO_DS_DESC_SIZE_OLD, AUDIO_DSB_CTRL3D, 16, &stereo, {}};
  EXPECT_EQ(ds->CreateSoundBuffer(bad, &b), AUDIO_DS_ERR_INVALIDPARAM);
  made[1]->Release();
  made[2]->Release();
  ds->Release();
}

TEST_F(AudioTest, DsInjectedFaults) {
  CAudioDs* ds = nullptr;
  ASSERT_EQ(AudioDsCreate(&ds), AUDIO_DS_OK);
  const AudioWaveFormat mono = AudioPcmFormat(1, 22050);
  AudioDsBufferDesc desc{AUDIO_DS_DESC_SIZE, AUDIO_DSB_CTRLVOLUME, 4000, &mono, {}};
  AudioDsFaults& f = AudioDsGlobal().faults;
  CAudioDsBuffer* b = nullptr;
  f.createError = AUDIO_DS_ERR_NODRIVER;
  f.createCount = 1;
  EXPECT_EQ(ds->CreateSoundBuffer(desc, &b), AUDIO_DS_ERR_NODRIVER);
  ASSERT_EQ(ds->CreateSoundBuffer(desc, &b), AUDIO_DS_OK);
  CAudioDsBuffer* dup = nullptr;
  f.duplicateError = AUDIO_DS_ERR_NODRIVER;
  f.duplicateCount = 1;
  EXPECT_EQ(ds->DuplicateSoundBuffer(b, &dup), AUDIO_DS_ERR_NODRIVER);
  f.playError = AUDIO_DS_ERR_NODRIVER;
  f.playCount = 1;
  EXPECT_EQ(b->Play(0), AUDIO_DS_ERR_NODRIVER);
  f.statusError = AUDIO_DS_ERR_NODRIVER;
  f.statusCount = 1;
  std::uint32_t status = 0;
  EXPECT_EQ(b->GetStatus(&status), AUDIO_DS_ERR_NODRIVER);
  f.lockLostCount = 1;
  void *p1, *p2;
  std::uint32_t s1, s2;
  EXPECT_EQ(b->Lock(0, 100, &p1, &s1, &p2, &s2, 0), AUDIO_DS_ERR_BUFFERLOST);
  EXPECT_EQ(b->Lock(0, 100, &p1, &s1, &p2, &s2, 0), AUDIO_DS_ERR_BUFFERLOST) << "until restored";
  EXPECT_EQ(b->Restore(), AUDIO_DS_OK);
  EXPECT_EQ(b->Lock(0, 100, &p1, &s1, &p2, &s2, 0), AUDIO_DS_OK);
  b->Release();
  ds->Release();
}

TEST_F(AudioTest, DsPropertySetsAreRecordedNotRendered) {
  const AudioGuid set = AudioGuidFromText("A8FA6882-B476-11D3-BDB9-00C0F02DDF87");
  EXPECT_EQ(set[0], 0x82);
  EXPECT_EQ(set[3], 0xA8);
  EXPECT_EQ(set[8], 0xBD);
  AudioDsGlobal().config.propertySupport[set] = AUDIO_DS_SUPPORT_GET | AUDIO_DS_SUPPORT_SET;
  AudioDsGlobal().config.hardware3dVoices = 1;
  CAudioDs* ds = nullptr;
  ASSERT_EQ(AudioDsCreate(&ds), AUDIO_DS_OK);
  const AudioWaveFormat mono = AudioPcmFormat(1, 44100);
  CAudioDsBuffer *soft = nullptr, *hard = nullptr;
  AudioDsBufferDesc desc{AUDIO_DS_DESC_SIZE, AUDIO_DSB_CTRL3D, 16, &mono, {}};
  ASSERT_EQ(ds->CreateSoundBuffer(desc, &soft), AUDIO_DS_OK);
  EXPECT_EQ(soft->QueryPropertySet(), nullptr) << "software buffers have no property sets";
  desc.flags |= AUDIO_DSB_HARDWARE;
  ASSERT_EQ(ds->CreateSoundBuffer(desc, &hard), AUDIO_DS_OK);
  CAudioDsPropertySet* props = hard->QueryPropertySet();
  ASSERT_NE(props, nullptr);
  std::uint32_t support = 0;
  EXPECT_EQ(props->QuerySupport(set, 1, &support), AUDIO_DS_OK);
  EXPECT_EQ(support, 3u);
  EXPECT_NE(props->QuerySupport(AudioGuidFromText("0306A6A8-B224-11D2-99E5-0000E8D8C722"), 1,
                                &support),
            AUDIO_DS_OK);
  const std::uint8_t payload[4] = {1, 2, 3, 4};
  EXPECT_EQ(props->Set(set, 1, payload, 4), AUDIO_DS_OK);
  ASSERT_EQ(AudioDsGlobal().propertyCalls.size(), 1u);
  EXPECT_EQ(AudioDsGlobal().propertyCalls[0].data, std::vector<std::uint8_t>(payload, payload + 4));
  props->Release();
  soft->Release();
  hard->Release();
  ds->Release();
}

// --- the kit face -----------------------------------------------------------

TEST_F(AudioTest, KitChannelsPlayShareAndExpire) {
  AudioKitSystem* sys = nullptr;
  ASSERT_EQ(AudioKitSystemCreate(&sys), AUDIO_KIT_OK);
  ASSERT_EQ(AudioKitSystemInit(sys, 4, 0, nullptr), AUDIO_KIT_OK);
  const auto tone = Tone(44100, 1000.0f, 4410, 0.5f);  // 100 ms
  AudioKitExInfo info{108, 4410 * 2, 1, 44100, AUDIO_KIT_FORMAT_PCM16};
  AudioKitSound* sound = nullptr;
  ASSERT_EQ(AudioKitSystemCreateSound(sys, tone.data(), 0x1849, &info, &sound), AUDIO_KIT_OK);
  AudioKitChannel *a = nullptr, *b = nullptr;
  ASSERT_EQ(AudioKitSystemPlaySound(sys, -1, sound, true, &a), AUDIO_KIT_OK);
  ASSERT_EQ(AudioKitSystemPlaySound(sys, -1, sound, false, &b), AUDIO_KIT_OK);
  EXPECT_NE(a, b);
  SysClockAdvance(50);
  AudioKitSystemUpdate(sys);
  std::uint32_t pos = 0;
  ASSERT_EQ(AudioKitChannelGetPosition(a, &pos, AUDIO_KIT_TIMEUNIT_PCMBYTES), AUDIO_KIT_OK);
  EXPECT_EQ(pos, 0u) << "paused";
  ASSERT_EQ(AudioKitChannelGetPosition(b, &pos, AUDIO_KIT_TIMEUNIT_PCMBYTES), AUDIO_KIT_OK);
  EXPECT_EQ(pos, 2205u * 2);
  SysClockAdvance(100);
  bool playing = true;
  EXPECT_EQ(AudioKitChannelIsPlaying(b, &playing), AUDIO_KIT_ERR_INVALID_HANDLE);
  EXPECT_FALSE(playing);
  EXPECT_EQ(AudioKitChannelSetVolume(b, 0.5f), AUDIO_KIT_ERR_INVALID_HANDLE) << "ended channel";
  // The ended channel's slot is reused under a new handle; the old one stays dead.
  AudioKitChannel* c = nullptr;
  ASSERT_EQ(AudioKitSystemPlaySound(sys, -1, sound, false, &c), AUDIO_KIT_OK);
  EXPECT_NE(c, b);
  EXPECT_EQ(AudioKitChannelSetVolume(b, 0.5f), AUDIO_KIT_ERR_INVALID_HANDLE);
  EXPECT_EQ(AudioKitChannelSetVolume(c, 0.5f), AUDIO_KIT_OK);
  // Releasing the sound keeps the playing channel's data alive.
  EXPECT_EQ(AudioKitSoundRelease(sound), AUDIO_KIT_OK);
  SysClockAdvance(20);
  EXPECT_EQ(AudioKitChannelIsPlaying(c, &playing), AUDIO_KIT_OK);
  EXPECT_EQ(AudioKitSystemRelease(sys), AUDIO_KIT_OK);
}

TEST_F(AudioTest, KitLoopCountZeroEndsTheLoop) {
  AudioKitSystem* sys = nullptr;
  ASSERT_EQ(AudioKitSystemCreate(&sys), AUDIO_KIT_OK);
  ASSERT_EQ(AudioKitSystemInit(sys, 2, 0, nullptr), AUDIO_KIT_OK);
  std::vector<std::int16_t> zero(4410);
  AudioKitExInfo info{108, 4410 * 2, 1, 44100, AUDIO_KIT_FORMAT_PCM16};
  AudioKitSound* sound = nullptr;
  ASSERT_EQ(AudioKitSystemCreateSound(sys, zero.data(), 0x81852, &info, &sound), AUDIO_KIT_OK);
  AudioKitChannel* ch = nullptr;
  ASSERT_EQ(AudioKitSystemPlaySound(sys, -1, sound, false, &ch), AUDIO_KIT_OK);
  bool playing = false;
  SysClockAdvance(250);
  EXPECT_EQ(AudioKitChannelIsPlaying(ch, &playing), AUDIO_KIT_OK);
  EXPECT_TRUE(playing) << "loops";
  EXPECT_EQ(AudioKitChannelSetLoopCount(ch, 0), AUDIO_KIT_OK);
  SysClockAdvance(100);
  AudioKitChannelIsPlaying(ch, &playing);
  EXPECT_FALSE(playing);
  AudioKitSoundRelease(sound);
  AudioKitSystemRelease(sys);
}

}  // namespace
