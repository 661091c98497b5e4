// Playing sounds and the voice management.

#include "engine/sound/sndsound.h"

#include <cmath>

#include "engine/sound/sndcache.h"
#include "engine/sound/sndinternal.h"
#include "engine/sound/sound_testutil.h"
#include "tools/sndasm/sndasm.h"

namespace {

class SndSoundTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    AddFile(u"/snd/blip.mp3", SoundFixture("blip_m44.mp3"));
    AddFile(u"/snd/tone.mp3", SoundFixture("tone1k_m44.mp3"));
    AddFile(u"/snd/stereo.mp3", SoundFixture("tone_s22.mp3"));
  }
  void Categories(const char* text) {
    AddFile(u"/snd/cats.ini", std::vector<u8>(text, text + std::strlen(text)));
    SndLoadCategoryFile(u"/snd/cats.ini");
  }
  HSound Play(const char16_t* name, u32 flags, u32 category, u32 duration = 0,
              SndVec3 position = {0, 0, 0}) {
    SndInfo info;
    info.flags = flags | SND_FLAG_CATEGORY;
    info.categoryId = category;
    info.duration = duration;
    info.position = position;
    info.distanceScale = 1.0f;
    if (flags & SND_FLAG_3D)
      info.flags |= SND_FLAG_DISTANCE_SCALE;
    return SndCreate(name, &info);
  }
  // A listener pass: the listener is set every step, so each pass that is
  // due commits it and allocates voices.
  void RunWithListener(u32 ms, SndVec3 position) {
    for (u32 t = 0; t < ms; t += 10) {
      SndSetListener(position, {0, 1, 0});
      Run(10);
    }
  }
};

TEST_F(SndSoundTest, ActiveCapAdmitsOnlyAHigherClass) {
  Start(SND_DEVICE_MUTE);
  Categories("[many]\nMinSounds=400\nMaxSounds=400\n");
  const u32 many = SndCategoryIdOf("many");
  std::vector<HSound> effects;
  for (int i = 0; i < 255; ++i)
    effects.push_back(Play(u"/snd/blip.mp3", SND_TYPE_EFFECT | SND_FLAG_TIMED, many, 100000));
  Run(50);
  ASSERT_EQ(SndGetStat(0), 255u);
  HSound refused = Play(u"/snd/blip.mp3", SND_TYPE_EFFECT | SND_FLAG_TIMED, many, 100000);
  EXPECT_FALSE(SndIsPlaying(refused)) << "not above the root's class";
  EXPECT_EQ(SndGetStat(0), 255u);
  HSound dialog = Play(u"/snd/blip.mp3", SND_TYPE_DIALOG | SND_FLAG_TIMED, many, 100000);
  EXPECT_TRUE(SndIsPlaying(dialog));
  EXPECT_FALSE(SndIsPlaying(effects[0])) << "the oldest effect at the root made way";
  EXPECT_TRUE(SndIsPlaying(effects[1]));
  EXPECT_EQ(SndGetStat(0), 255u);
  for (HSound h : effects)
    HandleClose(h);
  HandleClose(refused);
  HandleClose(dialog);
}

TEST_F(SndSoundTest, CategoryLimitRefusesAtStart) {
  Start(SND_DEVICE_MUTE);
  Categories("[two]\nMinSounds=2\nMaxSounds=2\n[none]\nMinSounds=0\nMaxSounds=0\n");
  std::vector<HSound> h;
  for (int i = 0; i < 3; ++i)
    h.push_back(Play(u"/snd/blip.mp3", SND_TYPE_EFFECT, SndCategoryIdOf("two")));
  h.push_back(Play(u"/snd/blip.mp3", SND_TYPE_EFFECT, SndCategoryIdOf("none")));
  Run(30);
  EXPECT_TRUE(SndIsPlaying(h[0]));
  EXPECT_TRUE(SndIsPlaying(h[1]));
  EXPECT_FALSE(SndIsPlaying(h[2]));
  EXPECT_FALSE(SndIsPlaying(h[3]));
  EXPECT_EQ(SndCategoryGet(SndCategoryIdOf("two"))->playing, 2);
  for (HSound x : h)
    HandleClose(x);
}

