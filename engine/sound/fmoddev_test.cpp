// The kit device: mode words, driver matching, output and buffer choice,
// shared samples.

#include "engine/sound/snddevice.h"
#include "engine/sound/sound_testutil.h"

namespace fmoddev_test {

namespace {

const SndWaveFormat MONO{1, 1, 44100, 88200, 2, 16, 0};

class FmodDeviceTest : public SoundTest {};

TEST_F(FmodDeviceTest, ModeWordsOfSounds) {
  Start(SND_DEVICE_FMOD);
  ASSERT_EQ(SndGetDevice(), SndFmodDevice());
  SndDevice* dev = SndGetDevice();
  std::vector<u8> data(1000, 0);
  struct Case {
    u32 flags;
    u32 mode;
  } cases[] = {
      {SND_TYPE_EFFECT, 0x1849},                        // a 2-D one-shot
      {SND_FLAG_LOOPING | SND_FLAG_3D, 0x81852},        // a looping 3-D sound
      {SND_FLAG_STREAMING, 0x184A},                     // streams loop
      {SND_FLAG_TIMED | SND_FLAG_PAN, 0x184A},
  };
  for (const Case& c : cases) {
    SndDeviceSound* s = dev->CreateSound(c.flags, &MONO, 1000, data.data());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(AudioKitGlobal().record.soundModes.back(), c.mode) << std::hex << c.flags;
    dev->ReleaseSound(s);
  }
}

TEST_F(FmodDeviceTest, DriverNameAndEaxFromTheMatchingDriver) {
  struct Case {
    std::vector<AudioKitDriver> drivers;
    const char* name;
    u32 eax;
  } cases[] = {
      {{{"Primary Sound Driver", 0x200, 8000, 48000, 2}, {"Card A", 0x200, 8000, 48000, 2}},
       "Card A", 3},
      {{{"Primary Sound Driver", 0x400, 8000, 48000, 2},
        {"Other", 0x400, 8000, 96000, 2},
        {"Card B", 0x400, 8000, 48000, 2}},
       "Card B", 3},  // capped at the maximum, 3
      {{{"Primary Sound Driver", 0, 8000, 48000, 2}, {"Card C", 0, 8000, 44100, 2}},
       "Unknown Device", 0},
  };
  for (const Case& c : cases) {
    AudioKitGlobal().config.drivers = c.drivers;
    Start(SND_DEVICE_FMOD);
    EXPECT_STREQ(SndGetDevice()->GetName(), c.name);
    EXPECT_STREQ(SndGetDevice()->GetVendor(), "Unknown Vendor");
    EXPECT_EQ(SndGetDevice()->GetEaxVersion(), c.eax) << c.name;
    SndShutdown();
  }
}

TEST_F(FmodDeviceTest, OutputAndMixingBufferChoice) {
  struct Case {
    u32 caps;
    u32 key;
    s32 quality;
    s32 output;
    s32 buffers;
  } cases[] = {
      {0, 0, 0, 0, 8},
      {0, 0, 2, 0, 6},
      {0, 0, 4, 0, 4},
      {AUDIO_KIT_CAPS_EMULATED, 0, 4, 0, 10},
      {0, SND_KEY_FAST_BUFFER, 0, 0, 4},
      {AUDIO_KIT_CAPS_EMULATED, SND_KEY_WINMM, 0, AUDIO_KIT_OUTPUT_WINMM, 10},
      {0, SND_KEY_ASIO, 2, AUDIO_KIT_OUTPUT_ASIO, 6},
  };
  for (const Case& c : cases) {
    AudioKitResetState();
    AudioKitGlobal().config.drivers = {{"Primary Sound Driver", c.caps, 8000, 48000, 2}};
    SndSetQuality(c.quality);
    SndSetDeviceType(SND_DEVICE_FMOD);
    SndInitialize(1);
    if (c.key) {  // the keys are set by the command line before a restart
      SndSetValue(c.key, 1);
      SndGetDevice()->Shutdown();
      ASSERT_TRUE(SndGetDevice()->Initialize());
    }
    const AudioKitRecord& r = AudioKitGlobal().record;
    EXPECT_EQ(r.output, c.output) << c.key;
    EXPECT_EQ(r.dspBufferLength, 1024u);
    EXPECT_EQ(r.dspBufferCount, c.buffers) << c.caps << " " << c.key << " " << c.quality;
    EXPECT_EQ(r.softwareChannels, 128);
    EXPECT_EQ(r.initChannels, 128);
    EXPECT_FLOAT_EQ(r.distanceFactor, SND_METRES_PER_UNIT);
    SndShutdown();
  }
  SndSetQuality(2);
}

TEST_F(FmodDeviceTest, SoundsWithoutDataAndSharedSamples) {
  Start(SND_DEVICE_FMOD);
  SndDevice* dev = SndGetDevice();
  const SndWaveFormat stereo{1, 2, 44100, 176400, 4, 16, 0};
  SndDeviceSound* ring = dev->CreateSound(SND_FLAG_STREAMING, &stereo, 1411200, nullptr);
  EXPECT_NE(ring, nullptr) << "8 seconds fit the zero source";
  EXPECT_EQ(dev->CreateSound(SND_FLAG_STREAMING, &stereo, 1411204, nullptr), nullptr);
  dev->ReleaseSound(ring);

  std::vector<s16> tone(4410, 8000);
  SndDeviceSound* a = dev->CreateSound(0, &MONO, 8820, tone.data());
  SndDeviceSound* b = dev->DuplicateSound(a);
  dev->ReleaseSound(a);  // the kit sound lives on in the duplicate
  SndInfo info;
  dev->PlaySound(info, MONO, b);
  EXPECT_TRUE(dev->IsPlaying(b));
  m_capture.Clear();
  Run(50);
  const std::vector<s16> s = m_capture.Samples();
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s[100], 8000 * 1) << "full volume, centred";
  Run(100);
  EXPECT_FALSE(dev->IsPlaying(b)) << "a one-shot ends";
  u32 pos;
  EXPECT_FALSE(dev->GetPlayPosition(b, &pos)) << "its channel is gone";
  dev->ReleaseSound(b);
}

}  // namespace

}  // namespace fmoddev_test
