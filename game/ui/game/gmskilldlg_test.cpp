// The skill capture and placing windows over the real character client and
// a scripted game server: the capture offer's information line and button
// for owned skills, a skill captured elsewhere marked owned, the answers
// sent; the placing window's hot key picks and the answer of every way to
// close it, its slots' skill tooltips; the headers' text style; the tome
// window's list of unlocked skills of its kind, its answer through the
// item client and what closes it.
#include "game/ui/game/gmskilldlg.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/framepriv.h"
#include "engine/frame/frametext.h"
#include "game/account/cli/accountcli.h"
#include "game/account/cli/accountint.h"
#include "game/const/consttest_util.h"
#include "game/ui/game/controls/gmctlskimage.h"
#include "game/ui/game/controls/gmctlsklist.h"
#include "game/ui/game/gmctltest_util.h"
#include "net/gamemsg/charmsg.h"

namespace gmskilldlg_test {

using namespace gmctltest;

constexpr u32 BOSS = 40;

TEST(GmSkillCaptureInfo, TextByOffer) {
  struct Case {
    u32 skills, owned, text;
  } cases[] = {{0, 0, 867}, {3, 3, 866}, {3, 2, 865}, {1, 0, 865}, {1, 1, 866}};
  for (const Case& c : cases)
    EXPECT_EQ(GmSkillCaptureInfoText(c.skills, c.owned), c.text) << c.skills << " " << c.owned;
}

class SkillDialogTest : public GmCtlTest {
 protected:
  void SetUp() override {
    GmCtlTest::SetUp();
    if (HasFatalFailure())
      return;
    ConstTablesReset();
    ConstTestLoad("skill",
                  "row\tid\tprofession\ttitle\n1\t1\t1\t48\n2\t2\t1\t48\n3\t3\t2\t48\n");
    EnterAs(PLAYER);
    AddCharacter(BOSS, CHAR_CLASS_PLAYER + 3);
    Sent();
  }
  void TearDown() override {
    if (m_window && FrameIsValid(m_window))
      FrameDestroy(m_window);
    ConstTablesReset();
    GmCtlTest::TearDown();
  }
  void Owned(std::vector<u32> skills, u32 mode) {
    CharMsgSkillsOwned m{};
    m.id = CHARMSG_SKILLS_OWNED;
    m.mode = mode;
    for (u32 s : skills)
      m.item[m.count++] = {s, 1};
    ASSERT_EQ(Send(m), 1);
  }
  void Capture(std::vector<u32> skills) {
    const u32 bosses[] = {BOSS};
    GmSkillCaptureOffer offer{1, bosses, u32(skills.size()), skills.data()};
    m_window = FrameCreate(m_frame, 0, 90, &GmSkillCaptureProc, &offer, u"DlgSkillCapture");
    ASSERT_NE(m_window, 0u);
  }
  u32 Child(u32 id) const { return FrameGetChild(m_window, id); }
  void Select(u32 skill) {
    FrameSendMessage(Child(GM_SKILL_CAPTURE_CHILD_LIST), GM_SKLIST_MSG_SELECT,
                     FrameMsgValue(skill), nullptr);
    FrameNotify(Child(GM_SKILL_CAPTURE_CHILD_LIST), GM_SKLIST_NOTIFY_SELECTED, 0, 0);
  }
  void Click(u32 id) { FrameNotify(Child(id), CTLBTN_NOTIFY_CLICK, 0, 0); }
  u32 m_window = 0;
};

TEST_F(SkillDialogTest, ACaptureOfOwnedSkillsShowsSoAndCannotCapture) {
  Owned({1, 2}, 0);
  Capture({1, 2});
  TArray<char16_t> coded;
  FrameSendMessage(Child(GM_SKILL_CAPTURE_CHILD_INFO), CTL_TEXTML_MSG_GET_CODED, nullptr, &coded);
  EXPECT_EQ(std::u16string(coded.Ptr()), std::u16string(TextEncode(GM_SKILL_CAPTURE_TEXT_ALL_OWNED)));
  EXPECT_FALSE(FrameIsEnabled(Child(GM_SKILL_CAPTURE_CHILD_CAPTURE)));
  Select(1);
  EXPECT_FALSE(FrameIsEnabled(Child(GM_SKILL_CAPTURE_CHILD_CAPTURE))) << "an owned skill";
  Click(GM_SKILL_CAPTURE_CHILD_CAPTURE);
  EXPECT_TRUE(SentIds().empty()) << "nothing captured";
  EXPECT_TRUE(FrameIsValid(m_window));
}

TEST_F(SkillDialogTest, ACaptureAnswersTheChosenSkillOrDeclines) {
  Owned({1}, 0);
  Capture({1, 3});
  Select(3);
  EXPECT_TRUE(FrameIsEnabled(Child(GM_SKILL_CAPTURE_CHILD_CAPTURE)));
  // Captured elsewhere meanwhile: marked owned, no longer offered.
  Owned({3}, 1);
  EXPECT_FALSE(FrameIsEnabled(Child(GM_SKILL_CAPTURE_CHILD_CAPTURE)));
  FrameDestroy(m_window);
  Capture({1, 2});
  Select(2);
  Click(GM_SKILL_CAPTURE_CHILD_CAPTURE);
  EXPECT_FALSE(FrameIsValid(m_window));
  EXPECT_EQ(SentWords(), (std::vector<std::vector<u32>>{{CHARMSG_SEND_CAPTURE_SELECT, 2}}));
  // Cancel and closing decline; the server's close ends the window.
  Capture({2});
  Click(GM_SKILL_CAPTURE_CHILD_CANCEL);
  Capture({2});
  FrameClose(m_window);
  EXPECT_EQ(SentIds(), (std::vector<u32>{CHARMSG_SEND_CAPTURE_CANCEL, CHARMSG_SEND_CAPTURE_CANCEL}));
  Capture({2});
  ASSERT_EQ(Send(CharMsgSkillOffer{CHARMSG_SKILL_OFFER, 0, 0, {}}), 1);
  EXPECT_FALSE(FrameIsValid(m_window));
}

TEST_F(SkillDialogTest, PlacingAnswersThePickedKeyOrNoneHoweverItCloses) {
  struct Case {
    const char* what;
    std::vector<u32> picks;
    u32 close;  // 0 Equip, 1 Cancel, 2 the close button, 3 closed by the view
    std::vector<std::vector<u32>> sent;
  } cases[] = {
      {"a key and Equip", {3}, 0, {{CHARMSG_SEND_SKILL_PLACE, 3}}},
      {"the mark moves to the last pick", {3, 6, 6}, 0, {{CHARMSG_SEND_SKILL_PLACE, 6}}},
      {"Equip without a pick does nothing, then Cancel", {}, 1,
       {{CHARMSG_SEND_SKILL_PLACE, CHAR_SKILL_PLACE_NONE}}},
      {"a pick, then Cancel", {2}, 1, {{CHARMSG_SEND_SKILL_PLACE, CHAR_SKILL_PLACE_NONE}}},
      {"closed", {2}, 2, {{CHARMSG_SEND_SKILL_PLACE, CHAR_SKILL_PLACE_NONE}}},
      {"destroyed by the game view", {2}, 3, {{CHARMSG_SEND_SKILL_PLACE, CHAR_SKILL_PLACE_NONE}}},
  };
  for (const Case& c : cases) {
    for (u32 learned : {0u, 1u}) {
      GmSkillPlaceOffer offer{2, 0, learned};
      m_window = FrameCreate(m_frame, 0, 90, &GmSkillPlaceProc, &offer, u"DlgSkillPlace");
      ASSERT_NE(m_window, 0u);
      EXPECT_EQ(Child(GM_SKILL_PLACE_CHILD_LATER) != 0, learned != 0);
      EXPECT_FALSE(FrameIsEnabled(Child(GM_SKILL_PLACE_CHILD_EQUIP)));
      if (c.picks.empty())
        Click(GM_SKILL_PLACE_CHILD_EQUIP);
      for (u32 key : c.picks)
        IFrame::Notify(IFrame::FromId(Child(GM_SKILL_PLACE_CHILD_SLOT0 + key)),
                       GM_SKILL_PLACE_NOTIFY_PICKED, 0, 0);
      EXPECT_EQ(FrameIsShown(Child(GM_SKILL_PLACE_CHILD_NEW)), !c.picks.empty()) << c.what;
      if (c.close == 0)
        Click(GM_SKILL_PLACE_CHILD_EQUIP);
      else if (c.close == 1)
        Click(GM_SKILL_PLACE_CHILD_CANCEL);
      else if (c.close == 2)
        FrameClose(m_window);
      if (FrameIsValid(m_window))
        FrameDestroy(m_window);
      EXPECT_EQ(SentWords(), c.sent) << c.what << (learned ? " learned" : "");
    }
  }
}

TEST_F(SkillDialogTest, TheCaptureHeaderAndThePlacingTitleTakeTheSmallTextStyle) {
  Capture({1});
  EXPECT_EQ(FrameGetTextStyle(Child(GM_SKILL_CAPTURE_CHILD_TEXT)), 8u);
  EXPECT_EQ(FrameGetTextStyle(Child(GM_SKILL_CAPTURE_CHILD_INFO)), FrameGetTextStyle(m_window))
      << "the information line keeps the window's";
  FrameDestroy(m_window);
  for (u32 learned : {0u, 1u}) {
    GmSkillPlaceOffer offer{2, 0, learned};
    m_window = FrameCreate(m_frame, 0, 90, &GmSkillPlaceProc, &offer, u"DlgSkillPlace");
    ASSERT_NE(m_window, 0u);
    EXPECT_EQ(FrameGetTextStyle(Child(GM_SKILL_PLACE_CHILD_TITLE)), 8u) << learned;
    EXPECT_EQ(FrameGetTextStyle(Child(GM_SKILL_PLACE_CHILD_LEARNED)), FrameGetTextStyle(m_window))
        << learned;
    FrameDestroy(m_window);
  }
}

TEST_F(SkillDialogTest, APlacingSlotShowsItsSkillsTooltip) {
  const u32 slot = FrameCreate(m_frame, 0, 9, &GmSkillPlaceSlotProc, nullptr, nullptr);
  ASSERT_NE(slot, 0u);
  EXPECT_FALSE(FrameHasTooltip(slot)) << "an empty key";
  for (const auto& [skill, tip] : {std::pair{2u, true}, std::pair{0u, false}}) {
    FrameSendMessage(slot, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, FrameMsgValue(skill), nullptr);
    EXPECT_EQ(FrameHasTooltip(slot), tip) << skill;
  }
  FrameDestroy(slot);
}

// Skills 1-3 of profession 1 (2 the elite), 4 of profession 2; the tome is
// item 50 in the backpack.
class SkillTomeTest : public SkillDialogTest {
 protected:
  static constexpr u32 TOME = 50;
  void SetUp() override {
    GmCtlTest::SetUp();
    if (HasFatalFailure())
      return;
    ConstTablesReset();
    ConstTestLoad("skill",
                  "row\tid\tprofession\tflags\n1\t1\t1\t0\n2\t2\t1\t4\n3\t3\t1\t0\n"
                  "4\t4\t2\t0\n");
    EnterWithInventory();
    Item(TOME, 1, BACKPACK, 0);
    AccountCliClear();
    IAccountState()->skills = {0x1E};  // 1 to 4 unlocked
    Sent();
  }
  void TearDown() override {
    AccountCliClear();
    SkillDialogTest::TearDown();
  }
  void Tome(u32 profession, u32 elite) {
    GmSkillTomeOffer offer{TOME, profession, elite};
    m_window = FrameCreate(m_frame, 0, 90, &GmSkillTomeProc, &offer, u"SkillTome");
    ASSERT_NE(m_window, 0u);
  }
  // The listed skills and their flags.
  std::vector<std::pair<u32, u32>> Listed() {
    std::vector<std::pair<u32, u32>> out;
    for (u32 skill = 1; skill <= 4; ++skill) {
      u32 copies = 0;
      FrameSendMessage(Child(GM_SKILL_TOME_CHILD_LIST), GM_SKLIST_MSG_COPY_COUNT,
                       FrameMsgValue(skill), &copies);
      if (!copies)
        continue;
      FrameSendMessage(Child(GM_SKILL_TOME_CHILD_LIST), GM_SKLIST_MSG_SELECT, FrameMsgValue(skill),
                       nullptr);
      GmSkListEntry e{0, 0};
      FrameSendMessage(Child(GM_SKILL_TOME_CHILD_LIST), GM_SKLIST_MSG_SELECTION, nullptr, &e);
      out.push_back({e.skillId, e.flags});
    }
    return out;
  }
  void SelectTome(u32 skill) {
    FrameSendMessage(Child(GM_SKILL_TOME_CHILD_LIST), GM_SKLIST_MSG_SELECT, FrameMsgValue(skill),
                     nullptr);
    FrameNotify(Child(GM_SKILL_TOME_CHILD_LIST), GM_SKLIST_NOTIFY_SELECTED, 0, 0);
  }
};

TEST_F(SkillTomeTest, ListsTheUnlockedSkillsOfItsProfessionAndElitenessOwnedMarked) {
  Owned({3}, 0);
  struct Case {
    u32 profession, elite;
    std::vector<std::pair<u32, u32>> listed;
  } cases[] = {
      {1, 0, {{1, 0}, {3, GM_SKILL_DLG_OWNED}}},
      {1, 1, {{2, 0}}},
      {2, 0, {{4, 0}}},
      {3, 0, {}},
  };
  for (const Case& c : cases) {
    Tome(c.profession, c.elite);
    EXPECT_EQ(Listed(), c.listed) << c.profession << " " << c.elite;
    FrameDestroy(m_window);
  }
}

TEST_F(SkillTomeTest, LearnAnswersAnUnownedChoiceThroughTheItemsOptionRequest) {
  Owned({3}, 0);
  Tome(1, 0);
  SelectTome(3);
  EXPECT_FALSE(FrameIsEnabled(Child(GM_SKILL_TOME_CHILD_LEARN))) << "owned";
  Click(GM_SKILL_TOME_CHILD_LEARN);
  EXPECT_TRUE(SentIds().empty());
  SelectTome(1);
  EXPECT_TRUE(FrameIsEnabled(Child(GM_SKILL_TOME_CHILD_LEARN)));
  // Learned elsewhere meanwhile: the list is filled again, the choice kept
  // and marked owned.
  Owned({1}, 1);
  GmSkListEntry e{0, 0};
  FrameSendMessage(Child(GM_SKILL_TOME_CHILD_LIST), GM_SKLIST_MSG_SELECTION, nullptr, &e);
  EXPECT_EQ(e.skillId, 1u);
  EXPECT_EQ(e.flags, GM_SKILL_DLG_OWNED);
  EXPECT_FALSE(FrameIsEnabled(Child(GM_SKILL_TOME_CHILD_LEARN)));
  Owned({}, 0);
  SelectTome(1);
  Click(GM_SKILL_TOME_CHILD_LEARN);
  EXPECT_FALSE(FrameIsValid(m_window));
  EXPECT_EQ(SentWords(), (std::vector<std::vector<u32>>{{ITEMMSG_SEND_USE_TOME, TOME, 1}}));
  Tome(1, 0);
  Click(GM_SKILL_TOME_CHILD_CANCEL);
  EXPECT_FALSE(FrameIsValid(m_window));
  EXPECT_TRUE(SentIds().empty()) << "Cancel sends nothing";
}

TEST_F(SkillTomeTest, ClosesWhenTheTomeLeavesOrItsProfessionIsLost) {
  Tome(2, 0);
  // The secondary profession still is the tome's.
  ASSERT_EQ(Send(CharMsgProfessions{CHARMSG_PROFESSIONS, PLAYER, 1, 2, 0}), 1);
  EXPECT_TRUE(FrameIsValid(m_window));
  ASSERT_EQ(Send(CharMsgProfessions{CHARMSG_PROFESSIONS, STRANGER, 3, 4, 0}), 1);
  EXPECT_TRUE(FrameIsValid(m_window)) << "another agent's professions";
  ASSERT_EQ(Send(CharMsgProfessions{CHARMSG_PROFESSIONS, PLAYER, 1, 3, 0}), 1);
  EXPECT_FALSE(FrameIsValid(m_window));
  Tome(1, 0);
  Item(51, 1, BACKPACK, 1);
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_ADD_REMOVE, 0, 51}), 1);
  EXPECT_TRUE(FrameIsValid(m_window)) << "another item left";
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_ADD_REMOVE, 0, TOME}), 1);
  EXPECT_FALSE(FrameIsValid(m_window)) << "the tome was used up";
}

}  // namespace gmskilldlg_test