TEST_F(SndSoundTest, HandlesAndLifetimes) {
  Start(SND_DEVICE_MUTE);
  EXPECT_EQ(SndPlay(u"/snd/blip.mp3", SND_FLAG_NO_HANDLE | SND_TYPE_EFFECT), nullptr);
  EXPECT_ASSERT(SndPlay(u"/snd/blip.mp3", SND_FLAG_NO_HANDLE | SND_FLAG_LOOPING),
                "(info.flags & SND_FLAG_LOOPING) == 0");
  EXPECT_ASSERT(SndPlay(u"/snd/blip.mp3", SND_FLAG_STREAMING), "! (flags & NOT_ALLOWED)");
  Run(30);
  EXPECT_EQ(SndGetStat(0), 1u) << "the fire-and-forget sound plays";

  HSound loop = SndPlay(u"/snd/blip.mp3", SND_FLAG_LOOPING | SND_TYPE_EFFECT);
  HSound once = SndPlay(u"/snd/tone.mp3", SND_TYPE_EFFECT);
  Run(30);
  EXPECT_EQ(SndGetStat(0), 3u);
  HandleClose(loop);
  EXPECT_EQ(SndGetStat(0), 2u) << "closing a looping sound's handle stops it";
  HandleClose(once);
  EXPECT_EQ(SndGetStat(0), 2u) << "a one-shot plays on";
  SndSetListener({0, 0, 0}, {0, 1, 0});
  Run(1200);
  EXPECT_EQ(SndGetStat(0), 0u);
}

TEST_F(SndSoundTest, TimedSoundCountsForItsDuration) {
  Start(SND_DEVICE_MUTE);
  SndInfo info;
  info.flags = SND_FLAG_TIMED | SND_TYPE_EFFECT;
  info.duration = 2000;
  HSound h = SndCreate(u"/snd/blip.mp3", &info);
  Run(20);
  ASSERT_TRUE(SndIsPlaying(h));
  Run(1960);
  EXPECT_TRUE(SndIsPlaying(h));
  Run(40);
  EXPECT_FALSE(SndIsPlaying(h));
  HandleClose(h);
}

TEST_F(SndSoundTest, StereoIn3dPlaysAs2dAndPositionsMoveOnlyMovables) {
  Start(SND_DEVICE_MUTE);
  HSound stereo = SndPlay3d(u"/snd/stereo.mp3", SND_TYPE_EFFECT, {0, 10, 0}, 1.0f);
  HSound fixed = SndPlay3d(u"/snd/blip.mp3", SND_TYPE_EFFECT | SND_FLAG_LOOPING, {0, 10, 0}, 1.0f);
  HSound movable = SndPlay3d(u"/snd/blip.mp3", SND_TYPE_EFFECT | SND_FLAG_LOOPING | SND_FLAG_MOVABLE,
                             {0, 10, 0}, 1.0f);
  Run(30);
  ASSERT_TRUE(SndIsPlaying(stereo));
  EXPECT_FALSE(SndSoundOf(stereo)->m_info.flags & SND_FLAG_3D);
  ASSERT_TRUE(SndIsPlaying(stereo));
  ASSERT_TRUE(SndIsPlaying(fixed) && SndIsPlaying(movable));
  EXPECT_EQ(SndSoundOf(fixed)->m_info.position.x, 0.0f);
  EXPECT_TRUE(SndSetPosition(movable, {10, 10, 0}));
  EXPECT_EQ(SndSoundOf(movable)->m_info.position.x, 0.0f) << "a move below the threshold";
  EXPECT_TRUE(SndSetPosition(movable, {100, 10, 0}));
  EXPECT_EQ(SndSoundOf(movable)->m_info.position.x, 100.0f);
  HSound far = SndPlay3d(u"/snd/blip.mp3", SND_TYPE_EFFECT, {500000, 0, 0}, 1.0f);
  Run(10);
  EXPECT_FALSE(SndIsPlaying(far)) << "a one-shot out of hearing range does not start";
  for (HSound h : {stereo, fixed, movable, far})
    HandleClose(h);
}

