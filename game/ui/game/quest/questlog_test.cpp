// The quest log over the real character client inside the network client
// against the scripted game server: the objective parser, the groups and
// their order, what selecting sends, the abandon button and confirmation,
// the remembered group states, the details pages and the mission page.
#include "game/ui/game/quest/questlog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/str.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framepriv.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"
#include "game/mission/missionint.h"
#include "game/ui/controls/uictlbullet.h"
#include "game/ui/controls/uictlgroupheader.h"
#include "game/ui/game/gmctltest_util.h"
#include "net/gamemsg/charmsg.h"

namespace questlog_test {

using namespace gmctltest;

// ---- the objective parser ----

TEST(QuestObjectivesTest, SegmentsSplitAtTheirTokens) {
  struct Case {
    const char16_t* text;
    std::vector<QuestObjectiveLine> lines;
  };
  const Case cases[] = {
      {u"{s}A{sc}B", {{u"A", false}, {u"B", true}}},
      {u"X{s}A", {{u"X", false}, {u"A", false}}},
      {u"{SC}Done{S}Open", {{u"Done", true}, {u"Open", false}}},
      // A "{" that starts no token stays text and the walk goes on.
      {u"{b}C", {{u"{b}C", false}}},
      {u"{s}A{b}C{sc}D", {{u"A", false}, {u"{b}C", false}, {u"D", true}}},
      {u"{", {{u"{", false}}},
      {u"", {}},
  };
  for (const Case& c : cases) {
    const std::vector<QuestObjectiveLine> lines = QuestParseObjectives(c.text);
    ASSERT_EQ(lines.size(), c.lines.size()) << std::string(c.text, c.text + StrLen(c.text));
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].text, c.lines[i].text) << i;
      EXPECT_EQ(lines[i].completed, c.lines[i].completed) << i;
    }
  }
  EXPECT_TRUE(QuestParseObjectives(nullptr).empty());
}

TEST(QuestGroupStateTest, ATitleIsOpenUntilClosedAndKeepsItsState) {
  QuestGroupStatesReset();
  EXPECT_TRUE(QuestGroupIsOpen(u"North"));
  QuestGroupSetOpen(u"North", false);
  EXPECT_FALSE(QuestGroupIsOpen(u"North"));
  EXPECT_TRUE(QuestGroupIsOpen(u"north")) << "titles compare exactly";
  EXPECT_FALSE(QuestGroupIsOpen(u"North"));
  QuestGroupStatesReset();
  EXPECT_TRUE(QuestGroupIsOpen(u"North"));
}

// ---- the window ----

constexpr u32 NO_MARKER_MISSION = MISSIONS;

