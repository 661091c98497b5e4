// The deck builder over the real character, account and mission clients
// and a scripted game server: which skills fill the pool (owned copies,
// sealed decks, player-versus-player variants, a hero's unlocked skills),
// the sealed deck's size cut to its array, the secondary profession list,
// the window built on them, and the outpost skill bar opening it through
// the game view.
#include "game/ui/game/gmdeckbuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frametext.h"
#include "game/account/cli/accountcli.h"
#include "game/account/cli/accountint.h"
#include "game/const/consttest_util.h"
#include "game/mission/missionint.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictlgroupheader.h"
#include "game/ui/game/attributes/attriblist.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/controls/gmctlsklist.h"
#include "game/ui/game/gmctltest_util.h"
#include "game/ui/game/gmskbar.h"
#include "game/ui/game/gmskhelpers.h"
#include "game/ui/game/gmview.h"
#include "game/ui/game/gmviewmsg.h"
#include "game/ui/game/templates/templates.h"
#include "game/ui/controls/uictldivider.h"
#include "game/ui/controls/uictldropmenu.h"
#include "net/gamemsg/charmsg.h"

namespace gmdeckbuilder_test {

using namespace gmctltest;

// Skills: 1 and 2 of profession 1 (1 has the variant 11, 2 a variant it
// may not use), 3 of profession 2 and 4 an elite of profession 2, 5 of
// profession 3, 6 common; 7 of profession 1 kept from heroes, 8 of
// profession 1 without the heroes' title byte.
constexpr char SKILLS_TSV[] =
    "row\tid\tprofession\ttitle\tflags\tpvpVariant\n"
    "1\t1\t1\t48\t0\t11\n"
    "2\t2\t1\t48\t0x400000\t12\n"
    "3\t3\t2\t48\t0\t3433\n"
    "4\t4\t2\t48\t0x4\t3433\n"
    "5\t5\t3\t48\t0\t3433\n"
    "6\t6\t0\t48\t0\t3433\n"
    "7\t7\t1\t48\t0x80000\t3433\n"
    "8\t8\t1\t40\t0\t3433\n"
    "11\t11\t1\t48\t0\t3433\n"
    "12\t12\t1\t48\t0\t3433\n";
// Every skill in the common pool; mission 5 sealed.
constexpr char POOLS_TSV[] =
    "row\tkind\tduplicates\tlist\n"
    "3444\t0\t0\t1;2;3;4;5;6\n"
    "3445\t0\t0\t5\n";
// Mission 4 a player-versus-player map (type 4), 6 one by its flag, 7 of
// chapter 5, 5 the sealed one, 3 an ordinary outpost.
constexpr char MISSIONS_TSV[] =
    "row\tchapter\ttype\tflags\n"
    "3\t1\t0\t0\n"
    "4\t1\t4\t0\n"
    "5\t1\t0\t0\n"
    "6\t1\t0\t0x40000\n"
    "7\t5\t0\t0\n";

class DeckBuilderTest : public GmCtlTest {
 protected:
  void SetUp() override {
    GmCtlTest::SetUp();
    if (HasFatalFailure())
      return;
    ConstTablesReset();
    ConstTestLoad("skill", SKILLS_TSV);
    ConstTestLoad("skillconflict", POOLS_TSV);
    ConstTestLoad("mission", MISSIONS_TSV);
    ConstSkillBuildTables();
    GmContextCreate();
    EnterWithInventory();
    Professions(PLAYER, 1, 2, 0x6);
    InMission(3, MISSION_MAP_OUTPOST);
  }
  void TearDown() override {
    if (m_dialog && FrameIsValid(m_dialog))
      FrameDestroy(m_dialog);
    IMissionGetState()->mission = MISSION_NONE;
    IMissionGetState()->mapKind = MISSION_MAPS;
    AccountCliClear();
    GmContextDestroy();
    ConstTablesReset();
    GmCtlTest::TearDown();
  }
  static void InMission(u32 mission, u32 mapKind) {
    IMissionGetState()->mission = mission;
    IMissionGetState()->mapKind = mapKind;
  }
  void Professions(u32 agent, u32 primary, u32 secondary, u32 bits) {
    ASSERT_EQ(Send(CharMsgProfessions{CHARMSG_PROFESSIONS, agent, primary, secondary, bits}), 1);
  }
  // The owned skills replaced (mode 0) or added to (1).
  void Owned(std::vector<std::pair<u32, u32>> items, u32 mode = 0) {
    CharMsgSkillsOwned m{};
    m.id = CHARMSG_SKILLS_OWNED;
    m.mode = mode;
    m.count = u32(items.size());
    for (size_t i = 0; i < items.size(); ++i)
      m.item[i] = {items[i].first, items[i].second};
    ASSERT_EQ(Send(m), 1);
  }
  // Hero 1 with agent HERO of the professions, the account's unlocked
  // skills the given ones.
  void Hero(u32 primary, u32 secondary, std::vector<u32> unlocked) {
    HeroJoins(0);
    AddCharacter(HERO, CHAR_CLASS_PLAYER + 2);
    Professions(HERO, primary, secondary, 0);
    std::vector<u32>& bits = IAccountState()->skills;
    for (u32 skill : unlocked) {
      if (bits.size() <= skill / 32)
        bits.resize(skill / 32 + 1);
      bits[skill / 32] |= 1u << (skill % 32);
    }
  }
  static std::vector<u32> Pool(u32 agent, const GmDeckSealed& sealed = {}) {
    std::vector<u32> pool;
    GmDeckBuildPool(agent, sealed, &pool);
    return pool;
  }
  u32 m_dialog = 0;
};

TEST_F(DeckBuilderTest, TheCharactersPoolListsEveryOwnedCopyWithItsMapsVariant) {
  Owned({{1, 3}, {2, 1}, {6, 2}});
  struct Case {
    const char* what;
    u32 mission;
    std::vector<u32> pool;
  } cases[] = {
      {"three copies three times", 3, {1, 1, 1, 2, 6, 6}},
      {"a type 4 map shows the variant", 4, {11, 11, 11, 2, 6, 6}},
      {"a map flagged for player battles too", 6, {11, 11, 11, 2, 6, 6}},
  };
  for (const Case& c : cases) {
    InMission(c.mission, MISSION_MAP_OUTPOST);
    EXPECT_EQ(Pool(PLAYER), c.pool) << c.what;
  }
  EXPECT_TRUE(Pool(0).empty());
  EXPECT_TRUE(Pool(STRANGER).empty()) << "neither the character nor a hero";
}

TEST_F(DeckBuilderTest, ASealedDeckKeepsToTheCharactersProfessions) {
  // The whole pool drawn: skills 1..6, in the generator's order.
  InMission(5, MISSION_MAP_OUTPOST);
  const GmDeckSealed all{777, 20, {1, 1, 1, 1, 1}, 1};
  std::vector<u32> drawn = Pool(PLAYER, all);
  std::sort(drawn.begin(), drawn.end());
  EXPECT_EQ(drawn, (std::vector<u32>{1, 2, 3, 4, 5, 6}));
  // Without the all-professions word: no third profession (5), and the
  // secondary profession's elite (4) left out.
  GmDeckSealed own = all;
  own.allProfessions = 0;
  std::vector<u32> kept = Pool(PLAYER, own);
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<u32>{1, 2, 3, 6}));
  // The sealed deck replaces the owned skills.
  Owned({{7, 1}});
  kept = Pool(PLAYER, own);
  EXPECT_EQ(std::count(kept.begin(), kept.end(), 7u), 0);
}