TEST_F(SndSoundTest, NearestLoopingSoundsOfACategoryPlay) {
  Start(SND_DEVICE_MUTE);
  Categories("[amb]\nMinSounds=1\nMaxSounds=1\n[quiet]\nMinSounds=0\nMaxSounds=0\n");
  const u32 amb = SndCategoryIdOf("amb");
  HSound a = Play(u"/snd/blip.mp3", SND_FLAG_LOOPING | SND_FLAG_3D, amb, 0, {0, 100, 0});
  HSound b = Play(u"/snd/blip.mp3", SND_FLAG_LOOPING | SND_FLAG_3D, amb, 0, {0, 1000, 0});
  HSound c = Play(u"/snd/blip.mp3", SND_FLAG_LOOPING | SND_FLAG_3D, SndCategoryIdOf("quiet"), 0,
                  {0, 50, 0});
  HSound d = Play(u"/snd/blip.mp3", SND_FLAG_LOOPING | SND_FLAG_3D, amb, 0, {0, 500000, 0});
  RunWithListener(200, {0, 0, 0});
  EXPECT_FALSE(SndSoundOf(a)->isVirtual);
  EXPECT_TRUE(SndSoundOf(b)->isVirtual);
  EXPECT_TRUE(SndSoundOf(c)->isVirtual) << "its category allows none";
  EXPECT_TRUE(SndSoundOf(d)->isVirtual) << "beyond hearing range";
  RunWithListener(200, {0, 1000, 0});
  EXPECT_TRUE(SndSoundOf(a)->isVirtual);
  EXPECT_FALSE(SndSoundOf(b)->isVirtual) << "now the nearer one";
  for (HSound h : {a, b, c, d})
    EXPECT_TRUE(SndIsPlaying(h)) << "virtual sounds live on";
  for (HSound h : {a, b, c, d})
    HandleClose(h);
}

TEST_F(SndSoundTest, StopWithAndWithoutFade) {
  Start(SND_DEVICE_DSOUND);
  CAudioMixer* mixer = AudioDsGlobal().mixer;
  struct Case {
    u32 fade;
    u32 silentAfter;  // ms after the stop when the voice is silent
  } cases[] = {{0, 0}, {500, 500}};
  for (const Case& c : cases) {
    HSound h = SndPlay(u"/snd/blip.mp3", SND_FLAG_LOOPING | SND_TYPE_EFFECT);
    Run(30);
    CSoundImp* s = SndSoundOf(h);
    ASSERT_TRUE(s && s->m_buffer);
    CAudioVoice* voice = reinterpret_cast<CAudioDsBuffer*>(s->m_buffer)->Voice();
    mixer->AddRef(voice);
    SndStop(h, c.fade);
    EXPECT_FALSE(SndIsPlaying(h)) << "the sound object is gone at once";
    if (c.fade) {
      Run(c.fade - 50);
      EXPECT_TRUE(mixer->IsPlaying(voice)) << "still fading";
      EXPECT_LT(mixer->VoiceVolume(voice), -1000);
    }
    Run(200);
    EXPECT_FALSE(mixer->IsPlaying(voice)) << c.fade;
    mixer->Release(voice);
    HandleClose(h);
  }
}

TEST_F(SndSoundTest, CapturedToneFollowsTheSoundVolume) {
  Start(SND_DEVICE_DSOUND);
  SndSetTypeVolume(SND_TYPE_EFFECT, 1.0f);
  double rms[2];
  const float volumes[2] = {1.0f, 0.5f};
  for (int i = 0; i < 2; ++i) {
    HSound h = SndPlay(u"/snd/tone.mp3", SND_FLAG_LOOPING | SND_TYPE_EFFECT);
    SndSetVolume(h, volumes[i]);
    Run(100);
    m_capture.Clear();
    Run(500);
    const std::vector<s16> s = m_capture.Samples();
    double sum = 0;
    for (size_t k = 0; k < s.size(); k += 2)
      sum += double(s[k]) * s[k];
    rms[i] = std::sqrt(sum / (s.size() / 2));
    HandleClose(h);
    Run(20);
  }
  EXPECT_GT(rms[0], 10000.0) << "a tone of half full scale";
  EXPECT_NEAR(rms[1] / rms[0], 0.5, 0.005);
}

