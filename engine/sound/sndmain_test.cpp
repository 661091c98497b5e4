// The sound core: settings, listener, headroom, volumes, faders and keyed
// values; millibel conversion and envelopes.

#include "engine/sound/sndmain.h"

#include "engine/sound/sndcache.h"
#include "engine/sound/sndsound.h"
#include "engine/sound/sound_testutil.h"

namespace {

TEST(SndUtility, MillibelConversions) {
  struct Case {
    float volume;
    s32 millibels;
  } cases[] = {{1.0f, 0},       {0.8f, -193},     {0.5f, -602},
               {0.01f, -4000},  {0.0099f, -10000}, {0.0f, -10000}};
  for (const Case& c : cases)
    EXPECT_EQ(SndVolumeToMillibels(c.volume), c.millibels) << c.volume;
  EXPECT_FLOAT_EQ(SndMillibelsToVolume(-2000), 0.1f);
  EXPECT_FLOAT_EQ(SndMillibelsToVolume(0), 1.0f);
  EXPECT_ASSERT(SndVolumeToMillibels(1.5f), "volume <= 1.0f");
  EXPECT_ASSERT(SndVolumeToMillibels(-0.1f), "volume >= 0.0f");
}

TEST(SndUtility, EnvelopeKeysAndEvaluation) {
  SndVolumeEnvelope env;
  EXPECT_TRUE(env.AddKey(0, 0));
  EXPECT_TRUE(env.AddKey(-1000, 1000));
  const s32 expected[] = {-250, -500, -750, -1000, -1000};
  for (s32 e : expected)
    EXPECT_EQ(env.Evaluate(250), e);
  EXPECT_TRUE(env.IsDone());

  SndVolumeEnvelope late;
  EXPECT_TRUE(late.AddKey(5, 100));
  ASSERT_EQ(late.Keys().size(), 2u);
  EXPECT_EQ(late.Keys()[0].time, 0u);
  EXPECT_EQ(late.Keys()[0].value, 5);
  EXPECT_FALSE(late.AddKey(7, 50)) << "times never decrease";
  EXPECT_TRUE(late.AddKey(9, 100)) << "equal times are allowed";

  SndFloatEnvelope pan;
  pan.AddKey(-1.0f, 0);
  pan.AddKey(1.0f, 400);
  EXPECT_FLOAT_EQ(pan.Evaluate(100), -0.5f);
}

class SndCoreTest : public SoundTest {};

TEST_F(SndCoreTest, QualityIsClamped) {
  struct Case {
    s32 set, expect;
  } cases[] = {{7, 4}, {-1, 0}, {3, 3}, {4, 4}, {0, 0}, {2, 2}, {100, 4}};
  for (const Case& c : cases) {
    SndSetQuality(c.set);
    EXPECT_EQ(SndGetQuality(), c.expect) << c.set;
    EXPECT_EQ(SndGetUpdateInterval(), SND_QUALITY_PRESETS[c.expect].updateInterval);
    EXPECT_EQ(SndGetVoiceLimit(), SND_QUALITY_VOICE_LIMITS[c.expect]) << "software mode";
  }
}

TEST_F(SndCoreTest, ListenerMovesAndTurnsOnlyPastTheThresholds) {
  SndSetQuality(2);  // 24 units, 12 degrees
  struct Case {
    SndVec3 position, forward;
    bool replaced;
  } cases[] = {
      {{24, 0, 0}, {0, 1, 0}, false},      // exactly the threshold distance
      {{24.01f, 0, 0}, {0, 1, 0}, true},   // beyond it
      {{24.01f, 0, 0}, {0, -1, 0}, false}, // a half turn counts as none
      {{24.01f, 0, 0}, {1, 0, 0}, true},   // a quarter turn
  };
  for (const Case& c : cases) {
    const SndVec3 before = *SndGetListenerPosition();
    const SndVec3 beforeForward = *SndGetListenerForward();
    SndSetListener(c.position, c.forward);
    const SndVec3 after = *SndGetListenerPosition();
    const SndVec3 afterForward = *SndGetListenerForward();
    if (c.replaced) {
      EXPECT_EQ(after.x, c.position.x);
      EXPECT_EQ(afterForward.x, c.forward.x);
    } else {
      EXPECT_EQ(after.x, before.x);
      EXPECT_EQ(afterForward.y, beforeForward.y);
    }
  }
}

TEST_F(SndCoreTest, ElapsedTimeOfAStallIsCapped) {
  Start(SND_DEVICE_MUTE);
  SysClockAdvance(5000);
  SndFrameUpdate();
  EXPECT_EQ(SndGetElapsed(), 200u);
  SysClockAdvance(30);
  SndFrameUpdate();
  EXPECT_EQ(SndGetElapsed(), 30u);
}

TEST_F(SndCoreTest, HeadroomFallsAndRisesWithinItsRates) {
  AddFile(u"/snd/cats.ini", {});
  const char ini[] = "[lots]\nMinSounds=100\nMaxSounds=100\n";
  m_io.m_disk[u"/snd/cats.ini"].assign(ini, ini + sizeof(ini) - 1);
  AddFile(u"/snd/blip.mp3", SoundFixture("blip_m44.mp3"));
  Start(SND_DEVICE_MUTE);
  SndLoadCategoryFile(u"/snd/cats.ini");
  ASSERT_EQ(SndGetVoiceLimit(), 44u);
  std::vector<HSound> sounds;
  for (int i = 0; i < 22; ++i) {
    SndInfo info;
    info.flags = SND_FLAG_LOOPING | SND_TYPE_EFFECT | SND_FLAG_CATEGORY;
    info.categoryId = SndCategoryIdOf("lots");
    sounds.push_back(SndCreate(u"/snd/blip.mp3", &info));
  }
  while (SndGetStat(0) != 22)
    Run(10);
  SndSetHeadroomForTest(1.0f);
  // Falling toward 0.5 by the distance (at most 0.5) per second; it stops
  // within 0.1 of the target.
  const float falling[] = {0.95f, 0.905f, 0.8645f, 0.82805f};
  for (float expect : falling) {
    Run(100, 100);
    EXPECT_NEAR(SndGetHeadroom(), expect, 1e-4);
  }
  Run(5000, 100);
  const float settled = SndGetHeadroom();
  EXPECT_NEAR(settled, 0.6f, 0.01f);
  Run(1000, 100);
  EXPECT_EQ(SndGetHeadroom(), settled) << "no change inside the dead band";
  for (HSound h : sounds)
    HandleClose(h);
  Run(100, 100);
  ASSERT_EQ(SndGetStat(0), 0u);
  SndSetHeadroomForTest(0.5f);
  Run(100, 100);
  EXPECT_NEAR(SndGetHeadroom(), 0.503f, 1e-4) << "rises by at most 0.03 per second";
  SndSetHeadroomForTest(0.9f);
  Run(100, 100);
  EXPECT_NEAR(SndGetHeadroom(), 0.9f, 1e-6) << "within the dead band of the target";
}

TEST_F(SndCoreTest, TypeVolumesAndEffectiveVolume) {
  SndSetTypeVolume(3, 1.5f);
  EXPECT_EQ(SndGetTypeLevel(3), 0);
  SndSetTypeVolume(3, 0.005f);
  EXPECT_EQ(SndGetTypeLevel(3), -10000);
  SndSetTypeVolume(1, 0.8f);
  struct Case {
    s32 volumeOffset, volume, category;
    u32 flags;
    s32 expect;
  } cases[] = {
      {-300, 0, 0, SND_TYPE_EFFECT, -493},
      {-300, 0, 1000, SND_TYPE_EFFECT | SND_FLAG_CATEGORY, 0},
      {-300, 0, 1000, SND_TYPE_EFFECT, -493},  // the category counts only with its flag
      {-9000, -2000, 0, SND_TYPE_EFFECT, -10000},
  };
  for (const Case& c : cases) {
    SndInfo info;
    info.flags = c.flags;
    info.volumeOffset = c.volumeOffset;
    info.volume = c.volume;
    EXPECT_EQ(SndComputeEffectiveVolume(info, c.category), c.expect);
  }
  SndInfo info;
  info.flags = SND_TYPE_EFFECT;
  SndSetGlobalParam(0);
  EXPECT_EQ(SndComputeEffectiveVolume(info, 0), -10000) << "inactive, no global focus";
  SndSetGlobalFocus(1);
  EXPECT_EQ(SndComputeEffectiveVolume(info, 0), -193);
  SndSetGlobalFocus(0);
  SndSetGlobalParam(1);
  EXPECT_EQ(SndComputeEffectiveVolume(info, 0), -193);
}

TEST_F(SndCoreTest, FadersFollowTheirTimes) {
  Start(SND_DEVICE_MUTE);
  SndSetTypeVolume(2, 1.0f);
  // Quality 2 updates the faders every 40 ms.
  SndSetTypeScale(2, 0.5f, 0);
  Run(40, 40);
  EXPECT_EQ(SndGetTypeLevel(2), -602);
  SndSetTypeScale(2, 1.0f, 0);
  Run(40, 40);
  ASSERT_EQ(SndGetTypeLevel(2), 0);
  SndSetTypeScale(2, 0.0f, 800);
  struct Step {
    u32 at;
    s32 level;
  } steps[] = {{200, -249}, {400, -602}, {600, -1204}, {800, -10000}, {1000, -10000}};
  u32 now = 0;
  for (const Step& s : steps) {
    Run(s.at - now, 40);
    now = s.at;
    EXPECT_NEAR(SndGetTypeLevel(2), s.level, 30) << s.at << " ms";
  }
  // A master volume below 1 is applied again on top of a fade's start.
  SndSetTypeScale(2, 1.0f, 0);
  SndSetMasterVolume(0.5f);
  Run(40, 40);
  EXPECT_EQ(SndGetTypeLevel(2), -602);
}

TEST_F(SndCoreTest, KeyedValuesAndHooks) {
  EXPECT_EQ(SndGetValue(0x1234), 0);
  SndSetValue(0x1234, 7);
  EXPECT_EQ(SndGetValue(0x1234), 7);
  SndSetMusicMood(3, 4);
  EXPECT_EQ(SndGetMusicMood(), 3);
  EXPECT_EQ(SndGetValue(SND_KEY_MUSIC_VALUE), 4);
  static u32 called = 0;
  SndRegisterValueHook([](u32 user) { called += user; }, 99, 5);
  SndCallValueHook(99);
  SndCallValueHook(98);
  EXPECT_EQ(called, 5u);
  SndUnregisterValueHook(99);
  SndCallValueHook(99);
  EXPECT_EQ(called, 5u);
  EXPECT_ASSERT(SndRegisterValueHook(nullptr, 1, 0), "fn");
}

TEST_F(SndCoreTest, NullOptionStartsNothing) {
  SndSet3dParameters(1.0f, 1.0f, 2.0f, 3.0f);
  Start(SND_DEVICE_NULL);
  EXPECT_TRUE(SndIsNullDevice());
  EXPECT_FALSE(SndDecodeIsRunning());
  EXPECT_EQ(SndGetAudibleRangeSquared(), 36.0f) << "3-D parameters left as they were";
  HSound h = SndPlay(u"/snd/none.mp3", 0);
  ASSERT_NE(h, nullptr) << "a handle without a sound";
  EXPECT_FALSE(SndIsPlaying(h));
  HandleClose(h);
}

TEST_F(SndCoreTest, AutomaticChoiceFollowsTheHardwareMode) {
  Start(SND_DEVICE_AUTO);
  EXPECT_EQ(SndGetDevice(), SndFmodDevice()) << "software mode at first";
  SndShutdown();
  SndSetHardware3d(1);
  EXPECT_NE(SndGetHardwareMode(), 2);
  Start(SND_DEVICE_AUTO);
  EXPECT_EQ(SndGetDevice(), SndDsDevice());
  SndShutdown();
  SndSetHardware3d(0);
  EXPECT_EQ(SndGetHardwareMode(), 2);
}

TEST_F(SndCoreTest, DeviceThatFailsToOpenTurnsSoundOff) {
  AudioDsGlobal().config.available = false;
  Start(SND_DEVICE_DSOUND);
  EXPECT_TRUE(SndIsNullDevice());
  EXPECT_TRUE(Contains(Log(), u"Sound failed to init"));
}

}  // namespace
