// The stylist: the wrap rule of its pickers, the appearance word it builds
// (the size stored as index - 8 in four bits), the hair-colour icons' styles,
// and the dialog over the real character client against the scripted game
// server: the face picker stepping past either end, change sex clamping the
// style into the other sex's range, Apply enabled only for a new look, the
// word the confirmed Apply sends, and a row longer than its picker scrolling
// so that every icon can be shown and pressed.
#include "game/ui/game/gmstylist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrecord.h"
#include "game/const/const.h"
#include "game/const/constqct.h"
#include "game/const/consttest_util.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmctltest_util.h"

namespace gmstylist_test {

using namespace gmctltest;

u32 Word(u32 field, u32 value) {
  return CharCliAppearancePack(field, s32(value));
}

TEST(GmStylistRules, SelectionWrapsAtBothEnds) {
  struct Case {
    u32 v, m, out;
  } cases[] = {
      {0, 5, 0}, {3, 5, 3}, {5, 5, 5},
      {6, 5, 0},              // one past the last: the first
      {0xFFFFFFFF, 5, 5},     // one before the first: the last
      {9, 5, 5},              // further past: the last
      {1, 0, 0}, {0xFFFFFFFF, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GmStylistSelect(c.v, c.m), c.out) << c.v << " of " << c.m;
}

TEST(GmStylistRules, TheWordKeepsFieldsOutOfRangeAndStoresTheSizeLessEight) {
  const u32 current = Word(CHAR_LOOK_FACE, 3) | Word(CHAR_LOOK_HAIR_COLOR, 4) |
                      Word(CHAR_LOOK_HAIR_STYLE, 5) | Word(CHAR_LOOK_PROFESSION, 2) |
                      Word(CHAR_LOOK_SKIN, 6) | Word(CHAR_LOOK_HEIGHT, 0);
  EXPECT_EQ(GmStylistSizeIndex(current), 8u) << "size index 8 is stored as 0";
  struct Case {
    const char* what;
    u32 style, hairColor, skin, face, size;
    bool changeSex;
    u32 expected;
  } cases[] = {
      {"all out of range", 64, 32, 32, 32, 16, false, current},
      {"the same choices", 5, 4, 6, 3, 8, false, current},
      {"a new style", 9, 32, 32, 32, 16, false,
       (current & ~Word(CHAR_LOOK_HAIR_STYLE, -1)) | Word(CHAR_LOOK_HAIR_STYLE, 9)},
      {"size index 0", 64, 32, 32, 32, 0, false,
       (current & ~Word(CHAR_LOOK_HEIGHT, -1)) | Word(CHAR_LOOK_HEIGHT, 8)},
      {"size index 15", 64, 32, 32, 32, 15, false,
       (current & ~Word(CHAR_LOOK_HEIGHT, -1)) | Word(CHAR_LOOK_HEIGHT, 7)},
      {"the sex inverted", 64, 32, 32, 32, 16, true, current | Word(CHAR_LOOK_SEX, 1)},
  };
  for (const Case& c : cases) {
    const u32 word = GmStylistAppearanceBuildFrom(current, c.style, c.hairColor, c.skin, c.face,
                                                  c.size, c.changeSex);
    EXPECT_EQ(word, c.expected) << c.what;
  }
  for (u32 size = 0; size < GM_STYLIST_SIZES; ++size)
    EXPECT_EQ(GmStylistSizeIndex(GmStylistAppearanceBuildFrom(current, 64, 32, 32, 32, size, false)),
              size);
}

TEST(GmStylistRules, HairColourIconsShowAStyleWithHair) {
  struct Case {
    u32 profession, sex, style, shown;
  } cases[] = {
      {3, 0, 5, 3}, {3, 0, 17, 3}, {3, 1, 4, 3}, {3, 1, 5, 5}, {4, 0, 19, 15}, {1, 1, 20, 10},
      {2, 1, 22, 2}, {10, 0, 1, 0}, {9, 0, 3, 2}, {9, 1, 3, 3}, {5, 0, 19, 19},
  };
  for (const Case& c : cases) {
    const u32 word = Word(CHAR_LOOK_PROFESSION, c.profession) | Word(CHAR_LOOK_SEX, c.sex) |
                     Word(CHAR_LOOK_HAIR_STYLE, c.style) | Word(CHAR_LOOK_HAIR_COLOR, 7);
    const u32 shown = GmStylistHairColorIconWord(word);
    EXPECT_EQ(u32(CharCliAppearanceUnpack(CHAR_LOOK_HAIR_STYLE, shown)), c.shown)
        << c.profession << "/" << c.sex << "/" << c.style;
    EXPECT_EQ(shown & ~Word(CHAR_LOOK_HAIR_STYLE, -1), word & ~Word(CHAR_LOOK_HAIR_STYLE, -1))
        << "only the style changes";
  }
}

class GmStylistDialogTest : public GmCtlTest {
 protected:
  void SetUp() override {
    GmCtlTest::SetUp();
    if (HasFatalFailure())
      return;
    EnterAs(PLAYER);
    // Profession 3 offers eight hair styles to one sex and four to the
    // other, and eight faces.
    ConstTestLoad("profession", "row\thairStyles0\thairStyles1\n3\t8\t4\n");
    ConstTestLoad("appearance",
                  "row\tfaces\thairColors\thairStyles\tskinColors\n"
                  "6\t8\t5\t8\t3\n7\t8\t5\t4\t3\n");
    Sent();
  }
  void TearDown() override {
    if (m_dialog && FrameIsValid(m_dialog))
      FrameDestroy(m_dialog);
    GmCtlTest::TearDown();
    ConstTablesReset();
  }
  // The controlled character's look as the server announces it.
  void Look(u32 appearance) {
    CharMsgCharAgent m{};
    m.id = CHARMSG_CHAR_AGENT;
    m.agent = PLAYER;
    m.classId = CHAR_CLASS_PLAYER + 1;
    m.player = 1;
    m.allegiance = 1;
    m.level = 1;
    m.primary = CharCliAppearanceUnpack(CHAR_LOOK_PROFESSION, appearance);
    m.appearance = appearance;
    ASSERT_EQ(Send(m), 1);
  }
  void Open() {
    m_dialog = FrameCreate(0, 0x20, 60, &GmStylistProc, nullptr, u"HairStyle");
    ASSERT_NE(m_dialog, 0u);
  }
  u32 Child(u32 id) const { return FrameGetChild(m_dialog, id); }
  void Pick(u32 picker, u32 index) { FrameNotify(Child(picker), GM_STYLIST_NOTIFY_PICK, index, 0); }
  GmStylistChoice Choice() const {
    GmStylistChoice c{};
    bool changeSex = false;
    EXPECT_TRUE(GmStylistGetChoice(m_dialog, &c, &changeSex));
    return c;
  }
  GmStylistPickerState Picker(u32 id) const {
    GmStylistPickerState s{};
    FrameSendMessage(Child(id), GM_STYLIST_PICKER_MSG_GET, nullptr, &s);
    return s;
  }
  bool Applicable() const { return FrameIsEnabled(Child(GM_STYLIST_CHILD_APPLY)); }
  void Toggle(u32 id) {
    u32 on = 0;
    FrameSendMessage(Child(id), CTLBTN_MSG_GET_CHECKED, nullptr, &on);
    FrameSendMessage(Child(id), CTLBTN_MSG_SET_CHECKED, FrameMsgValue(on ? 0 : 1), nullptr);
    FrameNotify(Child(id), CTLBTN_NOTIFY_CLICK, 0, 0);
  }

  // The hair-colour picker and its row's view where the dialog's forms put
  // them (352 x 88), laid out.
  u32 LayOutHairColors() {
    const u32 picker = Child(GM_STYLIST_CHILD_HAIR_COLORS);
    const u32 view = FrameGetChild(picker, 0);
    if (!view || !FrameHasClass(view, &UiCtlViewProc))
      return 0;
    const float origin[2] = {0, 0}, dialog[2] = {600, 600}, at[2] = {232, 246}, row[2] = {352, 88};
    FrameSetRect(m_dialog, origin, dialog);
    FrameSetRect(picker, at, row);
    FrameSetRect(view, origin, row);
    FrameLayoutPass();
    return view;
  }
  u32 Icon(u32 view, u32 index) const {
    return CtlFrameListGetItemFrameId(CtlViewGetPage(view), index);
  }
  // Whether the icon lies whole within what the view shows of its row.
  bool Whole(u32 view, u32 index) const {
    float shown[4], icon[4];
    FrameGetRect(shown, FrameGetChild(view, CTL_VIEW_CHILD_CLIP));
    FrameGetRect(icon, Icon(view, index));
    return icon[2] > icon[0] && icon[0] >= shown[0] && icon[2] <= shown[2];
  }

  u32 m_profession = 3;
  u32 m_dialog = 0;
};

// The hair colours of profession 3: a row far longer than its picker.
constexpr u32 LONG_ROW = 24;

TEST_F(GmStylistDialogTest, TheFacePickerWrapsBothWays) {
  ASSERT_NE(m_profession, 0u);
  Look(Word(CHAR_LOOK_PROFESSION, m_profession) | Word(CHAR_LOOK_FACE, 0));
  Open();
  const u32 highest = GmStylistHighest(CHAR_LOOK_FACE, m_profession, 0);
  ASSERT_EQ(highest, 7u);
  EXPECT_EQ(Picker(GM_STYLIST_CHILD_FACES).icons, highest + 1) << "one icon a face";
  EXPECT_EQ(Choice().face, 0u);
  EXPECT_FALSE(Applicable()) << "the current look";
  Pick(GM_STYLIST_CHILD_FACES, 0xFFFFFFFF);
  EXPECT_EQ(Choice().face, highest) << "before the first: the last";
  EXPECT_EQ(Picker(GM_STYLIST_CHILD_FACES).selected, highest);
  EXPECT_TRUE(Applicable());
  Pick(GM_STYLIST_CHILD_FACES, highest + 1);
  EXPECT_EQ(Choice().face, 0u) << "past the last: the first";
  EXPECT_FALSE(Applicable()) << "back to the current look";
}

// Each icon wears a frame of art: the chosen one a gold border grown round
// it, the others a plain one on their rectangle.
TEST_F(GmStylistDialogTest, TheChosenIconWearsTheGoldBorder) {
  // Content is built for a graphics device: a recording one.
  CGrRecorder recorder;
  HHandle device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
  ASSERT_NE(device, nullptr);
  u32 index = 2;
  const float whole[2] = {0, 0}, screen[2] = {400, 300};
  FrameSetRect(m_frame, whole, screen);
  const u32 icon = FrameCreate(m_frame, 0x1040, 70, &GmStylistIconProc, &index, nullptr);
  ASSERT_NE(icon, 0u);
  const float pos[2] = {20, 20}, size[2] = {84, 84};
  FrameSetRect(icon, pos, size);
  // Whether the icon's frame art reaches the point (x, y) of the icon.
  auto covers = [&](float x, float y) {
    FrameLayoutPass();
    FrameContentTick(0.016f);
    const HGrModel* models = nullptr;
    const u32 count = FrameGetContentModels(icon, 0, &models);
    bool hit = false;
    for (u32 i = 0; i < count; ++i) {
      float nearest = 1e9f;
      hit = GrModelIntersectRay(models[i], {x, y, -100}, {0, 0, 1}, 0, &nearest, 0) || hit;
    }
    return hit;
  };
  struct Step {
    const char* what;
    u32 selected;
    bool inside, outside;
  } steps[] = {
      {"not chosen: on its rectangle", 0, true, false},
      {"chosen: grown round it", 1, true, true},
      {"no longer chosen", 0, true, false},
  };
  for (const Step& step : steps) {
    FrameSendMessage(icon, 84, FrameMsgValue(step.selected), nullptr);
    EXPECT_EQ(covers(1, 42), step.inside) << step.what;
    EXPECT_EQ(covers(-2, 42), step.outside) << step.what;
  }
  FrameDestroy(icon);
  HandleClose(device);
}

TEST_F(GmStylistDialogTest, ChangeSexClampsTheStyle) {
  ASSERT_NE(m_profession, 0u);
  const u32 male = GmStylistHighest(CHAR_LOOK_HAIR_STYLE, m_profession, 0);
  const u32 female = GmStylistHighest(CHAR_LOOK_HAIR_STYLE, m_profession, 1);
  ASSERT_EQ(male, 7u);
  ASSERT_EQ(female, 3u);
  Look(Word(CHAR_LOOK_PROFESSION, m_profession) | Word(CHAR_LOOK_HAIR_STYLE, male));
  Open();
  EXPECT_EQ(Choice().style, male);
  Toggle(GM_STYLIST_CHILD_GENDER);
  EXPECT_EQ(Choice().style, female) << "the other sex's highest style";
  EXPECT_EQ(Picker(GM_STYLIST_CHILD_STYLES).icons, female + 1);
  EXPECT_TRUE(Applicable()) << "a change of sex is a new look";
  const u32 base = Picker(GM_STYLIST_CHILD_STYLES).base;
  EXPECT_EQ(u32(CharCliAppearanceUnpack(CHAR_LOOK_SEX, base)), 1u) << "the icons show the sex";
  Toggle(GM_STYLIST_CHILD_GENDER);
  EXPECT_EQ(Choice().style, female) << "the clamped style stays";
  EXPECT_TRUE(Applicable()) << "a style other than the current";
}

TEST_F(GmStylistDialogTest, ConfirmedApplySendsTheNewWord) {
  ASSERT_NE(m_profession, 0u);
  const u32 current = Word(CHAR_LOOK_PROFESSION, m_profession) | Word(CHAR_LOOK_HAIR_STYLE, 1) |
                      Word(CHAR_LOOK_HEIGHT, 2);
  Look(current);
  Open();
  EXPECT_EQ(Choice().size, 10u);
  Pick(GM_STYLIST_CHILD_STYLES, 0);
  ASSERT_TRUE(Applicable());
  Sent();
  FrameNotify(Child(GM_STYLIST_CHILD_APPLY), CTLBTN_NOTIFY_CLICK, 0, 0);
  ASSERT_NE(Child(GM_STYLIST_CHILD_CONFIRM), 0u) << "Apply asks first";
  EXPECT_TRUE(SentWords().empty());
  FrameNotify(Child(GM_STYLIST_CHILD_CONFIRM), GM_STYLIST_NOTIFY_CONFIRMED, 0, 0);
  const std::vector<std::vector<u32>> sent = SentWords();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (std::vector<u32>{CHARMSG_SEND_HAIRSTYLE,
                                       (current & ~Word(CHAR_LOOK_HAIR_STYLE, -1))}));
  EXPECT_FALSE(FrameIsValid(m_dialog)) << "the stylist closes";
}

// Dragging the row's bar from end to end shows every icon whole at some
// point, and a press on it picks that colour.
TEST_F(GmStylistDialogTest, EveryIconOfALongRowCanBeScrolledToAndPicked) {
  ASSERT_EQ(GmStylistHighest(CHAR_LOOK_HAIR_COLOR, m_profession, 0), LONG_ROW - 1);
  Look(Word(CHAR_LOOK_PROFESSION, m_profession));
  Open();
  ASSERT_EQ(Picker(GM_STYLIST_CHILD_HAIR_COLORS).icons, LONG_ROW);
  const u32 view = LayOutHairColors();
  ASSERT_NE(view, 0u) << "the icons lie in a view that scrolls";
  const u32 bar = FrameGetChild(view, CTL_VIEW_CHILD_SCROLL_H);
  ASSERT_NE(bar, 0u) << "the row does not fit: a bar";
  CtlViewScrollData h{};
  CtlViewGetScrollH(view, &h);
  ASSERT_GT(h.rangeMax - h.rangeMin, s32(h.size));
  EXPECT_FALSE(Whole(view, LONG_ROW - 1)) << "the last icon starts out of view";
  std::vector<bool> picked(LONG_ROW, false);
  for (s32 position = h.rangeMin;; position = std::min(position + 16, h.rangeMax - s32(h.size))) {
    FrameNotify(bar, CTL_SCROLL_NOTIFY_POS, u32(position), 0);
    FrameLayoutPass();
    for (u32 i = 0; i < LONG_ROW; ++i) {
      if (picked[i] || !Whole(view, i))
        continue;
      FrameMouseMsg press{};
      Deliver(Icon(view, i), FRAME_MSG_MOUSE_DOWN, &press);
      EXPECT_EQ(Choice().hairColor, i) << "pressed at bar position " << position;
      picked[i] = true;
    }
    if (position >= h.rangeMax - s32(h.size))
      break;
  }
  for (u32 i = 0; i < LONG_ROW; ++i)
    EXPECT_TRUE(picked[i]) << "hair colour " << i << " never shown whole";
}

// The picker's message 88 brings the chosen icon into view from either
// side; the stylist sends it on opening, before its rows are laid out.
TEST_F(GmStylistDialogTest, TheChosenIconIsScrolledIntoView) {
  Look(Word(CHAR_LOOK_PROFESSION, m_profession) | Word(CHAR_LOOK_HAIR_COLOR, 20));
  Open();
  const u32 view = LayOutHairColors();
  ASSERT_NE(view, 0u);
  ASSERT_FALSE(Whole(view, 20)) << "laid out from the start of the row";
  FrameRunTimers(0.05f);
  FrameLayoutPass();
  EXPECT_TRUE(Whole(view, 20)) << "the current colour once the row is laid out";
  const struct {
    const char* what;
    u32 colour;
  } cases[] = {{"back at the start", 1},
               {"the last", LONG_ROW - 1},
               {"in the middle", 12},
               {"one left of the shown part", 11}};
  const u32 picker = Child(GM_STYLIST_CHILD_HAIR_COLORS);
  for (const auto& c : cases) {
    Pick(GM_STYLIST_CHILD_HAIR_COLORS, c.colour);
    ASSERT_EQ(Picker(GM_STYLIST_CHILD_HAIR_COLORS).selected, c.colour) << c.what;
    FrameSendMessage(picker, GM_STYLIST_PICKER_MSG_SCROLL, nullptr, nullptr);
    FrameLayoutPass();
    EXPECT_TRUE(Whole(view, c.colour)) << c.what;
  }
}

}  // namespace gmstylist_test
