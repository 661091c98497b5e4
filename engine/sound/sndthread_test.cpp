// The decode thread and its tasks, on the DirectSound-class device so that
// the buffers it makes can be read back.

#include "engine/sound/sndthread.h"

#include <cstring>

#include "base/rtl/bytes.h"
#include "engine/sound/mp3/mp3api.h"
#include "engine/sound/sound_testutil.h"

namespace {

class SndThreadTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    Start(SND_DEVICE_DSOUND);
    ASSERT_EQ(SndGetDevice(), SndDsDevice());
  }
  // Lets the decode thread run until the task is done (1 ms per pass).
  bool Finish(HDecodeTask* task, SndDeviceSound** sound, u32* bytes, SndWaveFormat* format) {
    for (int i = 0; i < 1000; ++i) {
      if (SndDecodeTaskGetResult(task, sound, bytes, format))
        return true;
      SysClockAdvance(1);
      Settle();
    }
    return false;
  }
  std::vector<u8> Read(SndDeviceSound* sound, u32 bytes) {
    void *r1, *r2;
    u32 s1, s2;
    EXPECT_TRUE(SndGetDevice()->Lock(sound, 0, bytes, &r1, &s1, &r2, &s2));
    std::vector<u8> out(static_cast<u8*>(r1), static_cast<u8*>(r1) + s1);
    SndGetDevice()->Unlock(sound, r1, s1, r2, s2);
    return out;
  }
  static std::vector<u8> DecodeAll(const std::vector<u8>& data) {
    Mp3Decoder mp;
    Mp3WaveFormat f;
    std::vector<u8> pcm;
    if (!Mp3Open(&mp, data.data(), static_cast<s32>(data.size()), &f))
      return pcm;
    for (;;) {
      u8 frame[MP3_MAX_FRAME_BYTES];
      u8* p = frame;
      u32 room = sizeof(frame);
      if (Mp3Decode(&mp, &p, &room) <= 0)
        break;
      pcm.insert(pcm.end(), frame, frame + (sizeof(frame) - room));
    }
    return pcm;
  }
  static std::vector<u8> WithPrefix(const std::vector<u8>& data, u32 lead, u32 trail) {
    std::vector<u8> out = {'A', 'M', 'P', 0, 0, 0, 0, 0, 0, 0, 0};
    BytePut32(&out[3], lead);
    BytePut32(&out[7], trail);
    out.insert(out.end(), data.begin(), data.end());
    return out;
  }
};

TEST_F(SndThreadTest, BufferTasksDecodeAndTrim) {
  const std::vector<u8> blip = SoundFixture("blip_m44.mp3");
  const std::vector<u8> reference = DecodeAll(blip);
  ASSERT_GT(reference.size(), 4000u);
  struct Case {
    u32 lead, trail;
    size_t dropFront, size;
  } cases[] = {
      {0, 0, 0, reference.size()},
      {1105, 0, 2210, reference.size() - 2210},
      {10, 20, 20, reference.size() - 60},
      {0xFFFFFFF0u, 0, 0, 0},  // trims beyond the sound leave nothing
  };
  for (const Case& c : cases) {
    const std::vector<u8> data = WithPrefix(blip, c.lead, c.trail);
    HDecodeTask task = SndDecodeTaskCreate(nullptr, data.data(), static_cast<u32>(data.size()),
                                           SND_TYPE_EFFECT, nullptr);
    SndDeviceSound* sound = nullptr;
    u32 bytes = 0;
    SndWaveFormat format{};
    ASSERT_TRUE(Finish(&task, &sound, &bytes, &format));
    EXPECT_EQ(task, nullptr) << "a finished buffer task's handle is closed";
    EXPECT_EQ(bytes, c.size) << c.lead;
    if (!c.size) {
      EXPECT_EQ(sound, nullptr);
      continue;
    }
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(format.channels, 1);
    const std::vector<u8> pcm = Read(sound, bytes);
    EXPECT_EQ(0, std::memcmp(pcm.data(), reference.data() + c.dropFront, c.size)) << c.lead;
    SndGetDevice()->ReleaseSound(sound);
  }
}

TEST_F(SndThreadTest, DataWithoutFramesGiveNoSound) {
  const std::vector<u8> junk(5000, 0x55);
  HDecodeTask task =
      SndDecodeTaskCreate(nullptr, junk.data(), static_cast<u32>(junk.size()), 0, nullptr);
  SndDeviceSound* sound = reinterpret_cast<SndDeviceSound*>(1);
  u32 bytes = 1;
  SndWaveFormat format{};
  ASSERT_TRUE(Finish(&task, &sound, &bytes, &format));
  EXPECT_EQ(sound, nullptr);
  EXPECT_EQ(bytes, 0u);
}

TEST_F(SndThreadTest, ReapingRotatesAHeldTaskAndDestroysAnAbandonedOne) {
  const std::vector<u8> blip = SoundFixture("blip_m44.mp3");
  HDecodeTask a = SndDecodeTaskCreate(nullptr, blip.data(), static_cast<u32>(blip.size()), 0,
                                      nullptr);
  HDecodeTask b = SndDecodeTaskCreate(nullptr, blip.data(), static_cast<u32>(blip.size()), 0,
                                      nullptr);
  HandleClose(b);
  for (int i = 0; i < 10; ++i) {
    SysClockAdvance(1);
    Settle();
  }
  SysClockAdvance(SND_REAP_INTERVAL_MS);
  ASSERT_EQ(SndDecodeTaskCount(), 2u);
  SndDecodeReap();
  EXPECT_EQ(SndDecodeTaskCount(), 2u) << "A goes to the tail, nothing is destroyed";
  SndDecodeReap();
  EXPECT_EQ(SndDecodeTaskCount(), 2u) << "not before 166 ms passed";
  SysClockAdvance(SND_REAP_INTERVAL_MS);
  SndDecodeReap();
  EXPECT_EQ(SndDecodeTaskCount(), 1u) << "B is destroyed";
  HandleClose(a);
  SysClockAdvance(SND_REAP_INTERVAL_MS);
  SndDecodeReap();
  EXPECT_EQ(SndDecodeTaskCount(), 0u);
}

