// The mercenary roster: the chatter stepping round both ends, the typed
// name checked as names are kept (other spacing and letter case pass), and
// over the real character client: the dismiss dialog's confirm button
// following the typing, its text style, measure and button widths, and the
// roster's chatter text and empty places.
#include "game/ui/game/gmmercenary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/frametext.h"
#include "game/ui/game/gmctltest_util.h"

namespace gmmercenary_test {

using namespace gmctltest;

TEST(GmMercenaryRules, ChatterWrapsAtBothEnds) {
  struct Case {
    u32 chatter;
    s32 step;
    u32 out;
  } cases[] = {{0, -1, 13}, {13, 1, 0}, {0, 1, 1}, {5, -1, 4}, {7, 0, 7}};
  for (const Case& c : cases)
    EXPECT_EQ(GmMercenaryStepChatter(c.chatter, c.step), c.out) << c.chatter << " " << c.step;
  EXPECT_EQ(GmMercenaryChatterText(0), 93735u);
  EXPECT_EQ(GmMercenaryChatterText(13), 93911u);
}

TEST(GmMercenaryRules, TypedNamesAreNormalisedFirst) {
  struct Case {
    const char16_t* typed;
    bool matches;
  } cases[] = {
      {u"Bram Holt", true},
      {u"bram holt", true},       // letter case
      {u"  Bram   Holt ", true},  // spacing
      {u"BRAM HOLT", true},
      {u"Bram Hol", false},
      {u"Bram Holts", false},
      {u"", false},
      {u"Bram Holt Bram Holt Bram Holt", false},  // longer than a name
  };
  for (const Case& c : cases)
    EXPECT_EQ(GmMercenaryNameMatches(c.typed, u"Bram Holt"), c.matches)
        << std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed));
  EXPECT_FALSE(GmMercenaryNameMatches(u"", u""));
}

class GmMercenaryDialogTest : public GmCtlTest {
 protected:
  void SetUp() override {
    GmCtlTest::SetUp();
    if (HasFatalFailure())
      return;
    EnterAs(PLAYER);
    m_parent = FrameCreate(0, 0, 50, &RecordingParentProc, nullptr, nullptr);
    TakeNotices();
  }
  void TearDown() override {
    if (m_parent && FrameIsValid(m_parent))
      FrameDestroy(m_parent);
    GmCtlTest::TearDown();
  }
  // The dismiss dialog for the mercenary "Bram Holt".
  u32 DismissDialog() {
    const char16_t name[] = u"Bram Holt";
    return FrameCreate(m_parent, 0x30, GM_MERC_CHILD_DISMISS, &GmMercenaryDismissDialogProc,
                       const_cast<char16_t*>(name), nullptr);
  }
  void Type(u32 dialog, const char16_t* text) {
    const u32 edit = FrameGetChild(dialog, GM_MERC_DISMISS_EDIT);
    FrameSendMessage(edit, CTL_EDIT_MSG_SET_TEXT, const_cast<char16_t*>(text), nullptr);
    FrameNotify(edit, 6, 0, 0);
  }
  u32 m_parent = 0;
};

TEST_F(GmMercenaryDialogTest, TheNameTypedWithOtherSpacingAndCaseEnablesConfirm) {
  const u32 dialog = DismissDialog();
  ASSERT_NE(dialog, 0u);
  const u32 confirm = FrameGetChild(dialog, GM_MERC_DISMISS_CONFIRM);
  EXPECT_FALSE(FrameIsEnabled(confirm)) << "nothing typed";
  Type(dialog, u"bram");
  EXPECT_FALSE(FrameIsEnabled(confirm));
  Type(dialog, u"  bRAM   holt ");
  EXPECT_TRUE(FrameIsEnabled(confirm)) << "the name, as names are kept";
  TakeNotices();
  FrameNotify(confirm, CTLBTN_NOTIFY_CLICK, 0, 0);
  const std::vector<Notice> notices = TakeNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].child, GM_MERC_CHILD_DISMISS);
  EXPECT_EQ(notices[0].id, 6u) << "confirmed";
  EXPECT_FALSE(FrameIsValid(dialog)) << "the dialog closes";
}

TEST_F(GmMercenaryDialogTest, TheDialogAndItsChildrenTakeTheSmallTextStyle) {
  const u32 dialog = DismissDialog();
  ASSERT_NE(dialog, 0u);
  EXPECT_EQ(FrameGetTextStyle(dialog), 8u);
  for (u32 child : {GM_MERC_DISMISS_TEXT, GM_MERC_DISMISS_EDIT, GM_MERC_DISMISS_CONFIRM,
                    GM_MERC_DISMISS_CANCEL})
    EXPECT_EQ(FrameGetTextStyle(FrameGetChild(dialog, child)), 8u) << child;
}