class QuestLogTest : public GmCtlTest {
 protected:
  void SetUp() override {
    GmCtlTest::SetUp();
    if (HasFatalFailure())
      return;
    // The bullets' art lists want a device: a recording one.
    m_recorder = std::make_unique<CGrRecorder>();
    m_device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    EnterWithInventory();
    IMissionGetState()->mapKind = MISSION_MAP_OUTPOST;
    QuestGroupStatesReset();
    TakeNotices();
  }
  void TearDown() override {
    for (u32 f : m_made)
      if (FrameIsValid(f))
        FrameDestroy(f);
    IMissionGetState()->mapKind = MISSION_MAPS;
    GmCtlTest::TearDown();
    if (m_device)
      HandleClose(m_device);
    m_recorder.reset();
  }
  void Quest(u32 quest, u32 flags, const std::u16string& location = u"Valley",
             bool marker = false) {
    CharMsgQuest m{};
    m.id = CHARMSG_QUEST;
    m.quest = quest;
    m.flags = flags;
    m.marker = {marker ? 10.0f : INFINITY, marker ? 0.0f : INFINITY, 0};
    m.markerMission = marker ? 1 : NO_MARKER_MISSION;
    Put(m.name, Literal(u"Quest " + std::u16string(1, char16_t(u'A' + quest % 26))));
    Put(m.location, Literal(location));
    ASSERT_EQ(Send(m), 1);
  }
  void Objective(u32 entry, u32 flags, const std::u16string& name) {
    CharMsgQuestObjective m{};
    m.id = CHARMSG_QUEST_OBJECTIVE;
    m.entry = entry;
    m.flags = flags;
    Put(m.name, Literal(name));
    ASSERT_EQ(Send(m), 1);
  }
  void Active(u32 quest) { ASSERT_EQ(Send(GameMsgWord{CHARMSG_QUEST_ACTIVE, quest}), 1); }
  void Description(u32 quest, const std::u16string& objective) {
    CharMsgQuestDesc m{};
    m.id = CHARMSG_QUEST_DESC;
    m.quest = quest;
    m.mission = 877;
    Put(m.description, Literal(u"Find the lost lantern."));
    Put(m.objective, Literal(objective));
    Put(m.place, Literal(u"Valley"));
    ASSERT_EQ(Send(m), 1);
  }
  u32 Open(bool keepSent = false) {
    const u32 parent =
        FrameCreate(0, 0, 40 + u32(m_made.size()), &RecordingParentProc, nullptr, nullptr);
    m_made.push_back(parent);
    const u32 f = FrameCreate(parent, 0, 57, &GmQuestLogProc, nullptr, u"Quest");
    const float pos[2] = {0, 0}, size[2] = {360, 480};
    FrameSetRect(f, pos, size);
    FrameLayoutPass();
    if (!keepSent)
      Sent();
    return f;
  }
  static u32 Groups(u32 window) {
    const u32 view = FrameGetChild(window, QUEST_CHILD_LIST);
    return FrameGetChild(CtlViewGetPage(view), 0);
  }
  static std::vector<u32> Codes(u32 list) {
    std::vector<u32> out;
    for (u32 c = FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(list, FRAME_RELATION_NEXT_SIBLING, c))
      out.push_back(FrameGetChildId(c));
    return out;
  }
  static u32 Group(u32 window, u32 code) {
    return CtlFrameListGetItemFrameId(Groups(window), code);
  }
  static u32 Entries(u32 group) { return FrameGetChild(group, QUEST_GROUP_CHILD_LIST); }
  static u32 EntryCode(u32 quest) { return quest - 0x80000000u; }
  static u32 Entry(u32 window, u32 group, u32 code) {
    return CtlFrameListGetItemFrameId(Entries(Group(window, group)), code);
  }
  static void Click(u32 entry) {
    FrameMouseMsg m{};
    m.button = 0;
    m.buttonState = 1;
    Deliver(entry, FRAME_MSG_MOUSE_DOWN, &m);
  }
  static QuestTag Selected(u32 window) {
    QuestTag tag = QUEST_TAG_NONE;
    FrameSendMessage(FrameGetChild(window, QUEST_CHILD_LIST), QUEST_LIST_MSG_SELECTED, nullptr,
                     &tag);
    return tag;
  }
  static QuestTag Shown(u32 window) {
    QuestTag tag = QUEST_TAG_NONE;
    const u32 view = FrameGetChild(window, QUEST_CHILD_DETAILS);
    if (CtlViewGetPage(view))
      FrameSendMessage(view, QUEST_PAGE_MSG_TAG, nullptr, &tag);
    return tag;
  }
  static u32 Page(u32 window) { return CtlViewGetPage(FrameGetChild(window, QUEST_CHILD_DETAILS)); }
  static std::u16string TipText(u32 frame) {
    const IFrame::FrameRecord* r = IFrame::FromId(frame);
    if (!r || !r->tooltip || !r->tooltip->createParam)
      return u"";
    return static_cast<const char16_t*>(r->tooltip->createParam);
  }
  static std::u16string Coded(u32 markup) {
    TArray<char16_t> text;
    FrameSendMessage(markup, CTL_TEXTML_MSG_GET_CODED, nullptr, &text);
    return text.Count() ? std::u16string(text.Ptr()) : std::u16string();
  }
  // The requests that abandon a quest or change the active one, by their
  // id and quest.
  std::vector<std::vector<u32>> QuestRequests() {
    std::vector<std::vector<u32>> out;
    for (const std::vector<u32>& w : SentWords())
      if (!w.empty() && w[0] != CHARMSG_SEND_QUEST_DESC_REQ && w[0] >= CHARMSG_SEND_QUEST_ABANDON &&
          w[0] <= CHARMSG_SEND_QUEST_SET_ACTIVE)
        out.push_back(std::vector<u32>(w.begin(), w.begin() + std::min<size_t>(w.size(), 2)));
    return out;
  }

