// What the character client's requests put on the game connection, read
// back by the scripted game server as the struct images its rows decode
// to: one table of requests with the bytes each must send (or that it must
// send nothing), and the guards that keep a request at home.
#include <functional>

#include "game/char/charsendtest_util.h"
#include "tools/testing/qvtest.h"

namespace charsend_test {

namespace {

using namespace CharTest;

constexpr u32 AGENT = 21;
constexpr u32 TARGET = 22;

class CharSendTest : public CharSendTableTest {
 protected:
  void SetUp() override {
    CharSendTableTest::SetUp();
    if (HasFatalFailure())
      return;
    EnterAs(AGENT);
    AddCharacter(TARGET, CHAR_CLASS_MONSTER + 1);
    // Keys 0..7 hold skills 10..17; key 5 recharges for 3 s.
    CharMsgSkillbar bar{};
    bar.id = CHARMSG_SKILLBAR;
    bar.agent = AGENT;
    bar.count = 8;
    for (u32 i = 0; i < 8; ++i)
      bar.key[i] = {10 + i, i % 2};
    ASSERT_EQ(Send(bar), 1);
    ASSERT_EQ(Send(CharMsgSkillActive{CHARMSG_SKILL_RECHARGE, AGENT, 5, 15, 1, 3000}), 1);
    CharMsgAttributes attributes{};
    attributes.id = CHARMSG_ATTRIBUTES;
    attributes.agent = AGENT;
    attributes.avail = 5;
    attributes.total = 30;
    attributes.count = 2;
    attributes.item[0] = {3, 4, 4, 3, 5};
    attributes.item[1] = {8, 0, 0, 0, 1};
    ASSERT_EQ(Send(attributes), 1);
    Sent();
  }
};

TEST_F(CharSendTest, PlainRequestsSendTheirWords) {
  const u32 G = CHAR_MAP_GAME, O = CHAR_MAP_OUTPOST;
  Run({
      {"select", G, [] { CharCliSendMsg191(7, 9); }, {Words(191, {7, 9})}},
      {"message 30", G, [] { CharCliSendMsg30(5); }, {Words(30, {5})}},
      {"message 31", G, [] { CharCliSendMsg31(7, 0x1234); }, {Words(31, {7, 0x1234})}},
      {"message 32", G, [] { CharCliSendMsg32(7, 12); }, {Words(32, {7, 12})}},
      {"call target", G, [] { CharCliCallTarget(3, 7); }, {Words(33, {3, 7})}},
      {"call skill", G, [] { CharCliSendMsg34(7, 12); }, {Words(34, {7, 12})}},
      {"message 64", G, [] { CharCliSendMsg64(7); }, {Words(64, {7})}},
      {"observe marker", G, [] { CharCliSendMsg65(4); }, {Words(65, {4})}},
      {"message 66", G, [] { CharCliSendMsg66(2); }, {Words(66, {2})}},
      {"drop item", G, [] { CharCliSendMsg42(0x00020011); }, {Words(42, {0x00020011, 1})}},
      {"drop part of a stack", G, [] { CharCliSendMsg42Pair(0x11, 5); }, {Words(42, {0x11, 5})}},
      {"drop gold", G, [] { CharCliSendMsg45(250); }, {Words(45, {250})}},
      {"drop item in an outpost", O, [] { CharCliSendMsg42(0x11); }, {}},
      {"drop stack in an outpost", O, [] { CharCliSendMsg42Pair(0x11, 2); }, {}},
      {"drop gold in an outpost", O, [] { CharCliSendMsg45(250); }, {}},
      {"cancel an effect", G, [] { CharCliCancelBuff(0x55); }, {Words(39, {0x55})}},
  });
}

TEST_F(CharSendTest, ThePreferenceBlobTravelsWithItsLength) {
  const u8 blob[5] = {5, 0, 'f', 1, 0xFF};
  CharMsgPrefs prefs{};
  prefs.id = CHARMSG_SEND_CHAR_PREFS;
  prefs.bytes = 5;
  std::memcpy(prefs.data, blob, 5);
  std::vector<u8> full(CHAR_PREFS_BYTES);
  for (size_t i = 0; i < full.size(); ++i)
    full[i] = u8(i * 3 + 1);
  CharMsgPrefs whole{};
  whole.id = CHARMSG_SEND_CHAR_PREFS;
  whole.bytes = CHAR_PREFS_BYTES;
  std::memcpy(whole.data, full.data(), full.size());
  Run({
      {"five bytes", CHAR_MAP_GAME, [&] { CharCliUploadCharPrefs(5, blob); }, {Image(prefs)}},
      {"the most it holds", CHAR_MAP_OUTPOST,
       [&] { CharCliUploadCharPrefs(CHAR_PREFS_BYTES, full.data()); }, {Image(whole)}},
  });
  // No character in play: nothing.
  CharCliReset();
  CharCliUploadCharPrefs(5, blob);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(CharSendTest, SkillRequestsAndTheirGuards) {
  const u32 G = CHAR_MAP_GAME, O = CHAR_MAP_OUTPOST;
  auto use = [](u32 key, u32 target, u32 flag) {
    return Image(CharMsgSkillUse{CHARMSG_SEND_SKILL_USE, AGENT, key, target, flag});
  };
  CharMsgSkillbarLoad load{};
  load.id = CHARMSG_SEND_SKILLBAR_LOAD;
  load.agent = AGENT;
  load.count = 8;
  const u32 skills[8] = {1, 2, 3, 4, 5, 6, 7, 0};
  std::memcpy(load.skill, skills, sizeof(skills));
  CharMsgSkillbarLoad loadThree = load;
  loadThree.count = 3;
  for (u32 i = 3; i < 8; ++i)
    loadThree.skill[i] = 0;
  Run({
      {"set skill", G, [] { CharCliSkillBarSetSkill(AGENT, 3, TARGET); }, {use(3, TARGET, 0)}},
      {"set skill in an outpost", O, [] { CharCliSkillBarSetSkill(AGENT, 3, 0); }, {use(3, 0, 0)}},
      {"clear skill", G, [] { CharCliSkillBarClearSkill(AGENT, 3); }, {Words(27, {AGENT, 3})}},
      {"order use", G, [] { CharCliSkillOrderUse(AGENT, 7, TARGET); }, {use(7, TARGET, 0)}},
      {"order use in an outpost", O, [] { CharCliSkillOrderUse(AGENT, 7, TARGET); }, {}},
      {"order cancel", G, [] { CharCliSkillOrderCancel(AGENT, 7); }, {Words(27, {AGENT, 7})}},
      {"order cancel in an outpost", O, [] { CharCliSkillOrderCancel(AGENT, 7); }, {}},
      {"use", G, [] { CharCliSkillUse(AGENT, 2, TARGET, 1); }, {use(2, TARGET, 1)}},
      {"use while recharging", G, [] { CharCliSkillUse(AGENT, 5, TARGET, 1); }, {}},
      {"use in an outpost", O, [] { CharCliSkillUse(AGENT, 2, TARGET, 1); }, {}},
      {"use on an agent that is gone", G, [] { CharCliSkillUse(AGENT, 2, 999, 0); },
       ConstSkillGetData(12)->targetType ? std::vector<std::vector<u8>>{}
                                         : std::vector<std::vector<u8>>{use(2, 999, 0)}},
      {"hero use", G, [] { CharCliHeroUseSkill(30, 4, TARGET); },
       {Image(CharMsgHeroUseSkill{CHARMSG_SEND_HERO_USE_SKILL, 30, 4, TARGET})}},
      {"set slot", O, [] { CharCliSkillBarSetSlot(AGENT, 6, 9, 2); },
       {Image(CharMsgSkillbarSet{CHARMSG_SEND_SKILLBAR_SET, AGENT, 6, 9, 2})}},
      {"swap", O, [] { CharCliSkillBarSwap(AGENT, 1, 6); }, {Words(37, {AGENT, 1, 6})}},
      {"load", O, [&] { CharCliSkillBarLoad(AGENT, 8, skills); }, {Image(load)}},
      {"load three", O, [&] { CharCliSkillBarLoad(AGENT, 3, skills); }, {Image(loadThree)}},
      {"load on a game map", G, [&] { CharCliSkillBarLoad(AGENT, 8, skills); }, {}},
      {"load for an agent without a bar", O, [&] { CharCliSkillBarLoad(AGENT + 1, 8, skills); },
       {}},
  });
}

TEST_F(CharSendTest, LoadingABarSetsItsKeysAtOnce) {
  CharCliMapLoaded(CHAR_MAP_OUTPOST);
  const u32 skills[3] = {4, 5, 6};
  UiMsgs();
  CharCliSkillBarLoad(AGENT, 3, skills);
  for (u32 key = 0; key < 8; ++key) {
    u32 skill = 99, copy = 99;
    CharCliSkillBarGetSlot(AGENT, key, &skill, &copy);
    EXPECT_EQ(skill, key < 3 ? skills[key] : 0u) << "key " << key << ": keys past the count empty";
    EXPECT_EQ(copy, 0u) << key;
  }
  EXPECT_EQ(UiIds(), std::vector<u32>{UI_MSG_SKILLBAR_CHANGED});
  // An agent without a bar gets none and nothing is announced.
  CharCliSkillBarLoad(AGENT + 1, 3, skills);
  EXPECT_TRUE(UiIds().empty());
  u32 skill = 99, copy = 99;
  CharCliSkillBarGetSlot(AGENT + 1, 0, &skill, &copy);
  EXPECT_EQ(skill, 0u);
}

TEST_F(CharSendTest, AttributeStepsSendOnlyWhenTheyAreTaken) {
  const u32 G = CHAR_MAP_GAME;
  Run({
      {"raise", G, [] { CharCliAttribIncrease(AGENT, 3); }, {Words(23, {AGENT, 3, 1})}},
      {"raise without the points", G, [] { CharCliAttribIncrease(AGENT, 3); }, {}},
      {"lower", G, [] { CharCliAttribDecrease(AGENT, 3); }, {Words(23, {AGENT, 3, 0})}},
      {"lower at base 0", G, [] { CharCliAttribDecrease(AGENT, 8); }, {}},
      {"an attribute the agent has not", G, [] { CharCliAttribIncrease(AGENT, 9); }, {}},
  });
}

TEST_F(CharSendTest, TheCharactersOwnRequests) {
  const u32 G = CHAR_MAP_GAME, O = CHAR_MAP_OUTPOST;
  CharMsgVote vote{};
  vote.id = CHARMSG_SEND_VOTE;
  Put(vote.name, u"Ayla Storm");
  vote.reason = 3;
  CharMsgVote longest = vote;
  const std::u16string name19(19, u'n');
  Put(longest.name, name19);
  const s32 knots[2][2] = {{-1, 2}, {300, -4}};
  CharMsgCompassDraw drawing{};
  drawing.id = CHARMSG_SEND_COMPASS_DRAW;
  drawing.stroke = 9;
  drawing.count = 2;
  drawing.knot[0] = 0x0002FFFF;
  drawing.knot[1] = 0xFFFC012C;
  Run({
      {"drop no bundle", G, [] { CharCliDropBundle(); }, {}},
      {"drop the bundle", G,
       [this] {
         ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_BUNDLE, AGENT, 0x77}), 1);
         CharCliDropBundle();
       },
       {Words(44, {})}},
      {"weapon set", O, [] { CharCliSelectWeaponSet(2); }, {Words(48, {2})}},
      {"weapon swap", G, [] { CharCliSwapWeaponSet(AGENT, 0x10, 0x11); },
       {Words(53, {AGENT, 0x10, 0x11})}},
      {"use on self", G, [] { CharCliUseItemOnSelf(0x99); }, {Words(46, {0x99})}},
      {"use on a hero", G, [] { CharCliUseItemOnHero(30, 0x99); }, {Words(47, {30, 0x99})}},
      {"take off into a bag", O, [] { CharCliMoveItemToBag(3, 1, 255); },
       {Image(CharMsgUnequip{CHARMSG_SEND_UNEQUIP, 3, 1, 255})}},
      {"take off a hero's item", O, [] { CharCliMoveItemToAgent(30, 3, 1, 4); },
       {Image(CharMsgUnequipHero{CHARMSG_SEND_UNEQUIP_HERO, 30, 3, 1, 4})}},
      {"compass stroke", G, [&] { CharCliSendCompassDrawing(9, 2, knots); }, {Image(drawing)}},
      {"vote", G, [] { CharCliVote(u"Ayla Storm", 3); }, {Image(vote)}},
      {"vote, the longest name", G, [&] { CharCliVote(name19.c_str(), 3); }, {Image(longest)}},
      {"vote, a name too long", G, [] { CharCliVote(u"nnnnnnnnnnnnnnnnnnnnn", 3); }, {}},
      {"vote, no name", G, [] { CharCliVote(u"", 3); }, {}},
      {"hairstyle", O, [] { CharCliSendHairstyle(0x12345678); }, {Words(68, {0x12345678})}},
      {"preview character", O, [] { CharCliSendCreateCharacter(0, 5); }, {Words(94, {0, 5})}},
  });
  EXPECT_ASSERT(CharCliVote(u"Ayla Storm", CHAR_VOTE_REASONS), "reason < CHAR_VOTE_REASONS");
  EXPECT_ASSERT(CharCliSelectWeaponSet(CHAR_WEAPON_SETS), "set < CHAR_WEAPON_SETS");
  EXPECT_TRUE(Sent().empty());
}

TEST_F(CharSendTest, WithoutAGameConnectionRequestsSendNothing) {
  m_server.CloseGame();
  ASSERT_TRUE(Pump([this] { return Count(NET_EVENT_GAME_CLOSED) > 0; }));
  EXPECT_EQ(NetCliGetGameConn(), nullptr);
  CharCliSendMsg30(1);
  CharCliSkillBarSetSkill(AGENT, 1, 0);
  CharCliAttribIncrease(AGENT, 3);
  EXPECT_EQ(CharCliAttribGet(AGENT, 3)->base, 5u) << "the local step is still taken";
}

}  // namespace

}  // namespace charsend_test