TEST_F(DeckBuilderTest, TheSealedSizeIsCutToTheDecksArray) {
  struct Case {
    u32 preference, size;
  } cases[] = {{0, 0}, {20, 20}, {GM_DECK_SEALED_CAPACITY, GM_DECK_SEALED_CAPACITY},
               {100000, GM_DECK_SEALED_CAPACITY}, {0xFFFFFFFF, GM_DECK_SEALED_CAPACITY}};
  for (const Case& c : cases)
    EXPECT_EQ(GmDeckSealedSize(c.preference), c.size) << c.preference;
  PrefSetValue(GM_DECK_PREF_SEALED_SEED, 4242);
  PrefSetValue(GM_DECK_PREF_SEALED_SIZE, 100000);
  PrefSetFlag(GM_DECK_PREF_SEALED_FLAG0, 1);
  EXPECT_EQ(GmDeckSealedFromPrefs().seed, 0u) << "not a sealed mission";
  InMission(5, MISSION_MAP_OUTPOST);
  const GmDeckSealed sealed = GmDeckSealedFromPrefs();
  EXPECT_EQ(sealed.seed, 4242u);
  EXPECT_EQ(sealed.size, GM_DECK_SEALED_CAPACITY);
  EXPECT_EQ(sealed.flags[0], 1u);
  // A size above the array asked for directly draws what the pools hold.
  GmDeckSealed huge = sealed;
  huge.size = 100000;
  huge.allProfessions = 1;
  EXPECT_EQ(Pool(PLAYER, huge).size(), 6u);
}

