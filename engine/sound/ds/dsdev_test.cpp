// The DirectSound-class device: faults and their reactions, descriptor
// sizes, speaker modes, hardware voices and reverb payloads.

#include "engine/sound/snddevice.h"
#include "engine/sound/sndsound.h"
#include "engine/sound/sound_testutil.h"

namespace {

const SndWaveFormat MONO{1, 1, 44100, 88200, 2, 16, 0};

class DsDeviceTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    AddFile(u"/snd/blip.mp3", SoundFixture("blip_m44.mp3"));
  }
  // Plays the blip once so that its cache entry is loaded.
  void Warm() {
    HSound h = SndPlay(u"/snd/blip.mp3", SND_TYPE_EFFECT | SND_FLAG_LOOPING);
    ASSERT_TRUE(RunUntil([&] { return SndSoundOf(h) && SndSoundOf(h)->m_buffer; }));
    HandleClose(h);
  }
};

TEST_F(DsDeviceTest, NoDriverTurnsSoundOff) {
  struct Case {
    const char* what;
    void (*inject)(AudioDsFaults*);
  } cases[] = {
      {"create", [](AudioDsFaults* f) { f->createError = AUDIO_DS_ERR_NODRIVER, f->createCount = 9; }},
      {"duplicate",
       [](AudioDsFaults* f) { f->duplicateError = AUDIO_DS_ERR_NODRIVER, f->duplicateCount = 1; }},
      {"play", [](AudioDsFaults* f) { f->playError = AUDIO_DS_ERR_NODRIVER, f->playCount = 1; }},
      {"status",
       [](AudioDsFaults* f) { f->statusError = AUDIO_DS_ERR_NODRIVER, f->statusCount = 1; }},
  };
  for (const Case& c : cases) {
    Start(SND_DEVICE_DSOUND);
    if (std::string(c.what) == "create") {
      c.inject(&AudioDsGlobal().faults);
    } else {
      Warm();
      c.inject(&AudioDsGlobal().faults);
    }
    HSound h = SndPlay(u"/snd/blip.mp3", SND_TYPE_EFFECT);
    ASSERT_TRUE(RunUntil([] { return SndIsNullDevice(); }, 500)) << c.what;
    EXPECT_TRUE(Contains(Log(), u"A serious sound error occurred, turning off sound.")) << c.what;
    EXPECT_FALSE(SndDecodeIsRunning());
    HandleClose(h);
    AudioDsResetState();
  }
}

TEST_F(DsDeviceTest, LostBufferIsRestoredOnce) {
  Start(SND_DEVICE_DSOUND);
  SndDevice* dev = SndGetDevice();
  SndDeviceSound* s = dev->CreateSound(0, &MONO, 1000, nullptr);
  ASSERT_NE(s, nullptr);
  struct Case {
    u32 lostCount;
    bool locked;
  } cases[] = {{0, true}, {1, true}, {2, false}};
  for (const Case& c : cases) {
    AudioDsGlobal().faults.lockLostCount = c.lostCount;
    void *r1, *r2;
    u32 s1, s2;
    EXPECT_EQ(dev->Lock(s, 0, 100, &r1, &s1, &r2, &s2), c.locked) << c.lostCount;
    if (c.locked)
      dev->Unlock(s, r1, s1, r2, s2);
    reinterpret_cast<CAudioDsBuffer*>(s)->Restore();
  }
  dev->ReleaseSound(s);
  Run(20);
  EXPECT_FALSE(SndIsNullDevice()) << "a lost buffer is no lost driver";
}

TEST_F(DsDeviceTest, RefusedLongDescriptorFallsBackForTheRun) {
  AudioDsGlobal().config.accept36 = false;
  Start(SND_DEVICE_DSOUND);
  ASSERT_FALSE(SndIsNullDevice());
  EXPECT_EQ(SndDsDescriptorSize(), 20u);
  Warm();
  const std::vector<u32>& sizes = AudioDsGlobal().descriptorSizesSeen;
  ASSERT_GE(sizes.size(), 3u);
  EXPECT_EQ(sizes[0], 36u);
  for (size_t i = 2; i < sizes.size(); ++i)
    EXPECT_EQ(sizes[i], 20u) << "buffer " << i;
}

TEST_F(DsDeviceTest, CommitExceptionsAreCountedThenLoseTheDevice) {
  struct Case {
    u32 throws;
    bool lost;
  } cases[] = {{1, false}, {2, true}};
  for (const Case& c : cases) {
    Start(SND_DEVICE_DSOUND);
    AudioDsGlobal().faults.commitThrowCount = c.throws;
    for (int i = 0; i < 40 && !SndIsNullDevice(); ++i) {
      SndSetListener({static_cast<float>(i * 100), 0, 0}, {0, 1, 0});
      Run(100, 100);
    }
    EXPECT_EQ(SndIsNullDevice(), c.lost) << c.throws;
    EXPECT_EQ(Contains(Log(), u"Unhandled exception in CommitDeferredSettings()"), c.lost);
    SndShutdown();
    AudioDsResetState();
  }
}

