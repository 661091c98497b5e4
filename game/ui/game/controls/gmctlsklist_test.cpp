// The skill list over the real character, mission and preference modules:
// the eight groupings, the groups' order, copies of one skill, the open
// states each list reads and follows, regrouping on a preference changed
// anywhere, the grid of the icon views and the card that gives way to a
// short list.
#include "game/ui/game/controls/gmctlsklist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framepriv.h"
#include "engine/gr/grddi.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"
#include "base/rtl/handle.h"
#include "engine/text/text.h"
#include "game/const/consttest_util.h"
#include "game/ui/controls/uictlgroupheader.h"
#include "game/mission/missiontest_util.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/controls/uictldropmenu.h"
#include "game/ui/game/controls/gmctlsklistcontext.h"
#include "game/ui/game/controls/gmctlsklistgroup.h"
#include "game/ui/game/controls/gmctlsklisttest_util.h"
#include "game/ui/game/gmskhelpers.h"
#include "net/gamemsg/agentmsg.h"
#include "net/gamemsg/charmsg.h"
#include "tools/testing/qvtest.h"

namespace sklist_test {

using namespace MissionTest;
using namespace gmctlsklisttest;

// Skill 1: fire magic (17), energy index 2 (5 energy), an attack of combo 1
// and weapons 2, profession 1, elite, 8 s recharge, 0.75 s activation.
// Skill 2: title 3, chapter 2, 100 adrenaline (4 strikes), type 16,
// profession 2, never recharges. Skill 3: no attribute, chapter 1, no
// cost, type 6 with the variant flag, no profession, 2 s activation.
// Skill 4: type 22 of profession 5, energy index 1 (1 energy). Skill 5:
// an attribute and a title (the table describes it wrongly). Skill 6: 30
// adrenaline (2 strikes).
constexpr const char* SKILLS_TSV =
    "row\tid\tchapter\tflags\ttype\tprofession\tattribute\ttitle\tcombo\tweaponRequirements\t"
    "energy\tadrenaline\tactivation\trecharge\tname\n"
    "1\t1\t0\t0x4\t14\t1\t17\t48\t1\t2\t2\t0\t0.75\t8\t5001\n"
    "2\t2\t2\t0\t16\t2\t51\t3\t0\t0\t0\t100\t0\t0x7FFFFFFF\t5002\n"
    "3\t3\t1\t0x800000\t6\t0\t51\t48\t0\t0\t0\t0\t2\t0\t5003\n"
    "4\t4\t0\t0\t22\t5\t51\t48\t0\t0\t1\t0\t1\t20\t5004\n"
    "5\t5\t0\t0\t3\t1\t3\t2\t0\t0\t0\t0\t0\t0\t5005\n"
    "6\t6\t0\t0\t3\t1\t51\t48\t0\t0\t0\t30\t0\t0\t5006\n";

class SkListTest : public SkListClientTest {
 protected:
  std::map<u32, UiMsgShape> Shapes() override { return MissionClientTest::Shapes(); }
  void SetUp() override {
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    MissionClientTest::SetUp();
    ConstTablesReset();
    ConstTestLoad("skill", SKILLS_TSV);
    ConstTestLoad("skillenergy", "row\tcost\n0\t0\n1\t1\n2\t5\n");
    ConstTestLoad("chapter", "row\tportMission\tname\tshortName\n1\t0\t2421\t3731\n"
                             "2\t0\t2422\t3732\n");
    SkillListContextConstruct();
    m_log.Open();
    // The skill images draw on a recording device.
    m_recorder = std::make_unique<CGrRecorder>();
    m_device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    ASSERT_NE(m_device, nullptr);
  }
  void TearDown() override {
    m_log.Close();
    SkillListContextReset();
    ConstTablesReset();
    MissionClientTest::TearDown();
    if (m_device)
      HandleClose(m_device);
    m_recorder.reset();
    IPref::ResetForTests();
    ParamReset();
  }
  // The controlled character, of professions 1 and 2.
  void Controlled() { EnterControlled(2); }
  void Points(u32 attribute, u32 base) {
    CharMsgAttributes a{};
    a.id = CHARMSG_ATTRIBUTES;
    a.agent = AGENT;
    a.count = 1;
    a.item[0] = {attribute, base, base, 0, 1};
    ASSERT_EQ(Send(a), 1);
  }

  // A preference changed by another window: stored, then told to every
  // frame as the store tells it.
  static void SetPref(u32 pref, u32 value) {
    IPref::SetValue(pref, value, false);
    UiMsgPref m = {pref, PrefGetValue(pref)};
    FrameBroadcastMessage(UI_MSG_PREF_VALUE_CHANGED, &m, nullptr);
  }

