// The skill image and its effects: frame cells and type colours per skill
// type, requirement marks, key cap cells, the adrenaline fill's blinking,
// overlay visibility, the server values the control checks, the shared
// icon cache and the conversion by device capabilities.
#include "game/ui/game/controls/gmctlskimage.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctltest_util.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grsolid.h"
#include "engine/frame/frametest.h"
#include "game/const/consttest_util.h"
#include "game/ui/game/controls/gmctlskimageeffect.h"
#include "tools/testing/qvtest.h"

namespace {

// Skills by type: 1 type 4, 2 type 4 elite, 3 type 6 profession 10, 4 type
// 6 profession 2 elite, 5 type 8, 6 type 25, 7 type 1 with combo kind 2,
// 8 type 1 with a weapon mask of 0x04 only, 9 type 1 needing a bow.
const char* const SKILL_TABLE =
    "row\tid\ttype\tflags\tprofession\tcombo\tweaponRequirements\ticon\n"
    "1\t1\t4\t0\t1\t0\t0\t701\n"
    "2\t2\t4\t4\t1\t0\t0\t702\n"
    "3\t3\t6\t0\t10\t0\t0\t703\n"
    "4\t4\t6\t4\t2\t0\t0\t704\n"
    "5\t5\t8\t0\t3\t0\t0\t705\n"
    "6\t6\t25\t0\t3\t0\t0\t706\n"
    "7\t7\t1\t0\t3\t2\t0\t707\n"
    "8\t8\t1\t0\t3\t0\t4\t708\n"
    "9\t9\t1\t0\t3\t0\t1\t709\n";

class GmCtlSkImageTest : public ctltest::CtlTextFixture {
 protected:
  void SetUp() override {
    CtlTextFixture::SetUp();
    ConstTestLoad("skill", SKILL_TABLE);
  }
  void TearDown() override {
    ConstTablesReset();
    CtlTextFixture::TearDown();
  }
  u32 MakeImage(u32 styles = GM_CTL_SKILL_IMAGE_STYLE_TYPE_FRAME) {
    const u32 image = FrameCreate(parent, styles, 1, &GmCtlSkImageProc, nullptr, nullptr);
    Place(image, 0, 0, 56, 56);
    return image;
  }
  static void Send(u32 frame, u32 msg, u32 value) {
    FrameSendMessage(frame, msg, FrameMsgValue(value), nullptr);
  }
  static bool Has(u32 image, u32 child) { return FrameGetChild(image, child) != 0; }
  static bool Shown(u32 image, u32 child) {
    const u32 frame = FrameGetChild(image, child);
    return frame && FrameIsShown(frame);
  }
};

TEST_F(GmCtlSkImageTest, FrameCellsAndTypeColoursFollowTheSkillType) {
  const u32 TYPE = GM_CTL_SKILL_IMAGE_STYLE_TYPE_FRAME;
  struct Case {
    u32 skill, styles, cell, colour;
  };
  const Case cases[] = {{0, TYPE, 8, 0xFFFFFFFF},    {1, 0, 8, 0xFFC3C1BB},
                        {2, 0, 9, 0xFFC3C1BB},       {1, TYPE, 4, 0xFFE93DB5},
                        {2, TYPE, 5, 0xFFE93DB5},    {3, TYPE, 10, 0xFFBE9F49},
                        {4, TYPE, 3, 0xFFA8D438},    {5, TYPE, 0, 0xFFDFB13E},
                        {6, TYPE, 6, 0xFF4E9C49},    {3433, TYPE, 8, 0xFFFFFFFF}};
  for (const Case& c : cases) {
    EXPECT_EQ(GmCtlSkImageFrameCell(c.skill, c.styles), c.cell) << c.skill << " " << c.styles;
    EXPECT_EQ(GmCtlSkImageTypeColour(c.skill, c.styles), c.colour) << c.skill << " " << c.styles;
  }
}

TEST_F(GmCtlSkImageTest, RequirementMarks) {
  struct Provided {
    u32 skill, mark;
  };
  for (const Provided& c : {Provided{0, 6}, {1, 4}, {3, 3}, {5, 6}, {6, 5}, {7, 2}, {9, 6}})
    EXPECT_EQ(GmCtlSkImageProvidedMark(c.skill), c.mark) << c.skill;
  struct Mark {
    u32 bits, mark;
  };
  for (const Mark& c : {Mark{0, 6}, {0x1F, 1}, {0x1D, 2}, {0x19, 0}, {0x18, 3}, {0x10, 4}})
    EXPECT_EQ(GmCtlSkImageTargetMark(c.bits), c.mark) << c.bits;
  for (const Mark& c : {Mark{0xB9, 4}, {0xFF, 4}, {0x46, 5}, {0x01, 0}, {0x02, 1}, {0x08, 2},
                        {0x10, 3}, {0x20, 6}, {0x40, 7}, {0x80, 8}, {0x04, 9}, {0, 9}})
    EXPECT_EQ(GmCtlSkImageWeaponMark(c.bits), c.mark) << c.bits;
  for (const Mark& c : {Mark{2, 0x01}, {5, 0x02}, {15, 0x10}, {22, 0x04}, {26, 0x04}, {27, 0x80},
                        {32, 0x08}, {35, 0x20}, {36, 0x40}, {0, 0}, {24, 0}})
    EXPECT_EQ(GmCtlSkImageWeaponBit(c.bits), c.mark) << c.bits;
  struct Cells {
    u32 mark, provided, weapon;
  };
  for (const Cells& c : {Cells{0, 3, 3}, {1, 0, 0}, {2, 1, 4}, {3, 2, 2}, {4, 4, 5}, {5, 5, 7}}) {
    EXPECT_EQ(GmCtlSkEffectProvidedCell(c.mark), c.provided) << c.mark;
    EXPECT_EQ(GmCtlSkEffectWeaponCell(c.mark), c.weapon) << c.mark;
  }
}

TEST_F(GmCtlSkImageTest, KeyCapCells) {
  struct Case {
    u32 key;
    bool shown;
    u32 cell;
  };
  const Case cases[] = {{48, true, 9}, {95, true, 9},  {49, true, 0},  {57, true, 8},
                        {96, true, 0}, {104, true, 8}, {32, true, 10}, {43, true, 21},
                        {22, false, 0}, {58, false, 0}, {116, false, 0}};
  for (const Case& c : cases) {
    u32 cell = 0;
    EXPECT_EQ(GmCtlSkEffectKeyCell(c.key, &cell), c.shown) << c.key;
    if (c.shown) {
      EXPECT_EQ(cell, c.cell) << c.key;
    }
  }
}

TEST_F(GmCtlSkImageTest, TheAdrenalineCountdownBlinksFasterTowardsTheEnd) {
  GmCtlSkBlink blink = {};
  GmCtlSkBlinkStart(&blink, 0);
  EXPECT_TRUE(GmCtlSkBlinkTick(&blink, 1.0f / 60, nullptr));
  EXPECT_TRUE(blink.solid) << "a countdown of 0 is solid at once";

  GmCtlSkBlinkStart(&blink, 2);
  std::vector<float> steps;
  for (int i = 0; i < 2000 && !(blink.countdown <= 0); ++i) {
    float step = 0;
    GmCtlSkBlinkTick(&blink, steps.empty() ? 0 : 1.0f / 240, &step);
    if (step > 0)
      steps.push_back(step);
  }
  ASSERT_GE(steps.size(), 3u);
  EXPECT_FLOAT_EQ(steps.front(), 0.25f);
  EXPECT_FLOAT_EQ(steps.back(), 1.0f / 16);
  for (size_t i = 1; i < steps.size(); ++i)
    EXPECT_LE(steps[i], steps[i - 1]) << i;
  EXPECT_TRUE(blink.solid) << "solid once the countdown ran out";
  EXPECT_FALSE(GmCtlSkBlinkTick(&blink, 1, nullptr)) << "nothing more to draw";
}

TEST_F(GmCtlSkImageTest, TheCaptureGlowFadesInHoldsAndFadesOut) {
  struct Case {
    float t, brightness;
  };
  for (const Case& c : {Case{0, 0}, {0.05f, 0.5f}, {0.1f, 1}, {0.5f, 1}, {0.9f, 1}, {0.95f, 0.5f},
                        {1, 0}})
    EXPECT_NEAR(GmCtlSkCaptureBrightness(c.t), c.brightness, 1e-5f) << c.t;
}

TEST_F(GmCtlSkImageTest, TheVeilHidesSweepCyclingFillAndHighlight) {
  const u32 image = MakeImage();
  Send(image, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, 1);
  Send(image, GM_CTL_SKILL_IMAGE_MSG_SET_HIGHLIGHT, 1);
  EXPECT_TRUE(Has(image, GM_CTL_SKILL_IMAGE_CHILD_HIGHLIGHT)) << "no other overlay: highlighted";
  const u32 adrenaline[2] = {50, 100};
  FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_ADRENALINE, const_cast<u32*>(adrenaline),
                   nullptr);
  EXPECT_TRUE(Shown(image, GM_CTL_SKILL_IMAGE_CHILD_ADRENALINE));
  EXPECT_FALSE(Has(image, GM_CTL_SKILL_IMAGE_CHILD_HIGHLIGHT));
  float sweep[2] = {4, 8};
  FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_TIMER_SWEEP, sweep, nullptr);
  EXPECT_TRUE(Shown(image, GM_CTL_SKILL_IMAGE_CHILD_SWEEP));
  EXPECT_TRUE(Shown(image, GM_CTL_SKILL_IMAGE_CHILD_ADRENALINE)) << "the fill stays with the sweep";
  Send(image, GM_CTL_SKILL_IMAGE_MSG_SHOW_CYCLING, 1);
  EXPECT_FALSE(Shown(image, GM_CTL_SKILL_IMAGE_CHILD_CYCLING)) << "the sweep came first";
  Send(image, GM_CTL_SKILL_IMAGE_MSG_SET_TIMER_SWEEP, 0);
  EXPECT_FALSE(Has(image, GM_CTL_SKILL_IMAGE_CHILD_SWEEP));
  EXPECT_TRUE(Shown(image, GM_CTL_SKILL_IMAGE_CHILD_CYCLING));
  EXPECT_FALSE(Shown(image, GM_CTL_SKILL_IMAGE_CHILD_ADRENALINE)) << "not with the cycling";
  FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_TIMER_SWEEP, sweep, nullptr);
  Send(image, GM_CTL_SKILL_IMAGE_MSG_SET_UNAVAILABLE, 1);
  for (u32 child : {GM_CTL_SKILL_IMAGE_CHILD_SWEEP, GM_CTL_SKILL_IMAGE_CHILD_CYCLING,
                    GM_CTL_SKILL_IMAGE_CHILD_ADRENALINE})
    EXPECT_FALSE(Shown(image, child)) << child;
  EXPECT_TRUE(Shown(image, GM_CTL_SKILL_IMAGE_CHILD_UNAVAILABLE));
  for (u32 msg : {GM_CTL_SKILL_IMAGE_MSG_SET_UNAVAILABLE, GM_CTL_SKILL_IMAGE_MSG_SHOW_CYCLING,
                  GM_CTL_SKILL_IMAGE_MSG_SET_TIMER_SWEEP, GM_CTL_SKILL_IMAGE_MSG_SET_ADRENALINE})
    Send(image, msg, 0);
  EXPECT_TRUE(Has(image, GM_CTL_SKILL_IMAGE_CHILD_HIGHLIGHT)) << "alone again: highlighted";
}