TEST_F(DeckBuilderTest, AHerosPoolIsItsUnlockedSkillsOfItsProfessions) {
  // Hero: profession 1 with 3 as the second; 2 and 4 of profession 2 are
  // not its own; 7 is kept from heroes, 8 lacks the title byte.
  Hero(1, 3, {1, 2, 4, 5, 6, 7, 8});
  EXPECT_EQ(Pool(HERO), (std::vector<u32>{1, 2, 5, 6}));
  InMission(4, MISSION_MAP_OUTPOST);
  EXPECT_EQ(Pool(HERO), (std::vector<u32>{11, 2, 5, 6}));
  // Chapter 5: the bar itself.
  InMission(7, MISSION_MAP_OUTPOST);
  EXPECT_TRUE(Pool(HERO).empty());
}

TEST_F(DeckBuilderTest, TheProfessionListOffersWhatTheAgentMaySwitchTo) {
  Hero(3, 0, {});
  struct Case {
    const char* what;
    u32 agent, primary, secondary, bits;
    std::vector<u32> entries;
    u32 selected;
  } cases[] = {
      {"no secondary: the primary alone first", PLAYER, 1, 0, 0x6, {0, 2}, 0},
      {"a chosen secondary: no empty entry", PLAYER, 1, 2, 0xE, {2, 3}, 0},
      {"the secondary listed though its bit is clear", PLAYER, 1, 4, 0x4, {2, 4}, 1},
      {"a hero: every profession but its primary", HERO, 3, 0, 0,
       {0, 1, 2, 4, 5, 6, 7, 8, 9, 10}, 0},
  };
  for (const Case& c : cases) {
    Professions(c.agent, c.primary, c.secondary, c.bits);
    std::vector<u32> entries;
    u32 selected = 99;
    GmDeckProfessionEntries(c.agent, &entries, &selected);
    EXPECT_EQ(entries, c.entries) << c.what;
    EXPECT_EQ(selected, c.selected) << c.what;
  }
}

TEST_F(DeckBuilderTest, TheWindowFillsThePoolAndOffersTheProfessions) {
  Professions(PLAYER, 1, 0, 0x6);
  PrefSetFlag(GM_DECK_PREF_SHOW_POOL, 1);
  m_dialog = FrameCreate(m_frame, 0, 90, &GmDeckBuilderProc, nullptr, u"DeckBuilder");
  ASSERT_NE(m_dialog, 0u);
  const u32 skills = FrameGetChild(m_dialog, GM_DECK_CHILD_SKILLS);
  ASSERT_NE(skills, 0u);
  // Nothing owned: the empty notice replaces the list.
  EXPECT_NE(FrameGetChild(skills, GM_DECK_SKILLS_CHILD_EMPTY), 0u);
  EXPECT_FALSE(FrameIsShown(FrameGetChild(skills, GM_DECK_SKILLS_CHILD_LIST)));
  EXPECT_EQ(FrameGetChild(skills, GM_DECK_SKILLS_CHILD_ON_MAP), 0u) << "in an outpost";
  // The profession row's label is drawn in text style 8.
  EXPECT_EQ(FrameGetTextStyle(FrameGetChild(m_dialog, GM_DECK_CHILD_LABEL)), 8u);
  // A line parts the roster from the rest.
  const u32 line = FrameGetChild(m_dialog, GM_DECK_CHILD_SEPARATOR);
  ASSERT_NE(line, 0u);
  EXPECT_TRUE(FrameHasClass(line, &UiCtlDividerProc));
  EXPECT_TRUE(FrameIsShown(line));
  Owned({{1, 2}}, 1);
  const u32 list = FrameGetChild(skills, GM_DECK_SKILLS_CHILD_LIST);
  u32 copies = 0;
  FrameSendMessage(list, GM_SKLIST_MSG_COPY_COUNT, FrameMsgValue(1), &copies);
  EXPECT_EQ(copies, 2u);
  EXPECT_EQ(FrameGetChild(skills, GM_DECK_SKILLS_CHILD_EMPTY), 0u);
  EXPECT_TRUE(FrameIsShown(list));
  // The profession list: primary alone and 1/2, enabled in the outpost;
  // choosing the second entry asks the server for profession 2.
  const u32 professions = FrameGetChild(m_dialog, GM_DECK_CHILD_PROFESSION);
  u32 count = 0;
  FrameSendMessage(professions, CTL_DROPLIST_MSG_GET_COUNT, &count, nullptr);
  EXPECT_EQ(count, 2u);
  EXPECT_TRUE(FrameIsEnabled(professions));
  Sent();
  FrameNotify(professions, CTL_DROPLIST_NOTIFY_SELECTION, 1, 0);
  const auto sent = SentWords();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][1], PLAYER);
  EXPECT_EQ(sent[0][2], 2u);
}