  std::vector<u32> m_made;
  std::unique_ptr<CGrRecorder> m_recorder;
  HGrDevice m_device = nullptr;
};

TEST_F(QuestLogTest, GroupsFollowTheirKindsAndEntryCodesAreLogged) {
  Quest(1, 0, u"Valley");
  Quest(2, QUEST_FLAG_LOCATION_71288, u"North");
  Quest(3, QUEST_FLAG_GROUP_1124);
  Quest(4, QUEST_FLAG_CURRENT_MAP);
  Quest(5, 0, u"Valley");
  Quest(QUEST_ID_LIMIT, 0);  // an entry code, never listed
  Objective(1, CHAR_OBJECTIVE_MAIN, u"Reach the gate");
  const u32 window = Open();
  const u32 north = StrHash(Literal(u"North").c_str());
  const u32 valley = StrHash(Literal(u"Valley").c_str());
  EXPECT_EQ(Codes(Groups(window)), (std::vector<u32>{0, 1, north, valley}));
  // The mission entry and the current map's quest share group 0.
  std::vector<u32> current = Codes(Entries(Group(window, 0)));
  std::sort(current.begin(), current.end());
  EXPECT_EQ(current, (std::vector<u32>{0, EntryCode(4)}));
  std::vector<u32> location = Codes(Entries(Group(window, valley)));
  std::sort(location.begin(), location.end());
  EXPECT_EQ(location, (std::vector<u32>{EntryCode(1), EntryCode(5)}));
  u32 kind = 9;
  FrameSendMessage(Group(window, north), QUEST_GROUP_MSG_SORT_KIND, nullptr, &kind);
  EXPECT_EQ(kind, 2u);
  // Nothing active and a mission entry: the mission entry is selected.
  EXPECT_EQ(Selected(window), (QuestTag{QUEST_TYPE_MISSION, QUEST_ID_NONE}));
  EXPECT_EQ(Shown(window), (QuestTag{QUEST_TYPE_MISSION, QUEST_ID_NONE}));
}

TEST_F(QuestLogTest, SelectingChangesTheActiveQuestOnlyWhenItDiffers) {
  Quest(1, 0);
  Quest(2, 0);
  Objective(1, CHAR_OBJECTIVE_MAIN, u"Reach the gate");
  Active(1);
  const u32 window = Open();
  // The active quest has no marker and there is a mission entry.
  EXPECT_EQ(Selected(window), (QuestTag{QUEST_TYPE_MISSION, QUEST_ID_NONE}));
  const u32 valley = StrHash(Literal(u"Valley").c_str());
  // Each step's answer of the server makes the active quest.
  struct Step {
    u32 group, code;
    std::vector<std::vector<u32>> sent;
    u32 answer;
  };
  const Step steps[] = {
      {valley, EntryCode(2), {{CHARMSG_SEND_QUEST_SET_ACTIVE, 2}}, 2},
      {0, 0, {{CHARMSG_SEND_QUEST_CLEAR_ACTIVE}}, CHAR_QUEST_NONE},
      {valley, EntryCode(1), {{CHARMSG_SEND_QUEST_SET_ACTIVE, 1}}, 1},
      {valley, EntryCode(2), {{CHARMSG_SEND_QUEST_SET_ACTIVE, 2}}, 2},
      {valley, EntryCode(1), {{CHARMSG_SEND_QUEST_SET_ACTIVE, 1}}, 1},
  };
  for (const Step& s : steps) {
    const u32 entry = Entry(window, s.group, s.code);
    ASSERT_NE(entry, 0u) << s.code;
    Click(entry);
    EXPECT_EQ(QuestRequests(), s.sent) << s.code;
    Active(s.answer);
    EXPECT_TRUE(QuestRequests().empty()) << "the answer selects what is selected: " << s.code;
    QuestTag tag = QUEST_TAG_NONE;
    FrameSendMessage(entry, QUEST_ENTRY_MSG_TAG, nullptr, &tag);
    EXPECT_EQ(Selected(window), tag);
    EXPECT_EQ(Shown(window), tag);
  }
  // One selection across the groups.
  u32 code = 0;
  EXPECT_FALSE(CtlFrameListGetSelection(Entries(Group(window, 0)), &code));
}

