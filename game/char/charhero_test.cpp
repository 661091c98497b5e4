// Heroes, pets and flags over the real rows: the hero pool and the party's
// heroes with the messages each change raises, the records as readers
// index them by word, the party flag, pets, refused rows and the reset.
#include <cmath>
#include <cstddef>

#include "game/char/chartest_util.h"
#include "tools/testing/qvtest.h"

namespace {

using namespace CharTest;

constexpr float NONE = INFINITY;

CharMsgHeroData HeroData(u32 hero, u32 agent, u32 flags, const std::u16string& name = u"") {
  CharMsgHeroData m{};
  m.id = CHARMSG_HERO_DATA;
  m.hero = hero;
  m.agent = agent;
  m.level = 12;
  m.primary = 3;
  m.secondary = 4;
  m.flags = flags;
  m.appearance = 0x1234;
  Put(m.name, name);
  return m;
}

CharMsgHeroActive HeroActive(u32 hero, u32 agent, u32 mode = 1, u32 target = 0, float x = NONE,
                             float y = NONE) {
  CharMsgHeroActive m{};
  m.id = CHARMSG_HERO_ACTIVE;
  m.hero = hero;
  m.agent = agent;
  m.inventory = 100 + hero;
  m.mode = mode;
  m.target = target;
  m.flag = {x, y, 3};
  m.flagWord = 4;
  return m;
}

CharMsgPet Pet(u32 agent, u32 owner, u32 mode = 0, u32 target = 0) {
  CharMsgPet m{};
  m.id = CHARMSG_PET;
  m.agent = agent;
  m.owner = owner;
  m.mode = mode;
  m.target = target;
  m.model1 = 77;
  m.model2 = 78;
  Put(m.name, Literal(u"Wolf"));
  return m;
}

std::vector<u32> Ids(const std::vector<UiMsg>& msgs) {
  std::vector<u32> ids;
  for (const UiMsg& m : msgs)
    ids.push_back(m.id);
  return ids;
}

using CharHeroTest = CharClientTest;

TEST(CharHeroRecords, WordsReadersIndex) {
  static_assert(sizeof(CharActiveHero) == 36);
  static_assert(offsetof(CharActiveHero, hero) == 0);
  static_assert(offsetof(CharActiveHero, agent) == 4);
  static_assert(offsetof(CharActiveHero, inventory) == 8);
  static_assert(offsetof(CharActiveHero, mode) == 12);
  static_assert(offsetof(CharActiveHero, flagX) == 16);
  static_assert(offsetof(CharActiveHero, flagWord) == 28);
  static_assert(offsetof(CharActiveHero, target) == 32);
  static_assert(offsetof(CharHeroData, hero) == 0);
  static_assert(offsetof(CharHeroData, agent) == 4);
  SUCCEED();
}

TEST_F(CharHeroTest, HeroDataRowsRaiseAdditionAndFlagChanges) {
  struct Case {
    const char* what;
    CharMsgHeroData row;
    std::vector<u32> ids;
  };
  const Case cases[] = {
      {"new", HeroData(5, 0, 0, u"Ayla"), {0x10000039}},
      {"new flagged", HeroData(6, 0, CHAR_HERO_FLAG), {0x10000039, 0x1000003c}},
      {"same", HeroData(5, 0, 0, u"Ayla"), {}},
      {"flag set", HeroData(5, 0, CHAR_HERO_FLAG | 0x10, u"Ayla"), {0x1000003c}},
      {"flag cleared", HeroData(5, 0, 0x10, u"Ayla"), {0x1000003d}},
      {"removed", HeroData(6, 0, CHAR_HERO_REMOVED), {}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Send(c.row), 1);
    const std::vector<UiMsg> msgs = UiMsgs();
    EXPECT_EQ(Ids(msgs), c.ids) << c.what;
    for (const UiMsg& m : msgs)
      EXPECT_EQ(m.As<CharHeroData>().hero, c.row.hero) << c.what;
  }
  EXPECT_EQ(CharCliHeroGetDataCount(), 1u);
  EXPECT_FALSE(CharCliHeroIsFlagSet(5));
  EXPECT_EQ(CharCliHeroGetData(6), nullptr);
  const CharHeroData* data = CharCliHeroGetData(5);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->level, 12u);
  EXPECT_EQ(data->primary, 3u);
  EXPECT_EQ(data->secondary, 4u);
  EXPECT_EQ(data->appearance, 0x1234u);
  EXPECT_EQ(std::u16string(data->name), u"Ayla");
  u32 iterator = 0;
  EXPECT_EQ(CharCliHeroEnumData(&iterator), data);
  EXPECT_EQ(CharCliHeroEnumData(&iterator), nullptr);
}