// The skill templates' storage menu is the window's child 6, an ordinary
// child (the window keeps its keys), and asks for the dialogs of the agent
// the window shows.
std::vector<u32>& TemplatesAsked() {
  static std::vector<u32> s;
  return s;
}
u32 TemplatesListenerProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_TEMPLATES_OPEN_LOAD && msg) {
    const u32* w = static_cast<const u32*>(msg);
    TemplatesAsked() = {w[0], w[1]};
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

TEST_F(DeckBuilderTest, TheTemplatesMenuFollowsTheAgentAndLeavesTheWindowItsInput) {
  Professions(PLAYER, 1, 0, 0x6);
  const u32 listener = FrameCreate(0, 0, 92, &TemplatesListenerProc, nullptr, nullptr);
  FrameRegisterMessage(listener, UI_MSG_TEMPLATES_OPEN_LOAD);
  m_dialog = FrameCreate(m_frame, 0, 90, &GmDeckBuilderProc, nullptr, u"DeckBuilder");
  ASSERT_NE(m_dialog, 0u);
  FrameSetFocus(m_dialog);
  EXPECT_EQ(FrameGetFocus(), m_dialog) << "the window still takes its keys";
  FrameSetFocus(0);
  const u32 menu = FrameGetChild(m_dialog, GM_DECK_CHILD_TEMPLATES);
  ASSERT_NE(menu, 0u);
  EXPECT_TRUE(FrameHasClass(menu, &TemplatesStorageMenuProc));
  EXPECT_TRUE(FrameIsShown(menu));
  TemplatesAsked().clear();
  FrameNotify(FrameGetChild(menu, TEMPLATES_MENU_CHILD_DROP), UI_DROP_MENU_NOTIFY_CHOSEN,
              TEMPLATES_MENU_LOAD, 0);
  EXPECT_EQ(TemplatesAsked(), (std::vector<u32>{ACCOUNT_TEMPLATE_TYPE_SKILL, PLAYER}));
  FrameDestroy(listener);
}

TEST_F(DeckBuilderTest, TheToggleSwitchesBetweenThePoolAndTheSlotPage) {
  Owned({{1, 1}});
  PrefSetFlag(GM_DECK_PREF_SHOW_POOL, 0);
  m_dialog = FrameCreate(m_frame, 0, 90, &GmDeckBuilderProc, nullptr, u"DeckBuilder");
  ASSERT_NE(m_dialog, 0u);
  const u32 skills = FrameGetChild(m_dialog, GM_DECK_CHILD_SKILLS);
  auto shown = [&](u32 id) { return FrameIsShown(FrameGetChild(skills, id)); };
  EXPECT_TRUE(shown(GM_DECK_SKILLS_CHILD_SLOTS));
  EXPECT_FALSE(shown(GM_DECK_SKILLS_CHILD_BAR));
  EXPECT_FALSE(shown(GM_DECK_SKILLS_CHILD_LIST));
  EXPECT_TRUE(shown(GM_DECK_SKILLS_CHILD_TOGGLE));
  // The page: one image and one text per hot key.
  const u32 page = CtlViewGetPage(FrameGetChild(skills, GM_DECK_SKILLS_CHILD_SLOTS));
  ASSERT_NE(page, 0u);
  for (u32 id = 0; id < 16; ++id)
    EXPECT_NE(FrameGetChild(page, id), 0u) << id;
  FrameNotify(FrameGetChild(skills, GM_DECK_SKILLS_CHILD_TOGGLE), CTLBTN_NOTIFY_CLICK, 0, 0);
  EXPECT_EQ(PrefGetFlag(GM_DECK_PREF_SHOW_POOL), 1u);
  EXPECT_FALSE(shown(GM_DECK_SKILLS_CHILD_SLOTS));
  EXPECT_TRUE(shown(GM_DECK_SKILLS_CHILD_BAR));
  EXPECT_TRUE(shown(GM_DECK_SKILLS_CHILD_LIST));
  // A link in a description opens the pool as well.
  FrameNotify(FrameGetChild(skills, GM_DECK_SKILLS_CHILD_TOGGLE), CTLBTN_NOTIFY_CLICK, 0, 0);
  EXPECT_EQ(PrefGetFlag(GM_DECK_PREF_SHOW_POOL), 0u);
  FrameNotify(FrameGetChild(page, 8 + 3), 7, 1, 0);
  EXPECT_EQ(PrefGetFlag(GM_DECK_PREF_SHOW_POOL), 1u);
}

// The slot page describes each hot key's skill as it stands now: in the
// form flag preference 50 asks for, and at the level the character's title
// gives a titled skill. A page made afterwards is the measure.
TEST_F(DeckBuilderTest, TheSlotPageFollowsTheDescriptionFormAndTheTitles) {
  // Skill 9 ranks with title 1; its first value runs from 0 to 30.
  ConstTestLoad("skill",
                "row\tid\ttype\tprofession\tattribute\ttitle\tvalueA0\tvalueA15\tconcise"
                "\tdescription\n"
                "9\t9\t4\t1\t51\t1\t0\t30\t5002\t5001\n");
  // Title 1: tiers {unranked 0}, {rank 1 at 300}, {rank 2 at 1000} after
  // title 0's three.
  ConstTestLoad("title",
                "row\tid\tname\ttiers\n"
                "0\t0\t3760\t1;100;0;0;2;500;0;0;3;2000;0;0\n"
                "1\t1\t3761\t0;0;0;0;1;300;0;0;2;1000;0;0\n");
  CharMsgSkillbar bar{};
  bar.id = CHARMSG_SKILLBAR;
  bar.agent = PLAYER;
  bar.count = CHARMSG_SKILLBAR_KEYS;
  bar.key[0].skill = 9;
  ASSERT_EQ(Send(bar), 1);
  auto title = [&](u32 tier) {
    ASSERT_EQ(Send(CharMsgTitle{CHARMSG_TITLE, 1, 0, 0, tier, 0, 0, 0xFFFFFFFF, 1000, 0}), 1);
  };
  title(3);
  PrefSetFlag(GM_PREF_SKILL_CONCISE, 0);
  auto page = [&](u32 id) {
    const u32 f = FrameCreate(m_frame, 0, id, &GmDeckSlotViewProc, nullptr, nullptr);
    FrameSendMessage(f, GM_DECK_MSG_SET_AGENT, FrameMsgValue(PLAYER), nullptr);
    return f;
  };
  auto described = [](u32 f) {
    TArray<char16_t> words;
    FrameSendMessage(FrameGetChild(f, 8), CTL_TEXTML_MSG_GET_CODED, nullptr, &words);
    return std::u16string(words.Ptr(), words.Count());
  };
  const u32 open = page(91);
  ASSERT_NE(open, 0u);
  const std::u16string full = described(open);
  struct Step {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"the concise form chosen", [] { PrefSetFlag(GM_PREF_SKILL_CONCISE, 1); }},
      {"the title ranked up", [&] { title(4); }},
  };
  u32 id = 92;
  std::u16string before = full;
  for (const Step& step : steps) {
    step.change();
    const u32 fresh = page(id++);
    const std::u16string now = described(fresh);
    EXPECT_NE(now, before) << step.what << ": the description differs";
    EXPECT_EQ(described(open), now) << step.what;
    FrameDestroy(fresh);
    before = now;
  }
  FrameDestroy(open);
  PrefSetFlag(GM_PREF_SKILL_CONCISE, 0);
}