TEST_F(QuestLogTest, TheAbandonButtonFollowsTheSelectedQuest) {
  struct Case {
    const char* what;
    u32 flags;
    u32 mapKind;
    bool mission;  // select the mission entry instead
    bool shown, enabled;
    u32 tip;
  };
  const Case cases[] = {
      {"outpost", 0, MISSION_MAP_OUTPOST, false, true, true, 0},
      {"game map", 0, MISSION_MAP_GAME, false, true, false, QUEST_TEXT_NOT_IN_OUTPOST},
      {"cannot abandon", QUEST_FLAG_NO_ABANDON, MISSION_MAP_OUTPOST, false, true, false,
       QUEST_TEXT_CANNOT_ABANDON},
      {"current map", QUEST_FLAG_CURRENT_MAP, MISSION_MAP_OUTPOST, false, false, false, 0},
      {"mission entry", 0, MISSION_MAP_OUTPOST, true, false, false, 0},
  };
  for (const Case& c : cases) {
    IMissionGetState()->mapKind = c.mapKind;
    Quest(7, c.flags);
    Objective(1, CHAR_OBJECTIVE_MAIN, u"Reach the gate");
    Active(7);
    const u32 window = Open();
    const QuestTag tag =
        c.mission ? QuestTag{QUEST_TYPE_MISSION, QUEST_ID_NONE} : QuestTag{QUEST_TYPE_CHALLENGE, 7};
    FrameSendMessage(FrameGetChild(window, QUEST_CHILD_LIST), QUEST_LIST_MSG_SELECT,
                     const_cast<QuestTag*>(&tag), nullptr);
    EXPECT_EQ(Selected(window), tag) << c.what;
    const u32 button = FrameGetChild(window, QUEST_CHILD_ABANDON);
    EXPECT_EQ(FrameIsShown(button), c.shown) << c.what;
    if (c.shown) {
      EXPECT_EQ(FrameIsEnabled(button), c.enabled) << c.what;
    }
    EXPECT_EQ(TipText(button), c.tip ? std::u16string(TextEncode(c.tip)) : u"") << c.what;
    FrameDestroy(FrameGetParent(window));
  }
}

