// The help guide: its recent lists (what they keep and when they tell), the
// kind texts of mission pages with the log line for a type without one; on
// the frame system with the content's words, art and forms the dialog with
// its general pages and the recent missions and skills
// (testdata/help_guide.png; QV_GPU_WRITE_GOLDEN=1 rewrites it), and Enter
// in an empty search box opening the reference site's home; the
// character's group naming its professions in full.
#include "game/ui/game/gmhelpguide.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "base/rtl/propctx.h"
#include "base/services/url.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framepriv.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/char/charint.h"
#include "game/const/consttest_util.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/uictlweblink.h"
#include "game/ui/uigolden_util.h"
#include "game/ui/uipreftest_util.h"
#include "game/uimsg/uimsg.h"

namespace gmhelpguide_test {

std::vector<u32>& Heard() {
  static std::vector<u32> s_heard;
  return s_heard;
}

u32 ListenerProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_HELP_RECENT_MISSIONS || hdr->msgId == UI_MSG_HELP_RECENT_SKILLS) {
    Heard().push_back(hdr->msgId);
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// The context on the frame system, with a listener of its broadcasts.
class HelpGuideContextTest : public uipreftest::PrefContextTest {
 protected:
  void SetUp() override {
    PrefContextTest::SetUp();
    listener = FrameCreate(0, 0, 78, &ListenerProc, nullptr, nullptr);
    FrameRegisterMessage(listener, UI_MSG_HELP_RECENT_MISSIONS);
    FrameRegisterMessage(listener, UI_MSG_HELP_RECENT_SKILLS);
    Heard().clear();
    HelpGuideCreate();
  }
  void TearDown() override {
    HelpGuideDestroy();
    PrefContextTest::TearDown();
  }
  u32 listener = 0;
};

TEST_F(HelpGuideContextTest, SixMissionsKeepTheFiveLatest) {
  for (u32 mission = 1; mission <= 6; ++mission)
    HelpGuideRecordMission(mission, mission % 2);
  const std::vector<HelpRecentMission> expected = {{6, 0}, {5, 1}, {4, 0}, {3, 1}, {2, 0}};
  EXPECT_EQ(HelpGuideGetRecentMissions(), expected);
  EXPECT_EQ(Heard().size(), 6u);
  Heard().clear();
  // The oldest visited again goes to the front and tells.
  HelpGuideRecordMission(2, 0);
  EXPECT_EQ(HelpGuideGetRecentMissions().front(), (HelpRecentMission{2, 0}));
  EXPECT_EQ(HelpGuideGetRecentMissions().size(), 5u);
  EXPECT_EQ(Heard(), std::vector<u32>{UI_MSG_HELP_RECENT_MISSIONS});
  // The same mission's other map is another entry.
  HelpGuideRecordMission(2, 1);
  EXPECT_EQ(HelpGuideGetRecentMissions().front(), (HelpRecentMission{2, 1}));
}

TEST_F(HelpGuideContextTest, SkillsMoveToTheFrontAndTheFirstStays) {
  struct Step {
    u32 skill;
    std::vector<u32> after;
    bool told;
  };
  const Step steps[] = {
      {5, {5}, true},
      {7, {7, 5}, true},
      {7, {7, 5}, false},  // already first
      {5, {5, 7}, true},
  };
  for (const Step& s : steps) {
    Heard().clear();
    HelpGuideNoteSkill(s.skill);
    EXPECT_EQ(HelpGuideGetRecentSkills(), s.after) << s.skill;
    EXPECT_EQ(Heard().size(), s.told ? 1u : 0u) << s.skill;
  }
  for (u32 skill = 100; skill < 120; ++skill)
    HelpGuideNoteSkill(skill);
  ASSERT_EQ(HelpGuideGetRecentSkills().size(), HELP_RECENT_SKILLS_MAX);
  EXPECT_EQ(HelpGuideGetRecentSkills().front(), 119u);
  EXPECT_EQ(HelpGuideGetRecentSkills().back(), 102u);
  HelpGuideReset();
  EXPECT_TRUE(HelpGuideGetRecentSkills().empty());
  EXPECT_TRUE(HelpGuideGetRecentMissions().empty());
}

TEST_F(HelpGuideContextTest, IdsFromOutsideTheTablesAreIgnored) {
  Heard().clear();
  HelpGuideNoteSkill(SKILLS);
  HelpGuideRecordMission(MISSIONS, 0);
  HelpGuideRecordMission(1, 2);
  EXPECT_TRUE(HelpGuideGetRecentSkills().empty());
  EXPECT_TRUE(HelpGuideGetRecentMissions().empty());
  EXPECT_TRUE(Heard().empty());
}

TEST(HelpGuideMissionKinds, KindTextsByTypeAndMap) {
  struct Case {
    u32 type, game, outpost;
  };
  const Case cases[] = {
      {0, 70143, 70144}, {1, 70150, 70151}, {12, 70150, 70151}, {2, 70145, 3},
      {4, 3, 70147},     {5, 70148, 70149}, {9, 70148, 70149},  {13, 3, 70155},
      {14, 3, 3},        {16, 70140, 70141}, {18, 71286, 3},    {19, 3, 77604},
      {20, 3, 3},        {21, 3, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HelpGuideMissionKindText(c.type, 1), c.game) << c.type;
    EXPECT_EQ(HelpGuideMissionKindText(c.type, 0), c.outpost) << c.type;
  }
}

// ---- the dialog on the frame system with the content -------------------------------

std::vector<std::string>& Urls() {
  static std::vector<std::string> s_urls;
  return s_urls;
}

u32 UrlListenerProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_LAUNCH_URL) {
    Urls().push_back(msg ? static_cast<const char*>(msg) : "");
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class HelpGuideDialogTest : public uigolden::UiGoldenTest {
 protected:
  void SetUp() override {
    ConstTablesReset();
    ConstTestLoad("skill", uigolden::ReadContent("const/skill.tsv"));
    ConstTestLoad("mission", uigolden::ReadContent("const/mission.tsv"));
    uigolden::UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (!PrefIsInitialized()) {
      ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
      PrefInitialize();
    }
    UrlSetLanguage(0);
    HelpGuideCreate();
    Urls().clear();
  }
  void TearDown() override {
    HelpGuideDestroy();
    *ICharGetState() = CharState{};
    UrlSetLanguage(LANGUAGE_INVALID);
    uigolden::UiGoldenTest::TearDown();
    ConstTablesReset();
    IPref::ResetForTests();
    ParamReset();
  }
  u32 Open() {
    const u32 dialog = FrameCreate(root, 0x20, 302, &GmHelpGuideProc, nullptr, nullptr);
    if (!dialog)
      return 0;
    FrameAddClass(dialog, &UiCtlDlgProc, 0x59);
    FrameSetTitle(dialog, TextEncode(69097));
    const float pos[2] = {40, 60}, size[2] = {420, 440};
    FrameSetRect(dialog, pos, size);
    Settle();
    return dialog;
  }
  u32 Page(u32 dialog) const {
    return CtlViewGetPage(FrameGetChild(dialog, GM_HELP_CHILD_VIEW));
  }
};

TEST_F(HelpGuideDialogTest, GeneralPagesPlacesVisitedAndSkillsSeen) {
  if (IsSkipped())
    return;
  HelpGuideRecordMission(0, 0);
  HelpGuideRecordMission(1, 1);
  for (u32 skill : {3u, 9u, 2u})
    HelpGuideNoteSkill(skill);
  const u32 dialog = Open();
  ASSERT_NE(dialog, 0u);
  const u32 page = Page(dialog);
  ASSERT_NE(page, 0u);
  const u32 groups = FrameGetChild(page, GM_HELP_PAGE_CHILD_GROUPS);
  ASSERT_NE(groups, 0u);
  // Shown: the groups with pages (recent missions 2 and skills 3); the
  // quests, the guilds and the character have none here.
  for (u32 type : {2u, 3u}) {
    const u32 group = CtlFrameListGetItemFrameId(groups, type);
    ASSERT_NE(group, 0u) << type;
    EXPECT_TRUE(FrameIsShown(group)) << type;
  }
  for (u32 type : {0u, 1u, 4u}) {
    const u32 group = CtlFrameListGetItemFrameId(groups, type);
    ASSERT_NE(group, 0u) << type;
    EXPECT_FALSE(FrameIsShown(group)) << type;
  }
  ExpectFrame(dialog, "help_guide");
  FrameDestroy(dialog);
}

TEST_F(HelpGuideDialogTest, EnterInAnEmptySearchOpensTheHomePage) {
  if (IsSkipped())
    return;
  const u32 listener = FrameCreate(0, 0, 79, &UrlListenerProc, nullptr, nullptr);
  FrameRegisterMessage(listener, UI_MSG_LAUNCH_URL);
  const u32 dialog = Open();
  ASSERT_NE(dialog, 0u);
  FrameNotifyRecord enter = {FrameGetChild(dialog, GM_HELP_CHILD_SEARCH_EDIT),
                             GM_HELP_CHILD_SEARCH_EDIT, 9, 0, 0};
  IFrame::Send(IFrame::FromId(dialog), FRAME_MSG_NOTIFY, &enter, nullptr);
  char home[256] = {};
  UrlGet(20, sizeof home, home);
  EXPECT_EQ(Urls(), std::vector<std::string>{home});
  FrameDestroy(dialog);
  FrameDestroy(listener);
}

// The character's group (type 4) links the pages of its professions, each
// labelled with the profession's full name; a profession the client does
// not know (no record: value 11) gets no link.
TEST_F(HelpGuideDialogTest, CharacterGroupNamesItsProfessions) {
  if (IsSkipped())
    return;
  struct Case {
    const char* what;
    u32 primary, secondary;
    std::vector<std::u16string> captions;
  };
  const Case cases[] = {
      {"primary and secondary", 1, 2, {u"Vanguard Skills", u"Tracker Skills"}},
      {"primary only", 2, 0, {u"Tracker Skills"}},
      {"unknown profession", CHAR_PROFESSION_UNKNOWN, 0, {}},
  };
  constexpr u32 AGENT = 7;
  for (const Case& c : cases) {
    CharState* state = ICharGetState();
    state->controlled = AGENT;
    state->characters[AGENT].primary = c.primary;
    state->characters[AGENT].secondary = c.secondary;
    const u32 dialog = Open();
    ASSERT_NE(dialog, 0u) << c.what;
    const u32 groups = FrameGetChild(Page(dialog), GM_HELP_PAGE_CHILD_GROUPS);
    const u32 group = CtlFrameListGetItemFrameId(groups, 4);
    ASSERT_NE(group, 0u) << c.what;
    const u32 list = FrameGetChild(group, GM_HELP_GROUP_CHILD_LIST);
    std::vector<std::u16string> captions;
    for (u32 code = 0; const u32 link = CtlFrameListGetItemFrameId(list, code); ++code) {
      TArray<char16_t> text;
      FrameSendMessage(link, UI_WEB_LINK_MSG_GET_CAPTION, nullptr, &text);
      captions.push_back(text.Count() ? std::u16string(text.Ptr()) : std::u16string());
    }
    EXPECT_EQ(captions, c.captions) << c.what;
    FrameDestroy(dialog);
  }
}

}  // namespace gmhelpguide_test