  u32 List(float w = 300, float h = 400, u32 styles = 0) {
    const u32 list = FrameCreate(m_frame, styles, m_next++, &GmCtlSkListProc, nullptr, nullptr);
    const float pos[2] = {10, 10}, size[2] = {w, h};
    FrameSetRect(list, pos, size);
    FrameLayoutPass();
    return list;
  }
  static void Add(u32 list, u32 skill, u32 flags = 0) {
    GmSkListEntry e = {skill, flags};
    FrameSendMessage(list, GM_SKLIST_MSG_ADD, &e, nullptr);
  }
  static u32 Page(u32 list) {
    u32 page = 0;
    FrameSendMessage(FrameGetChild(list, GM_SKLIST_CHILD_VIEW), CTL_VIEW_MSG_GET_PAGE, nullptr,
                     &page);
    return page;
  }
  static std::vector<u32> Codes(u32 parent) {
    std::vector<u32> codes;
    for (u32 c = FrameGetRelative(parent, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(parent, FRAME_RELATION_NEXT_SIBLING, c))
      codes.push_back(FrameGetChildId(c));
    return codes;
  }
  static std::vector<u32> GroupCodes(u32 list) { return Codes(Page(list)); }
  static u32 Group(u32 list, u32 code) { return FrameGetChild(Page(list), code); }
  static u32 Entries(u32 list, u32 code) {
    return FrameGetChild(Group(list, code), GM_SKLIST_GROUP_CHILD_ENTRIES);
  }
  static bool IsOpen(u32 list, u32 code) {
    const u32 entries = Entries(list, code);
    EXPECT_TRUE(entries) << "group " << code;
    return entries && FrameIsShown(entries);
  }

  u32 m_next = 100;
  std::unique_ptr<CGrRecorder> m_recorder;
  HGrDevice m_device = nullptr;
};

// ---- grouping ----

TEST_F(SkListTest, TheEightGroupings) {
  Controlled();
  struct Case {
    u32 method, skill, agent, code, sort;
  } cases[] = {
      {0, 1, 0, 17, 0},
      {0, 2, 0, 3 + 52, 1},
      {0, 3, 0, 51, 2},
      {0, 5, 0, GM_SKLIST_GROUP_INVALID, GM_SKLIST_SORT_CODE_INVALID},
      {1, 1, 0, 0, 0},
      {1, 2, 0, 2, 2},
      {1, 3, 0, 1, 1},
      {2, 1, 0, 0x20005, 0x20005},
      {2, 4, 0, 0x20001, 0x20001},
      {2, 2, 0, 0x10004, 0x10004},
      {2, 6, 0, 0x10002, 0x10002},  // 30 adrenaline: two strikes, rounded up
      {2, 3, 0, 0, 0},
      {3, 1, 0, 0, 0},
      {3, 2, 0, 1, 1},
      {4, 1, AGENT, 1, 1},  // the agent's primary
      {4, 2, AGENT, 2, 2},  // its secondary
      {4, 4, AGENT, 5, 3},  // another profession
      {4, 3, AGENT, 0, 0},  // none
      {4, 1, 0, 1, 4},      // no agent
      {5, 1, 0, 8, 8},
      {5, 2, 0, 0x7FFFFFFF, 0x7FFFFFFF},
      {5, 3, 0, 0, 0},
      {6, 1, 0, (1u << 28) + (2u << 16) + (14u << 8) + 11, 0},  // combo and weapons
      {6, 2, 0, (4u << 28) + (10u << 8) + 11, 0},               // type 16 counts as 10
      {6, 3, 0, (4u << 28) + (1u << 16) + (6u << 8) + 11, 0},   // the variant flag
      {6, 4, 0, (4u << 28) + (22u << 8) + 5, 0},                // its profession
      {7, 1, 0, 750, 750},
      {7, 2, 0, 0, 0},
      {7, 3, 0, 2000, 2000},
  };
  for (const Case& c : cases) {
    const GmSkListGroupingFunc grouping = GmSkListGetGroupingFunc(c.method);
    ASSERT_TRUE(grouping);
    u32 sort = 0xDEAD;
    std::u16string name;
    EXPECT_EQ(grouping(c.skill, c.agent, &sort, &name), c.code)
        << "method " << c.method << " skill " << c.skill;
    EXPECT_EQ(sort, c.sort) << "method " << c.method << " skill " << c.skill;
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(grouping(c.skill, c.agent, nullptr, nullptr), c.code) << "codes without names";
  }
  EXPECT_TRUE(Logged("skill 5 has attribute 3 and title 2"));
  EXPECT_ASSERT(GmSkListGetGroupingFunc(8), "No valid case for switch variable 'sortMethod'");
}

TEST_F(SkListTest, GroupNames) {
  Controlled();
  auto number = [](u32 text, u32 n) {
    TextBuffer b;
    TextEncodeToBufferParams(&b, text, TEXT_PARAM_NUM1, n);
    return std::u16string(b.Ptr());
  };
  auto coded = [](u32 text, const std::u16string& inner) {
    TextBuffer b;
    TextEncodeToBufferParams(&b, text, TEXT_PARAM_CODED1, inner.c_str());
    return std::u16string(b.Ptr());
  };
  struct Case {
    u32 method, skill, agent;
    std::u16string name;
  } cases[] = {
      {0, 1, 0, GmSkGetAttributeText(1)},
      {0, 3, 0, TextEncode(886)},
      {1, 3, 0, TextEncode(3731)},
      {1, 1, 0, TextEncode(888)},
      {2, 1, 0, number(58916, 5)},
      {2, 2, 0, number(58915, 4)},
      {2, 3, 0, TextEncode(892)},
      {3, 1, 0, TextEncode(59869)},
      {3, 2, 0, TextEncode(59870)},
      {4, 1, AGENT, TextEncode(57820)},
      {4, 2, AGENT, TextEncode(57822)},
      {4, 4, AGENT, TextEncode(57819)},
      {4, 3, AGENT, TextEncode(57818)},
      {4, 1, 0, coded(57821, TextEncode(ConstCharGetProfessionName(1)))},
      {5, 3, 0, TextEncode(58917)},
      {5, 2, 0, TextEncode(58918)},
      {5, 1, 0, number(58919, 8)},
      {6, 1, 0, GmSkGetCategoryText(1)},
      {7, 2, 0, TextEncode(58920)},
      {7, 1, 0, coded(58921, GmSkFormatFraction(0.75f))},
  };
  for (const Case& c : cases) {
    std::u16string name;
    GmSkListGetGroupingFunc(c.method)(c.skill, c.agent, nullptr, &name);
    EXPECT_EQ(name, c.name) << "method " << c.method << " skill " << c.skill;
  }
}

// ---- the list ----

TEST_F(SkListTest, CostGroupingPutsNoCostFirstThenAdrenalineThenEnergy) {
  SetPref(GM_SKLIST_PREF_SORT_METHOD, GM_SKLIST_SORT_COST);
  const u32 list = List();
  for (u32 skill : {1u, 4u, 2u, 3u, 6u})
    Add(list, skill);
  EXPECT_EQ(GroupCodes(list),
            (std::vector<u32>{0, 0x10002, 0x10004, 0x20001, 0x20005}));
}

TEST_F(SkListTest, SkillRowsTheTableGetsWrongAreGroupedAndLoggedNeverAsserted) {
  // Skill 8: energy index 40 (past the cost table) and 50 adrenaline;
  // skill 9: energy index 40 only; skill 10: profession 12 (past the
  // professions).
  ConstTestLoad("skill", std::string(SKILLS_TSV) +
                             "8\t8\t0\t0\t3\t1\t51\t48\t0\t0\t40\t50\t0\t0\t5008\n"
                             "9\t9\t0\t0\t3\t1\t51\t48\t0\t0\t40\t0\t0\t0\t5009\n"
                             "10\t10\t0\t0\t3\t12\t51\t48\t0\t0\t0\t0\t0\t0\t5010\n");
  struct Case {
    u32 method, skill, code, sort;
    const char* logged;
  } cases[] = {
      {GM_SKLIST_SORT_COST, 8, 0x10002, 0x10002, "skill 8 has energy index 40"},
      {GM_SKLIST_SORT_COST, 9, 0, 0, "skill 9 has energy index 40"},
      {GM_SKLIST_SORT_PROFESSION, 10, 0, 0, "skill 10 of profession 12"},
  };
  for (const Case& c : cases) {
    u32 sort = 0xDEAD;
    std::u16string name;
    EXPECT_EQ(GmSkListGetGroupingFunc(c.method)(c.skill, 0, &sort, &name), c.code) << c.skill;
    EXPECT_EQ(sort, c.sort) << c.skill;
    EXPECT_FALSE(name.empty()) << c.skill;
    EXPECT_TRUE(Logged(c.logged)) << c.logged;
  }
}

TEST_F(SkListTest, CopiesOfOneSkillAndRemovalOfTheHighest) {
  SetPref(GM_SKLIST_PREF_SORT_METHOD, GM_SKLIST_SORT_ELITE);
  const u32 list = List();
  struct Step {
    bool add;
    u32 skill;
    std::vector<u32> codes;  // of group 1 (not elite)
    u32 copies;              // of skill 2
  } steps[] = {
      {true, 2, {2}, 1},
      {true, 2, {2, 0x10002}, 2},
      {true, 3, {2, 0x10002, 3}, 2},
      {true, 2, {2, 0x10002, 0x20002, 3}, 3},
      {false, 2, {2, 0x10002, 3}, 2},  // the highest copy goes
      {false, 2, {2, 3}, 1},
  };
  for (const Step& s : steps) {
    if (s.add)
      Add(list, s.skill);
    else
      FrameSendMessage(list, GM_SKLIST_MSG_REMOVE, FrameMsgValue(s.skill), nullptr);
    std::vector<u32> codes = Codes(Entries(list, 1));
    std::sort(codes.begin(), codes.end(), [](u32 a, u32 b) {
      return (a & 0xFFFF) != (b & 0xFFFF) ? (a & 0xFFFF) < (b & 0xFFFF) : a < b;
    });
    EXPECT_EQ(codes, s.codes);
    u32 copies = 0;
    FrameSendMessage(list, GM_SKLIST_MSG_COPY_COUNT, FrameMsgValue(2), &copies);
    EXPECT_EQ(copies, s.copies);
  }
  // The last copies go, and the group with them.
  FrameSendMessage(list, GM_SKLIST_MSG_REMOVE, FrameMsgValue(2), nullptr);
  FrameSendMessage(list, GM_SKLIST_MSG_REMOVE, FrameMsgValue(3), nullptr);
  EXPECT_TRUE(GroupCodes(list).empty());
  u32 empty = 0;
  FrameSendMessage(list, GM_SKLIST_MSG_IS_EMPTY, nullptr, &empty);
  EXPECT_EQ(empty, 1u);
  EXPECT_ASSERT(FrameSendMessage(list, GM_SKLIST_MSG_REMOVE, FrameMsgValue(2), nullptr),
                "groupFrameId");
}

TEST_F(SkListTest, TheFirstGroupOfAnEmptyListIsSelectedAndSelectingShowsTheEntry) {
  SetPref(GM_SKLIST_PREF_SORT_METHOD, GM_SKLIST_SORT_ELITE);
  const u32 list = List();
  Add(list, 2);
  CtlFrameListSelection sel = {};
  FrameSendMessage(Page(list), CTL_FRAMELIST_MSG_GET_SELECTION, nullptr, &sel);
  EXPECT_EQ(sel.hasSelection, 1u);
  EXPECT_EQ(sel.code, 1u);
  Add(list, 1);
  Add(list, 3, GM_SKLIST_ENTRY_TAG_A);
  FrameSendMessage(list, GM_SKLIST_MSG_SELECT, FrameMsgValue(3), nullptr);
  GmSkListEntry selected = {};
  FrameSendMessage(list, GM_SKLIST_MSG_SELECTION, nullptr, &selected);
  EXPECT_EQ(selected.skillId, 3u);
  EXPECT_EQ(selected.flags, GM_SKLIST_ENTRY_TAG_A);
  FrameSendMessage(list, GM_SKLIST_MSG_SELECT, FrameMsgValue(1), nullptr);
  FrameSendMessage(list, GM_SKLIST_MSG_SELECTION, nullptr, &selected);
  EXPECT_EQ(selected.skillId, 1u) << "another group's entry";
}

TEST_F(SkListTest, SkillIdsOutsideTheTableAreLoggedNotListed) {
  const u32 list = List();
  Add(list, SKILLS);
  Add(list, 0xFFFF);
  EXPECT_TRUE(GroupCodes(list).empty());
  EXPECT_TRUE(Logged("skill 3433 is none"));
  EXPECT_ASSERT(Add(list, 0), "entry.skillId");
}

TEST_F(SkListTest, AttributeListsOpenOnlyTheAttributesWithPoints) {
  Controlled();
  Points(18, 2);
  SkillListContextInit();
  ConstTestLoad("skill", std::string(SKILLS_TSV) + "7\t7\t0\t0\t3\t1\t18\t48\t0\t0\t0\t0\t0\t0\t5007\n");
  struct Case {
    u32 prefType, code;
    bool open;
  } cases[] = {
      {1, 17, false},  // an attribute without points
      {1, 18, true},   // one with points
      {1, 51, true},   // no attribute
      {1, 55, true},   // a title
      {2, 17, true},   // another family of lists
  };
  for (const Case& c : cases) {
    const u32 list = List();
    FrameSendMessage(list, GM_SKLIST_MSG_SET_PREF_TYPE, FrameMsgValue(c.prefType), nullptr);
    FrameSendMessage(list, GM_SKLIST_MSG_SET_AGENT, FrameMsgValue(AGENT), nullptr);
    for (u32 skill : {1u, 2u, 3u, 7u})
      Add(list, skill);
    EXPECT_EQ(IsOpen(list, c.code), c.open) << c.prefType << "/" << c.code;
  }
}

TEST_F(SkListTest, TheFirstPointOpensTheGroupInEveryListOfTheCharacter) {
  Controlled();
  SkillListContextInit();
  std::vector<u32> lists;
  for (u32 i = 0; i < 2; ++i) {
    const u32 list = List();
    FrameSendMessage(list, GM_SKLIST_MSG_SET_PREF_TYPE, FrameMsgValue(1), nullptr);
    FrameSendMessage(list, GM_SKLIST_MSG_SET_AGENT, FrameMsgValue(AGENT), nullptr);
    Add(list, 1);
    EXPECT_FALSE(IsOpen(list, 17));
    lists.push_back(list);
  }
  Points(17, 1);
  SkillListContextSyncAttribute(AGENT, 17);
  for (u32 list : lists)
    EXPECT_TRUE(IsOpen(list, 17));
  Points(17, 0);
  SkillListContextSyncAttribute(AGENT, 17);
  for (u32 list : lists)
    EXPECT_FALSE(IsOpen(list, 17));
}

TEST_F(SkListTest, ToggledHeaderIsRememberedAcrossRegrouping) {
  Controlled();
  const u32 list = List();
  FrameSendMessage(list, GM_SKLIST_MSG_SET_PREF_TYPE, FrameMsgValue(2), nullptr);
  FrameSendMessage(list, GM_SKLIST_MSG_SET_AGENT, FrameMsgValue(AGENT), nullptr);
  Add(list, 1);
  Add(list, 3);
  ASSERT_TRUE(IsOpen(list, 17));
  // A click of the header's expand button closes the group through the
  // context.
  const u32 header = FrameGetChild(Group(list, 17), GM_SKLIST_GROUP_CHILD_HEADER);
  ASSERT_TRUE(header);
  FrameSendMessage(FrameGetChild(header, UI_GROUP_HEADER_CHILD_OPEN), CTLBTN_MSG_CLICK, nullptr,
                   nullptr);
  EXPECT_FALSE(IsOpen(list, 17));
  EXPECT_TRUE(IsOpen(list, 51));
  SetPref(GM_SKLIST_PREF_SORT_METHOD, GM_SKLIST_SORT_COST);
  SetPref(GM_SKLIST_PREF_SORT_METHOD, GM_SKLIST_SORT_ATTRIBUTE);
  EXPECT_FALSE(IsOpen(list, 17)) << "rebuilt groups read the remembered state";
}

TEST_F(SkListTest, SortMethodChangedElsewhereRegroupsEveryList) {
  std::vector<u32> lists = {List(), List(200, 300, GM_SKLIST_STYLE_NO_CARD)};
  for (u32 list : lists)
    for (u32 skill : {1u, 2u, 3u})
      Add(list, skill);
  struct Step {
    u32 method;
    std::vector<u32> codes;
  } steps[] = {
      {GM_SKLIST_SORT_COST, {0, 0x10004, 0x20005}},
      {GM_SKLIST_SORT_CHAPTER, {0, 1, 2}},
      {GM_SKLIST_SORT_ELITE, {0, 1}},
      {GM_SKLIST_SORT_ATTRIBUTE, {17, 55, 51}},
  };
  for (const Step& s : steps) {
    SetPref(GM_SKLIST_PREF_SORT_METHOD, s.method);
    for (u32 list : lists) {
      EXPECT_EQ(GroupCodes(list), s.codes) << "method " << s.method;
      u32 copies = 0;
      FrameSendMessage(list, GM_SKLIST_MSG_COPY_COUNT, FrameMsgValue(2), &copies);
      EXPECT_EQ(copies, 1u) << "nothing lost";
    }
  }
}

TEST_F(SkListTest, ChangingTheAgentRegroupsByProfession) {
  Controlled();
  SetPref(GM_SKLIST_PREF_SORT_METHOD, GM_SKLIST_SORT_PROFESSION);
  const u32 list = List();
  for (u32 skill : {4u, 2u, 1u, 3u})
    Add(list, skill);
  u32 sort = 0;
  FrameSendMessage(Group(list, 1), GM_SKLIST_GROUP_MSG_SORT_CODE, nullptr, &sort);
  EXPECT_EQ(sort, 4u) << "no agent: every profession by its name";
  FrameSendMessage(list, GM_SKLIST_MSG_SET_AGENT, FrameMsgValue(AGENT), nullptr);
  EXPECT_EQ(GroupCodes(list), (std::vector<u32>{0, 1, 2, 5})) << "none, primary, secondary, other";
  FrameSendMessage(Group(list, 1), GM_SKLIST_GROUP_MSG_SORT_CODE, nullptr, &sort);
  EXPECT_EQ(sort, 1u);
}

TEST_F(SkListTest, ARefreshLeavesTheGroupsAsTheyAre) {
  const u32 list = List();
  for (u32 skill : {1u, 2u, 3u})
    Add(list, skill);
  const std::vector<u32> before = GroupCodes(list);
  FrameSendMessage(list, GM_SKLIST_MSG_SET_FILTER, FrameMsgValue(GM_SKLIST_FILTER_RARITY), nullptr);
  SetPref(GM_SKLIST_PREF_RARITY, 1);
  EXPECT_EQ(GroupCodes(list), before);
  u32 empty = 1;
  FrameSendMessage(list, GM_SKLIST_MSG_IS_EMPTY, nullptr, &empty);
  EXPECT_EQ(empty, 0u);
}

TEST_F(SkListTest, ViewModeFollowsThePreference) {
  const u32 list = List();
  Add(list, 1);
  const u32 entry = FrameGetRelative(Entries(list, 17), FRAME_RELATION_FIRST_CHILD, 0);
  ASSERT_TRUE(entry);
  struct Case {
    u32 mode;
    float w, h;
  } cases[] = {{0, 84, 84}, {1, 44, 44}, {2, 250, 26}};
  for (const Case& c : cases) {
    SetPref(GM_SKLIST_PREF_VIEW_MODE, c.mode);
    float size[2];
    const float avail[2] = {250, 0};
    FrameMeasure(size, entry, avail);
    EXPECT_EQ(size[0], c.w) << c.mode;
    EXPECT_EQ(size[1], c.h) << c.mode;
  }
}

// The window holding a list: it answers whether a drag may start and how
// large its image is, and keeps the selections it was told.
struct Holder {
  u32 allow = 0;
  std::vector<u32> asked;  // notify ids in order
  std::vector<GmSkListEntry> selected;
};
Holder& TheHolder() {
  static Holder s_holder;
  return s_holder;
}
u32 HolderProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_NOTIFY && msg) {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    Holder& h = TheHolder();
    h.asked.push_back(n->notifyId);
    if (n->notifyId == GM_SKLIST_NOTIFY_DRAG_ALLOW && n->param)
      *reinterpret_cast<u32*>(n->param) = h.allow;
    if (n->notifyId == GM_SKLIST_NOTIFY_DRAG_SIZE && n->param) {
      auto* size = reinterpret_cast<float*>(n->param);
      EXPECT_EQ(size[0], 56);
      EXPECT_EQ(size[1], 56);
    }
    if (n->notifyId == GM_SKLIST_NOTIFY_SELECTED && n->param)
      h.selected.push_back(*reinterpret_cast<const GmSkListEntry*>(n->param));
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

TEST_F(SkListTest, APressSelectsTheEntryAndDragsItOnlyWhenAllowed) {
  SetPref(GM_SKLIST_PREF_SORT_METHOD, GM_SKLIST_SORT_ELITE);
  SetPref(GM_SKLIST_PREF_VIEW_MODE, GM_SKLIST_VIEW_SMALL);
  const u32 holder = FrameCreate(m_frame, 0, m_next++, &HolderProc, nullptr, nullptr);
  const u32 list = FrameCreate(holder, 0, 1, &GmCtlSkListProc, nullptr, nullptr);
  const float pos[2] = {10, 10}, size[2] = {300, 400};
  FrameSetRect(holder, pos, size);
  FrameSetRect(list, pos, size);
  for (u32 skill : {1u, 3u})
    Add(list, skill, skill == 3 ? GM_SKLIST_ENTRY_TAG_B : 0);
  FrameLayoutPass();
  struct Case {
    u32 allow;
    bool dragged;
    std::vector<u32> asked;
  } cases[] = {
      // The other group's selection is cleared, then this entry's told.
      {0, false,
       {GM_SKLIST_NOTIFY_SELECTED, GM_SKLIST_NOTIFY_SELECTED, GM_SKLIST_NOTIFY_DRAG_ALLOW}},
      {1, true, {GM_SKLIST_NOTIFY_DRAG_ALLOW, GM_SKLIST_NOTIFY_DRAG_SIZE}},
  };
  const u32 entry = CtlFrameListGetItemFrameId(Entries(list, 1), GmSkListEntryCode(0, 3));
  ASSERT_TRUE(entry);
  EXPECT_TRUE(FrameHasTooltip(entry)) << "the skill tooltip";
  for (const Case& c : cases) {
    TheHolder() = Holder{};
    TheHolder().allow = c.allow;
    FrameMouseMsg press = {0, 0, 4, 4, 1, 1, 0};
    IFrame::Send(IFrame::FromId(entry), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
    std::vector<u32> asked;
    for (u32 id : TheHolder().asked)
      if (id >= GM_SKLIST_NOTIFY_DRAG_SIZE && id <= GM_SKLIST_NOTIFY_SELECTED)
        asked.push_back(id);
    EXPECT_EQ(asked, c.asked) << c.allow;
    EXPECT_EQ(FrameGetChild(0, FRAME_CHILD_DRAG) != 0, c.dragged) << c.allow;
    if (!c.allow) {
      ASSERT_EQ(TheHolder().selected.size(), 2u);
      EXPECT_EQ(TheHolder().selected[0].skillId, 0u) << "cleared";
      EXPECT_EQ(TheHolder().selected[1].skillId, 3u);
      EXPECT_EQ(TheHolder().selected[1].flags, GM_SKLIST_ENTRY_TAG_B);
    }
    FrameDragCancel();
    FrameDestroyDragFrame();
  }
  GmSkListEntry selected = {};
  FrameSendMessage(list, GM_SKLIST_MSG_SELECTION, nullptr, &selected);
  EXPECT_EQ(selected.skillId, 3u);
  EXPECT_EQ(selected.flags, GM_SKLIST_ENTRY_TAG_B);
  FrameDestroy(holder);
}

// ---- layout ----

TEST(SkListGrid, ColumnsAndMargin) {
  struct Case {
    float width, cell;
    u32 count, columns, rows;
    float margin;
  } cases[] = {
      {100, 44, 3, 2, 2, 6},   // two 44-unit columns, 6 on the left
      {100, 84, 3, 1, 3, 8},
      {30, 44, 2, 1, 2, -7},   // narrower than a cell: still one column
      {300, 44, 0, 6, 0, 18},
  };
  for (const Case& c : cases) {
    const GmSkListGrid g = GmSkListGridOf(c.width, c.cell, c.count);
    EXPECT_EQ(g.columns, c.columns) << c.width << "/" << c.cell;
    EXPECT_EQ(g.rows, c.rows) << c.width << "/" << c.cell;
    EXPECT_EQ(g.margin, c.margin) << c.width << "/" << c.cell;
  }
}

TEST_F(SkListTest, AHundredWideGroupInSmallIconsHoldsTwoColumns) {
  GmSkListGroupCreate create = {0, nullptr, &GmSkListCompareEntries};
  const u32 group = FrameCreate(m_frame, 0, m_next++, &GmCtlSkListGroupProc, &create, nullptr);
  FrameSendMessage(group, GM_SKLIST_GROUP_MSG_SET_VIEW, FrameMsgValue(GM_SKLIST_VIEW_SMALL), nullptr);
  FrameSendMessage(group, GM_SKLIST_GROUP_MSG_SET_OPEN, FrameMsgValue(1), nullptr);
  for (u32 skill : {2u, 3u, 4u}) {
    GmSkListEntry e = {skill, 0};
    FrameSendMessage(group, GM_SKLIST_GROUP_MSG_ADD, &e, nullptr);
  }
  EXPECT_FALSE(FrameGetChild(group, GM_SKLIST_GROUP_CHILD_HEADER)) << "no name, no header";
  const float pos[2] = {0, 0}, size[2] = {100, 200};
  FrameSetRect(group, pos, size);
  FrameLayoutPass();
  const u32 entries = FrameGetChild(group, GM_SKLIST_GROUP_CHILD_ENTRIES);
  float listRect[4];
  FrameGetRect(listRect, entries);
  EXPECT_EQ(listRect[3], 200) << "the entries start at the group's top";
  std::vector<std::pair<float, float>> places;
  for (u32 c = FrameGetRelative(entries, FRAME_RELATION_FIRST_CHILD, 0); c;
       c = FrameGetRelative(entries, FRAME_RELATION_NEXT_SIBLING, c)) {
    float r[4];
    FrameGetRect(r, c);
    EXPECT_EQ(r[2] - r[0], 44);
    places.push_back({r[0] - listRect[0], listRect[3] - r[3]});
  }
  EXPECT_EQ(places, (std::vector<std::pair<float, float>>{{6, 0}, {50, 0}, {6, 44}}));
  float measured[2];
  const float avail[2] = {100, 0};
  FrameMeasure(measured, entries, avail);
  EXPECT_EQ(measured[0], 88);
  EXPECT_EQ(measured[1], 88);
  // Closed, the entries hide but stay counted and selectable by code.
  FrameSendMessage(group, GM_SKLIST_GROUP_MSG_SET_OPEN, FrameMsgValue(0), nullptr);
  EXPECT_FALSE(FrameIsShown(entries));
  u32 copies = 0;
  FrameSendMessage(group, GM_SKLIST_GROUP_MSG_COPY_COUNT, FrameMsgValue(3), &copies);
  EXPECT_EQ(copies, 1u);
  FrameSendMessage(group, GM_SKLIST_GROUP_MSG_SELECT, FrameMsgValue(3), nullptr);
  GmSkListEntry selected = {};
  FrameSendMessage(group, GM_SKLIST_GROUP_MSG_SELECTION, nullptr, &selected);
  EXPECT_EQ(selected.skillId, 3u);
}

u32 StandInCardProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return FrameCallBaseProc(hdr, msg, param);
}

TEST_F(SkListTest, UnderSixtyUnitsTheCardHides) {
  struct Case {
    float height;
    bool shown;
  } cases[] = {{400, true}, {250, true}, {200, false}, {100, false}};
  for (const Case& c : cases) {
    const u32 list = List(300, c.height);
    u32 card = FrameGetChild(list, GM_SKLIST_CHILD_CARD);
    if (!card)
      card = FrameCreate(list, 0, GM_SKLIST_CHILD_CARD, &StandInCardProc, nullptr, nullptr);
    FrameInvalidateLayout(list);
    FrameLayoutPass();
    EXPECT_EQ(FrameIsShown(card), c.shown) << c.height;
    float view[4];
    FrameGetRect(view, FrameGetChild(list, GM_SKLIST_CHILD_VIEW));
    if (c.shown) {
      EXPECT_GE(view[3] - view[1], GM_SKLIST_MIN_GROUPS_HEIGHT) << c.height;
    }
  }
}

// ---- option buttons ----

TEST(SkListMenu, IconCells) {
  struct Case {
    u32 kind, icon;
    bool enabled;
    u32 cell;
  } cases[] = {
      {5, 0, true, 16},  {4, 0, true, 17},  {5, 5, true, 18},  {5, 14, true, 0},
      {4, 16, true, 33}, {5, 1, false, 11}, {4, 2, false, 11}, {5, 3, false, 6},
      {5, 4, false, 6},  {5, 5, false, 18}, {5, 12, true, 4},  {5, 11, true, 30},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GmSkListMenuIconCell(c.kind, c.icon, c.enabled), c.cell)
        << c.kind << "/" << c.icon << "/" << c.enabled;
  EXPECT_ASSERT(GmSkListMenuIconCell(5, 17, true),
                "No valid case for switch variable 'skillMenuIconIndex'");
}

TEST(SkListMenu, ValuesInMenuOrderAndTooltips) {
  struct Case {
    u32 mode;
    std::vector<u32> order;
    u32 notify;
  } cases[] = {
      {GM_SKLIST_MENU_RARITY, {2, 1, 0}, 6},
      {GM_SKLIST_MENU_ON_OFF, {0, 1}, 7},
      {GM_SKLIST_MENU_SORT, {0, 4, 6, 2, 7, 5, 3, 1}, 8},
      {GM_SKLIST_MENU_VIEW, {2, 1, 0}, 9},
      {GM_SKLIST_MENU_SEALED, {1, 0}, 9},
  };
  for (const Case& c : cases) {
    u32 count = 0;
    const GmSkListMenuValue* values = GmSkListMenuValues(c.mode, &count);
    std::vector<u32> order;
    for (u32 i = 0; i < count; ++i)
      order.push_back(values[i].value);
    EXPECT_EQ(order, c.order) << c.mode;
    EXPECT_EQ(GmSkListMenuNotifyId(c.mode), c.notify);
  }
  struct Tip {
    u32 mode;
    bool enabled;
    u32 text;
  } tips[] = {{1, true, 57739}, {1, false, 58762}, {2, false, 58762}, {3, false, 3},
              {4, true, 57752}};
  for (const Tip& t : tips)
    EXPECT_EQ(GmSkListMenuTooltip(t.mode, t.mode == 4 ? 57752 : 57739, t.enabled), t.text);
}

std::vector<FrameNotifyRecord>& Told() {
  static std::vector<FrameNotifyRecord> s_told;
  return s_told;
}
u32 ParentProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_NOTIFY && msg)
    Told().push_back(*static_cast<const FrameNotifyRecord*>(msg));
  return FrameCallBaseProc(hdr, msg, param);
}