std::vector<std::u16string>& HeaderNames() {
  static std::vector<std::u16string> s_names;
  return s_names;
}
u32 HeaderNamesProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_GROUP_HEADER_MSG_SET_NAME && msg)
    HeaderNames().push_back(static_cast<const char16_t*>(msg));
  return FrameCallBaseProc(hdr, msg, param);
}

// The attributes panel: its header tells the agent's unspent and total
// points and follows their changes; the header opens and closes the panel
// through flag preference 11, which a change elsewhere also follows; the
// panel's showing clears flag 49.
TEST_F(DeckBuilderTest, TheAttributesPanelTellsThePointsAndFollowsItsFlag) {
  auto points = [&](u32 agent, u32 avail, u32 total) {
    CharMsgAttributes m{};
    m.id = CHARMSG_ATTRIBUTES;
    m.agent = agent;
    m.avail = avail;
    m.total = total;
    ASSERT_EQ(Send(m), 1);
  };
  points(PLAYER, 20, 100);
  PrefSetFlag(GM_DECK_PREF_ATTRIBS_OPEN, 0);
  PrefSetFlag(GM_DECK_PREF_ATTRIBS_SEEN, 1);
  m_dialog = FrameCreate(m_frame, 0, 90, &GmDeckBuilderProc, nullptr, u"DeckBuilder");
  ASSERT_NE(m_dialog, 0u);
  const u32 panel = FrameGetChild(m_dialog, GM_DECK_CHILD_ATTRIBS);
  ASSERT_NE(panel, 0u);
  EXPECT_TRUE(FrameIsShown(panel));
  EXPECT_EQ(PrefGetFlag(GM_DECK_PREF_ATTRIBS_SEEN), 0u) << "cleared as the panel shows";
  const u32 header = FrameGetChild(panel, GM_DECK_ATTRIBS_CHILD_HEADER);
  ASSERT_NE(header, 0u);
  auto expected = [](u32 avail, u32 total) {
    return std::u16string(TextEncodeParams(GM_DECK_TEXT_ATTRIB_POINTS, TEXT_PARAM_NUM1, avail,
                                           TEXT_PARAM_NUM1 + 1, total));
  };
  // The names the panel gives its header, seen on their way in.
  FrameAddClass(header, &HeaderNamesProc, 0);
  auto coded = [&] { return HeaderNames().empty() ? std::u16string() : HeaderNames().back(); };
  FrameSendMessage(panel, GM_DECK_MSG_SET_AGENT, FrameMsgValue(0), nullptr);
  EXPECT_EQ(coded(), std::u16string(TextEncode(GM_DECK_TEXT_NO_AGENT))) << "no agent";
  FrameSendMessage(panel, GM_DECK_MSG_SET_AGENT, FrameMsgValue(PLAYER), nullptr);
  EXPECT_EQ(coded(), expected(20, 100));
  points(PLAYER, 15, 110);
  EXPECT_EQ(coded(), expected(15, 110)) << "the points changed";
  points(STRANGER, 1, 2);
  EXPECT_EQ(coded(), expected(15, 110)) << "another agent's points";
  // Opened by its header, closed by the flag changed elsewhere.
  auto open = [&] {
    u32 value = 0;
    FrameSendMessage(header, UI_GROUP_HEADER_MSG_IS_OPEN, nullptr, &value);
    return value;
  };
  EXPECT_EQ(open(), 0u);
  FrameNotify(header, UI_GROUP_HEADER_NOTIFY_OPEN, 1, 0);
  EXPECT_EQ(PrefGetFlag(GM_DECK_PREF_ATTRIBS_OPEN), 1u);
  PrefSetFlag(GM_DECK_PREF_ATTRIBS_OPEN, 0);
  EXPECT_EQ(open(), 0u);
  PrefSetFlag(GM_DECK_PREF_ATTRIBS_OPEN, 1);
  EXPECT_EQ(open(), 1u);
}

