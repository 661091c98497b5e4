// Skill bars over the real rows: the keys, the active key and its
// announcements, recharges read on the agent clock, adrenaline and flags,
// owned skills, and rows the client refuses.
#include "game/char/chartest_util.h"
#include "tools/testing/qvtest.h"

namespace charskill_test {

namespace {

using namespace CharTest;

constexpr u32 AGENT = 11;

class CharSkillTest : public CharClientTest {
 protected:
  void SetUp() override {
    CharClientTest::SetUp();
    CharCliMapLoaded(CHAR_MAP_GAME);
    AddCharacter(AGENT, CHAR_CLASS_MONSTER + 1);
    CharMsgSkillbar bar{};
    bar.id = CHARMSG_SKILLBAR;
    bar.agent = AGENT;
    bar.count = 8;
    for (u32 i = 0; i < 8; ++i)
      bar.key[i] = {10 + i, i % 2};
    ASSERT_EQ(Send(bar), 1);
    AvCalls();
    UiMsgs();
  }
  void Active(u32 key, u32 ms) {
    u32 skill = 0, copy = 0;
    if (key < 8)
      CharCliSkillBarGetSlot(AGENT, key, &skill, &copy);
    ASSERT_EQ(Send(CharMsgSkillActive{CHARMSG_SKILL_ACTIVE, AGENT, key, skill, copy, ms}), 1);
  }
  void Recharge(u32 key, u32 ms) {
    ASSERT_EQ(Send(CharMsgSkillActive{CHARMSG_SKILL_RECHARGE, AGENT, key, 10 + key, key % 2, ms}),
              1);
  }
};

TEST_F(CharSkillTest, TheBarsKeysAndCopies) {
  u32 skill = 0, copy = 0;
  CharCliSkillBarGetSlot(AGENT, 3, &skill, &copy);
  EXPECT_EQ(skill, 13u);
  EXPECT_EQ(copy, 1u);  // the fourth output is the copy
  CharCliSkillBarGetSlot(99, 3, &skill, &copy);
  EXPECT_EQ(skill, 0u);
  EXPECT_EQ(copy, 0u);
}

TEST_F(CharSkillTest, UsingASkillActivatesItsKeyThenRechargesIt) {
  Active(0, 500);
  UiMsgs();
  AvCalls();

  // The request goes out; the key becomes active only with the answer.
  CharCliSkillUse(AGENT, 2, AGENT, 0);
  EXPECT_EQ(SentIds(), std::vector<u32>{CHARMSG_SEND_SKILL_USE});
  EXPECT_FALSE(CharCliSkillBarIsActiveSlot(AGENT, 2));
  Active(2, 1000);
  std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].id, 0x1000005cu);
  auto old = msgs[0].As<UiMsgSkillbarKey>();
  EXPECT_EQ(old.agent, AGENT);
  EXPECT_EQ(old.skill, 10u);
  EXPECT_EQ(old.copy, 0u);
  EXPECT_EQ(old.flag, 0u);
  EXPECT_EQ(msgs[1].id, 0x1000005cu);
  auto now = msgs[1].As<UiMsgSkillbarKey>();
  EXPECT_EQ(now.skill, 12u);
  EXPECT_EQ(now.copy, 0u);
  EXPECT_EQ(now.flag, 1u);
  EXPECT_EQ(AvCalls(), std::vector<std::string>{"AvCharQueueAction24(11, 1)"});
  EXPECT_TRUE(CharCliSkillBarIsActiveSlot(AGENT, 2));
  EXPECT_FALSE(CharCliSkillBarIsActiveSlot(AGENT, 0));

  AgentUpdate(1000);
  Active(CHAR_HOTKEY_NONE, 0);
  Recharge(2, 4000);
  msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].id, 0x1000005cu);
  EXPECT_EQ(msgs[0].As<UiMsgSkillbarKey>().flag, 0u);
  EXPECT_EQ(msgs[1].id, 0x1000005du);
  const auto recharge = msgs[1].As<UiMsgSkillbarRecharge>();
  EXPECT_EQ(recharge.skill, 12u);
  EXPECT_FLOAT_EQ(recharge.seconds, 4.0f);
  EXPECT_FLOAT_EQ(recharge.total, 4.0f);
  EXPECT_FALSE(CharCliSkillBarIsActiveSlot(AGENT, 2));

  struct Case {
    u32 advanceMs;
    u32 left;
  };
  const Case cases[] = {{0, 4000}, {1500, 2500}, {2499, 1}, {1, 0}, {5000, 0}};
  for (const Case& c : cases) {
    AgentUpdate(c.advanceMs);
    EXPECT_EQ(CharCliSkillBarGetRechargeMs(AGENT, 2), c.left) << "after " << c.advanceMs;
  }
}

TEST_F(CharSkillTest, ADisabledKeyReadsAsDisabledForever) {
  Recharge(5, CHAR_RECHARGE_DISABLED);
  AgentUpdate(100000);
  EXPECT_EQ(CharCliSkillBarGetRechargeMs(AGENT, 5), CHAR_RECHARGE_DISABLED);
}

