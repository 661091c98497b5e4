// The developer dialogs: the text style descriptions as a table, and the
// sound dialog's distances kept between openings while its category
// sliders start again at 0.
#include "game/ui/dialog/dlgdevsound.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/controls/ctlslider.h"
#include "engine/controls/ctltest_util.h"
#include "game/const/const.h"
#include "game/ui/controls/uictlskin.h"

namespace {

using namespace ctltest;

std::string Narrow(const std::u16string& s) {
  return std::string(s.begin(), s.end());
}

TEST(DlgDevText, StyleDescriptions) {
  struct Case {
    const char* what;
    u32 index;
    ConstTextStyleData style;
    float height;
    const char* text;
  } cases[] = {
      {"colour without padding", 0, {0, 0, 0x0A, 0x10, 0x05}, 14,
       "    * Style: BODY (0)\n    * Font: BODY (0)\n    * Effects: 0\n"
       "    * Color (RGB): 0xA105 (10, 16, 5)\n    * Height: 14.0\n\n"},
      {"Bold and Shadow in table order", 7, {3, 0x11, 255, 255, 255}, 21.5f,
       "    * Style: HEADER_1 (7)\n    * Font: HEADER_1 (3)\n    * Effects: 0x11 (Bold, Shadow)\n"
       "    * Color (RGB): 0xFFFFFF (255, 255, 255)\n    * Height: 21.5\n\n"},
      {"a flag outside the table", 11, {5, 0x201, 1, 2, 3}, 30,
       "    * Style: CINECAPTION (11)\n    * Font: CINECAPTION (5)\n    * Effects: 0x201 (Bold?)\n"
       "    * Color (RGB): 0x123 (1, 2, 3)\n    * Height: 30.0\n\n"},
      {"style and font past their names", 13, {9, 0x100, 0, 0, 0}, 0,
       "    * Style: ? (13)\n    * Font: ? (9)\n    * Effects: 0x100 (Underline)\n"
       "    * Color (RGB): 0x000 (0, 0, 0)\n    * Height: 0.0\n\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Narrow(DlgDevTextDescribe(c.index, c.style, c.height)), c.text) << c.what;
}

class DlgDevSoundTest : public CtlTextFixture {
 protected:
  void SetUp() override {
    CtlTextFixture::SetUp();
    UiCtlSetPrefFlagProc([](u32) { return false; });
    DlgDevSoundResetValues();
  }
  void TearDown() override {
    CtlTextFixture::TearDown();
    UiCtlSetPrefFlagProc(nullptr);
  }
  u32 Open() { return FrameCreate(parent, 32, 16, &DlgDevSoundProc, nullptr, nullptr); }
  static s32 SliderValue(u32 dialog, u32 child) {
    s32 value = 0;
    FrameSendMessage(FrameGetChild(dialog, child), CTL_SLIDER_MSG_GET_VALUE, nullptr, &value);
    return value;
  }
};

TEST_F(DlgDevSoundTest, DistancesAreKeptCategoriesStartAtZero) {
  u32 dialog = Open();
  ASSERT_NE(dialog, 0u);
  struct Initial {
    u32 slider;
    s32 value;
  } initial[] = {{DLG_DEV_SOUND_FALLOFF_SLIDER, 100},
                 {DLG_DEV_SOUND_MIN_SLIDER, 30},
                 {DLG_DEV_SOUND_MAX_SLIDER, 1200},
                 {DLG_DEV_SOUND_DEFAULT_SLIDER, 90}};
  for (const Initial& i : initial)
    EXPECT_EQ(SliderValue(dialog, i.slider), i.value) << i.slider;
  const u32 speech = DlgDevSoundCategorySlider(22);
  EXPECT_STREQ(DlgDevSoundCategoryName(22), "speech");
  FrameNotify(FrameGetChild(dialog, DLG_DEV_SOUND_MIN_SLIDER), CTL_SLIDER_NOTIFY_VALUE, 55, 0);
  FrameNotify(FrameGetChild(dialog, DLG_DEV_SOUND_DEFAULT_SLIDER), CTL_SLIDER_NOTIFY_VALUE, 120, 0);
  FrameNotify(FrameGetChild(dialog, speech), CTL_SLIDER_NOTIFY_VALUE, u32(-1500), 0);
  EXPECT_EQ(DlgDevSoundGetValues().minPercent, 55);
  EXPECT_EQ(DlgDevSoundGetValues().defaultFeet, 120);
  EXPECT_EQ(DlgDevSoundCategoryVolume(22), -1500);
  FrameDestroy(dialog);

  dialog = Open();
  EXPECT_EQ(SliderValue(dialog, DLG_DEV_SOUND_MIN_SLIDER), 55) << "kept";
  EXPECT_EQ(SliderValue(dialog, DLG_DEV_SOUND_DEFAULT_SLIDER), 120) << "kept";
  EXPECT_EQ(SliderValue(dialog, speech), 0) << "the categories start again";
  EXPECT_EQ(DlgDevSoundCategoryVolume(22), 0);
  FrameDestroy(dialog);
}

}  // namespace