TEST_F(SkListTest, AChoiceInAnOptionMenuIsToldWithItsModesNotifyId) {
  struct Case {
    u32 msg, value, chosen, notify;
  } cases[] = {
      {GM_SKLIST_MENU_MSG_SORT, 0, GM_SKLIST_SORT_RECHARGE, 8},
      {GM_SKLIST_MENU_MSG_VIEW, 2, GM_SKLIST_VIEW_LARGE, 9},
      {GM_SKLIST_MENU_MSG_SEALED, 0, 1, 9},
      {GM_SKLIST_MENU_MSG_RARITY, 2, 0, 6},
  };
  for (const Case& c : cases) {
    const u32 parent = FrameCreate(m_frame, 0, m_next++, &ParentProc, nullptr, nullptr);
    const u32 button = FrameCreate(parent, 0, 1, &GmCtlSkListMenuButtonProc, nullptr, nullptr);
    FrameSendMessage(button, c.msg, FrameMsgValue(c.value), nullptr);
    Told().clear();
    FrameNotify(FrameGetChild(button, 0), UI_DROP_MENU_NOTIFY_CHOSEN, c.chosen, 0);
    ASSERT_EQ(Told().size(), 1u) << c.msg;
    EXPECT_EQ(Told()[0].notifyId, c.notify) << c.msg;
    EXPECT_EQ(Told()[0].value, c.chosen) << c.msg;
    FrameDestroy(parent);
  }
}

}  // namespace sklist_test
