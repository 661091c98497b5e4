// What the requests of skill offers, progress, heroes, pets, quests,
// dialogues, vendors and guild services put on the game connection, read
// back by the scripted game server as struct images: one table of requests
// with the bytes each must send or that it must send nothing, then the
// guard that keeps a conversation's requests at home.
#include <cmath>
#include <functional>

#include "game/char/charsendtest_util.h"
#include "tools/testing/qvtest.h"

namespace charrequest_test {

namespace {

using namespace CharTest;

constexpr u32 AGENT = 21;
constexpr u32 TARGET = 22;
constexpr u32 G = CHAR_MAP_GAME;
constexpr u32 O = CHAR_MAP_OUTPOST;

template <size_t N>
void PutName(char16_t (&dest)[N], const char16_t* name) {
  std::memset(dest, 0, sizeof(dest));
  for (size_t i = 0; name[i] && i < N; ++i)
    dest[i] = name[i];
}

class CharRequestTest : public CharSendTableTest {
 protected:
  void SetUp() override {
    CharSendTableTest::SetUp();
    if (HasFatalFailure())
      return;
    EnterAs(AGENT);
    AddCharacter(TARGET, CHAR_CLASS_MONSTER + 1);
    // Quest 7 has a marker, quest 8 none.
    CharMsgQuest quest{};
    quest.id = CHARMSG_QUEST;
    quest.quest = 7;
    quest.marker = {10, 20, 0};
    quest.markerMission = 1;
    ASSERT_EQ(Send(quest), 1);
    quest.quest = 8;
    quest.marker = {INFINITY, INFINITY, 0};
    ASSERT_EQ(Send(quest), 1);
    Sent();
  }
};

TEST_F(CharRequestTest, SkillOffersProgressHeroesAndQuests) {
  CharMsgAttribSetAll setAll{};
  setAll.id = CHARMSG_SEND_ATTRIB_SET_ALL;
  setAll.agent = AGENT;
  setAll.count = 2;
  setAll.item[0] = {3, 5};
  setAll.item[1] = {8, 1};
  const CharMsgHeroFlag heroFlag{CHARMSG_SEND_HERO_FLAG, 30, {1.5f, 2.5f, 3}, 4};
  const CharMsgPointWord partyFlag{CHARMSG_SEND_PARTY_FLAG, {INFINITY, INFINITY, 0}, 0};
  Run({
      {"capture", G, [] { CharCliSkillCaptureSelect(12); }, {Words(89, {12})}},
      {"capture declined", G, [] { CharCliSkillCaptureCancel(); }, {Words(88, {})}},
      {"place", G, [] { CharCliSkillPlaceSelect(3); }, {Words(58, {3})}},
      {"place nowhere", G, [] { CharCliSkillPlaceSelect(CHAR_SKILL_PLACE_NONE); },
       {Words(58, {0xFFFFFFFF})}},
      {"attributes at once", O,
       [] {
         const u32 ids[] = {3, 8}, values[] = {5, 1};
         CharCliAttribSetAll(AGENT, 2, ids, values);
       },
       {Image(setAll)}},
      {"secondary profession", O, [] { CharCliChangeSecondaryProfession(AGENT, 4); },
       {Words(63, {AGENT, 4})}},
      {"visibility", G, [] { CharCliSetVisibilityFlag(0xC, 0xF); }, {Words(56, {0xC, 0xF})}},
      {"display title", G, [] { CharCliSetDisplayTitle(1); }, {Words(62, {1})}},
      {"no display title", G, [] { CharCliClearDisplayTitle(); }, {Words(62, {0xFFFFFFFF})}},
      {"hero joins in an outpost", O, [] { EXPECT_EQ(CharCliHeroAddToParty(5), 0u); },
       {Words(28, {5})}},
      {"hero joins on a game map", G, [] { EXPECT_EQ(CharCliHeroAddToParty(5), 1u); }, {}},
      {"every hero leaves", O, [] { CharCliHeroKickFromParty(CHAR_HERO_ALL); },
       {Words(29, {38})}},
      {"hero leaves on a game map", G, [] { CharCliHeroKickFromParty(5); }, {}},
      {"hero dismissed", O, [] { CharCliHeroRemove(5); }, {Words(29, {5})}},
      {"hero made again", O, [] { CharCliHeroReplace(5, 2); }, {Words(69, {5, 2})}},
      {"hero target", G, [] { CharCliHeroSetTarget(30, TARGET); }, {Words(20, {30, TARGET})}},
      {"hero target released", G, [] { CharCliHeroClearTarget(30); }, {Words(21, {30})}},
      {"hero flag", G, [] { CharCliHeroFlagPosition(30, AgentPoint{1.5f, 2.5f, 3, 4}); },
       {Image(heroFlag)}},
      {"hero flag in an outpost", O,
       [] { CharCliHeroFlagPosition(30, AgentPoint{1.5f, 2.5f, 3, 4}); }, {}},
      {"party flag removed", G,
       [] { CharCliPartyFlagPosition(AgentPoint{INFINITY, INFINITY, 0, 0}); }, {Image(partyFlag)}},
      {"party flag in an outpost", O, [] { CharCliPartyFlagPosition(AgentPoint{1, 1, 0, 0}); },
       {}},
      // Any agent: pets, and active heroes.
      {"behaviour mode", G, [] { CharCliPetSetAiMode(TARGET, 2); }, {Words(19, {TARGET, 2})}},
      {"quest with a marker chosen", G, [] { CharCliChallengeSetActive(7); },
       {Words(18, {7, 1})}},
      {"quest without a marker chosen", G, [] { CharCliChallengeSetActive(8); },
       {Words(18, {8, 0})}},
      {"unknown quest chosen", G, [] { CharCliChallengeSetActive(9); }, {}},
      {"no quest chosen", G, [] { CharCliChallengeClearActive(); }, {Words(17, {})}},
      {"description asked", G, [] { CharCliChallengeRequestDescription(7); }, {Words(16, {7})}},
      {"quest abandoned", G, [] { CharCliChallengeAbandon(7); }, {Words(15, {7})}},
      {"unknown quest abandoned", G, [] { CharCliChallengeAbandon(9); }, {}},
  });
}

TEST_F(CharRequestTest, DialoguesVendorsAndGuilds) {
  CharMsgTransact whole{};
  whole.id = CHARMSG_SEND_TRANSACT;
  whole.service = 1;
  whole.goldPaid = 300;
  whole.giveCount = 0;
  whole.goldGot = 0;
  whole.receiveCount = 2;
  whole.receive[0] = 0x4001;
  whole.receive[1] = 0x4002;
  CharMsgTransact parts = whole;
  parts.service = 11;
  parts.goldPaid = 0;
  parts.giveCount = 1;
  parts.give[0] = 0x5001;
  parts.giveQtyCount = 1;
  parts.giveQty[0] = 3;
  parts.goldGot = 45;
  parts.receiveCount = 0;
  parts.receive[0] = parts.receive[1] = 0;
  // The item client holds 5 of item 0x5001 and 2 of 0x5002.
  CharCliSetItemQuantityProc([](u32 item) -> u32 {
    return item == 0x5001 ? 5 : item == 0x5002 ? 2 : 0;
  });
  CharMsgTransact wholeSale = parts;
  wholeSale.giveQtyCount = 0;
  wholeSale.giveQty[0] = 0;
  CharMsgTransact mixedSale = parts;
  mixedSale.giveCount = 2;
  mixedSale.give[1] = 0x5002;
  mixedSale.giveQtyCount = 2;
  mixedSale.giveQty[0] = 5;
  mixedSale.giveQty[1] = 1;
  CharMsgQuote quote{};
  quote.id = CHARMSG_SEND_QUOTE;
  quote.service = 12;
  quote.priceList = 1;
  quote.receiveCount = 3;
  quote.receive[0] = 1;
  quote.receive[1] = 2;
  quote.receive[2] = 3;
  CharMsgGuildBuy buy{};
  buy.id = CHARMSG_SEND_GUILD_BUY;
  buy.service = 4;
  buy.gold = 100000;
  buy.count = 1;
  buy.items[0] = 77;
  CharMsgGuildRegister reg{};
  reg.id = CHARMSG_SEND_GUILD_REGISTER;
  reg.price = 100;
  PutName(reg.name, u"Wolves of the Valley");
  PutName(reg.tag, u"WOLF");
  CharMsgGuildTabard tabard{};
  tabard.id = CHARMSG_SEND_GUILD_TABARD;
  tabard.price = 50;
  for (u32 i = 0; i < 7; ++i)
    tabard.tabard[i] = 10 + i;
  CharMsgDisplayName name{};
  name.id = CHARMSG_SEND_DISPLAY_NAME;
  PutName(name.name, u"Ayla");
  Run({
      {"dialogue choice", O, [] { CharCliDialogSelect(0x0E000005); },
       {Words(57, {0x0E000005})}},
      {"gadget answer", G, [] { CharCliSendMsg81(3); }, {Words(81, {3})}},
      {"buying whole stacks", O,
       [] {
         const u32 items[] = {0x4001, 0x4002};
         CharCliTransactItems(1, 300, 0, nullptr, nullptr, 0, 2, items, nullptr);
       },
       {Image(whole)}},
      {"selling part of a stack", O,
       [] {
         const u32 items[] = {0x5001}, quantities[] = {3};
         CharCliTransactItems(11, 0, 1, items, quantities, 45, 0, nullptr, nullptr);
       },
       {Image(parts)}},
      {"selling a whole stack", O,
       [] {
         const u32 items[] = {0x5001}, quantities[] = {5};
         CharCliTransactItems(11, 0, 1, items, quantities, 45, 0, nullptr, nullptr);
       },
       {Image(wholeSale)}},
      {"selling a whole stack and part of another", O,
       [] {
         const u32 items[] = {0x5001, 0x5002}, quantities[] = {5, 1};
         CharCliTransactItems(11, 0, 2, items, quantities, 45, 0, nullptr, nullptr);
       },
       {Image(mixedSale)}},
      {"price list", O,
       [] {
         const u32 items[] = {1, 2, 3};
         CharCliRequestQuote(12, 1, 0, 0, nullptr, 0, 3, items);
       },
       {Image(quote)}},
      {"quote dropped", O, [] { CharCliCancelQuote(12); }, {Words(60, {12})}},
      {"guild service", O,
       [] {
         const u32 items[] = {77};
         CharCliGuildBuyService(4, 100000, 1, items);
       },
       {Image(buy)}},
      {"faction", O, [] { CharCliGuildAdjustFaction(0, 1, 500); }, {Words(51, {0, 1, 500})}},
      {"guild registered", O, [] { CharCliGuildRegister(100, u"Wolves of the Valley", u"WOLF"); },
       {Image(reg)}},
      {"guild tag too long", O, [] { CharCliGuildRegister(100, u"Wolves", u"WOLVES"); }, {}},
      {"tabard", O,
       [] { CharCliGuildSetTabard(50, GuildTabard{{10, 11, 12, 13, 14, 15, 16}}); },
       {Image(tabard)}},
      {"display name", O, [] { CharCliSetAccountDisplayName(0, u"Ayla"); }, {Image(name)}},
      {"display name too long", O,
       [] { CharCliSetAccountDisplayName(0, u"A name of twenty units"); }, {}},
  });
  CharCliSetItemQuantityProc(nullptr);
}

TEST_F(CharRequestTest, AConversationsRequestsWaitForALiveCharacter) {
  const std::vector<std::function<void()>> requests = {
      [] { CharCliDialogSelect(1); },
      [] { CharCliTransactItems(1, 1, 0, nullptr, nullptr, 0, 0, nullptr, nullptr); },
      [] { CharCliRequestQuote(12, 0, 0, 0, nullptr, 0, 0, nullptr); },
      [] { CharCliCancelQuote(12); },
      [] { CharCliGuildBuyService(1, 1, 0, nullptr); },
      [] { CharCliGuildAdjustFaction(0, 1, 1); },
      [] { CharCliGuildRegister(1, u"A", u"B"); },
      [] { CharCliGuildSetTabard(1, GuildTabard{}); },
  };
  CharCliMapLoaded(CHAR_MAP_OUTPOST);
  // Dead: the controller is locked.
  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_AGENT_STATUS, AGENT, 0x10}), 1);
  for (const auto& request : requests)
    request();
  EXPECT_TRUE(SentIds().empty());
  // Alive again, then without a controlled character.
  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_AGENT_STATUS, AGENT, 0}), 1);
  requests[0]();
  EXPECT_EQ(SentIds(), (std::vector<u32>{57}));
  ASSERT_EQ(Send(GameMsgWord{CHARMSG_CONTROLLED, 0}), 1);
  for (const auto& request : requests)
    request();
  EXPECT_TRUE(SentIds().empty());
}

}  // namespace

}  // namespace charrequest_test