TEST_F(CharHeroTest, ActiveHeroRowsRaiseWhatChanged) {
  ASSERT_EQ(Send(HeroData(5, 0, 0)), 1);
  UiMsgs();
  struct Case {
    const char* what;
    CharMsgHeroActive row;
    std::vector<u32> ids;
  };
  const Case cases[] = {
      {"joins", HeroActive(5, 30), {0x10000038}},
      {"joins with a flag", HeroActive(7, 31, 0, 0, 10, 20), {0x10000038, 0x1000009e}},
      {"same", HeroActive(5, 30), {}},
      {"mode", HeroActive(5, 30, 2), {0x1000003a}},
      {"target", HeroActive(5, 30, 2, 44), {0x1000003f}},
      {"flag", HeroActive(5, 30, 2, 44, 1, 2), {0x1000009e}},
      {"flag removed", HeroActive(5, 30, 2, 44), {0x1000009e}},
      {"all at once", HeroActive(5, 30, 0, 0, 5, 5), {0x1000003a, 0x1000003f, 0x1000009e}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Send(c.row), 1);
    EXPECT_EQ(UiIds(), c.ids) << c.what;
  }
  EXPECT_EQ(CharCliHeroGetActiveCount(), 2u);
  EXPECT_EQ(CharCliHeroGetData(5)->agent, 30u);
  const CharActiveHero* hero = CharCliHeroFindByAgent(30);
  ASSERT_NE(hero, nullptr);
  u32 words[9];
  std::memcpy(words, hero, sizeof(words));
  EXPECT_EQ(words[0], 5u);
  EXPECT_EQ(words[1], 30u);
  EXPECT_EQ(words[2], 105u);
  EXPECT_EQ(words[3], 0u);
  float flag[2];
  std::memcpy(flag, &words[4], sizeof(flag));
  EXPECT_EQ(flag[0], 5.0f);
  EXPECT_EQ(flag[1], 5.0f);
  EXPECT_EQ(words[6], 3u);
  EXPECT_EQ(words[7], 4u);
  u32 iterator = 0;
  EXPECT_EQ(CharCliHeroEnumActive(&iterator)->hero, 5u);
  EXPECT_EQ(CharCliHeroEnumActive(&iterator)->hero, 7u);
  EXPECT_EQ(CharCliHeroEnumActive(&iterator), nullptr);

  // Leaving: the record goes out with the agent that left in word 1.
  ASSERT_EQ(Send(HeroActive(5, 0)), 1);
  const std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(Ids(msgs), (std::vector<u32>{0x1000003b}));
  const std::vector<u8>& payload = msgs[0].payload;
  u32 word1;
  std::memcpy(&word1, payload.data() + 4, 4);
  EXPECT_EQ(word1, 30u);
  EXPECT_EQ(CharCliHeroFindByAgent(30), nullptr);
  EXPECT_EQ(CharCliHeroGetData(5)->agent, 0u);
  EXPECT_EQ(CharCliHeroGetActiveCount(), 1u);
  // A hero that is not in the party leaves without a word.
  ASSERT_EQ(Send(HeroActive(5, 0)), 1);
  EXPECT_TRUE(UiIds().empty());
}

TEST_F(CharHeroTest, HeroFlagCarriesTheHerosAgentAndPoint) {
  ASSERT_EQ(Send(HeroActive(2, 40, 0, 0, 7.5f, -3.0f)), 1);
  const std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 2u);
  const UiMsgHeroFlag flag = msgs[1].As<UiMsgHeroFlag>();
  EXPECT_EQ(flag.agent, 40u);
  EXPECT_EQ(flag.point.x, 7.5f);
  EXPECT_EQ(flag.point.y, -3.0f);
  EXPECT_EQ(flag.point.plane, 3u);
  EXPECT_EQ(flag.point.word, 4u);
}