// The attributes panel's list: the attribute items of the panel's agent,
// shown while flag preference 11 is set; its raise asks
// the character client for the step as the character sheet's list does.
TEST_F(DeckBuilderTest, TheAttributesPanelListsTheAgentsAttributesAndRaisesThem) {
  constexpr u32 STRENGTH = 17, TACTICS = 20, HEALING = 22;
  auto attributes = [&](u32 agent, std::vector<u32> attribs) {
    CharMsgAttributes m{};
    m.id = CHARMSG_ATTRIBUTES;
    m.agent = agent;
    m.avail = 20;
    m.total = 100;
    for (u32 a : attribs)
      m.item[m.count++] = {a, 8, 8, 8, 9};
    ASSERT_EQ(Send(m), 1);
  };
  attributes(PLAYER, {STRENGTH, TACTICS});
  attributes(STRANGER, {HEALING});
  PrefSetFlag(GM_DECK_PREF_ATTRIBS_OPEN, 1);
  m_dialog = FrameCreate(m_frame, 0, 90, &GmDeckBuilderProc, nullptr, u"DeckBuilder");
  ASSERT_NE(m_dialog, 0u);
  const u32 panel = FrameGetChild(m_dialog, GM_DECK_CHILD_ATTRIBS);
  const u32 list = FrameGetChild(panel, GM_DECK_ATTRIBS_CHILD_LIST);
  ASSERT_NE(list, 0u) << "the panel holds an attribute list";
  const u32 page = CtlViewGetPage(FrameGetChild(list, ATTRIB_LIST_CHILD_VIEW));
  ASSERT_NE(page, 0u);
  auto codes = [&] {
    std::vector<u32> out;
    for (u32 c = FrameGetRelative(page, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(page, FRAME_RELATION_NEXT_SIBLING, c))
      out.push_back(FrameGetChildId(c));
    return out;
  };
  // The agent reaches the list through the panel, whichever it is.
  FrameSendMessage(panel, GM_DECK_MSG_SET_AGENT, FrameMsgValue(STRANGER), nullptr);
  EXPECT_EQ(codes(), std::vector<u32>{HEALING});
  FrameSendMessage(panel, GM_DECK_MSG_SET_AGENT, FrameMsgValue(PLAYER), nullptr);
  EXPECT_EQ(codes(), (std::vector<u32>{STRENGTH, TACTICS}));
  EXPECT_TRUE(FrameIsShown(list));
  // Hidden and shown again with the flag.
  PrefSetFlag(GM_DECK_PREF_ATTRIBS_OPEN, 0);
  EXPECT_FALSE(FrameIsShown(list));
  PrefSetFlag(GM_DECK_PREF_ATTRIBS_OPEN, 1);
  EXPECT_TRUE(FrameIsShown(list));
  // A raise asks the character client for one step up.
  const u32 raise = FrameGetChild(
      FrameGetChild(CtlFrameListGetItemFrameId(page, STRENGTH), ATTRIB_ITEM_CHILD_INC),
      ATTRIB_BTN_CHILD_BUTTON);
  ASSERT_NE(raise, 0u);
  EXPECT_TRUE(FrameIsEnabled(raise));
  SentWords();
  FrameNotify(raise, CTLBTN_NOTIFY_CLICK, 0, 0);
  EXPECT_EQ(SentWords(),
            (std::vector<std::vector<u32>>{{CHARMSG_SEND_ATTRIB_STEP, PLAYER, STRENGTH, 1}}));
}

TEST_F(DeckBuilderTest, OnAGameMapTheWindowOnlyShows) {
  Owned({{1, 1}});
  InMission(3, MISSION_MAP_GAME);
  PrefSetFlag(GM_DECK_PREF_SHOW_POOL, 1);
  m_dialog = FrameCreate(m_frame, 0, 90, &GmDeckBuilderProc, nullptr, u"DeckBuilder");
  ASSERT_NE(m_dialog, 0u);
  const u32 skills = FrameGetChild(m_dialog, GM_DECK_CHILD_SKILLS);
  EXPECT_NE(FrameGetChild(skills, GM_DECK_SKILLS_CHILD_ON_MAP), 0u);
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(m_dialog, GM_DECK_CHILD_PROFESSION)));
  u32 allowed = 0;
  FrameNotify(FrameGetChild(skills, GM_DECK_SKILLS_CHILD_LIST), GM_SKLIST_NOTIFY_DRAG_ALLOW, 0,
              reinterpret_cast<unsigned_ptr>(&allowed));
  EXPECT_EQ(allowed, 0u) << "no skill leaves the pool outside an outpost";
}

