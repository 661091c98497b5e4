// Environments: the listener blend and the per-sound occlusion.

#include "engine/sound/sndeax.h"

#include "engine/sound/mapseam.h"
#include "engine/sound/sndsound.h"
#include "engine/sound/sound_testutil.h"
#include "tools/sndasm/sndasm.h"

namespace {

class SndEaxTest : public SoundTest {
 protected:
  void TearDown() override {
    SndSetMapSightForTest(nullptr);
    SoundTest::TearDown();
  }
  void AddText(const std::u16string& path, const char* text) {
    AddFile(path, std::vector<u8>(text, text + std::strlen(text)));
  }
  // A script that names environment `index` and keeps running.
  HSound Source(s32 index) {
    std::vector<u8> code;
    std::string error;
    const std::string text = "push " + std::to_string(index) +
                             "\nenvironment\nloop: push 100\nwait\njmp loop\n";
    EXPECT_TRUE(SndAsmAssemble(text, &code, &error)) << error;
    const std::u16string path = u"/snd/env" + std::u16string(1, u'0' + index) + u".scr";
    AddFile(path, SndAsmBuildFile({}, code));
    return SndPlay(path.c_str(), SND_TYPE_EFFECT);
  }
  void Listen(u32 ms) {
    for (u32 t = 0; t < ms; t += 10) {
      SndSetListener({0, 0, 0}, {0, 1, 0});
      Run(10);
    }
  }
};

TEST_F(SndEaxTest, EnvironmentsLoadAndAppend) {
  Start(SND_DEVICE_MUTE);
  AddText(u"/snd/eax.ini", "[hall]\nRoomEffect=-1000\nReflectionsPan=0.5,-0.5,1\n[cave]\n");
  const u32 before = SndEnvCount();
  EXPECT_TRUE(SndLoadEaxFile(u"/snd/eax.ini"));
  EXPECT_EQ(SndEnvCount(), before + 2);
  EXPECT_FALSE(SndLoadEaxFile(u"/snd/none.ini"));
  EXPECT_TRUE(Contains(Log(), u"Sound: Failed to load eax init file /snd/none.ini"));
  EXPECT_FALSE(SndLoadEaxFile(nullptr));
}

TEST_F(SndEaxTest, BlendIsWeightedByVolumeAndLimited) {
  Start(SND_DEVICE_MUTE);
  AddText(u"/snd/eax.ini", "[a]\nRoomEffect=-1000\n[b]\nRoomEffect=-2000\n");
  ASSERT_TRUE(SndLoadEaxFile(u"/snd/eax.ini"));
  HSound a = Source(0);
  Listen(200);
  EXPECT_EQ(SndEnvCurrent().roomEffect, -1000) << "one source at full volume";
  SndSetVolume(a, 0.1f);  // -2000 millibels, weight 0.1
  Listen(200);
  EXPECT_NEAR(SndEnvCurrent().roomEffect, -10000 + 0.1 * 9000, 2);
  SndSetVolume(a, 1.0f);
  HSound b = Source(1);
  Listen(200);
  // -10000 + 9000 + 8000 = 7000, limited to the maximum, 0.
  EXPECT_EQ(SndEnvCurrent().roomEffect, 0);
  HandleClose(a);
  HandleClose(b);
}

TEST_F(SndEaxTest, ScriptNamingNoEnvironmentAddsNothing) {
  Start(SND_DEVICE_MUTE);
  AddText(u"/snd/eax.ini", "[a]\nRoomEffect=-1000\n");
  ASSERT_TRUE(SndLoadEaxFile(u"/snd/eax.ini"));
  HSound bad = Source(7);
  Listen(200);
  EXPECT_EQ(SndEnvCurrent().roomEffect, SND_ENV_MIN.roomEffect);
  HandleClose(bad);
}

s32 BlockedHalfway(const float*, const float*, u32 flags, float* fraction) {
  EXPECT_EQ(flags, 0x1Cu);
  *fraction = 0.5f;
  return 1;
}

TEST_F(SndEaxTest, OcclusionFollowsLineOfSightAndItsLimit) {
  SndSetHardware3d(1);
  Start(SND_DEVICE_MUTE);
  SndSetEax(1);
  SndSetQuality(3);
  SndSetListener({0, 0, 120}, {0, 1, 0});  // the test point lies 120 units lower
  SndSetListener({0, 0, 120}, {0, 1, 0});
  struct Case {
    bool map;
    float distance;
    float limitScale;
    s32 occlusion;
  } cases[] = {
      {false, 1000, 1.0f, 0},     // no map: never tested
      {true, 200, 1.0f, 0},       // too near to test
      {true, 1000, 1.0f, -808},   // blocked: 0.4 - 0.2 x (10^6 / 35942400)
      {true, 6000, 1.0f, -1397},  // far away: 0.2
      {false, 1000, 0.5f, -602},  // the limit caps every sound
  };
  for (const Case& c : cases) {
    SndSetMapSightForTest(c.map ? &BlockedHalfway : nullptr);
    SndEnvSetOcclusionLimit(c.limitScale, 0);
    SndEnvBeginFrame();
    SndSoundEnvironment env;
    SndSoundEnvInit(&env);
    float target = 1.0f, next = 0.0f;
    SndSoundEnvUpdate({c.distance, 0, 0}, -500, &env, &target, &next);
    EXPECT_NEAR(env.occlusion, c.occlusion, 2) << c.distance;
    EXPECT_EQ(env.room, -500) << "the category's send with EAX on";
  }
  SndSetEax(0);
  SndSoundEnvironment env;
  SndSoundEnvInit(&env);
  float target = 1.0f, next = 0.0f;
  SndSoundEnvUpdate({1000, 0, 0}, -500, &env, &target, &next);
  EXPECT_EQ(env.room, -10000) << "no send with EAX off";
  SndSetHardware3d(0);
}

TEST_F(SndEaxTest, OcclusionRecoversGraduallyAndTestsAreRationed) {
  SndSetHardware3d(1);
  Start(SND_DEVICE_MUTE);
  SndSetEax(1);
  SndSetQuality(3);
  SndSetMapSightForTest(&BlockedHalfway);
  SndEnvSetOcclusionLimit(1.0f, 0);
  SndEnvBeginFrame();
  SndSoundEnvironment env[5];
  float target[5], next[5];
  for (int i = 0; i < 5; ++i) {
    SndSoundEnvInit(&env[i]);
    target[i] = 1.0f;
    next[i] = 0.0f;
    SndSoundEnvUpdate({0, 1000, 0}, 0, &env[i], &target[i], &next[i]);
    EXPECT_GT(next[i], 0.0f) << "a sound's first test is never deferred";
  }
  // Line of sight clears; the next tests come after 1.5 to 2 s, and the
  // occlusion then rises by at most 0.5 per second.
  SndSetMapSightForTest([](const float*, const float*, u32, float* f) -> s32 {
    *f = 1.0f;
    return 0;
  });
  Run(2000, 100);
  SndEnvBeginFrame();
  const float start = SndMillibelsToVolume(env[0].occlusion);
  Run(100, 100);
  SndSoundEnvUpdate({0, 1000, 0}, 0, &env[0], &target[0], &next[0]);
  EXPECT_EQ(target[0], 1.0f);
  EXPECT_NEAR(SndMillibelsToVolume(env[0].occlusion), start + 0.05f, 0.01f);
  SndSetEax(0);
  SndSetHardware3d(0);
}

}  // namespace
