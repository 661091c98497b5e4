// The body and name steps: the height slider (its range, the height it
// sets, when it follows the model), the item colour group (forms by
// profession and head item, a head colour turning the helm on, the bright
// slot) and the name step (an invalid name keeps Create disabled), on the
// frame system with the real context, item client and name creator.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlslider.h"
#include "engine/controls/ctltest_util.h"
#include "game/const/consttest_util.h"
#include "game/item/cli/itemtest_util.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/game/charcreate/crbodyscale.h"
#include "game/ui/game/charcreate/crcontext.h"
#include "game/ui/game/charcreate/critemcolor.h"
#include "game/ui/game/charcreate/crname.h"
#include "game/ui/game/charcreate/crtest_util.h"
#include "game/ui/game/controls/gmctlcolorpick.h"
#include "game/ui/uinamecreator.h"
#include "game/ui/uipregame.h"
#include "tools/testing/qvtest.h"

namespace crbody_test {

// ---- rules as values ----------------------------------------------------------

TEST(CrBodyScale, WhichModelExtentsCanBeFollowed) {
  struct Case {
    float bottom, top;
    bool follow;
  };
  for (const Case& c : std::vector<Case>{{-0.5f, 0.5f, true},
                                         {-1, 1, true},
                                         {0, 0, false},      // no model
                                         {-0.5f, 1.2f, false},  // head above the screen
                                         {-1.1f, 0.4f, false},  // feet below it
                                         {0, 0.3f, true}}) {
    const float extent[2] = {c.bottom, c.top};
    EXPECT_EQ(CrBodyScaleCanFollow(extent), c.follow) << c.bottom << " " << c.top;
  }
}

TEST(CrBodyScale, ThePlaceChangesBeyondATenthOfTheModelsTop) {
  struct Case {
    float reference, top, opacity;
    bool moved;
  };
  for (const Case& c : std::vector<Case>{{0.5f, 0.5f, 1, false},
                                         {0.5f, 0.54f, 1, false},  // 8 %
                                         {0.5f, 0.46f, 1, false},
                                         {0.5f, 0.56f, 1, true},   // 12 %
                                         {0.5f, 0.40f, 1, true},
                                         {-0.5f, -0.56f, 1, true},
                                         {0.5f, 0.5f, 0.1f, true},  // nearly invisible
                                         {1, 0.5f, 1, true},        // the layout's reference
                                         {0, 0, 1, false},          // a reference of 0
                                         {0, 0.01f, 1, true}}) {
    EXPECT_EQ(CrBodyScaleMoved(c.reference, c.top, c.opacity), c.moved)
        << c.reference << " -> " << c.top << " at " << c.opacity;
  }
}

TEST(CrBodyScale, SliderMarkerAndLabelFollowTheModel) {
  struct Case {
    float bottom, top, h;
    std::vector<float> want;  // slider pos, size, marker pos, size, label pos
  };
  for (const Case& c : std::vector<Case>{
           {100, 400, 396, {0, 52, 396, 332, 364, 68, 32, 300, 252, 182}},
           {300, 250, 396, {0, 252, 396, 32, 364, 268, 32, 0, 252, 382}}}) {  // upside down
    const CrBodyScalePlacement p = CrBodyScalePlace(c.bottom, c.top, c.h);
    const std::vector<float> got = {p.sliderPos[0],  p.sliderPos[1],  p.sliderSize[0],
                                    p.sliderSize[1], p.markerPos[0],  p.markerPos[1],
                                    p.markerSize[0], p.markerSize[1], p.labelPos[0],
                                    p.labelPos[1]};
    EXPECT_EQ(got, c.want) << c.bottom << " " << c.top;
  }
  EXPECT_FLOAT_EQ(CrBodyScaleTrackShift(0), 0);
  EXPECT_NEAR(CrBodyScaleTrackShift(3.14159265f / 2 / 5.737337f), 0.011021f, 1e-6f);
}

TEST(CrItemColor, FormsAndBrightSlotByProfession) {
  struct Case {
    u32 profession;
    const char16_t* group;
    float head, torso;
  };
  for (const Case& c : std::vector<Case>{
           {1, u"CharCreate-ItemColorGroup", 1, 0.1f},
           {5, u"CharCreate-ItemColorGroup", 1, 0.1f},
           {6, u"CharCreate-ItemColorGroupNoHelmColor", 0.1f, 1},
           {7, u"CharCreate-ItemColorGroup", 1, 0.1f},
           {9, u"CharCreate-ItemColorGroupNoHelmColor", 1, 0.1f},
           {10, u"CharCreate-ItemColorGroup", 1, 0.1f}}) {
    EXPECT_EQ(std::u16string(CrItemColorGroupForm(c.profession)), c.group) << c.profession;
    EXPECT_EQ(CrItemColorProfessionHasNoHelmColor(c.profession),
              c.profession == 6 || c.profession == 9);
    EXPECT_FLOAT_EQ(CrItemColorSlotOpacity(CR_SLOT_HEAD, c.profession), c.head) << c.profession;
    EXPECT_FLOAT_EQ(CrItemColorSlotOpacity(CR_SLOT_TORSO, c.profession), c.torso) << c.profession;
    EXPECT_FLOAT_EQ(CrItemColorSlotOpacity(CR_SLOT_FEET, c.profession), 0.1f) << c.profession;
  }
  EXPECT_EQ(std::u16string(CrItemColorSlotForm(CR_SLOT_HEAD, false)), u"CharCreate-ItemColorPickHead");
  EXPECT_EQ(std::u16string(CrItemColorSlotForm(CR_SLOT_HEAD, true)),
            u"CharCreate-ItemColorNoHelmColor");
  EXPECT_EQ(std::u16string(CrItemColorSlotForm(CR_SLOT_LEGS, true)), u"CharCreate-ItemColorPick");
  for (u32 rarity = 0; rarity < 12; ++rarity)
    EXPECT_EQ(CrItemColorRarityHasNoColor(rarity), rarity == 6 || rarity == 9) << rarity;
}

// The tint a palette's swatch gets for a dye: the dye's colour (material 0
// of its item colour) turns the face's red to its hue. Before, the dye word
// itself was read as a packed colour and every swatch came out grey.
TEST(CrItemColor, EachDyesSwatchShowsItsOwnHue) {
  ConstTablesReset();
  // Material 0 of item colour c is row c x 50: its red, green and blue
  // bytes, lowest first.
  ConstTestLoad("itemcolor",
                "row\tname\tmaterial0\n50\t0\t0xE00000\n100\t0\t0x00E000\n"
                "200\t0\t0x0000E0\n450\t0\t0x282828\n");
  constexpr float PI = 3.14159265f;
  struct Case {
    const char* name;
    u32 dye;
    float hue, saturation;  // of the swatch's tint
    bool darker;            // below the face's own brightness
  };
  constexpr u32 BLUE = 1, GREEN = 2, RED = 4, BLACK = 9, NO_COLOUR = 13;
  const std::vector<Case> cases = {
      {"red", RED, 0, 1, false},
      {"blue", BLUE, 4 * PI / 3, 1, false},
      {"green", GREEN, 2 * PI / 3, 1, false},
      {"black", BLACK, 0, 0, true},
      {"an item colour without a record", NO_COLOUR, 0, 0, true},
      {"past the item colours", ITEM_COLORS, 0, 0, true},
  };
  const float hueStep = 2 * PI / 31;
  float hues[ITEM_COLORS + 1] = {};
  for (const Case& c : cases) {
    float tint[5];
    GmCtlColorPickTint(CrItemColorPacked(c.dye), false, tint);
    EXPECT_NEAR(tint[2], c.hue, hueStep / 2 + 1e-4f) << c.name;
    EXPECT_NEAR(tint[3], c.saturation, 0.04f) << c.name;
    EXPECT_EQ(tint[0] < 0, c.darker) << c.name << ": brightness " << tint[0];
    hues[c.dye] = tint[2];
  }
  // A red and a blue dye differ clearly: a third of the circle apart or more.
  EXPECT_GT(std::fabs(hues[BLUE] - hues[RED]), 2 * PI / 3);
  ConstTablesReset();
}

// ---- on the frame system -------------------------------------------------------

// The pre-game screen's answer to the extent question (message 73).
float s_extent[2] = {0, 0};

u32 PregameStubProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_PREGAME_MSG_CREATION_SCREEN && param) {
    auto* out = static_cast<float*>(param);
    out[0] = s_extent[0];
    out[1] = s_extent[1];
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

const char16_t* const FORMS[] = {u"CharCreate-AppearanceBodyScale",
                                 u"CharCreate-ItemColorGroup",
                                 u"CharCreate-ItemColorGroupNoHelmColor",
                                 u"CharCreate-ItemColorPick",
                                 u"CharCreate-ItemColorPickHead",
                                 u"CharCreate-ItemColorNoHelmColor"};

// The name of the form bound to a frame, empty for none.
std::u16string FormOf(u32 frame) {
  for (const char16_t* name : FORMS)
    if (IFrame::FromId(frame)->formKey == StrHashI(name))
      return name;
  return u"";
}

class CrStepTest : public ctltest::CtlTextFixture {
 protected:
  void SetUp() override {
    // The store runs without a local section, as the client start-up makes
    // it (started, and reset at the end, outside the test's property
    // context, whose event timers it would touch).
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    CtlTextFixture::SetUp();
    if (HasFatalFailure())
      return;
    // The store already holds the creation's flag preferences, so the
    // context changes nothing there (a change would start the store's save
    // timer, which needs an event context).
    for (const auto& [flag, value] : {std::pair{13u, 1u}, {14u, 0u}, {15u, 0u}, {16u, 0u}})
      IPref::SetFlag(flag, value, false);
    m_items.Open();
    ConstTablesReset();
    crtest::LoadDyeChoices();
    // The forms from code, so binding them is seen.
    const u32 dims[2] = {200, 100};
    const FrameFormControl control = {99, 0, 0, 10, 10, FRAME_FORM_FROM_CODE, 0, 0};
    for (const char16_t* name : FORMS)
      FrameRegisterForm(0, name, dims, 1, &control);
    float screen[2];
    FrameGetScreenDims(screen);
    Place(parent, 0, 0, screen[0], screen[1]);
    m_pregame = FrameCreate(0, 0, 9, &PregameStubProc, nullptr, nullptr);
    s_extent[0] = s_extent[1] = 0;
    RandomSeed(0x1234, 0x5678);
    m_context = CrContextCreate(m_pregame);
    CrContextStartNormal(m_context);
    CrContextSetState(m_context, CR_STATE_BODY);
  }
  void TearDown() override {
    ConstTablesReset();
    m_items.Close();
    // The frames go first: a control destroyed with them still reads the
    // context (its parent's notification of the child going).
    CtlTextFixture::TearDown();
    if (m_context)
      CrContextDestroy(m_context);
    IPref::ResetForTests();
    ParamReset();
  }
  u32 Make(u32 childId, FrameProc proc) {
    return FrameCreate(parent, 0, childId, proc, m_context, nullptr);
  }
  static void Frames(u32 count, float dt = 1.0f / 60) {
    for (u32 i = 0; i < count; ++i) {
      IFrame::Broadcast(FRAME_MSG_PRE_RENDER, &dt, nullptr);
      FrameLayoutPass();
      FrameContentTick(dt);
    }
  }
  ItemTest::LinkedClient m_items;
  u32 m_pregame = 0;
  CrContext* m_context = nullptr;
};

TEST_F(CrStepTest, TheHeightSliderCoversMinus8To7AndSetsTheHeightAtOnce) {
  const u32 body = Make(1, &CrBodyScaleProc);
  const u32 slider = FrameGetChild(body, CR_BODY_SCALE_CHILD_SLIDER);
  ASSERT_NE(slider, 0u);
  EXPECT_EQ(FormOf(body), u"CharCreate-AppearanceBodyScale");
  for (s32 height : {-8, -3, 0, 7}) {
    // The engine slider reports a new value while it is dragged (7) and
    // once more when it is let go (8).
    for (u32 notify : {CTL_SLIDER_NOTIFY_VALUE, CTL_SLIDER_NOTIFY_RELEASE}) {
      FrameNotify(slider, notify, u32(height), 0);
      EXPECT_EQ(CrContextGetAppearanceValue(m_context, CHAR_APPEARANCE_HEIGHT), height)
          << height << " notify " << notify;
    }
  }
  // The slider's range is exactly -8 to 7.
  for (s32 height : {-8, 7}) {
    FrameSendMessage(slider, CTL_SLIDER_MSG_SET_VALUE, FrameMsgValue(u32(height)), nullptr);
    s32 value = 99;
    FrameSendMessage(slider, CTL_SLIDER_MSG_GET_VALUE, nullptr, &value);
    EXPECT_EQ(value, height);
  }
  EXPECT_ASSERT(FrameSendMessage(slider, CTL_SLIDER_MSG_SET_VALUE, FrameMsgValue(8), nullptr),
                "value <= m_range.max");
  EXPECT_ASSERT(
      FrameSendMessage(slider, CTL_SLIDER_MSG_SET_VALUE, FrameMsgValue(u32(-9)), nullptr),
      "value >= m_range.min");
  // A height set elsewhere (another sex's word) moves the slider.
  CrContextSetSex(m_context, 1 - CrContextGetSex(m_context));
  s32 value = 99;
  FrameSendMessage(slider, CTL_SLIDER_MSG_GET_VALUE, nullptr, &value);
  EXPECT_EQ(value, CrContextGetAppearanceValue(m_context, CHAR_APPEARANCE_HEIGHT));
}

TEST_F(CrStepTest, TheSliderStaysForSmallMovesAndIsPlacedAgainBeyond) {
  const u32 body = Make(1, &CrBodyScaleProc);
  const u32 slider = FrameGetChild(body, CR_BODY_SCALE_CHILD_SLIDER);
  float screen[2];
  FrameGetScreenDims(screen);
  Frames(1);
  // The frame takes the right half of the screen.
  EXPECT_EQ(frametest::Rect(body),
            (std::vector<float>{screen[0] / 2, 0, screen[0], screen[1]}));
  struct Case {
    float bottom, top;
    bool placedAgain;
  };
  // Placed (and faded in) once the model can be followed: the slider's top
  // 16 below the model's top.
  s_extent[0] = -0.5f;
  s_extent[1] = 0.5f;
  Frames(90);
  EXPECT_FLOAT_EQ(FrameGetOpacity(slider), 1);
  std::vector<float> before = frametest::Rect(slider);
  EXPECT_FLOAT_EQ(before[3], (0.5f + 1) / 2 * screen[1] - 16);
  for (const Case& c : std::vector<Case>{{-0.5f, 0.54f, false},   // 8 % of the top
                                         {-0.45f, 0.46f, false},  // the feet do not count
                                         {-0.5f, 0.6f, true},     // 20 %
                                         {-0.5f, 0.62f, false},
                                         {-0.7f, 0.3f, true}}) {
    s_extent[0] = c.bottom;
    s_extent[1] = c.top;
    Frames(2);
    const std::vector<float> after = frametest::Rect(slider);
    EXPECT_EQ(after != before, c.placedAgain) << c.bottom << " " << c.top;
    before = after;
  }
  // Faded out once the model is lost.
  s_extent[0] = s_extent[1] = 0;
  Frames(90);
  EXPECT_FLOAT_EQ(FrameGetOpacity(slider), 0);
  // A model at the screen's middle line (top 0) is followed without a
  // division by zero, and found again.
  s_extent[0] = -0.6f;
  s_extent[1] = 0;
  Frames(90);
  EXPECT_FLOAT_EQ(FrameGetOpacity(slider), 1);
  s_extent[1] = 0.2f;
  Frames(2);
  EXPECT_NE(frametest::Rect(slider), before);
}

TEST_F(CrStepTest, ProfessionsSixAndNineBindTheNoHelmColourGroup) {
  const u32 group = Make(5, &CrItemColorGroupProc);
  ASSERT_NE(group, 0u);
  const u32 head = FrameGetChild(group, CR_SLOT_HEAD);
  const u32 torso = FrameGetChild(group, CR_SLOT_TORSO);
  ASSERT_NE(head, 0u);
  EXPECT_EQ(FormOf(group), u"CharCreate-ItemColorGroup");
  EXPECT_EQ(FormOf(head), u"CharCreate-ItemColorPickHead");
  EXPECT_EQ(FormOf(torso), u"CharCreate-ItemColorPick");
  struct Case {
    u32 profession;
    const char16_t* group;
    const char16_t* head;
    bool headPalette;
  };
  for (const Case& c : std::vector<Case>{
           {6, u"CharCreate-ItemColorGroupNoHelmColor", u"CharCreate-ItemColorNoHelmColor", false},
           {2, u"CharCreate-ItemColorGroup", u"CharCreate-ItemColorPickHead", true},
           {9, u"CharCreate-ItemColorGroupNoHelmColor", u"CharCreate-ItemColorNoHelmColor", false},
           {7, u"CharCreate-ItemColorGroup", u"CharCreate-ItemColorPickHead", true}}) {
    CrContextSetProfession(m_context, c.profession);
    EXPECT_EQ(FormOf(group), c.group) << c.profession;
    EXPECT_EQ(FormOf(head), c.head) << c.profession;
    EXPECT_EQ(FormOf(torso), u"CharCreate-ItemColorPick") << c.profession;
    EXPECT_EQ(FrameIsShown(FrameGetChild(head, CR_ITEM_SLOT_CHILD_COLORS)), c.headPalette)
        << c.profession;
    EXPECT_TRUE(FrameIsShown(FrameGetChild(torso, CR_ITEM_SLOT_CHILD_COLORS))) << c.profession;
  }
}

TEST_F(CrStepTest, AHeadItemOfRarity6Or9HidesTheHeadPalette) {
  const u32 group = Make(5, &CrItemColorGroupProc);
  struct Case {
    u32 slot;
    u32 rarity;
    bool palette;
  };
  u32 item = 90;
  for (const Case& c : std::vector<Case>{{CR_SLOT_HEAD, 6, false},
                                         {CR_SLOT_HEAD, 9, false},
                                         {CR_SLOT_HEAD, 5, true},
                                         {CR_SLOT_HEAD, 0, true},
                                         {CR_SLOT_TORSO, 6, true}}) {
    ItemMsgGeneral general = ItemTest::General(++item, 16);
    general.colorVariant = c.rarity;
    ASSERT_EQ(m_items.link.Send(general), 1);
    ASSERT_EQ(ItemCliGetRarity(item), c.rarity);
    const u32 slot = FrameGetChild(group, c.slot);
    FrameSendMessage(slot, CR_ITEM_SLOT_MSG_SET_ITEM, FrameMsgValue(item), nullptr);
    EXPECT_EQ(FrameIsShown(FrameGetChild(slot, CR_ITEM_SLOT_CHILD_COLORS)), c.palette)
        << c.slot << " " << c.rarity;
    u32 shown = 0;
    FrameSendMessage(FrameGetChild(slot, CR_ITEM_SLOT_CHILD_ICON), 70, nullptr, &shown);
    EXPECT_EQ(shown, item);
    // Without the item the palette is back.
    FrameSendMessage(slot, CR_ITEM_SLOT_MSG_SET_ITEM, FrameMsgValue(0), nullptr);
    EXPECT_TRUE(FrameIsShown(FrameGetChild(slot, CR_ITEM_SLOT_CHILD_COLORS)));
  }
}

TEST_F(CrStepTest, AHeadColourTurnsShowHeadOn) {
  const u32 group = Make(5, &CrItemColorGroupProc);
  const u32 head = FrameGetChild(group, CR_SLOT_HEAD);
  const u32 box = FrameGetChild(head, CR_ITEM_SLOT_CHILD_SHOW_HEAD);
  ASSERT_NE(box, 0u);
  // Showing the slots' own colours at the start is not the player's choice.
  EXPECT_FALSE(CrContextTestFlags(m_context, CR_FLAG_SHOW_HEAD));
  EXPECT_FALSE(CtlGetMsg72(box));
  struct Case {
    u32 slot, index;
    u32 dye;
    bool showHead;
  };
  // A torso colour leaves the helm as it is; a head colour shows it.
  for (const Case& c : std::vector<Case>{{CR_SLOT_TORSO, 2, 3, false}, {CR_SLOT_HEAD, 4, 5, true}}) {
    const u32 colors = FrameGetChild(FrameGetChild(group, c.slot), CR_ITEM_SLOT_CHILD_COLORS);
    FrameSendMessage(colors, GM_CTL_COLOR_PICK_MSG_SELECT, FrameMsgValue(c.index), nullptr);
    EXPECT_EQ(CrContextGetSlotColor(m_context, c.slot), c.dye) << c.slot;
    EXPECT_EQ(CrContextTestFlags(m_context, CR_FLAG_SHOW_HEAD), c.showHead) << c.slot;
    EXPECT_EQ(CtlGetMsg72(box) != 0, c.showHead) << c.slot;
  }
  // The box itself turns the helm off and on again.
  FrameSendMessage(box, CTLBTN_MSG_CLICK, nullptr, nullptr);
  EXPECT_FALSE(CrContextTestFlags(m_context, CR_FLAG_SHOW_HEAD));
  FrameSendMessage(box, CTLBTN_MSG_CLICK, nullptr, nullptr);
  EXPECT_TRUE(CrContextTestFlags(m_context, CR_FLAG_SHOW_HEAD));
}

TEST_F(CrStepTest, TheSlotUnderTheMouseIsBright) {
  const u32 group = Make(5, &CrItemColorGroupProc);
  FrameContentTick(1);
  struct Case {
    u32 hovered;  // a slot, or 5 for a frame outside the group
    u32 bright;
  };
  for (const Case& c : std::vector<Case>{{CR_SLOT_HEAD, CR_SLOT_HEAD},
                                         {CR_SLOT_LEGS, CR_SLOT_LEGS},
                                         {5, CR_SLOT_LEGS},
                                         {CR_SLOT_FEET, CR_SLOT_FEET}}) {
    const u32 under = c.hovered < 5
                          ? FrameGetChild(FrameGetChild(group, c.hovered), CR_ITEM_SLOT_CHILD_ICON)
                          : m_pregame;
    FrameHoverMsg hover = {under, 0};
    IFrame::Broadcast(FRAME_MSG_HOVER, &hover, nullptr);
    FrameContentTick(1);
    for (u32 slot = 0; slot < 5; ++slot)
      EXPECT_FLOAT_EQ(FrameGetOpacity(FrameGetChild(group, slot)), slot == c.bright ? 1 : 0.1f)
          << "hovering " << c.hovered << ", slot " << slot;
  }
}

// ---- the name step ---------------------------------------------------------------

TEST_F(CrStepTest, AnInvalidNameKeepsCreateDisabled) {
  UiNameCreatorSetTerritoryProc([] { return s32(0); });
  const u32 name = Make(6, &CrNameProc);
  const u32 creator = FrameGetChild(name, CR_NAME_CHILD_CREATOR);
  ASSERT_NE(creator, 0u);
  const u32 edit = FrameGetChild(creator, NAME_CREATOR_CHILD_EDIT);
  EXPECT_FALSE(CrContextCanCreate(m_context));
  struct Case {
    const char16_t* typed;
    bool canCreate;
  };
  for (const Case& c : std::vector<Case>{{u"Tova Renn", true},
                                         {u"Averyveryverylong Namefortest", false},
                                         {u"T", false},
                                         {u"Mira Holt", true},
                                         {u"", false}}) {
    CtlEditSetText(edit, c.typed);
    FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    EXPECT_EQ(CrContextCanCreate(m_context), c.canCreate) << frametest::Narrow(c.typed);
    // The creation frame reads at most 20 characters with the terminator.
    char16_t got[20] = {};
    FrameSendMessage(name, CR_NAME_MSG_GET, FrameMsgValue(20), got);
    EXPECT_EQ(std::u16string(got), std::u16string(c.typed).substr(0, 19));
  }
  FrameDestroy(name);
  UiNameCreatorSetTerritoryProc(nullptr);
}

}  // namespace crbody_test