// In a chapter 5 map the window is its skills pane alone: the roster, the
// line under it, the profession row and the attributes are made but hidden.
TEST_F(DeckBuilderTest, InAChapter5MapOnlyTheSkillsShow) {
  InMission(7, MISSION_MAP_OUTPOST);
  m_dialog = FrameCreate(m_frame, 0, 90, &GmDeckBuilderProc, nullptr, u"DeckBuilder");
  ASSERT_NE(m_dialog, 0u);
  for (u32 id : {GM_DECK_CHILD_ATTRIBS, GM_DECK_CHILD_PROFESSION, GM_DECK_CHILD_SEPARATOR,
                 GM_DECK_CHILD_LABEL, GM_DECK_CHILD_ROSTER, GM_DECK_CHILD_TEMPLATES}) {
    const u32 child = FrameGetChild(m_dialog, id);
    ASSERT_NE(child, 0u) << id;
    EXPECT_FALSE(FrameIsShown(child)) << id;
  }
  EXPECT_TRUE(FrameIsShown(FrameGetChild(m_dialog, GM_DECK_CHILD_SKILLS)));
}

TEST_F(DeckBuilderTest, EachAgentsSelectionIsKeptInTheGameContext) {
  Owned({{1, 1}, {6, 1}});
  Hero(1, 0, {2, 6});
  PrefSetFlag(GM_DECK_PREF_SHOW_POOL, 1);
  const u32 skills = FrameCreate(m_frame, 0, 91, &GmDeckSkillsProc, nullptr, nullptr);
  ASSERT_NE(skills, 0u);
  FrameSendMessage(skills, GM_DECK_MSG_SET_AGENT, FrameMsgValue(PLAYER), nullptr);
  const u32 list = FrameGetChild(skills, GM_DECK_SKILLS_CHILD_LIST);
  FrameSendMessage(list, GM_SKLIST_MSG_SELECT, FrameMsgValue(6), nullptr);
  FrameSendMessage(skills, GM_DECK_MSG_SET_AGENT, FrameMsgValue(HERO), nullptr);
  EXPECT_EQ(GmContextGet()->skillListState[0], 6u);
  FrameSendMessage(list, GM_SKLIST_MSG_SELECT, FrameMsgValue(2), nullptr);
  FrameSendMessage(skills, GM_DECK_MSG_SET_AGENT, FrameMsgValue(PLAYER), nullptr);
  EXPECT_EQ(GmContextGet()->skillListState[1], 2u);
  GmSkListEntry selected{0, 0};
  FrameSendMessage(list, GM_SKLIST_MSG_SELECTION, nullptr, &selected);
  EXPECT_EQ(selected.skillId, 6u) << "the character's selection back";
  FrameDestroy(skills);
}