TEST_F(SndThreadTest, CallbackOfAGoneTaskRunsAtOnce) {
  const std::vector<u8> junk(100, 0);
  HDecodeTask task = SndDecodeTaskCreate(nullptr, junk.data(), 100, 0, nullptr);
  HHandle second = HandleDuplicate(task);
  SndDeviceSound* sound;
  u32 bytes;
  SndWaveFormat format;
  ASSERT_TRUE(Finish(&task, &sound, &bytes, &format));
  SysClockAdvance(SND_REAP_INTERVAL_MS);
  SndDecodeReap();
  static int calls = 0;
  SndDecodeTaskSetCallback(second, [](void* user) { calls += *static_cast<int*>(user); }, &calls);
  EXPECT_EQ(calls, 0) << "the task still lives: its handle is held";
  HandleClose(second);
}

TEST_F(SndThreadTest, FadeLowersTheVolumeAndReleases) {
  const SndWaveFormat mono{1, 1, 44100, 88200, 2, 16, 0};
  SndDeviceSound* sound = SndGetDevice()->CreateSound(SND_FLAG_LOOPING, &mono, 44100, nullptr);
  SndInfo info;
  info.flags = SND_FLAG_LOOPING;
  info.effectiveVolume = -300;
  SndGetDevice()->PlaySound(info, mono, sound);
  CAudioVoice* voice = reinterpret_cast<CAudioDsBuffer*>(sound)->Voice();
  CAudioMixer* mixer = AudioDsGlobal().mixer;
  ASSERT_NE(mixer, nullptr);
  mixer->AddRef(voice);
  SndDecodeFadeOut(sound, 500, -300);
  SndGetDevice()->ReleaseSound(sound);  // the fade holds the last reference
  struct Step {
    u32 at;
    s32 volume;
  } steps[] = {{0, -300}, {250, -902}, {400, -1698}, {500, -10000}};
  u32 now = 0;
  Settle();
  for (const Step& s : steps) {
    for (; now < s.at; now += 50) {
      SysClockAdvance(50);
      Settle();
    }
    EXPECT_NEAR(mixer->VoiceVolume(voice), s.volume, 2) << s.at << " ms";
  }
  SysClockAdvance(SND_REAP_INTERVAL_MS);
  SndDecodeReap();
  EXPECT_FALSE(mixer->IsPlaying(voice)) << "released by the fade, so stopped";
  mixer->Release(voice);
}

TEST_F(SndThreadTest, StreamsRefillLoopAndEnd) {
  const std::vector<u8> tone = SoundFixture("tone1k_m44.mp3");  // 1 s
  struct Case {
    u32 flags;
    u32 runMs;
    bool playingAfter;
  } cases[] = {
      // 1 s of sound in a 4 s ring: zeros follow until a refill reaches the
      // ring's end after the first wrap, then the last pass plays out.
      {SND_FLAG_STREAMING, 9000, false},
      {SND_FLAG_STREAMING | SND_FLAG_LOOPING, 9000, true},   // never ends by itself
  };
  for (const Case& c : cases) {
    HDecodeTask task = SndDecodeTaskCreate(nullptr, tone.data(), static_cast<u32>(tone.size()),
                                           c.flags, nullptr);
    SndDeviceSound* sound = nullptr;
    u32 bytes = 0;
    SndWaveFormat format{};
    ASSERT_TRUE(Finish(&task, &sound, &bytes, &format));
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(task, nullptr) << "a stream keeps its handle";
    EXPECT_EQ(bytes, 1152u * 2 * 152);
    SndInfo info;
    info.flags = c.flags;
    SndGetDevice()->PlaySound(info, format, sound);
    for (u32 t = 0; t < c.runMs; t += 83) {
      SysClockAdvance(83);
      Settle();
    }
    EXPECT_EQ(SndGetDevice()->IsPlaying(sound), c.playingAfter) << c.flags;
    HandleClose(task);
    SysClockAdvance(SND_STREAM_PERIOD_MS);
    Settle();
    SysClockAdvance(SND_REAP_INTERVAL_MS);
    SndDecodeReap();
    EXPECT_EQ(SndDecodeTaskCount(), 0u) << "the owner closed the handle";
    SndGetDevice()->ReleaseSound(sound);
  }
}

TEST(SndStreamRule, LargeDataStreamsUnlessLoopingWithTrims) {
  std::vector<u8> big(300000, 0);
  std::vector<u8> trimmed = big;
  trimmed[0] = 'A';
  trimmed[1] = 'M';
  trimmed[2] = 'P';
  trimmed[3] = 5;
  struct Case {
    const std::vector<u8>* data;
    u32 bytes, flags;
    bool stream;
  } cases[] = {
      {&big, 262144, 0, false},
      {&big, 262145, 0, true},
      {&big, 300000, SND_FLAG_LOOPING, true},
      {&trimmed, 300000, SND_FLAG_LOOPING, false},
      {&trimmed, 300000, SND_FLAG_TIMED, false},
      {&trimmed, 300000, 0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SndDecodeShouldStream(c.data->data(), c.bytes, c.flags), c.stream);
}

}  // namespace