TEST_F(GmCtlSkImageTest, ChildrenComeAndGoWithTheirMessages) {
  const u32 image = MakeImage();
  Send(image, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, 5);
  struct Case {
    u32 msg, child;
  };
  const Case cases[] = {{GM_CTL_SKILL_IMAGE_MSG_SHOW_OVERLAY_A, GM_CTL_SKILL_IMAGE_CHILD_OVERLAY_A},
                        {GM_CTL_SKILL_IMAGE_MSG_SHOW_OVERLAY_B, GM_CTL_SKILL_IMAGE_CHILD_OVERLAY_B},
                        {GM_CTL_SKILL_IMAGE_MSG_SHOW_OVERLAY_C, GM_CTL_SKILL_IMAGE_CHILD_OVERLAY_C},
                        {GM_CTL_SKILL_IMAGE_MSG_SET_HOVER, GM_CTL_SKILL_IMAGE_CHILD_HOVER},
                        {GM_CTL_SKILL_IMAGE_MSG_SET_SELECTED, GM_CTL_SKILL_IMAGE_CHILD_SELECTED},
                        {GM_CTL_SKILL_IMAGE_MSG_SET_UNAVAILABLE,
                         GM_CTL_SKILL_IMAGE_CHILD_UNAVAILABLE}};
  for (const Case& c : cases) {
    Send(image, c.msg, 1);
    const u32 first = FrameGetChild(image, c.child);
    EXPECT_NE(first, 0u) << c.msg;
    Send(image, c.msg, 1);
    EXPECT_EQ(FrameGetChild(image, c.child), first) << c.msg << ": kept, not made again";
    Send(image, c.msg, 0);
    EXPECT_FALSE(Has(image, c.child)) << c.msg;
  }
  // Adrenaline: {5, 5} removes the fill; null counts as {0, 0}.
  const u32 part[2] = {2, 5}, full[2] = {5, 5};
  FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_ADRENALINE, const_cast<u32*>(part), nullptr);
  EXPECT_TRUE(Has(image, GM_CTL_SKILL_IMAGE_CHILD_ADRENALINE));
  FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_ADRENALINE, const_cast<u32*>(full), nullptr);
  EXPECT_FALSE(Has(image, GM_CTL_SKILL_IMAGE_CHILD_ADRENALINE));
  // The key cap: 117 removes it.
  Send(image, GM_CTL_SKILL_IMAGE_MSG_SET_KEY, 49);
  EXPECT_TRUE(Has(image, GM_CTL_SKILL_IMAGE_CHILD_KEY));
  Send(image, GM_CTL_SKILL_IMAGE_MSG_SET_KEY, 117);
  EXPECT_FALSE(Has(image, GM_CTL_SKILL_IMAGE_CHILD_KEY));
  // The timer bar lives while time remains.
  float bar[2] = {3, 6};
  FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_TIMER_BAR, bar, nullptr);
  EXPECT_TRUE(Has(image, GM_CTL_SKILL_IMAGE_CHILD_TIMER_BAR));
  FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_TIMER_BAR, nullptr, nullptr);
  EXPECT_FALSE(Has(image, GM_CTL_SKILL_IMAGE_CHILD_TIMER_BAR));
  Send(image, GM_CTL_SKILL_IMAGE_MSG_CAPTURE, 0);
  EXPECT_TRUE(Has(image, GM_CTL_SKILL_IMAGE_CHILD_CAPTURE));
}

