// Quests over the real rows: the log in the server's order, markers and
// the messages that announce them, the active quest from both sides,
// descriptions, the mission's objectives, refused rows and the reset.
#include <cmath>

#include "game/char/chartest_util.h"
#include "tools/testing/qvtest.h"

namespace charquest_test {

namespace {

using namespace CharTest;

constexpr float NONE = INFINITY;

CharMsgQuest Quest(u32 quest, u32 flags, float x, float y, const std::u16string& name = u"") {
  CharMsgQuest m{};
  m.id = CHARMSG_QUEST;
  m.quest = quest;
  m.flags = flags;
  m.marker = {x, y, 2};
  m.markerWord = 9;
  m.markerMission = std::isinf(x) ? MISSIONS : 1;
  Put(m.name, Literal(name.empty() ? u"Quest" : name));
  Put(m.location, Literal(u"Valley"));
  return m;
}

GameMsgWord Word(u32 id, u32 value) {
  return GameMsgWord{id, value};
}

CharMsgQuestObjective Objective(u32 entry, u32 flags, const std::u16string& name) {
  CharMsgQuestObjective m{};
  m.id = CHARMSG_QUEST_OBJECTIVE;
  m.entry = entry;
  m.flags = flags;
  Put(m.name, Literal(name));
  return m;
}

std::vector<u32> Log() {
  std::vector<u32> ids;
  u32 iterator = 0;
  for (u32 q; (q = CharCliChallengeEnum(&iterator)) != CHAR_QUEST_NONE;)
    ids.push_back(q);
  return ids;
}

using CharQuestTest = CharClientTest;

TEST_F(CharQuestTest, QuestActiveAndRemovalOfTheActiveQuestRaiseTheirMessagesInOrder) {
  ASSERT_EQ(Send(Quest(7, 0, 100, 200)), 1);
  ASSERT_EQ(Send(Word(CHARMSG_QUEST_ACTIVE, 7)), 1);
  ASSERT_EQ(Send(Word(CHARMSG_QUEST_REMOVE, 7)), 1);
  const std::vector<UiMsg> msgs = UiMsgs();
  std::vector<u32> ids;
  for (const UiMsg& m : msgs)
    ids.push_back(m.id);
  EXPECT_EQ(ids, (std::vector<u32>{0x10000149, 0x1000014e, 0x1000014d, 0x1000014b}));
  const QuestMarkerMsg added = msgs[0].As<QuestMarkerMsg>();
  EXPECT_EQ(added.quest, 7u);
  EXPECT_EQ(added.x, 100.0f);
  EXPECT_EQ(added.y, 200.0f);
  EXPECT_EQ(added.plane, 2u);
  EXPECT_EQ(added.word, 9u);
  EXPECT_EQ(added.mission, 1u);
  EXPECT_EQ(msgs[1].As<QuestMarkerMsg>().quest, 7u);
  EXPECT_EQ(msgs[2].As<UiMsgValue>().value, 7u);
  u32 quest = 0, mission = 0;
  AgentPoint marker{};
  EXPECT_FALSE(CharCliChallengeGetActive(&quest, &marker, &mission));
  EXPECT_EQ(quest, CHAR_QUEST_NONE);
  EXPECT_TRUE(std::isinf(marker.x));
  EXPECT_TRUE(Log().empty());
}

TEST_F(CharQuestTest, QuestRowsAnnounceWhatTheyCarry) {
  struct Case {
    const char* what;
    CharMsgQuest row;
    std::vector<u32> ids;
  };
  const Case cases[] = {
      {"no marker", Quest(1, CHAR_QUEST_MARKED, NONE, NONE), {0x10000149}},
      {"marker without flag 0x02", Quest(2, 0x04, 5, 6), {0x10000149}},
      {"marker with flag 0x02", Quest(3, CHAR_QUEST_MARKED | 0x08, 5, 6),
       {0x10000149, 0x1000014f}},
      {"renewed quest", Quest(1, 0, 7, 8, u"Renamed"), {0x10000149}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Send(c.row), 1);
    EXPECT_EQ(UiIds(), c.ids) << c.what;
  }
  // Renewing keeps the stored order.
  EXPECT_EQ(Log(), (std::vector<u32>{1, 2, 3}));
  CharQuestText text{};
  ASSERT_TRUE(CharCliChallengeGetText(1, &text));
  EXPECT_EQ(std::u16string(text.name), Literal(u"Renamed"));
  EXPECT_EQ(std::u16string(text.location), Literal(u"Valley"));
  EXPECT_EQ(text.flags, 0u);
  ASSERT_TRUE(CharCliChallengeGetText(3, &text));
  EXPECT_EQ(text.flags, CHAR_QUEST_MARKED | 0x08u);
  EXPECT_FALSE(CharCliChallengeGetText(99, &text));
  EXPECT_EQ(std::u16string(text.name), u"");
}

TEST_F(CharQuestTest, DescriptionArrivesOnlyWithItsRow) {
  ASSERT_EQ(Send(Quest(4, 0, 1, 1)), 1);
  CharQuestDescription description{};
  EXPECT_FALSE(CharCliChallengeGetDescription(4, &description));
  EXPECT_EQ(description.mission, MISSIONS);
  UiMsgs();
  CharMsgQuestDesc m{};
  m.id = CHARMSG_QUEST_DESC;
  m.quest = 4;
  m.mission = 1;
  Put(m.description, Literal(u"Find the stone"));
  Put(m.objective, Literal(u"Stone"));
  Put(m.place, Literal(u"Hill"));
  ASSERT_EQ(Send(m), 1);
  const std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].id, 0x1000014au);
  EXPECT_EQ(msgs[0].As<UiMsgValue>().value, 4u);
  ASSERT_TRUE(CharCliChallengeGetDescription(4, &description));
  EXPECT_EQ(std::u16string(description.description), Literal(u"Find the stone"));
  EXPECT_EQ(std::u16string(description.objective), Literal(u"Stone"));
  EXPECT_EQ(std::u16string(description.place), Literal(u"Hill"));
  EXPECT_EQ(description.mission, 1u);
  // A description of a quest the log has not changes nothing.
  m.quest = 5;
  ASSERT_EQ(Send(m), 1);
  EXPECT_TRUE(UiIds().empty());
}

