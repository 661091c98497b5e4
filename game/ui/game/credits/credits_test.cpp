// The credits over the constant tables: the chapters' blocks, a one-entry
// two-column list centred, a reload with fewer entries, the browsing
// dialog opening on chapter 5, and the roll's length on the simulated
// clock.
#include "game/ui/game/credits/credits.h"

#include <gtest/gtest.h>

#include "base/rtl/time.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "engine/controls/ctltest_util.h"
#include "engine/text/text.h"
#include "game/const/consttest_util.h"

namespace credits_test {

// Rows 0 to 200 are chapter 0 by default; the chapters 2 to 4 at the end.
const char* const kCredits =
    "row\tcreditChapter\tcreditHeading\tcreditName\tcreditCentred\tcreditColumns\n"
    "205\t2\t3942\t-\t3944\t-\n"
    "206\t2\t-\t-\t-\t3945\n"
    "207\t3\t-\t-\t-\t3946\n"
    "208\t4\t3943\t-\t3947\t-\n";

class CreditsTest : public ctltest::CtlTextFixture {
 protected:
  void SetUp() override {
    ctltest::CtlTextFixture::SetUp();
    ConstTablesReset();
    ConstTestLoad("credits", kCredits);
  }
  void TearDown() override {
    ConstTablesReset();
    ctltest::CtlTextFixture::TearDown();
  }
  u32 Window(u32 styles, float w = 300, float h = 300) {
    const u32 f = FrameCreate(parent, styles, 60, &CreditsProc, nullptr, nullptr);
    const float pos[2] = {0, 0}, size[2] = {w, h};
    FrameSetRect(f, pos, size);
    return f;
  }
  static u32 List(u32 window, bool browse) {
    const u32 child = FrameGetChild(window, CREDITS_CHILD_LIST);
    return browse ? CtlViewGetPage(child) : child;
  }
  static std::vector<u32> Codes(u32 frame) {
    std::vector<u32> out;
    for (u32 c = FrameGetRelative(frame, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(frame, FRAME_RELATION_NEXT_SIBLING, c))
      out.push_back(FrameGetChildId(c));
    return out;
  }
  static void Arrive(u32 block, u32 request, const std::u16string& text) {
    FrameTextReadyMsg r{request, text.c_str()};
    IFrame::Send(IFrame::FromId(block), FRAME_MSG_TEXT_READY, &r, nullptr);
  }
};

TEST_F(CreditsTest, ListsAreCutAtSemicolons) {
  EXPECT_EQ(CreditsSplit(u"A;B;C"), (std::vector<std::u16string>{u"A", u"B", u"C"}));
  EXPECT_EQ(CreditsSplit(u"One"), (std::vector<std::u16string>{u"One"}));
  EXPECT_TRUE(CreditsSplit(u"").empty());
}

TEST_F(CreditsTest, ChaptersAndTheBrowsingDialog) {
  const u32 window = Window(CREDITS_STYLE_BROWSE);
  struct Case {
    u32 chapter;
    std::vector<u32> blocks;  // item codes: table index + 1
  };
  for (const Case& c : {Case{2, {206, 207}}, {3, {208}}, {4, {209}}, {1, {}}, {5, {}}}) {
    FrameSendMessage(window, CREDITS_MSG_CHAPTER, FrameMsgValue(c.chapter), nullptr);
    EXPECT_EQ(Codes(List(window, true)), c.blocks) << c.chapter;
  }
  u32 selected = 99;
  FrameSendMessage(FrameGetChild(window, CREDITS_CHILD_CHAPTERS), CTL_DROPLIST_MSG_GET_SELECTION,
                   &selected, nullptr);
  EXPECT_EQ(selected, 4u) << "chapter 5 at index 4";
  FrameDestroy(window);
}

TEST_F(CreditsTest, OneTwoColumnEntryWithoutACentredListIsCentredAndReloadsTrim) {
  const u32 window = Window(0);
  FrameSendMessage(window, CREDITS_MSG_CHAPTER, FrameMsgValue(2), nullptr);
  const u32 list = List(window, false);
  const u32 lone = CtlFrameListGetItemFrameId(list, 207);
  ASSERT_NE(lone, 0u);
  Arrive(lone, 0x1000003, u"Finn Marrow");
  EXPECT_EQ(Codes(lone), (std::vector<u32>{CREDITS_CENTRED_FIRST})) << "centred";
  const u32 block = CtlFrameListGetItemFrameId(list, 206);
  Arrive(block, 2, u"A;B;C;D");
  EXPECT_EQ(Codes(block).size(), 5u) << "the heading and four entries";
  Arrive(block, 2, u"A;B");
  EXPECT_EQ(Codes(block), (std::vector<u32>{CREDITS_CHILD_HEADING, 2, 3}))
      << "the surplus entries go";
  FrameDestroy(window);
}

TEST_F(CreditsTest, TheRollLastsTheWindowAndListHeightsAt16UnitsASecond) {
  TimeUseSimulated();
  TimeSetSimulated(TimeSecondsToFileTime(100), 1000);
  const u32 window = Window(0, 400, 160);
  FrameSendMessage(window, CREDITS_MSG_CHAPTER, FrameMsgValue(4), nullptr);
  FrameLayoutPass();
  float position = 0, end = 0;
  CreditsGetRoll(window, &position, &end);
  ASSERT_GT(end, 160.0f) << "the window's height and the list's";
  const u32 ms = u32(end / CREDITS_ROLL_SPEED * 1000);
  TimeAdvance(ms - 100);
  FrameTick(16);
  CreditsGetRoll(window, &position, &end);
  EXPECT_NEAR(position, end - 1.6f, 0.01f);
  EXPECT_TRUE(FrameIsValid(window));
  TimeAdvance(200);
  FrameTick(16);
  EXPECT_FALSE(FrameIsValid(window)) << "closed once through";
  TimeUseReal();
}

}  // namespace credits_test