// Measured: at least 240 wide, the text, a line, the edit box, a line and
// the buttons high; laid out, both buttons at least 120 wide in the bottom
// right corner, confirm left of cancel.
TEST_F(GmMercenaryDialogTest, TheDialogMeasuresItsChildrenAndWidensItsButtons) {
  const u32 dialog = DismissDialog();
  ASSERT_NE(dialog, 0u);
  auto measured = [](u32 frame, float w) {
    float out[2] = {0, 0};
    const float avail[2] = {w, 1000};
    FrameMeasure(out, frame, avail);
    return std::pair<float, float>{out[0], out[1]};
  };
  const float line = FrameGetLineHeight(dialog);
  const auto text = measured(FrameGetChild(dialog, GM_MERC_DISMISS_TEXT), 300);
  const auto edit = measured(FrameGetChild(dialog, GM_MERC_DISMISS_EDIT), 300);
  const float buttons =
      std::max(measured(FrameGetChild(dialog, GM_MERC_DISMISS_CONFIRM), 120).second,
               measured(FrameGetChild(dialog, GM_MERC_DISMISS_CANCEL), 120).second);
  ASSERT_GT(buttons, 0.0f);
  const auto size = measured(dialog, 1000);
  EXPECT_FLOAT_EQ(size.first, std::max({text.first, edit.first, 240.0f}));
  EXPECT_FLOAT_EQ(size.second, text.second + line + edit.second + line + buttons);

  const float pos[2] = {0, 0}, dims[2] = {400, 200};
  FrameSetRect(m_parent, pos, dims);
  FrameSetRect(dialog, pos, dims);
  FrameLayoutPass();
  float frame[4], confirm[4], cancel[4];
  FrameGetRect(frame, dialog);
  FrameGetRect(confirm, FrameGetChild(dialog, GM_MERC_DISMISS_CONFIRM));
  FrameGetRect(cancel, FrameGetChild(dialog, GM_MERC_DISMISS_CANCEL));
  EXPECT_FLOAT_EQ(cancel[2], frame[2]);
  EXPECT_GE(cancel[2] - cancel[0], 120.0f);
  EXPECT_FLOAT_EQ(confirm[2], cancel[0]);
  EXPECT_GE(confirm[2] - confirm[0], 120.0f);
}

TEST_F(GmMercenaryDialogTest, CancelClosesWithSeven) {
  const u32 dialog = DismissDialog();
  ASSERT_NE(dialog, 0u);
  FrameNotify(FrameGetChild(dialog, GM_MERC_DISMISS_CANCEL), CTLBTN_NOTIFY_CLICK, 0, 0);
  const std::vector<Notice> notices = TakeNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].id, 7u);
  EXPECT_FALSE(FrameIsValid(dialog));
}

TEST_F(GmMercenaryDialogTest, TheRosterStepsItsChatterAndOffersAnEmptyPlace) {
  const u32 roster = FrameCreate(m_parent, 0x20, 24, &GmMercenaryRosterProc, nullptr,
                                 u"MercenaryRoster");
  ASSERT_NE(roster, 0u);
  auto state = [&] {
    u32 s[2] = {99, 99};
    FrameSendMessage(roster, GM_MERC_MSG_GET_STATE, s, nullptr);
    return std::pair<u32, u32>{s[0], s[1]};
  };
  EXPECT_EQ(state(), (std::pair<u32, u32>{0, 0})) << "place 0, chatter 0";
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(roster, GM_MERC_CHILD_APPLY))) << "nobody to dismiss";
  EXPECT_TRUE(FrameIsEnabled(FrameGetChild(roster, GM_MERC_CHILD_RANDOM)));
  FrameNotify(FrameGetChild(roster, GM_MERC_CHILD_SPINNER), 6, 0, 0);
  EXPECT_EQ(state().second, 13u) << "back from 0";
  FrameNotify(FrameGetChild(roster, GM_MERC_CHILD_SPINNER), 7, 0, 0);
  EXPECT_EQ(state().second, 0u);
  FrameNotify(FrameGetChild(roster, GM_MERC_CHILD_PICKER), 8, 5, 0);
  EXPECT_EQ(state().first, 5u);
  // A press on an icon of the picker's row comes up through its list and
  // view as the picker's notice of that place.
  const u32 icons = CtlViewGetPage(FrameGetChild(FrameGetChild(roster, GM_MERC_CHILD_PICKER), 0));
  ASSERT_NE(icons, 0u) << "the picker's row of icons";
  FrameNotify(CtlFrameListGetItemFrameId(icons, 3), 8, 3, 0);
  EXPECT_EQ(state().first, 3u);
  Sent();
  FrameNotify(FrameGetChild(roster, GM_MERC_CHILD_RANDOM), CTLBTN_NOTIFY_CLICK, 0, 0);
  EXPECT_EQ(SentIds().size(), 1u) << "the place's hero replaced by the current character";
}

}  // namespace gmmercenary_test