TEST_F(SndSoundTest, LevelMeterFollowsPlayback) {
  Start(SND_DEVICE_MUTE);
  HSound plain = SndPlay(u"/snd/tone.mp3", SND_FLAG_LOOPING | SND_TYPE_EFFECT);
  // The meter belongs to the entry: the first request of a file decides.
  AddFile(u"/snd/tone2.mp3", SoundFixture("tone1k_m44.mp3"));
  HSound metered = SndPlay(u"/snd/tone2.mp3", SND_FLAG_LOOPING | SND_TYPE_EFFECT | SND_FLAG_FILTER);
  ASSERT_TRUE(RunUntil([&] { return SndGetStat(0) == 2; }));
  Run(500);
  EXPECT_EQ(SndGetScriptValue(plain), 0.0f);
  const float level = SndGetScriptValue(metered);
  EXPECT_GT(level, 0.05f) << "a tone of half full scale";
  EXPECT_LE(level, 0.4f);
  HandleClose(plain);
  HandleClose(metered);
}

TEST_F(SndSoundTest, ChangingHardware3dRestartsTheDeviceKeepingScripts) {
  std::vector<u8> code = {2, 100, 0, 0, 0, 11, 9, 0, 0};  // wait 100 ms, forever
  AddFile(u"/snd/idle.scr", SndAsmBuildFile({}, code));
  Start(SND_DEVICE_DSOUND);
  HSound script = SndPlay(u"/snd/idle.scr", SND_TYPE_EFFECT);
  HSound plain = SndPlay(u"/snd/blip.mp3", SND_FLAG_LOOPING | SND_TYPE_EFFECT);
  ASSERT_TRUE(RunUntil([&] { return SndGetStat(2) == 1 && SndGetStat(0) == 1; }));
  SndSetHardware3d(1);
  EXPECT_EQ(SndGetDevice(), SndDsDevice());
  EXPECT_TRUE(SndIsPlaying(script)) << "scripted sounds stay";
  EXPECT_FALSE(SndIsPlaying(plain)) << "other sounds go";
  Run(300);
  EXPECT_TRUE(SndIsPlaying(script));
  SndSetHardware3d(0);
  EXPECT_EQ(SndGetDevice(), SndDsDevice()) << "the option chose this device";
  EXPECT_TRUE(SndIsPlaying(script));
  HandleClose(script);
  HandleClose(plain);
}

TEST_F(SndSoundTest, VolumeEnvelopeReachesTheDevice) {
  Start(SND_DEVICE_DSOUND);
  SndSetTypeVolume(SND_TYPE_EFFECT, 1.0f);
  SndInfo info;
  info.flags = SND_FLAG_LOOPING | SND_TYPE_EFFECT | SND_FLAG_VOLUME_ENVELOPE | SND_FLAG_VOLUME_OFFSET;
  info.volumeEnvelope.AddKey(0, 0);
  info.volumeEnvelope.AddKey(-2000, 1000);
  HSound h = SndCreate(u"/snd/blip.mp3", &info);
  ASSERT_TRUE(RunUntil([&] { return SndSoundOf(h) && SndSoundOf(h)->m_buffer; }));
  CSoundImp* s = SndSoundOf(h);
  CAudioVoice* voice = reinterpret_cast<CAudioDsBuffer*>(s->m_buffer)->Voice();
  Run(500);
  EXPECT_NEAR(AudioDsGlobal().mixer->VoiceVolume(voice), -1000, 100);
  Run(600);
  EXPECT_EQ(AudioDsGlobal().mixer->VoiceVolume(voice), -2000);
  EXPECT_FALSE(s->m_info.flags & SND_FLAG_VOLUME_ENVELOPE) << "done after its last key";
  HandleClose(h);
}

}  // namespace