// The game view's frame as far as the deck builder goes: the UI messages
// it is registered for go to the game view's own handling, which opens the
// floating dialogs as its children.
u32 GameViewStandInProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId >= 0x10000000u && hdr->msgId < 0x20000000u)
    return GmViewOnUiMessage(hdr->frameId, hdr->msgId, msg, param);
  return FrameCallBaseProc(hdr, msg, param);
}

// What a bar asking the deck builder for its agent hears as the deck
// builder says it edits nothing any more.
std::vector<u32>& HeardAsItCloses() {
  static std::vector<u32> s_heard;
  return s_heard;
}
u32 AskingBarProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_DECK_BUILDER_AGENT && msg &&
      static_cast<const UiMsgAgent*>(msg)->agent == 0) {
    u32 agent = 0;
    FrameBroadcastMessage(UI_MSG_DECK_BUILDER_QUERY_AGENT, nullptr, &agent);
    HeardAsItCloses().push_back(agent);
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// In an outpost a click on the game view's skill bar showing a hero opens
// the deck builder on that hero through the game view, and the bar is
// darkened while it is open; a second click closes it and the bar lights
// again. The deck builder's own bar is never darkened, and a closing deck
// builder edits nothing.
TEST_F(DeckBuilderTest, TheOutpostBarOpensTheDeckBuilderOnItsAgentThroughTheGameView) {
  Owned({{1, 1}});
  Hero(1, 0, {6});
  ASSERT_TRUE(GmViewHandlesUiMessage(UI_MSG_DECK_BUILDER_OPEN));
  const u32 view = FrameCreate(m_frame, 0, 6, &GameViewStandInProc, nullptr, nullptr);
  FrameRegisterMessage(view, UI_MSG_DECK_BUILDER_OPEN);
  const u32 bar = FrameCreate(m_frame, 0xE000, 101, &GmSkillBarProc, nullptr, u"SkillBar");
  ASSERT_NE(bar, 0u);
  const float pos[2] = {0, 0}, size[2] = {400, 50};
  FrameSetRect(bar, pos, size);
  FrameLayoutPass();
  u32 hero = HERO;
  FrameSendMessage(bar, SKILL_BAR_MSG_SET_AGENT, &hero, nullptr);
  auto darkened = [](u32 skillBar) {
    u32 count = 0;
    for (u32 i = 0; i < SKILL_BAR_SLOTS; ++i)
      if (FrameGetChild(FrameGetChild(skillBar, i), SKILL_SLOT_CHILD_DARKENER))
        ++count;
    return count;
  };
  auto editing = [] {
    u32 agent = 0;
    FrameBroadcastMessage(UI_MSG_DECK_BUILDER_QUERY_AGENT, nullptr, &agent);
    return agent;
  };
  auto click = [&] {
    FrameMouseMsg press{0, 0, 5, 5, 1, 1, 0};
    Deliver(FrameGetChild(bar, 3), FRAME_MSG_MOUSE_DOWN, &press);
  };
  EXPECT_EQ(darkened(bar), 0u);
  EXPECT_EQ(editing(), 0u) << "no deck builder";

  click();
  const u32 dialog = DialogGetFrame(view, DLG_DECK_BUILDER);
  ASSERT_NE(dialog, 0u);
  EXPECT_TRUE(FrameHasClass(dialog, &GmDeckBuilderProc));
  EXPECT_EQ(editing(), HERO) << "the bar's agent, not the controlled character";
  EXPECT_EQ(darkened(bar), SKILL_BAR_SLOTS);
  const u32 own =
      FrameGetChild(FrameGetChild(dialog, GM_DECK_CHILD_SKILLS), GM_DECK_SKILLS_CHILD_BAR);
  ASSERT_NE(own, 0u);
  EXPECT_EQ(darkened(own), 0u) << "the deck builder's own bar";

  const u32 asking = FrameCreate(m_frame, 0, 93, &AskingBarProc, nullptr, nullptr);
  FrameRegisterMessage(asking, UI_MSG_DECK_BUILDER_AGENT);
  HeardAsItCloses().clear();
  click();
  EXPECT_EQ(DialogGetFrame(view, DLG_DECK_BUILDER), 0u) << "the second click closes it";
  EXPECT_EQ(darkened(bar), 0u);
  EXPECT_EQ(editing(), 0u);
  EXPECT_EQ(HeardAsItCloses(), std::vector<u32>{0}) << "asked while it closes";
  FrameDestroy(asking);
  FrameDestroy(bar);
  FrameDestroy(view);
}

}  // namespace gmdeckbuilder_test
