// Golden pictures of the body and name steps drawn by the real frame
// system on the headless software device with the content's words, art and
// forms (testdata/, QV_GPU_WRITE_GOLDEN=1 rewrites them): the item colour
// group and the height slider beside a model, and the name step showing a
// name that breaks a rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/rtl/propctx.h"
#include "engine/controls/ctledit.h"
#include "engine/gr/grdevice.h"
#include "game/const/consttest_util.h"
#include "game/item/cli/itemtest_util.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/game/charcreate/crbodyscale.h"
#include "game/ui/game/charcreate/crcontext.h"
#include "game/ui/game/charcreate/critemcolor.h"
#include "game/ui/game/charcreate/crname.h"
#include "game/ui/uigolden_util.h"
#include "game/ui/uinamecreator.h"
#include "game/ui/uipregame.h"

namespace crbody_golden_test {

// The creation model's extent on the screen as the pre-game screen gives
// it: from a little below the middle to near the top.
u32 ExtentProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_PREGAME_MSG_CREATION_SCREEN && param) {
    auto* out = static_cast<float*>(param);
    out[0] = -0.55f;
    out[1] = 0.35f;
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class CrBodyGoldenTest : public uigolden::UiGoldenTest {
 protected:
  // The preference store, outside the test's property context (whose event
  // timers its start and reset would touch).
  static void PrefStore(bool start) {
    PropContext* current = PropContextGet();
    PropContextSet(nullptr);
    IPref::ResetForTests();
    ParamReset();
    if (start) {
      ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
      PrefInitialize();
    }
    PropContextSet(current);
  }
  void SetUp() override {
    uigolden::UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    m_items.Open();
    ConstTablesReset();
    // The content's dye choices (9, 2, 3, 4, 5, 6, 7, 8) and their colours.
    ConstTestLoad("itemcolor", uigolden::ReadContent("const/itemcolor.tsv"));
    m_pregame = FrameCreate(root, 0, 90, &ExtentProc, nullptr, nullptr);
    // The context sets the creation's flag preferences: the store runs
    // while it starts, holding those values already, and is stopped again
    // before the root frame's layout would write its window preferences.
    PrefStore(true);
    for (const auto& [flag, value] : {std::pair{13u, 1u}, {14u, 0u}, {15u, 0u}, {16u, 0u}})
      IPref::SetFlag(flag, value, false);
    RandomSeed(0x1234, 0x5678);
    m_context = CrContextCreate(m_pregame);
    CrContextStartNormal(m_context);
    PrefStore(false);
    CrContextSetState(m_context, CR_STATE_BODY);
    UiNameCreatorSetTerritoryProc([] { return s32(0); });
  }
  void TearDown() override {
    if (m_context) {
      for (u32 f : m_frames)
        if (FrameIsValid(f))
          FrameDestroy(f);
      CrContextDestroy(m_context);
    }
    UiNameCreatorSetTerritoryProc(nullptr);
    ConstTablesReset();
    m_items.Close();
    uigolden::UiGoldenTest::TearDown();
  }
  // A second of frames, a tenth of a second each: swatches grow, sliders
  // fade in.
  static void FrameSecond() {
    for (int i = 0; i < 12; ++i) {
      FrameTick(100);
      FrameLayoutPass();
      IFrame::SysDrawFrame(0.1f);
    }
  }
  // The screen rows (from the bottom, of a screen `height` rows high) that
  // the body step's height slider covers once it has faded in.
  static void SliderBand(u32 body, u32 height, u32* bottom, u32* top) {
    const u32 slider = FrameGetChild(body, CR_BODY_SCALE_CHILD_SLIDER);
    ASSERT_NE(slider, 0u);
    ASSERT_FLOAT_EQ(FrameGetOpacity(slider), 1);
    float band[4], screen[2];
    FrameGetRect(band, slider);
    FrameGetScreenDims(screen);
    *bottom = u32(band[1] / screen[1] * float(height));
    *top = std::min(height, u32(band[3] / screen[1] * float(height)));
  }
  u32 Make(u32 childId, FrameProc proc, const char16_t* name) {
    const u32 f = FrameCreate(root, 0, 100 + childId, proc, m_context, name);
    m_frames.push_back(f);
    return f;
  }
  ItemTest::LinkedClient m_items;
  u32 m_pregame = 0;
  CrContext* m_context = nullptr;
  std::vector<u32> m_frames;
};

TEST_F(CrBodyGoldenTest, ItemColoursAndHeightSlider) {
  if (IsSkipped())
    return;
  // Five empty slots under their labels, the head bright, each with the
  // eight dyes; the third dye of the torso chosen.
  const u32 group = Make(5, &CrItemColorGroupProc, u"ItemColor");
  const float pos[2] = {24, 60};
  const float size[2] = {180, 430};
  FrameSetRect(group, pos, size);
  const u32 colors = FrameGetChild(FrameGetChild(group, CR_SLOT_TORSO), CR_ITEM_SLOT_CHILD_COLORS);
  FrameSendMessage(colors, 71, FrameMsgValue(2), nullptr);
  const u32 body = Make(1, &CrBodyScaleProc, u"BodyScale");
  Settle();
  // A second of frames: the chosen swatch grows, the slider fades in.
  FrameSecond();
  ASSERT_TRUE(FrameIsValid(group));
  ExpectFrame(group, "body_item_colors");
  // The slider's band at the height of the context, its marker beside the
  // model's extent and its label, on the right half of the screen.
  u32 low = 0, high = 0;
  SliderBand(body, HEIGHT, &low, &high);
  if (HasFatalFailure())
    return;
  // The right edge of the screen, where the band ends beside the marker.
  const u32 bottom = low > 8 ? low - 8 : 0;
  const u32 top = std::min(HEIGHT, high + 8);
  ExpectPicture("body_height_slider", 160, top - bottom, WIDTH - 160, bottom);
}

// The band beside the model sways: its texture slides back and forth with
// the step's clock, so pictures of it a fraction of a sway apart differ.
TEST_F(CrBodyGoldenTest, TheHeightSlidersBandSways) {
  if (IsSkipped())
    return;
  const u32 body = Make(1, &CrBodyScaleProc, u"BodyScale");
  Settle();
  // The slider has faded in and stands still beside the model.
  FrameSecond();
  u32 bottom = 0, top = 0;
  SliderBand(body, m_height, &bottom, &top);
  if (HasFatalFailure())
    return;
  ASSERT_GT(top, bottom);
  // The screen's rows of the band, drawn a quarter of a sway (about 0.27 s)
  // apart: at least two of four such pictures lie half a sway apart.
  const auto BandRows = [&] {
    std::vector<u32> pixels(m_width * m_height);
    EXPECT_TRUE(
        GrDeviceReadBackBuffer(device, GR_FORMAT_ARGB_8888, {m_width, m_height}, pixels.data()));
    return std::vector<u32>(pixels.begin() + (m_height - top) * m_width,
                            pixels.begin() + (m_height - bottom) * m_width);
  };
  std::vector<std::vector<u32>> pictures;
  for (int i = 0; i < 4; ++i) {
    for (int step = 0; step < 3; ++step) {
      FrameLayoutPass();
      IFrame::SysDrawFrame(0.0913f);
    }
    pictures.push_back(BandRows());
  }
  bool moved = false;
  for (const std::vector<u32>& picture : pictures)
    moved = moved || picture != pictures[0];
  EXPECT_TRUE(moved) << "the band's texture stays where it is";
}

TEST_F(CrBodyGoldenTest, NameStepWithABrokenRule) {
  if (IsSkipped())
    return;
  const u32 name = Make(6, &CrNameProc, u"Name");
  const u32 creator = FrameGetChild(name, CR_NAME_CHILD_CREATOR);
  ASSERT_NE(creator, 0u);
  Settle();
  // A digit breaks the character-name rules: the edit box marks it, its
  // rule line fails and Create stays disabled.
  const u32 edit = FrameGetChild(creator, NAME_CREATOR_CHILD_EDIT);
  CtlEditSetText(edit, u"Tova R3nn");
  FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
  EXPECT_FALSE(CrContextCanCreate(m_context));
  float measured[2];
  const float avail[2] = {300, 0};
  FrameMeasure(measured, name, avail);
  const float pos[2] = {40, 80};
  const float size[2] = {300, measured[1] + 40};
  FrameSetRect(name, pos, size);
  Settle();
  ExpectFrame(name, "name_step_rule_failed");
}

}  // namespace crbody_golden_test