TEST_F(CharQuestTest, TheActiveQuestFromTheClientsSide) {
  ASSERT_EQ(Send(Quest(1, 0, 30, 40)), 1);
  ASSERT_EQ(Send(Quest(2, 0, NONE, NONE)), 1);
  UiMsgs();
  CharCliChallengeSetActive(1);
  std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].id, 0x1000014cu);
  EXPECT_EQ(msgs[0].As<QuestMarkerMsg>().x, 30.0f);
  u32 quest = 0, mission = 0;
  AgentPoint marker{};
  ASSERT_TRUE(CharCliChallengeGetActive(&quest, &marker, &mission));
  EXPECT_EQ(quest, 1u);
  EXPECT_EQ(marker.y, 40.0f);
  EXPECT_EQ(marker.word, 9u);
  EXPECT_EQ(mission, 1u);
  // Without a marker nothing is announced, but the quest is active.
  CharCliChallengeSetActive(2);
  EXPECT_TRUE(UiIds().empty());
  ASSERT_TRUE(CharCliChallengeGetActive(&quest, &marker, &mission));
  EXPECT_EQ(quest, 2u);
  // A quest the log has not is no choice.
  CharCliChallengeSetActive(3);
  ASSERT_TRUE(CharCliChallengeGetActive(&quest, &marker, &mission));
  EXPECT_EQ(quest, 2u);
  CharCliChallengeClearActive();
  EXPECT_EQ(UiIds(), (std::vector<u32>{0x1000014b}));
  EXPECT_FALSE(CharCliChallengeGetActive(&quest, &marker, &mission));
  // The server's "none" after none announces nothing more.
  ASSERT_EQ(Send(Word(CHARMSG_QUEST_ACTIVE, CHAR_QUEST_NONE)), 1);
  EXPECT_TRUE(UiIds().empty());
  // Removing a quest that is not active leaves the active one.
  CharCliChallengeSetActive(1);
  UiMsgs();
  ASSERT_EQ(Send(Word(CHARMSG_QUEST_REMOVE, 2)), 1);
  EXPECT_EQ(UiIds(), (std::vector<u32>{0x1000014d}));
  ASSERT_TRUE(CharCliChallengeGetActive(&quest, &marker, &mission));
  EXPECT_EQ(quest, 1u);
}

