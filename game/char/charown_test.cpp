// What belongs to the player's own character, over the real game
// connection: the name the server gives it in place of its player name, the
// henchmen available in the outpost, the preference blob the server keeps
// for it.
#include "game/char/chartest_net.h"
#include "tools/testing/qvtest.h"

namespace charown_test {

namespace {

using namespace CharTest;

constexpr u32 AGENT = 21;

class CharOwnTest : public CharNetTest {
 protected:
  void SetUp() override {
    CharNetTest::SetUp();
    if (HasFatalFailure())
      return;
    EnterAs(AGENT, CHAR_MAP_OUTPOST);
  }
  void Name(u32 agent, const std::u16string& coded) {
    CharMsgAgentName m{};
    m.id = CHARMSG_AGENT_NAME;
    m.agent = agent;
    Put(m.name, coded);
    ASSERT_EQ(Send(m), 1);
  }
};

TEST_F(CharOwnTest, TheOwnNameOverrideIsTheAgentNameOfTheOwnCharacter) {
  EXPECT_EQ(CharCliGetOwnNameOverride(), nullptr);
  AddCharacter(30, CHAR_CLASS_MONSTER + 1);
  Name(30, Literal(u"Warden"));
  EXPECT_EQ(CharCliGetOwnNameOverride(), nullptr) << "another agent's name";
  const std::u16string masked = Literal(u"Masked One");
  Name(AGENT, masked);
  ASSERT_NE(CharCliGetOwnNameOverride(), nullptr);
  EXPECT_EQ(std::u16string(CharCliGetOwnNameOverride()), masked);
  EXPECT_EQ(std::u16string(CharCliAgentGetName(AGENT)), masked);
  // A name that is no valid coded text is kept as none.
  Name(AGENT, u"\x0001\x0002");
  EXPECT_EQ(CharCliGetOwnNameOverride(), nullptr);
}

TEST_F(CharOwnTest, HenchmenAreListedInOrderAndOnlyChangesAreTold) {
  struct Step {
    u32 agent;
    u32 available;
    u32 told;  // 0: nothing
  };
  const Step steps[] = {
      {5, 1, UI_MSG_HENCHMAN_AVAILABLE},  {7, 1, UI_MSG_HENCHMAN_AVAILABLE},
      {5, 1, 0},                          {9, 1, UI_MSG_HENCHMAN_AVAILABLE},
      {7, 0, UI_MSG_HENCHMAN_UNAVAILABLE}, {12, 0, 0},  // never listed: the roster holds no line
      {7, 0, 0},
  };
  for (const Step& s : steps) {
    ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_HENCHMAN, s.agent, s.available}), 1);
    const std::vector<UiMsg> msgs = UiMsgs();
    if (!s.told) {
      EXPECT_TRUE(msgs.empty()) << s.agent << " " << s.available;
      continue;
    }
    ASSERT_EQ(msgs.size(), 1u) << s.agent << " " << s.available;
    EXPECT_EQ(msgs[0].id, s.told);
    EXPECT_EQ(msgs[0].As<UiMsgAgent>().agent, s.agent);
  }
  std::vector<u32> listed;
  u32 cursor = 0;
  while (const u32 agent = CharCliEnumPartyMembers(&cursor))
    listed.push_back(agent);
  EXPECT_EQ(listed, (std::vector<u32>{5, 9}));
  EXPECT_TRUE(CharCliAgentIsInSet(9));
  EXPECT_FALSE(CharCliAgentIsInSet(7));
  // Leaving the outpost empties the list.
  CharCliReset();
  cursor = 0;
  EXPECT_EQ(CharCliEnumPartyMembers(&cursor), 0u);
}

TEST_F(CharOwnTest, ThePreferenceBlobIsKeptAsItCame) {
  u32 bytes = 99;
  EXPECT_EQ(CharCliGetCharPrefs(&bytes), nullptr);
  EXPECT_EQ(bytes, 0u);
  struct Case {
    std::vector<u8> blob;
  };
  std::vector<u8> full(CHAR_PREFS_BYTES);
  for (size_t i = 0; i < full.size(); ++i)
    full[i] = u8(255 - i);
  const Case cases[] = {{{5, 0, 'f', 2, 0, 1, 1}}, {full}, {{}}};
  for (const Case& c : cases) {
    CharMsgPrefs m{};
    m.id = CHARMSG_CHAR_PREFS;
    m.bytes = u32(c.blob.size());
    if (!c.blob.empty())
      std::memcpy(m.data, c.blob.data(), c.blob.size());
    ASSERT_EQ(Send(m), 1);
    const u8* data = CharCliGetCharPrefs(&bytes);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::vector<u8>(data, data + bytes), c.blob);
  }
  EXPECT_TRUE(UiMsgs().empty()) << "nothing is raised";
}

}  // namespace

}  // namespace charown_test
