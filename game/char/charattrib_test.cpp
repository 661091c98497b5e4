// Attributes over the real rows: the local steps and when they are
// refused, the server's next attributes replacing them with what changed
// announced, and the price of skills.
#include "game/char/chartest_util.h"
#include "tools/testing/qvtest.h"

namespace {

using namespace CharTest;

constexpr u32 AGENT = 11;

struct Row {
  u32 attribute, base, effective, refund, cost;
};

CharMsgAttributes Attributes(u32 avail, u32 total, std::vector<Row> rows) {
  CharMsgAttributes m{};
  m.id = CHARMSG_ATTRIBUTES;
  m.agent = AGENT;
  m.avail = avail;
  m.total = total;
  m.count = u32(rows.size());
  for (size_t i = 0; i < rows.size(); ++i)
    m.item[i] = {rows[i].attribute, rows[i].base, rows[i].effective, rows[i].refund,
                 rows[i].cost};
  return m;
}

class CharAttribTest : public CharClientTest {
 protected:
  void SetUp() override {
    CharClientTest::SetUp();
    // Attribute 3 costs what is left, 4 is free, 5 at its maximum, 6 at base
    // 0, 7 costs more than is left.
    ASSERT_EQ(Send(Attributes(6, 100, {{3, 2, 3, 2, 6}, {4, 1, 1, 1, 0}, {5, 12, 12, 9, 255},
                                       {6, 0, 0, 0, 1}, {7, 5, 5, 3, 7}})),
              1);
    UiMsgs();
  }
};

TEST_F(CharAttribTest, StepsAreTakenOnlyWhenTheyAreAllowed) {
  struct Case {
    bool up;
    u32 attribute;
    bool taken;
    u32 base;
    u32 avail;
  };
  const Case cases[] = {
      {true, 4, false, 1, 6},    // cost 0
      {true, 5, false, 12, 6},   // cost -1: at the maximum
      {true, 7, false, 5, 6},    // cost above the points left
      {false, 6, false, 0, 6},   // base 0
      {true, 3, true, 3, 0},     // cost equal to the points left
      {false, 7, true, 4, 3},    // the refund comes back
      {true, 9, false, 0, 3},    // an attribute the agent has not
  };
  for (const Case& c : cases) {
    if (c.up)
      CharCliAttribIncrease(AGENT, c.attribute);
    else
      CharCliAttribDecrease(AGENT, c.attribute);
    const std::vector<UiMsg> msgs = UiMsgs();
    ASSERT_EQ(msgs.size(), c.taken ? 1u : 0u) << "attribute " << c.attribute;
    if (c.taken) {
      EXPECT_EQ(msgs[0].id, 0x10000030u);
      EXPECT_EQ(msgs[0].As<UiMsgAttrib>().agent, AGENT);
      const CharAttribute* record = msgs[0].As<UiMsgAttrib>().record;  // packed: copied out
      EXPECT_EQ(record, CharCliAttribGet(AGENT, c.attribute));
    }
    const CharAttribute* row = CharCliAttribGet(AGENT, c.attribute);
    EXPECT_EQ(row ? row->base : 0u, c.base) << "attribute " << c.attribute;
    EXPECT_EQ(CharCliAttribGetPointsAvail(AGENT), c.avail) << "attribute " << c.attribute;
  }
  EXPECT_EQ(CharCliAttribGet(AGENT, 5)->cost, -1);
  EXPECT_EQ(CharCliAttribGetPointsTotal(AGENT), 100u);
}

TEST_F(CharAttribTest, TheServersAttributesReplaceTheStepsAndAnnounceWhatChanged) {
  CharCliAttribIncrease(AGENT, 3);
  UiMsgs();
  // The server took the step on 3 back, dropped 6, changed 4 and the total.
  ASSERT_EQ(Send(Attributes(6, 110, {{3, 2, 3, 2, 6}, {4, 1, 2, 1, 0}, {5, 12, 12, 9, 255},
                                     {7, 5, 5, 3, 7}})),
            1);
  const std::vector<UiMsg> msgs = UiMsgs();
  std::vector<u32> ids;
  for (const UiMsg& m : msgs)
    ids.push_back(m.id);
  EXPECT_EQ(ids, (std::vector<u32>{0x1000002d, 0x1000002e, 0x1000002f, 0x10000030, 0x10000030}));
  EXPECT_EQ(msgs[0].As<UiMsgAgentWord>().value, 6u);
  EXPECT_EQ(msgs[1].As<UiMsgAgentWord>().value, 6u);
  EXPECT_EQ(msgs[2].As<UiMsgAgentWord>().value, 110u);
  EXPECT_EQ(msgs[3].As<UiMsgAttrib>().record->attribute, 3u);
  EXPECT_EQ(msgs[4].As<UiMsgAttrib>().record->attribute, 4u);
  EXPECT_EQ(CharCliAttribGet(AGENT, 3)->base, 2u);
  EXPECT_EQ(CharCliAttribGet(AGENT, 6), nullptr);

  std::vector<u32> listed;
  u32 iterator = 0;
  while (const CharAttribute* row = CharCliAttribEnum(AGENT, &iterator))
    listed.push_back(row->attribute);
  EXPECT_EQ(listed, (std::vector<u32>{3, 4, 5, 7}));
}

TEST_F(CharAttribTest, RefusedAttributeRowsChangeNothing) {
  ASSERT_EQ(Send(Attributes(1, 1, {{51, 1, 1, 1, 1}})), 1);                      // no attribute 51
  ASSERT_EQ(Send(Attributes(1, 1, {{3, 1, 1, 1, 1}, {3, 2, 2, 2, 2}})), 1);      // twice
  EXPECT_TRUE(UiIds().empty());
  EXPECT_EQ(CharCliAttribGetPointsAvail(AGENT), 6u);
}

TEST(CharSkillPrice, ByIndex) {
  struct Case {
    u32 index;
    u32 price;
  };
  const Case cases[] = {{0, 50}, {5, 100}, {6, 125}, {19, 900}, {20, 1000}, {21, 1000},
                        {0xFFFFFFFF, 1000}};
  for (const Case& c : cases)
    EXPECT_EQ(CharCliGetSkillPrice(c.index), c.price) << "index " << c.index;
}

}  // namespace