TEST_F(CharSkillTest, SlotChangesAnnounceWhatChanged) {
  struct Case {
    u32 adrenaline;
    u32 flag;
    u32 pending;
    std::vector<u32> raised;
  };
  const Case cases[] = {
      {0, 0, 0, {}},
      {25, 0, 0, {0x10000058, 0x10000059}},
      {10, 0, 0, {0x10000059}},
      {10, 1, 0, {0x1000005a}},
      {10, 1, 1, {0x1000005b}},
      {10, 0, 0, {0x1000005a, 0x1000005b}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Send(CharMsgSkillbarSlot{CHARMSG_SKILLBAR_SLOT, AGENT, 4, 0, c.adrenaline, c.flag,
                                       c.pending}),
              1);
    EXPECT_EQ(UiIds(), c.raised) << "adrenaline " << c.adrenaline << " flag " << c.flag
                                 << " pending " << c.pending;
    EXPECT_EQ(CharCliSkillBarGetSlotData(AGENT, 4), c.adrenaline);
    EXPECT_EQ(CharCliSkillBarTestSlotFlag(AGENT, 4), c.flag != 0);
    EXPECT_EQ(CharCliSkillBarIsSlotPending(AGENT, 4), c.pending != 0);
  }
}

TEST_F(CharSkillTest, OwnedSkillsAreReplacedAddedAndRemoved) {
  auto owned = [](u32 mode, std::vector<std::pair<u32, u32>> items) {
    CharMsgSkillsOwned m{};
    m.id = CHARMSG_SKILLS_OWNED;
    m.mode = mode;
    m.count = u32(items.size());
    for (size_t i = 0; i < items.size(); ++i)
      m.item[i] = {items[i].first, items[i].second};
    return m;
  };
  ASSERT_EQ(Send(owned(0, {{5, 1}, {7, 2}})), 1);
  EXPECT_EQ(UiIds(), std::vector<u32>{0x1000005f});
  ASSERT_EQ(Send(owned(1, {{9, 1}})), 1);
  EXPECT_EQ(UiIds(), std::vector<u32>{0x10000051});
  ASSERT_EQ(Send(owned(2, {{5, 0}})), 1);
  EXPECT_EQ(UiIds(), std::vector<u32>{0x10000060});
  ASSERT_EQ(Send(owned(1, {{SKILLS, 1}})), 1);  // no such skill: dropped
  EXPECT_TRUE(UiIds().empty());
  EXPECT_EQ(CharCliSkillGetOwnedCopies(7), 2u);
  EXPECT_EQ(CharCliSkillGetOwnedCopies(5), 0u);
  std::vector<u32> skills;
  u32 iterator = 0, skill = 0, copies = 0;
  while (CharCliSkillEnumOwned(&iterator, &skill, &copies))
    skills.push_back(skill);
  EXPECT_EQ(skills, (std::vector<u32>{7, 9}));
}

// The skill offer row: a capture offer of its valid skills, its end, a
// captured skill waiting for a hot key; offers without a valid skill and
// kinds of no meaning are dropped.
TEST_F(CharSkillTest, SkillOffersOpenTheCaptureAndPlacingWindows) {
  struct Case {
    const char* what;
    u32 kind;
    std::vector<u32> skills;
    u32 ui;                 // 0 none
    std::vector<u32> words;  // the payload's words
  } cases[] = {
      {"a capture offer", 1, {3, 0, SKILLS, 4}, UI_MSG_SKILL_CAPTURE_OFFER, {0, 2, 3, 4}},
      {"a capture offer of no skill", 1, {0, SKILLS}, 0, {}},
      {"the offer ends", 0, {}, UI_MSG_SKILL_CAPTURE_CLOSED, {}},
      {"a captured skill to place", 2, {7}, UI_MSG_SKILL_PLACE_OFFER, {7, 0, 1}},
      {"nothing to place", 2, {}, 0, {}},
      {"a kind of no meaning", 9, {5}, 0, {}},
  };
  for (const Case& c : cases) {
    CharMsgSkillOffer m{};
    m.id = CHARMSG_SKILL_OFFER;
    m.kind = c.kind;
    m.count = u32(c.skills.size());
    for (size_t i = 0; i < c.skills.size(); ++i)
      m.skill[i] = c.skills[i];
    ASSERT_EQ(Send(m), 1) << c.what;
    const std::vector<UiMsg> msgs = UiMsgs();
    if (!c.ui) {
      EXPECT_TRUE(msgs.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(msgs.size(), 1u) << c.what;
    EXPECT_EQ(msgs[0].id, c.ui) << c.what;
    std::vector<u32> words(msgs[0].payload.size() / 4);
    std::memcpy(words.data(), msgs[0].payload.data(), words.size() * 4);
    EXPECT_EQ(words, c.words) << c.what;
  }
}

TEST_F(CharSkillTest, RefusedRowsChangeNothing) {
  Active(8, 100);  // no hot key 8
  Recharge(9, 100);
  ASSERT_EQ(Send(CharMsgSkillbarSlot{CHARMSG_SKILLBAR_SLOT, AGENT, 8, 0, 5, 1, 1}), 1);
  CharMsgSkillbar bar{};
  bar.id = CHARMSG_SKILLBAR;
  bar.agent = AGENT;
  bar.count = 1;
  bar.key[0] = {SKILLS, 0};
  ASSERT_EQ(Send(bar), 1);
  EXPECT_TRUE(UiIds().empty());
  EXPECT_TRUE(AvCalls().empty());
  u32 skill = 0, copy = 0;
  CharCliSkillBarGetSlot(AGENT, 0, &skill, &copy);
  EXPECT_EQ(skill, 10u);
}

TEST_F(CharSkillTest, TheControlledAgentsFirstBarPreloadsItsIcons) {
  ASSERT_EQ(Send(GameMsgWord{CHARMSG_CONTROLLED, AGENT}), 1);
  UiMsgs();
  CharMsgSkillbar bar{};
  bar.id = CHARMSG_SKILLBAR;
  bar.agent = AGENT;
  bar.count = 2;
  bar.key[0] = {3, 0};
  ASSERT_EQ(Send(bar), 1);
  EXPECT_EQ(UiIds(), (std::vector<u32>{0x1000005e, 0x10000111}));
  ASSERT_EQ(Send(bar), 1);
  EXPECT_EQ(UiIds(), std::vector<u32>{0x1000005e});
}

}  // namespace

}  // namespace charskill_test