TEST_F(QuestLogTest, AbandonAsksThenSendsAndARemovedQuestClosesTheQuestion) {
  Quest(7, 0);
  Quest(8, 0);
  Active(7);
  const u32 window = Open();
  const QuestTag seven = {QUEST_TYPE_CHALLENGE, 7};
  ASSERT_EQ(Selected(window), seven);
  FrameSendMessage(FrameGetChild(window, QUEST_CHILD_ABANDON), CTLBTN_MSG_CLICK, nullptr, nullptr);
  u32 confirm = FrameGetChild(window, QUEST_CHILD_CONFIRM);
  ASSERT_NE(confirm, 0u);
  QuestTag asked = QUEST_TAG_NONE;
  FrameSendMessage(confirm, QUEST_ABANDON_MSG_GET_TAG, nullptr, &asked);
  EXPECT_EQ(asked, seven);
  EXPECT_TRUE(QuestRequests().empty()) << "nothing before the answer";
  FrameSendMessage(FrameGetChild(confirm, 5), CTLBTN_MSG_CLICK, nullptr, nullptr);
  EXPECT_EQ(QuestRequests(), (std::vector<std::vector<u32>>{{CHARMSG_SEND_QUEST_ABANDON, 7}}));
  // The quest stays until the server removes it.
  EXPECT_NE(Entry(window, StrHash(Literal(u"Valley").c_str()), EntryCode(7)), 0u);
  // Asked again; another quest's removal leaves the question, its own
  // closes it.
  if (FrameIsValid(confirm))
    FrameDestroy(confirm);
  FrameSendMessage(FrameGetChild(window, QUEST_CHILD_ABANDON), CTLBTN_MSG_CLICK, nullptr, nullptr);
  confirm = FrameGetChild(window, QUEST_CHILD_CONFIRM);
  ASSERT_NE(confirm, 0u);
  ASSERT_EQ(Send(GameMsgWord{CHARMSG_QUEST_REMOVE, 8}), 1);
  EXPECT_NE(FrameGetChild(window, QUEST_CHILD_CONFIRM), 0u);
  ASSERT_EQ(Send(GameMsgWord{CHARMSG_QUEST_REMOVE, 7}), 1);
  EXPECT_EQ(FrameGetChild(window, QUEST_CHILD_CONFIRM), 0u);
  // The emptied group is gone.
  EXPECT_TRUE(Codes(Groups(window)).empty());
}

TEST_F(QuestLogTest, ACollapsedGroupStaysCollapsedAfterReopening) {
  Quest(1, 0, u"Valley");
  u32 window = Open();
  const u32 valley = StrHash(Literal(u"Valley").c_str());
  u32 header = FrameGetChild(Group(window, valley), QUEST_GROUP_CHILD_HEADER);
  FrameSendMessage(header, UI_GROUP_HEADER_MSG_SET_OPEN, FrameMsgValue(0), nullptr);
  // The header tells its group as a click would.
  FrameNotify(header, UI_GROUP_HEADER_NOTIFY_OPEN, 0, 0);
  EXPECT_FALSE(FrameIsShown(Entries(Group(window, valley))));
  FrameDestroy(FrameGetParent(window));
  window = Open();
  header = FrameGetChild(Group(window, valley), QUEST_GROUP_CHILD_HEADER);
  u32 open = 1;
  FrameSendMessage(header, UI_GROUP_HEADER_MSG_IS_OPEN, nullptr, &open);
  EXPECT_EQ(open, 0u);
  EXPECT_FALSE(FrameIsShown(Entries(Group(window, valley))));
}

TEST_F(QuestLogTest, TheQuestPageWaitsForItsDescriptionAndSplitsTheObjectives) {
  Quest(7, 0);
  Active(7);
  const u32 window = Open(true);
  const std::vector<u32> requests = SentIds();
  EXPECT_NE(std::find(requests.begin(), requests.end(), u32(CHARMSG_SEND_QUEST_DESC_REQ)),
            requests.end());
  const u32 page = Page(window);
  ASSERT_NE(page, 0u);
  // Asked for when the page was made; text 1 until it arrives.
  EXPECT_EQ(Coded(FrameGetChild(page, QUEST_PAGE_CHILD_DESCRIPTION)), TextEncode(1));
  Description(7, u"{s}A{sc}B");
  EXPECT_EQ(Coded(FrameGetChild(page, QUEST_PAGE_CHILD_DESCRIPTION)),
            Literal(u"Find the lost lantern."));
  // The decoded objectives become task lines.
  struct Case {
    const char16_t* decoded;
    std::vector<std::pair<std::u16string, bool>> lines;
  };
  const Case cases[] = {
      {u"{s}A{sc}B", {{u"A", false}, {u"B", true}}},
      {u"X{s}A", {{u"X", false}, {u"A", false}}},
      {u"{b}C", {{u"{b}C", false}}},
  };
  for (const Case& c : cases) {
    FrameTextReadyMsg ready = {1, c.decoded};
    Deliver(page, FRAME_MSG_TEXT_READY, &ready);
    const u32 tasks = FrameGetChild(page, QUEST_PAGE_CHILD_TASKS);
    std::vector<std::pair<std::u16string, bool>> lines;
    for (u32 line = FrameGetRelative(tasks, FRAME_RELATION_FIRST_CHILD, 0); line;
         line = FrameGetRelative(tasks, FRAME_RELATION_NEXT_SIBLING, line)) {
      const std::u16string coded = Coded(FrameGetChild(line, QUEST_TASK_CHILD_TEXT));
      // The literal parameter is the line's text.
      std::u16string text;
      for (const auto& want : c.lines)
        if (coded == TextEncodeParams(8, TEXT_PARAM_STR1, want.first.c_str()))
          text = want.first;
      lines.push_back(
          {text, UiCtlBulletGetCell(FrameGetChild(line, QUEST_TASK_CHILD_BULLET)) == 0});
    }
    EXPECT_EQ(lines, c.lines) << std::string(c.decoded, c.decoded + StrLen(c.decoded));
  }
}

