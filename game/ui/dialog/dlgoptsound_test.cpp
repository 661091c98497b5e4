// The Sound page: each control applies and stores its setting at once;
// hardware 3-D mixing governs the EAX box; Defaults store what the sound
// system resets to, with the master volume at 100.
#include "game/ui/dialog/dlgoptsound.h"

#include <cmath>

#include "engine/sound/sndmain.h"
#include "game/ui/dialog/dlgopttest_util.h"

namespace {

using namespace opttest;

constexpr u32 PREF_FLAG_GLOBAL_FOCUS = 55;
constexpr u32 PREF_FLAG_HARDWARE_3D = 56;
constexpr u32 PREF_FLAG_EAX = 54;
constexpr u32 PREF_FLAG_STEREO = 78;
constexpr u32 PREF_VALUE_VOL_MASTER = 39;
constexpr u32 PREF_VALUE_SOUND_QUALITY = 19;

// The sound system without a device: every setting is kept, none plays.
class OptSoundTest : public OptTest {
 protected:
  void TearDown() override {
    if (page && FrameIsValid(page))
      FrameDestroy(page);
    SndResetSettings();
    SndSetMasterVolume(1.0f);
    for (u32 type = 0; type < SND_NUM_TYPES; ++type)
      SndSetTypeVolume(type, 1.0f);
    OptTest::TearDown();
  }
  void Open() { page = FrameCreate(parent, 0, 2, &UiOptSoundProc, nullptr, nullptr); }
  u32 Child(u32 id) const { return FrameGetChild(page, id); }
  u32 page = 0;
};

TEST_F(OptSoundTest, VolumeSlidersApplyAndStoreEveryChange) {
  struct Case {
    u32 slider;
    u32 type;  // 99: the master volume
    u32 pref;
    u32 value;
  } cases[] = {
      {UI_OPT_SOUND_CHILD_MASTER, 99, PREF_VALUE_VOL_MASTER, 35},
      {UI_OPT_SOUND_CHILD_MUSIC, 3, 27, 20},
      {UI_OPT_SOUND_CHILD_BACKGROUND, 0, 24, 0},
      {UI_OPT_SOUND_CHILD_EFFECTS, 1, 26, 77},
      {UI_OPT_SOUND_CHILD_DIALOG, 4, 25, 100},
      {UI_OPT_SOUND_CHILD_UI, 2, 28, 51},
  };
  Open();
  for (const Case& c : cases) {
    Tell(Child(c.slider), CTL_SLIDER_NOTIFY_VALUE, c.value);
    EXPECT_EQ(PrefGetValue(c.pref), c.value) << c.slider;
    if (c.type != 99) {
      EXPECT_NEAR(SndGetTypeVolume(c.type), float(c.value) / 100.0f, 0.005f) << c.slider;
    }
  }
}

TEST_F(OptSoundTest, SwitchesApplyAndStoreTheirFlags) {
  struct Case {
    const char* name;
    u32 child;
    u32 code;
    u32 flag;
    u32 stored;
    s32 (*get)();
    s32 applied;
  } cases[] = {
      // The focus box is checked while sound stops in the background.
      {"focus checked", UI_OPT_SOUND_CHILD_FOCUS, CTLBTN_NOTIFY_CHECKED, PREF_FLAG_GLOBAL_FOCUS, 0,
       &SndGetGlobalFocus, 0},
      {"focus unchecked", UI_OPT_SOUND_CHILD_FOCUS, CTLBTN_NOTIFY_UNCHECKED,
       PREF_FLAG_GLOBAL_FOCUS, 1, &SndGetGlobalFocus, 1},
      {"stereo on", UI_OPT_SOUND_CHILD_STEREO, CTLBTN_NOTIFY_CHECKED, PREF_FLAG_STEREO, 1,
       &SndGetOptimizeStereo, 1},
      {"stereo off", UI_OPT_SOUND_CHILD_STEREO, CTLBTN_NOTIFY_UNCHECKED, PREF_FLAG_STEREO, 0,
       &SndGetOptimizeStereo, 0},
      {"hardware on", UI_OPT_SOUND_CHILD_HARDWARE_3D, CTLBTN_NOTIFY_CHECKED,
       PREF_FLAG_HARDWARE_3D, 1, &SndGetHardware3d, 1},
      {"eax on", UI_OPT_SOUND_CHILD_EAX, CTLBTN_NOTIFY_CHECKED, PREF_FLAG_EAX, 1, &SndGetEax, 1},
      {"eax off", UI_OPT_SOUND_CHILD_EAX, CTLBTN_NOTIFY_UNCHECKED, PREF_FLAG_EAX, 0, &SndGetEax, 0},
  };
  Open();
  for (const Case& c : cases) {
    Tell(Child(c.child), c.code);
    EXPECT_EQ(PrefGetFlag(c.flag), c.stored) << c.name;
    EXPECT_EQ(c.get(), c.applied) << c.name;
  }
}

TEST_F(OptSoundTest, AVolumeSetReadsBackTheSameOnReopening) {
  struct Case {
    u32 slider;
    u32 value;
  } cases[] = {{UI_OPT_SOUND_CHILD_MUSIC, 77}, {UI_OPT_SOUND_CHILD_EFFECTS, 51},
               {UI_OPT_SOUND_CHILD_UI, 1}, {UI_OPT_SOUND_CHILD_DIALOG, 99}};
  for (const Case& c : cases) {
    Open();
    Tell(Child(c.slider), CTL_SLIDER_NOTIFY_VALUE, c.value);
    FrameDestroy(page);
    Open();
    EXPECT_EQ(SliderValue(Child(c.slider)), s32(c.value)) << c.slider;
    FrameDestroy(page);
  }
}

TEST_F(OptSoundTest, QualitySliderAppliesAndStores) {
  Open();
  Tell(Child(UI_OPT_SOUND_CHILD_QUALITY), CTL_SLIDER_NOTIFY_VALUE, 1);
  EXPECT_EQ(SndGetQuality(), 1);
  EXPECT_EQ(PrefGetValue(PREF_VALUE_SOUND_QUALITY), 1u);
}

TEST_F(OptSoundTest, HardwareOffClearsAndDisablesEax) {
  Open();
  const u32 eax = Child(UI_OPT_SOUND_CHILD_EAX);
  FrameEnable(eax, true);
  FrameSendMessage(eax, CTLBTN_MSG_SET_CHECKED, reinterpret_cast<void*>(1), nullptr);
  Tell(Child(UI_OPT_SOUND_CHILD_HARDWARE_3D), CTLBTN_NOTIFY_UNCHECKED);
  EXPECT_FALSE(FrameIsEnabled(eax));
  EXPECT_FALSE(Checked(eax));
  EXPECT_EQ(SndGetHardware3d(), 0);
  EXPECT_EQ(PrefGetFlag(PREF_FLAG_HARDWARE_3D), 0u);
}

TEST_F(OptSoundTest, WithoutEaxTheBoxStaysDisabledWhenHardwareGoesOn) {
  Open();
  ASSERT_FALSE(SndDeviceHasEax());
  Tell(Child(UI_OPT_SOUND_CHILD_HARDWARE_3D), CTLBTN_NOTIFY_CHECKED);
  EXPECT_FALSE(FrameIsEnabled(Child(UI_OPT_SOUND_CHILD_EAX)));
  EXPECT_EQ(SndGetHardware3d(), 1);
}

TEST_F(OptSoundTest, DefaultsStoreTheResetSettingsAndMasterVolume100) {
  SndSetMasterVolume(0.4f);
  PrefSetValue(PREF_VALUE_VOL_MASTER, 40);
  SndSetTypeVolume(3, 0.25f);
  SndSetEax(1);
  SndSetGlobalFocus(0);
  Open();
  EXPECT_EQ(SliderValue(Child(UI_OPT_SOUND_CHILD_MASTER)), 40);
  EXPECT_EQ(SliderValue(Child(UI_OPT_SOUND_CHILD_MUSIC)), 25);
  Tell(Child(UI_OPT_SOUND_CHILD_DEFAULTS), CTLBTN_NOTIFY_CLICK);
  EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_MASTER), 100u);
  EXPECT_EQ(SliderValue(Child(UI_OPT_SOUND_CHILD_MASTER)), 100);
  EXPECT_EQ(PrefGetFlag(PREF_FLAG_EAX), u32(SndGetEax() ? 1 : 0));
  EXPECT_EQ(PrefGetFlag(PREF_FLAG_GLOBAL_FOCUS), u32(SndGetGlobalFocus() ? 1 : 0));
  EXPECT_EQ(PrefGetFlag(PREF_FLAG_STEREO), u32(SndGetOptimizeStereo() ? 1 : 0));
  EXPECT_EQ(PrefGetValue(PREF_VALUE_SOUND_QUALITY), u32(SndGetQuality()));
  const u32 prefs[] = {24, 26, 28, 27, 25};  // types 0 to 4
  for (u32 type = 0; type < 5; ++type)
    EXPECT_EQ(PrefGetValue(prefs[type]), u32(std::lround(SndGetTypeVolume(type) * 100.0f)))
        << type;
}

TEST_F(OptSoundTest, SpeakerTextsByMode) {
  struct Case {
    u32 mode;
    u32 text;
  } cases[] = {{0, 83471}, {1, 83472}, {2, 83473}, {3, 83474}, {4, 83475}, {5, 83471}};
  for (const Case& c : cases)
    EXPECT_EQ(UiOptSoundSpeakerText(c.mode), c.text) << c.mode;
}

}  // namespace