namespace charskill_test {

namespace {

// The controlled character 21 among an ally, a foe, a dead ally, a dead
// foe and an agent that is no character.
class CharSkillTargetTest : public CharClientTest {
 protected:
  static constexpr u32 SELF = 21, ALLY = 22, FOE = 23, DEAD_ALLY = 24, DEAD_FOE = 25, ITEM = 26;
  void SetUp() override {
    CharClientTest::SetUp();
    EnterAs(SELF);
    Character(ALLY, 1, 0);
    Character(FOE, CHAR_ALLEGIANCE_HOSTILE, 0);
    Character(DEAD_ALLY, 6, 0x10);
    Character(DEAD_FOE, CHAR_ALLEGIANCE_HOSTILE, 0x10);
    ASSERT_EQ(Send(AgentMsgAdd{AGENT_ADD, ITEM, AGENT_KIND_ITEM, 77, {0, 0, 0}, {1, 0}, 0.0f, 0}), 1);
  }
  void Character(u32 agent, u32 allegiance, u32 state) {
    CharMsgCharAgent m{};
    m.id = CHARMSG_CHAR_AGENT;
    m.agent = agent;
    m.classId = CHAR_CLASS_MONSTER + 1;
    m.allegiance = allegiance;
    m.level = 1;
    m.state = state;
    ASSERT_EQ(Send(m), 1);
    ASSERT_EQ(Send(AgentMsgAdd{AGENT_ADD, agent, AGENT_KIND_CHARACTER, m.classId, {0, 0, 0},
                               {1, 0}, 0.0f, 0}),
              1);
  }
};

TEST_F(CharSkillTargetTest, EachTargetTypeAdmitsItsAgents) {
  struct Case {
    u32 type;
    std::vector<u32> admitted;  // of SELF, ALLY, FOE, DEAD_ALLY, DEAD_FOE, ITEM, 99 (none), 0
  };
  const Case cases[] = {
      {CHAR_TARGET_NONE, {SELF, ALLY, FOE, DEAD_ALLY, DEAD_FOE, ITEM, 99, 0}},
      {CHAR_TARGET_SELF, {SELF}},
      {CHAR_TARGET_ALLY, {SELF, ALLY}},
      {CHAR_TARGET_OTHER_ALLY, {ALLY}},
      {CHAR_TARGET_FOE, {FOE}},
      {CHAR_TARGET_OTHER, {ALLY, FOE}},
      {CHAR_TARGET_DEAD_ALLY, {DEAD_ALLY}},
      {7, {}},
      {255, {}},
  };
  for (const Case& c : cases) {
    std::vector<u32> admitted;
    for (u32 agent : {SELF, ALLY, FOE, DEAD_ALLY, DEAD_FOE, ITEM, 99u, 0u})
      if (CharCliSkillTargetIsValid(c.type, agent))
        admitted.push_back(agent);
    EXPECT_EQ(admitted, c.admitted) << "target type " << c.type;
  }
  // Without a controlled character nothing is a target of a targeted skill.
  ASSERT_EQ(Send(GameMsgWord{CHARMSG_CONTROLLED, 0}), 1);
  EXPECT_FALSE(CharCliSkillTargetIsValid(CHAR_TARGET_OTHER, ALLY));
  EXPECT_TRUE(CharCliSkillTargetIsValid(CHAR_TARGET_NONE, ALLY));
}

}  // namespace

}  // namespace charskill_test
