// The null and mute devices.

#include "engine/sound/snddevice.h"
#include "engine/sound/sound_testutil.h"

namespace {

class MuteDeviceTest : public SoundTest {};

TEST_F(MuteDeviceTest, SoundsPlayForTheirDataTime) {
  Start(SND_DEVICE_MUTE);
  SndDevice* dev = SndMuteDevice();
  const SndWaveFormat mono22{1, 1, 22050, 44100, 2, 16, 0};
  struct Case {
    u32 flags;
    u32 bytes;
    u32 ticks;
    bool playing;
    u32 position;
  } cases[] = {
      {0, 88200, 19, true, 83790},                       // 1.9 s of 2 s
      {0, 88200, 20, false, 88199},                      // stops at the 20th tick
      {SND_FLAG_LOOPING, 88200, 25, true, 22050},        // wraps instead
      {SND_FLAG_STREAMING, 88200, 21, true, 4410},       // a stream loops
  };
  for (const Case& c : cases) {
    SndDeviceSound* s = dev->CreateSound(c.flags, &mono22, c.bytes, nullptr);
    SndInfo info;
    info.flags = c.flags;
    dev->PlaySound(info, mono22, s);
    for (u32 i = 0; i < c.ticks; ++i) {
      SysClockAdvance(100);
      SndSetListener({0, 0, 0}, {0, 1, 0});
      SndFrameUpdate();
    }
    u32 pos = 0;
    EXPECT_TRUE(dev->GetPlayPosition(s, &pos));
    EXPECT_EQ(dev->IsPlaying(s), c.playing) << c.ticks;
    EXPECT_EQ(pos, c.position) << c.ticks;
    dev->ReleaseSound(s);
  }
  EXPECT_EQ(SndMuteSoundCount(), 0u);
}

TEST_F(MuteDeviceTest, EndOfLoopAndScratchLocks) {
  Start(SND_DEVICE_MUTE);
  SndDevice* dev = SndMuteDevice();
  const SndWaveFormat mono{1, 1, 44100, 88200, 2, 16, 0};
  SndDeviceSound* s = dev->CreateSound(SND_FLAG_LOOPING, &mono, 8820, nullptr);  // 100 ms
  SndDeviceSound* dup = dev->DuplicateSound(s);
  EXPECT_EQ(dup, s) << "duplicates share the sound";
  SndInfo info;
  dev->PlaySound(info, mono, s);
  dev->EndLoop(s);
  SysClockAdvance(150);
  SndSetListener({0, 0, 0}, {0, 1, 0});
  SndFrameUpdate();
  EXPECT_FALSE(dev->IsPlaying(dup));
  void *r1 = nullptr, *r2 = reinterpret_cast<void*>(1);
  u32 s1 = 0, s2 = 1;
  ASSERT_TRUE(dev->Lock(s, 0, 5000000, &r1, &s1, &r2, &s2));
  EXPECT_EQ(s1, 5000000u);
  EXPECT_EQ(r2, nullptr);
  EXPECT_EQ(s2, 0u);
  EXPECT_ASSERT(dev->Lock(s, 0, 10, &r1, &s1, &r2, &s2), "!m_locked");
  dev->Unlock(s, r1, s1, r2, s2);
  EXPECT_ASSERT(dev->Unlock(s, r1, s1, r2, s2), "m_locked");
  dev->ReleaseSound(dup);
  dev->ReleaseSound(s);
}

TEST(NullDevice, CreatesNothing) {
  SndDevice* dev = SndNullDevice();
  const SndWaveFormat mono{1, 1, 44100, 88200, 2, 16, 0};
  EXPECT_EQ(dev->CreateSound(0, &mono, 100, nullptr), nullptr);
  void *r1, *r2;
  u32 s1, s2;
  EXPECT_FALSE(dev->Lock(nullptr, 0, 10, &r1, &s1, &r2, &s2));
  EXPECT_FALSE(dev->Initialize());
  EXPECT_STREQ(dev->GetName(), "Unknown Device");
  EXPECT_STREQ(dev->GetVendor(), "Unknown Vendor");
}

}  // namespace