TEST_F(CharHeroTest, PartyFlag) {
  u32 out[4];
  CharCliGetPartyFlag(out);
  float x;
  std::memcpy(&x, &out[0], 4);
  EXPECT_TRUE(std::isinf(x) && x > 0);
  ASSERT_EQ(Send(CharMsgPointWord{CHARMSG_PARTY_FLAG, {12.0f, 13.0f, 2}, 6}), 1);
  const std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(Ids(msgs), (std::vector<u32>{0x1000009f}));
  const UiMsgPoint point = msgs[0].As<UiMsgPoint>();
  EXPECT_EQ(point.x, 12.0f);
  EXPECT_EQ(point.y, 13.0f);
  EXPECT_EQ(point.plane, 2u);
  EXPECT_EQ(point.word, 6u);
  CharCliGetPartyFlag(out);
  std::memcpy(&x, &out[0], 4);
  EXPECT_EQ(x, 12.0f);
  EXPECT_EQ(out[2], 2u);
  EXPECT_EQ(out[3], 6u);
  // Removed again.
  ASSERT_EQ(Send(CharMsgPointWord{CHARMSG_PARTY_FLAG, {NONE, NONE, 0}, 0}), 1);
  EXPECT_EQ(UiIds(), (std::vector<u32>{0x1000009f}));
  CharCliGetPartyFlag(out);
  std::memcpy(&x, &out[0], 4);
  EXPECT_TRUE(std::isinf(x));
}

TEST_F(CharHeroTest, PetRowsRaiseWhatChanged) {
  struct Case {
    const char* what;
    CharMsgPet row;
    std::vector<u32> ids;
  };
  const Case cases[] = {
      {"new", Pet(50, 1), {0x10000049, 0x100000ab}},
      {"same", Pet(50, 1), {}},
      {"mode", Pet(50, 1, 2), {0x10000049, 0x1000004b, 0x100000ab}},
      {"target", Pet(50, 1, 2, 9), {0x10000049, 0x1000004c, 0x100000ab}},
      {"second pet", Pet(51, 2), {0x10000049, 0x100000ab}},
      {"removed", Pet(50, 0), {0x1000004a, 0x100000ab}},
      {"removed again", Pet(50, 0), {}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Send(c.row), 1);
    const std::vector<UiMsg> msgs = UiMsgs();
    EXPECT_EQ(Ids(msgs), c.ids) << c.what;
    if (!msgs.empty() && msgs[0].id == 0x10000049) {
      const UiMsgPet pet = msgs[0].As<UiMsgPet>();
      EXPECT_EQ(pet.agent, c.row.agent) << c.what;
      EXPECT_EQ(pet.owner, c.row.owner) << c.what;
      EXPECT_EQ(pet.mode, c.row.mode) << c.what;
      EXPECT_EQ(pet.target, c.row.target) << c.what;
    }
  }
  u32 iterator = 0;
  EXPECT_EQ(CharCliPetFind(&iterator), 51u);
  EXPECT_EQ(CharCliPetFind(&iterator), 0u);
  CharPetInfo info{};
  ASSERT_TRUE(CharCliPetGetInfo(51, &info));
  EXPECT_EQ(info.owner, 2u);
  EXPECT_EQ(info.modelFile, 77u);
  EXPECT_EQ(info.skinFile, 78u);
  EXPECT_EQ(std::u16string(info.name), Literal(u"Wolf"));
  EXPECT_FALSE(CharCliPetGetInfo(50, &info));
  EXPECT_EQ(info.owner, 0u);
  EXPECT_EQ(info.name, nullptr);
}