TEST_F(QuestLogTest, TheMissionPageFollowsItsObjectives) {
  Objective(1, CHAR_OBJECTIVE_MAIN, u"Reach the gate");
  Objective(2, 0, u"Find the chest");
  const u32 window = Open();
  ASSERT_EQ(Shown(window), (QuestTag{QUEST_TYPE_MISSION, QUEST_ID_NONE}));
  const u32 list = CtlViewGetPage(FrameGetChild(Page(window), QUEST_MISSION_PAGE_CHILD_VIEW));
  EXPECT_EQ(Codes(list), (std::vector<u32>{1, 2}));
  const u32 main = CtlFrameListGetItemFrameId(list, 1);
  EXPECT_NE(FrameGetChild(main, QUEST_TASK_CHILD_BULLET), 0u) << "a main objective's bullet";
  EXPECT_EQ(FrameGetChild(CtlFrameListGetItemFrameId(list, 2), QUEST_TASK_CHILD_BULLET), 0u);
  EXPECT_EQ(UiCtlBulletGetCell(FrameGetChild(main, QUEST_TASK_CHILD_BULLET)), 1);
  Objective(1, CHAR_OBJECTIVE_MAIN | CHAR_OBJECTIVE_DONE, u"Reach the gate");
  EXPECT_EQ(UiCtlBulletGetCell(
                FrameGetChild(CtlFrameListGetItemFrameId(list, 1), QUEST_TASK_CHILD_BULLET)),
            0);
  Objective(3, CHAR_OBJECTIVE_MAIN, u"Return");
  EXPECT_EQ(Codes(list).size(), 3u);
}

TEST_F(QuestLogTest, AnAddedQuestIsSelectedAndTheFirstMissionEntryWhenNothingIs) {
  const u32 window = Open();
  EXPECT_EQ(Selected(window), QUEST_TAG_NONE);
  EXPECT_EQ(Page(window), 0u);
  Objective(1, CHAR_OBJECTIVE_MAIN, u"Reach the gate");
  EXPECT_EQ(Selected(window), (QuestTag{QUEST_TYPE_MISSION, QUEST_ID_NONE}));
  Quest(9, QUEST_FLAG_GUIDE);
  EXPECT_EQ(Selected(window), (QuestTag{QUEST_TYPE_CHALLENGE, 9}));
  EXPECT_EQ(Shown(window), (QuestTag{QUEST_TYPE_CHALLENGE, 9}));
  u32 guide = 0;
  FrameSendMessage(Entry(window, StrHash(Literal(u"Valley").c_str()), EntryCode(9)),
                   QUEST_ENTRY_MSG_IS_GUIDE, nullptr, &guide);
  EXPECT_EQ(guide, 1u);
}

}  // namespace questlog_test