TEST_F(DsDeviceTest, SpeakerModes) {
  struct Case {
    u32 config;
    u32 mode;
  } cases[] = {{3, 1}, {5, 2}, {6, 3}, {7, 4}, {4, 0}, {1, 0}, {0x00050006, 3}};
  for (const Case& c : cases) {
    AudioDsGlobal().config.speakerConfig = c.config;
    Start(SND_DEVICE_DSOUND);
    EXPECT_EQ(SndGetSpeakerMode(), c.mode) << c.config;
    SndShutdown();
  }
  SndSetOptimizeStereo(1);
  Start(SND_DEVICE_DSOUND);
  EXPECT_EQ(AudioDsGlobal().speakerConfigSet, AUDIO_DS_SPEAKER_STEREO);
}

TEST_F(DsDeviceTest, HardwareVoicesAndDuplicates) {
  AudioDsGlobal().config.hardware2dVoices = 40;
  AudioDsGlobal().config.hardware3dVoices = 300;
  SndSetHardware3d(1);
  Start(SND_DEVICE_DSOUND);
  EXPECT_EQ(SndGetDevice()->GetHardware2dVoices(), 40u);
  EXPECT_EQ(SndGetDevice()->GetHardware3dVoices(), 256u) << "counted up to 256";
  EXPECT_EQ(SndGetHardwareMode(), 0);
  EXPECT_EQ(SndGetVoiceLimit(), 44u);
  SndDevice* dev = SndGetDevice();
  SndDeviceSound* s = dev->CreateSound(SND_FLAG_3D, &MONO, 1000, nullptr);
  SndDeviceSound* copy = dev->DuplicateSound(s);
  ASSERT_NE(copy, nullptr) << "a hardware copy";
  EXPECT_EQ(dev->GetHardwareSoundCount(), 1u);
  dev->SetOption(1);  // at most one hardware duplicate
  EXPECT_EQ(dev->DuplicateSound(s), nullptr) << "hardware mode 0 makes no software duplicate";
  dev->ReleaseSound(copy);
  EXPECT_EQ(dev->GetHardwareSoundCount(), 0u);
  dev->SetOption(256);
  dev->ReleaseSound(s);
  SndShutdown();
  SndSetHardware3d(0);
}

TEST_F(DsDeviceTest, Eax5IsAppliedWithEax3Payloads) {
  const char* const sets[] = {
      "57E13437-B932-4AB2-B8BD-5266C1A887EE", "91F9590F-C388-407A-84B0-1BAE0EF71ABC",
      "8F5F7ACA-9608-4965-8137-8213C7B9D9DE", "3C0F5252-9834-46F0-A1D8-5B95C4A00A30",
      "E2EB0EAA-E806-45E7-9F86-06C1571A6FA3", "5EDF82F0-24A7-4F38-8E64-2F09CA05DEE1",
      "A8FA6882-B476-11D3-BDB9-00C0F02DDF87", "A8FA6881-B476-11D3-BDB9-00C0F02DDF87"};
  for (const char* g : sets)
    AudioDsGlobal().config.propertySupport[AudioGuidFromText(g)] = 3;
  AudioDsGlobal().config.hardware3dVoices = 4;
  Start(SND_DEVICE_DSOUND);
  EXPECT_EQ(SndGetDevice()->GetEaxVersion(), 5u);
  EXPECT_EQ(SndDsEaxInUse(), 3u);
  SndSetEax(0);  // resets the environment on the device
  const auto& calls = AudioDsGlobal().propertyCalls;
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().set, AudioGuidFromText("A8FA6882-B476-11D3-BDB9-00C0F02DDF87"));
  ASSERT_EQ(calls.back().data.size(), 112u);
  s32 room;
  std::memcpy(&room, calls.back().data.data() + 12, 4);
  EXPECT_EQ(room, -10000);
  float size;
  std::memcpy(&size, calls.back().data.data() + 4, 4);
  EXPECT_EQ(size, 7.5f);
  // A listener property that fails turns reverb off until the next start.
  AudioDsGlobal().faults.failListenerProperty = true;
  SndSetEax(0);
  EXPECT_EQ(SndDsEaxInUse(), 0u);
}

TEST_F(DsDeviceTest, StereoSoundAskedFor3dPlaysIn2d) {
  AddFile(u"/snd/stereo.mp3", SoundFixture("tone_s22.mp3"));
  Start(SND_DEVICE_DSOUND);
  HSound h = SndPlay3d(u"/snd/stereo.mp3", SND_TYPE_EFFECT, {0, 10, 0}, 1.0f);
  ASSERT_TRUE(RunUntil([&] { return SndSoundOf(h) && SndSoundOf(h)->m_buffer; }));
  EXPECT_FALSE(SndSoundOf(h)->m_info.flags & SND_FLAG_3D);
  EXPECT_FALSE(Contains(Log(), u"CreateSound() failed"));
  HandleClose(h);
}

TEST_F(DsDeviceTest, NoWindowNoDevice) {
  SndSetWindow(nullptr);
  Start(SND_DEVICE_DSOUND);
  EXPECT_TRUE(SndIsNullDevice());
}

}  // namespace