TEST_F(CharHeroTest, RefusedRowsChangeNothing) {
  CharMsgHeroData nameless = HeroData(3, 0, 0, u"A\tB");  // a control character
  const CharMsgHeroData dataRows[] = {
      HeroData(0, 0, 0), HeroData(38, 0, 0), HeroData(3, 0x10000, 0), nameless,
      [] {
        CharMsgHeroData m = HeroData(3, 0, 0);
        m.primary = 11;
        return m;
      }(),
  };
  for (const CharMsgHeroData& row : dataRows)
    ASSERT_EQ(Send(row), 1);
  const CharMsgHeroActive activeRows[] = {
      HeroActive(0, 5), HeroActive(38, 5), HeroActive(3, 0x10000), HeroActive(3, 5, 3),
      HeroActive(3, 5, 0, 0x10000), HeroActive(3, 5, 0, 0, NAN, 1), HeroActive(3, 5, 0, 0, NONE, 1),
  };
  for (const CharMsgHeroActive& row : activeRows)
    ASSERT_EQ(Send(row), 1);
  // One agent can be one hero only.
  ASSERT_EQ(Send(HeroActive(3, 5)), 1);
  UiMsgs();
  ASSERT_EQ(Send(HeroActive(4, 5)), 1);
  for (const CharMsgPet& row : {Pet(0, 1), Pet(6, 0x10000), Pet(6, 1, 3), Pet(6, 1, 0, 0x10000)})
    ASSERT_EQ(Send(row), 1);
  ASSERT_EQ(Send(CharMsgPointWord{CHARMSG_PARTY_FLAG, {NAN, 0, 0}, 0}), 1);
  EXPECT_TRUE(UiIds().empty());
  EXPECT_EQ(CharCliHeroGetDataCount(), 0u);
  EXPECT_EQ(CharCliHeroGetActiveCount(), 1u);
  u32 iterator = 0;
  EXPECT_EQ(CharCliPetFind(&iterator), 0u);
}

TEST_F(CharHeroTest, PetsKeepTheirBound) {
  for (u32 agent = 1; agent <= 100; ++agent)
    ASSERT_EQ(Send(Pet(agent, 200)), 1);
  u32 iterator = 0, count = 0;
  while (CharCliPetFind(&iterator))
    ++count;
  EXPECT_EQ(count, 64u);
}

TEST_F(CharHeroTest, AHerosDataShowsWhatItsAgentWears) {
  ASSERT_EQ(Send(CharMsgClassDef{CHARMSG_CLASS_DEF, CHAR_CLASS_MONSTER + 4, 900, 901, 0, 3, 5, 0,
                                 7, {}}),
            1);
  AddCharacter(30, CHAR_CLASS_MONSTER + 4);
  ASSERT_EQ(Send(CharMsgAgentEquip{CHARMSG_AGENT_EQUIP, 30, 2, 0x555, 0x66}), 1);
  ASSERT_EQ(Send(HeroData(5, 0, 0)), 1);
  ASSERT_EQ(Send(HeroActive(5, 30)), 1);
  const CharHeroData* data = CharCliHeroGetData(5);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->agent, 30u);
  EXPECT_EQ(data->equipItem[2], 0x555u);
  EXPECT_EQ(data->equipColor[2], 0x66u);
  EXPECT_EQ(data->modelFile, 900u);
  EXPECT_EQ(data->skinFile, 901u);
}

TEST_F(CharHeroTest, ResetEmptiesHeroesPetsAndTheFlag) {
  ASSERT_EQ(Send(HeroData(5, 0, 0)), 1);
  ASSERT_EQ(Send(HeroActive(5, 30)), 1);
  ASSERT_EQ(Send(Pet(50, 1)), 1);
  ASSERT_EQ(Send(CharMsgPointWord{CHARMSG_PARTY_FLAG, {1, 2, 0}, 0}), 1);
  CharCliReset();
  EXPECT_EQ(CharCliHeroGetDataCount(), 0u);
  EXPECT_EQ(CharCliHeroGetActiveCount(), 0u);
  u32 iterator = 0;
  EXPECT_EQ(CharCliPetFind(&iterator), 0u);
  u32 out[4];
  CharCliGetPartyFlag(out);
  float x;
  std::memcpy(&x, &out[0], 4);
  EXPECT_TRUE(std::isinf(x));
}

}  // namespace