TEST_F(GmCtlSkImageTest, TheSameValueTwiceDoesNothing) {
  const u32 image = MakeImage();
  FrameAddClass(image, &ctltest::RebuildSpyProc, 0);
  struct Case {
    u32 msg, value;
  };
  for (const Case& c : {Case{GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, 1},
                        {GM_CTL_SKILL_IMAGE_MSG_SET_DESATURATED, 1}}) {
    Send(image, c.msg, c.value);
    Redraw();
    ctltest::Rebuilds().clear();
    Send(image, c.msg, c.value);
    Redraw();
    EXPECT_TRUE(ctltest::Rebuilds().empty()) << c.msg;
  }
  Send(image, GM_CTL_SKILL_IMAGE_MSG_SET_HIGHLIGHT, 1);
  const u32 highlight = FrameGetChild(image, GM_CTL_SKILL_IMAGE_CHILD_HIGHLIGHT);
  Send(image, GM_CTL_SKILL_IMAGE_MSG_SET_HIGHLIGHT, 1);
  EXPECT_EQ(FrameGetChild(image, GM_CTL_SKILL_IMAGE_CHILD_HIGHLIGHT), highlight);
}

TEST_F(GmCtlSkImageTest, ServerValuesOutsideTheTablesAreLoggedNeverAsserted) {
  const u32 image = MakeImage();
  Send(image, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, 5);
  Send(image, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, 3433);
  GmCtlSkImageIconModel icon = {};
  FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_GET_ICON_MODEL, nullptr, &icon);
  EXPECT_NE(icon.model, nullptr) << "the empty slot";
  HandleCloseSafe(icon.model);
  EXPECT_EQ(GmCtlTextureCacheGetReferences(SkillImageIconCacheGet(), 705), 0)
      << "the old icon released";
  Send(image, GM_CTL_SKILL_IMAGE_MSG_SET_KEY, 49);
  Send(image, GM_CTL_SKILL_IMAGE_MSG_SET_KEY, 118);
  EXPECT_FALSE(Has(image, GM_CTL_SKILL_IMAGE_CHILD_KEY));
  float sweep[2] = {1, 0};
  FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_TIMER_SWEEP, sweep, nullptr);
  float bar[2] = {1, 0};
  FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_TIMER_BAR, bar, nullptr);
  u32 value = 1;
  FrameSendMessage(FrameGetChild(FrameGetChild(image, GM_CTL_SKILL_IMAGE_CHILD_TIMER_BAR), 0), 70,
                   nullptr, &value);
  EXPECT_EQ(value, 0u) << "a bar without a total is empty";
  std::string log;
  for (const std::u16string& line : frametest::LogLines())
    log += frametest::Narrow(line) + "\n";
  for (const char* line : {"skill 3433 is past the skill table", "key 118 is past the key table",
                           "sweep with a total of 0 s", "timer bar with a total of 0 s"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(GmCtlSkImageTest, TheIconCacheFollowsItsReferences) {
  EXPECT_EQ(SkillImageIconCacheGet(), nullptr);
  SkillImageIconCacheAddRef();
  const u32 image = MakeImage();
  Send(image, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, 1);
  GmCtlTextureCache* cache = SkillImageIconCacheGet();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(GmCtlTextureCacheGetReferences(cache, 701), 1);
  EXPECT_EQ(GmCtlTextureCacheGetReferences(cache, GM_CTL_SKILL_IMAGE_ART_EMPTY), 1)
      << "the class holds the empty slot";
  std::vector<u32> files(300);
  for (u32 i = 0; i < files.size(); ++i)
    files[i] = 90000 + i;
  SkillImagePreloadIcons(u32(files.size()), files.data());
  EXPECT_EQ(GmCtlTextureCacheGetCount(cache), GM_CTL_SKILL_IMAGE_PRELOAD_MAX)
      << "a long list leaves the cache bounded";
  SkillImageIconCacheFlush();
  EXPECT_EQ(GmCtlTextureCacheGetCount(cache), GM_CTL_SKILL_IMAGE_FLUSH_KEEP);
  EXPECT_EQ(GmCtlTextureCacheGetReferences(cache, 701), 1) << "a shown icon is never flushed";
  FrameDestroy(image);
  SkillImageIconCacheRelease();
  EXPECT_NE(SkillImageIconCacheGet(), nullptr) << "the class still holds it";
}

TEST_F(GmCtlSkImageTest, IconsAreConvertedWhereTheDeviceLacksPixelPrograms) {
  struct Case {
    u32 caps;
    bool converted;
  };
  for (const Case& c : {Case{0, true}, {0x8000, false}, {0x8200, true}, {0x200, true},
                        {0x28000, false}})
    EXPECT_EQ(GmCtlSkImageNeedsConversion(c.caps), c.converted) << c.caps;
  // Both settings on a device: the caps metric of the current mode decides
  // at the class's first frame (the class lives until the last frame goes:
  // each setting gets a frame system of its own).
  for (const Case& c : {Case{0x8000, false}, {0, true}}) {
    TearDown();
    SetUp();
    GrDeviceSetMode(nullptr, GR_MODE_HIDDEN);
    GrDeviceSetModeMetric(nullptr, GR_MODE_HIDDEN, GR_METRIC_CAPS, c.caps);
    ASSERT_EQ(GrDeviceGetMetric(nullptr, GR_METRIC_CAPS), c.caps);
    MakeImage();
    ASSERT_NE(SkillImageIconCacheGet(), nullptr);
    EXPECT_EQ(SkillImageIconCacheGet()->m_conversion != nullptr, c.converted) << c.caps;
  }
}

TEST_F(GmCtlSkImageTest, DrawIconFlipsTheCellVertically) {
  const u32 white = 0xFFFFFFFF;
  HGrTexture texture = GrTextureCreateColor(&white);
  const u32 op = 0;
  HGrMaterial material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0x3E0, 0);
  const float rect[4] = {0, 0, 10, 10}, pos[2] = {0.25f, 0.5f}, dims[2] = {0.25f, 0.5f};
  HGrModel model = SkillImageDrawIcon(rect, material, pos, dims);
  EXPECT_NE(model, nullptr);
  HandleCloseSafe(model);
  EXPECT_ASSERT(SkillImageDrawIcon(rect, nullptr, pos, dims), "material");
  HandleClose(material);
  HandleClose(texture);
}

}  // namespace