TEST_F(CharQuestTest, ObjectivesAnnounceAdditionTextAndCompletion) {
  struct Case {
    const char* what;
    CharMsgQuestObjective row;
    std::vector<u32> ids;
  };
  const Case cases[] = {
      {"new main", Objective(10, CHAR_OBJECTIVE_MAIN, u"Reach the gate"), {0x10000155}},
      {"new", Objective(11, 0, u"Open the chest"), {0x10000155}},
      {"same again", Objective(10, CHAR_OBJECTIVE_MAIN, u"Reach the gate"), {}},
      {"done", Objective(10, CHAR_OBJECTIVE_MAIN | CHAR_OBJECTIVE_DONE, u"Reach the gate"),
       {0x10000156}},
      {"new text", Objective(11, 0, u"Open both chests"), {0x10000157}},
      {"replaced", Objective(11, CHAR_OBJECTIVE_MAIN, u"Open both chests"), {0x10000155}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Send(c.row), 1);
    const std::vector<UiMsg> msgs = UiMsgs();
    std::vector<u32> ids;
    for (const UiMsg& m : msgs)
      ids.push_back(m.id);
    EXPECT_EQ(ids, c.ids) << c.what;
    if (!msgs.empty() && msgs[0].id != 0x10000156) {
      const UiMsgQuestObjective o = msgs[0].As<UiMsgQuestObjective>();
      EXPECT_EQ(o.entry, c.row.entry) << c.what;
      EXPECT_EQ(o.flags, c.row.flags) << c.what;
    }
  }
  std::vector<u32> entries;
  u32 iterator = 0;
  for (u32 e; (e = CharCliQuestMissionEnum(&iterator)) != CHAR_QUEST_NONE;)
    entries.push_back(e);
  EXPECT_EQ(entries, (std::vector<u32>{10, 11}));
  CharQuestObjective objective{};
  ASSERT_TRUE(CharCliQuestMissionGet(10, &objective));
  EXPECT_EQ(objective.flags, CHAR_OBJECTIVE_MAIN | CHAR_OBJECTIVE_DONE);
  ASSERT_TRUE(CharCliQuestMissionGet(11, &objective));
  EXPECT_EQ(std::u16string(objective.name), Literal(u"Open both chests"));
  EXPECT_FALSE(CharCliQuestMissionGet(12, &objective));
}

TEST_F(CharQuestTest, RefusedRowsChangeNothing) {
  ASSERT_EQ(Send(Quest(1, 0, 1, 1)), 1);
  UiMsgs();
  CharMsgQuest nan = Quest(2, 0, NAN, 1);
  CharMsgQuest half = Quest(3, 0, NONE, 1);
  CharMsgQuest negative = Quest(4, 0, -INFINITY, -INFINITY);
  CharMsgQuest mission = Quest(5, 0, 1, 1);
  mission.markerMission = MISSIONS + 1;
  CharMsgQuest none = Quest(CHAR_QUEST_NONE, 0, 1, 1);
  for (const CharMsgQuest& row : {nan, half, negative, mission, none})
    ASSERT_EQ(Send(row), 1);
  ASSERT_EQ(Send(Word(CHARMSG_QUEST_ACTIVE, 9)), 1);  // not in the log
  ASSERT_EQ(Send(Word(CHARMSG_QUEST_REMOVE, 9)), 1);
  // A text that is no coded text is kept empty; the quest still arrives.
  CharMsgQuest bad = Quest(6, 0, 1, 1);
  bad.name[0] = 0x0001;
  bad.name[1] = 0x0001;
  ASSERT_EQ(Send(bad), 1);
  EXPECT_EQ(UiIds(), (std::vector<u32>{0x10000149}));
  EXPECT_EQ(Log(), (std::vector<u32>{1, 6}));
  CharQuestText text{};
  ASSERT_TRUE(CharCliChallengeGetText(6, &text));
  EXPECT_EQ(std::u16string(text.name), u"");
}

TEST_F(CharQuestTest, TheLogAndTheObjectivesKeepTheirBounds) {
  for (u32 q = 1; q <= CHAR_QUESTS + 1; ++q)
    ASSERT_EQ(Send(Quest(q, 0, 1, 1)), 1);
  for (u32 e = 1; e <= CHAR_OBJECTIVES + 1; ++e)
    ASSERT_EQ(Send(Objective(e, 0, u"x")), 1);
  EXPECT_EQ(Log().size(), size_t(CHAR_QUESTS));
  CharQuestText text{};
  EXPECT_FALSE(CharCliChallengeGetText(CHAR_QUESTS + 1, &text));
  CharQuestObjective objective{};
  EXPECT_FALSE(CharCliQuestMissionGet(CHAR_OBJECTIVES + 1, &objective));
  // Renewing a quest in a full log still works.
  UiMsgs();
  ASSERT_EQ(Send(Quest(5, 0, 2, 2)), 1);
  EXPECT_EQ(UiIds(), (std::vector<u32>{0x10000149}));
}

TEST_F(CharQuestTest, ResetEmptiesTheLog) {
  ASSERT_EQ(Send(Quest(1, 0, 1, 1)), 1);
  ASSERT_EQ(Send(Word(CHARMSG_QUEST_ACTIVE, 1)), 1);
  ASSERT_EQ(Send(Objective(3, 0, u"x")), 1);
  CharCliReset();
  EXPECT_TRUE(Log().empty());
  u32 quest = 0, mission = 0;
  AgentPoint marker{};
  EXPECT_FALSE(CharCliChallengeGetActive(&quest, &marker, &mission));
  u32 iterator = 0;
  EXPECT_EQ(CharCliQuestMissionEnum(&iterator), CHAR_QUEST_NONE);
}

}  // namespace

}  // namespace charquest_test
