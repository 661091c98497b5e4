// Players, character agents and their looks over the real rows: views made
// once the map is built, names, the controlled agent, the character's
// values, and rows the client refuses.
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/text/text.h"
#include "game/char/chartest_util.h"
#include "tools/testing/qvtest.h"

namespace {

using namespace CharTest;

std::u16string Str(const char16_t* text) {
  return text ? std::u16string(text) : std::u16string(u"<null>");
}

TEST_F(CharClientTest, ViewsOfAgentsMadeBeforeTheMapWaitForIt) {
  AddPlayer(7, 11, u"Aster");
  AddCharacter(11, CHAR_CLASS_PLAYER + 7, 7);
  AddCharacter(12, CHAR_CLASS_MONSTER + 3);
  ASSERT_EQ(Send(GameMsgWord{CHARMSG_CONTROLLED, 11}), 1);
  EXPECT_EQ(AvCalls(), std::vector<std::string>{"AvSetControlledAgent(11)"});
  EXPECT_TRUE(UiIds().empty()) << "the player's agent waits for the map";

  CharCliMapLoaded(CHAR_MAP_OUTPOST);
  std::vector<std::string> calls = AvCalls();
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls, (std::vector<std::string>{"AvCharCreate(12, 536870915)",
                                             "AvCharCreateEx(11, 805306375, 7)"}));
  EXPECT_EQ(UiIds(), std::vector<u32>{0x10000013});
  EXPECT_EQ(CharCliAgentGetControlled(), 11u);

  // Once the map stands, a new agent gets its view at once; the player's
  // agent is announced once per map.
  AddCharacter(13, CHAR_CLASS_MONSTER + 3);
  EXPECT_EQ(AvCalls(), std::vector<std::string>{"AvCharCreate(13, 536870915)"});
  ASSERT_EQ(Send(GameMsgWord{CHARMSG_CONTROLLED, 11}), 1);
  EXPECT_EQ(AvCalls(), std::vector<std::string>{"AvSetControlledAgent(11)"});
  EXPECT_TRUE(UiIds().empty());

  ASSERT_EQ(Send(AgentMsgRemove{AGENT_REMOVE, 13}), 1);
  EXPECT_EQ(AvCalls(), std::vector<std::string>{"AvCharDestroy(13)"});
  EXPECT_EQ(CharCliAgentGetName(13), nullptr);

  // A new map: nothing is announced before it is built.
  AgentDestroyAll(0);
  CharCliReset();
  AvCalls();
  AddCharacter(11, CHAR_CLASS_MONSTER + 3);
  ASSERT_EQ(Send(GameMsgWord{CHARMSG_CONTROLLED, 11}), 1);
  EXPECT_TRUE(UiIds().empty());
  CharCliMapLoaded(CHAR_MAP_GAME);
  EXPECT_EQ(UiIds(), std::vector<u32>{0x10000013});
  EXPECT_EQ(CharCliGetMapKind(), CHAR_MAP_GAME);
}

TEST_F(CharClientTest, AnAgentWithoutAViewIsNotDestroyedInTheView) {
  AddCharacter(12, CHAR_CLASS_MONSTER + 3);
  ASSERT_EQ(Send(AgentMsgRemove{AGENT_REMOVE, 12}), 1);
  EXPECT_TRUE(AvCalls().empty());
}

TEST_F(CharClientTest, PlayersNamesAndSummaryRecords) {
  AddPlayer(7, 11, u"Aster", CHAR_PLAYER_FLAG_PVP);
  AddCharacter(11, CHAR_CLASS_PLAYER + 7, 7);
  EXPECT_EQ(CharCliPlayerGetAgent(7), 11u);
  EXPECT_EQ(CharCliPlayerGetAgent(8), 0u);
  EXPECT_EQ(Str(CharCliPlayerGetName(7)), Literal(u"Aster"));
  EXPECT_TRUE(TextValidateCoded(CharCliPlayerGetName(7)));
  EXPECT_EQ(CharCliPlayerGetName(8), nullptr);
  EXPECT_EQ(Str(CharCliPlayerGetSecondNameChecked(7)), Literal(u"Aster Second"));
  EXPECT_EQ(Str(CharCliPlayerGetPlainSecondName(7)), u"Aster Second");
  EXPECT_EQ(CharCliPlayerGetPlainSecondName(8), nullptr);
  EXPECT_EQ(CharCliFindPlayerByName(u"Aster"), 7u);
  EXPECT_EQ(CharCliFindPlayerByName(u"aster"), 0u);
  // A player's agent without a name of its own shows the player's name.
  EXPECT_EQ(Str(CharCliAgentGetName(11)), Literal(u"Aster"));

  // The summary record as windows read it by word.
  const CharPlayerSummary* summary = CharCliPlayerGetAppearance(7);
  ASSERT_NE(summary, nullptr);
  u32 words[8];
  static_assert(sizeof(CharPlayerSummary) == sizeof(words));
  std::memcpy(words, summary, sizeof(words));
  EXPECT_EQ(words[0], 0x00500000u);
  EXPECT_EQ(words[1], CHAR_PLAYER_FLAG_PVP);
  EXPECT_EQ(words[5], 5u);
  EXPECT_EQ(words[6], 3u);
  EXPECT_EQ(CharCliPlayerGetLinkedRecord(7), 9u);

  // PvP-only: bit 11 of the flags word of the controlled character's
  // player, not of the appearance word.
  EXPECT_FALSE(CharCliIsPvpCharacter());
  ASSERT_EQ(Send(GameMsgWord{CHARMSG_CONTROLLED, 11}), 1);
  EXPECT_TRUE(CharCliIsPvpCharacter());
  AddPlayer(7, 11, u"Aster", 0);
  EXPECT_FALSE(CharCliIsPvpCharacter());

  // The player's class record comes from the summary.
  const CharClassRecord* record = CharCliAgentGetClassRecord(11);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->profession, 5u);
  EXPECT_EQ(record->appearance, 0x00500000u);

  ASSERT_EQ(Send(GameMsgWord{CHARMSG_PLAYER_REMOVE, 7}), 1);
  EXPECT_EQ(CharCliPlayerGetName(7), nullptr);
  EXPECT_EQ(CharCliAgentGetClassRecord(11), nullptr);
}

TEST_F(CharClientTest, TitleTierChangesAreAnnounced) {
  struct Case {
    u32 tier;
    bool announced;
  };
  const Case cases[] = {{0, false}, {2, true}, {2, false}, {0, true}};
  for (const Case& c : cases) {
    AddPlayer(7, 11, u"Aster", 0, c.tier);
    const std::vector<UiMsg> msgs = UiMsgs();
    ASSERT_EQ(msgs.size(), c.announced ? 1u : 0u) << "tier " << c.tier;
    if (c.announced) {
      EXPECT_EQ(msgs[0].id, 0x10000064u);
      EXPECT_EQ(msgs[0].As<UiMsgValue>().value, 7u);
    }
    EXPECT_EQ(CharCliPlayerGetTitleValue(7), c.tier);
  }
}

TEST_F(CharClientTest, AgentNames) {
  EXPECT_EQ(CharCliAgentGetName(12), nullptr) << "an agent the client does not know";
  AddCharacter(12, CHAR_CLASS_MONSTER + 3);
  TextBuffer text3;
  TextEncodeToBuffer(&text3, 3);
  EXPECT_EQ(Str(CharCliAgentGetName(12)), std::u16string(text3.Ptr()));

  struct Case {
    std::u16string sent;
    std::u16string kept;
  };
  const Case cases[] = {
      {Literal(u"Grawl"), Literal(u"Grawl")},
      {u"\x3no end", u""},  // not valid coded text: kept empty
      {Literal(u"Grawl"), Literal(u"Grawl")},
  };
  for (const Case& c : cases) {
    CharMsgAgentName m{};
    m.id = CHARMSG_AGENT_NAME;
    m.agent = 12;
    std::memcpy(m.name, c.sent.data(), std::min<size_t>(c.sent.size(), 32) * 2);
    ASSERT_EQ(Send(m), 1);
    const std::vector<UiMsg> msgs = UiMsgs();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].id, 0x1000001eu);
    EXPECT_EQ(msgs[0].As<UiMsgAgentWord>().agent, 12u);
    EXPECT_EQ(Str(CharCliAgentGetName(12)), c.kept.empty() ? std::u16string(text3.Ptr()) : c.kept);
  }
}

// A monster without a name of its own is called by its class's name; a
// class without one (or with a damaged one) leaves it unknown.
TEST_F(CharClientTest, MonstersAreCalledByTheirClasssName) {
  TextBuffer text3, prowler;
  TextEncodeToBuffer(&text3, 3);
  TextEncodeToBuffer(&prowler, 3410);
  auto define = [&](u32 classId, const std::u16string& name) {
    CharMsgClassDef def{};
    def.id = CHARMSG_CLASS_DEF;
    def.classId = classId;
    def.profession = 4;
    std::memcpy(def.name, name.data(), std::min<size_t>(name.size(), 32) * 2);
    ASSERT_EQ(Send(def), 1);
  };
  define(CHAR_CLASS_MONSTER + 1, std::u16string(prowler.Ptr()));
  define(CHAR_CLASS_MONSTER + 2, u"");
  define(CHAR_CLASS_MONSTER + 3, u"\x3no end");
  AddCharacter(12, CHAR_CLASS_MONSTER + 1);
  AddCharacter(13, CHAR_CLASS_MONSTER + 2);
  AddCharacter(14, CHAR_CLASS_MONSTER + 3);
  EXPECT_EQ(Str(CharCliAgentGetName(12)), std::u16string(prowler.Ptr()));
  EXPECT_EQ(Str(CharCliAgentGetName(13)), std::u16string(text3.Ptr()));
  EXPECT_EQ(Str(CharCliAgentGetName(14)), std::u16string(text3.Ptr()));
  // The agent's own name comes first; the class's is kept for the others.
  CharMsgAgentName m{};
  m.id = CHARMSG_AGENT_NAME;
  m.agent = 12;
  const std::u16string grawl = Literal(u"Grawl");
  std::memcpy(m.name, grawl.data(), grawl.size() * 2);
  ASSERT_EQ(Send(m), 1);
  EXPECT_EQ(Str(CharCliAgentGetName(12)), grawl);
  AddCharacter(15, CHAR_CLASS_MONSTER + 1);
  EXPECT_EQ(Str(CharCliAgentGetName(15)), std::u16string(prowler.Ptr()));
  // A class defined again without a name loses it.
  define(CHAR_CLASS_MONSTER + 1, u"");
  EXPECT_EQ(Str(CharCliAgentGetName(15)), std::u16string(text3.Ptr()));
}

TEST_F(CharClientTest, AppearanceFieldsPackAndUnpack) {
  struct Case {
    u32 field;
    u32 mask;
    s32 value;
  };
  const Case cases[] = {
      {CHAR_LOOK_FACE, 0x1Fu << 15, 31},       {CHAR_LOOK_HAIR_COLOR, 0x1Fu << 10, 17},
      {CHAR_LOOK_HAIR_STYLE, 0x3Fu << 24, 63}, {CHAR_LOOK_PROFESSION, 0xFu << 20, 10},
      {CHAR_LOOK_RACE, 0x3u << 30, 3},         {CHAR_LOOK_HEIGHT, 0xFu << 1, 7},
      {CHAR_LOOK_HEIGHT, 0xFu << 1, -8},       {CHAR_LOOK_HEIGHT, 0xFu << 1, -1 + 0},
      {CHAR_LOOK_SEX, 0x1u, 1},                {CHAR_LOOK_SKIN, 0x1Fu << 5, 21},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharCliAppearancePack(c.field, -1), c.mask) << "field " << c.field;
    if (c.value == -1)
      continue;  // -1 asks for the mask
    const u32 word = CharCliAppearancePack(c.field, c.value);
    EXPECT_EQ(word & ~c.mask, 0u) << "field " << c.field;
    EXPECT_EQ(CharCliAppearanceUnpack(c.field, word | ~c.mask), c.value) << "field " << c.field;
  }
  for (s32 height = -8; height <= 7; ++height) {
    if (height == -1)
      continue;
    EXPECT_EQ(CharCliAppearanceUnpack(CHAR_LOOK_HEIGHT,
                                      CharCliAppearancePack(CHAR_LOOK_HEIGHT, height)),
              height);
  }
  EXPECT_EQ(CharCliAppearanceUnpack(CHAR_LOOK_HEIGHT, 0xFu << 1), -1);
}

TEST_F(CharClientTest, EquipmentProfessionsAndStatsReachTheView) {
  CharCliMapLoaded(CHAR_MAP_GAME);
  AddCharacter(12, CHAR_CLASS_MONSTER + 3);
  AvCalls();
  UiMsgs();

  ASSERT_EQ(Send(CharMsgAgentEquip{CHARMSG_AGENT_EQUIP, 12, 4, 0x00020011, 0xABCD}), 1);
  EXPECT_EQ(CharCliAgentGetEquipItem(12, 4), 0x00020011u);
  EXPECT_EQ(CharCliAgentGetEquipColor(12, 4), 0xABCDu);
  EXPECT_EQ(AvCalls(), std::vector<std::string>{"AvCharRebuildComposite(12, 0)"});
  std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].id, 0x1000003eu);
  EXPECT_EQ(msgs[0].As<UiMsgAgentModel>().word, 4u);
  EXPECT_EQ(msgs[0].As<UiMsgAgentModel>().agent, 12u);
  ASSERT_EQ(Send(CharMsgAgentEquip{CHARMSG_AGENT_EQUIP, 12, 5, 1, 1}), 1);  // no slot 5
  EXPECT_TRUE(AvCalls().empty());
  EXPECT_TRUE(UiIds().empty());

  ASSERT_EQ(Send(CharMsgProfessions{CHARMSG_PROFESSIONS, 12, 4, 6, 0x50}), 1);
  EXPECT_EQ(AvCalls(), std::vector<std::string>{"AvCharSetProfessions(12, 4, 6)"});
  msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].id, 0x1000004eu);
  EXPECT_EQ(msgs[0].As<UiMsgAgentProfessions>().secondary, 6u);
  EXPECT_EQ(msgs[1].id, 0x1000004du);
  EXPECT_EQ(msgs[1].As<UiMsgAgentWord>().value, 0x50u);
  EXPECT_EQ(CharCliAgentGetPrimaryProfession(12), 4u);
  EXPECT_EQ(CharCliAgentGetSecondaryProfession(12), 6u);
  EXPECT_EQ(CharCliAgentGetProfessionBits(12), 0x50u);
  EXPECT_EQ(CharCliAgentGetPrimaryProfession(99), CHAR_PROFESSION_UNKNOWN);
  ASSERT_EQ(Send(CharMsgProfessions{CHARMSG_PROFESSIONS, 12, 11, 0, 0}), 1);  // out of range
  EXPECT_TRUE(AvCalls().empty());
  EXPECT_EQ(CharCliAgentGetPrimaryProfession(12), 4u);

  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_AGENT_STATUS, 12, 0x11}), 1);
  EXPECT_EQ(AvCalls(), std::vector<std::string>{"AvCharSetStatus(12, 17)"});
  EXPECT_FALSE(CharCliControlledIsFlagged());
  ASSERT_EQ(Send(GameMsgWord{CHARMSG_CONTROLLED, 12}), 1);
  EXPECT_TRUE(CharCliControlledIsFlagged());
}

// Each stat report is set against the one before: lost health is shown
// with the hit that caused it, gained health and spent energy as such; a
// first report and regained energy only set the stat. The row counts
// health first (the view's stat 1) and regenerates in points a second (the
// view in fractions of the maximum).
TEST_F(CharClientTest, StatReportsReachTheViewAsChanges) {
  CharCliMapLoaded(CHAR_MAP_GAME);
  AddCharacter(12, CHAR_CLASS_MONSTER + 3);
  AvCalls();
  auto stat = [](u32 which, float fraction, u32 max, float regen) {
    return CharMsgAgentStat{CHARMSG_AGENT_STAT, 12, which, fraction, max, regen};
  };
  auto hit = [](u32 type, u32 source, u32 skill) {
    return CharMsgAgentValue{CHARMSG_AGENT_VALUE, type, 12, source, skill};
  };
  ASSERT_EQ(Send(stat(0, 0.5f, 480, 24.0f)), 1);
  EXPECT_EQ(AvCalls(), (std::vector<std::string>{
                           "AvCharSetStatMax(12, 1, 480)", "AvCharSetStatCurrent(12, 1, 0.5)",
                           "AvCharSetStatRates(12, 1, 0.5, 0.05)",
                           "AvCharSetStatDrain(12, 1, 0.05)"}));
  // A skill hit by agent 7 with skill 3, then the health it cost.
  ASSERT_EQ(Send(hit(46, 7, 3)), 1);
  EXPECT_EQ(AvCalls(), std::vector<std::string>{"AvCharQueueAction17(12)"});
  ASSERT_EQ(Send(stat(0, 0.25f, 480, 24.0f)), 1);
  EXPECT_EQ(AvCalls(), (std::vector<std::string>{
                           "AvCharSetStatMax(12, 1, 480)", "AvCharHealthChange(12, 7, -0.25, 3, 0)",
                           "AvCharSetStatRates(12, 1, 0.25, 0.05)",
                           "AvCharSetStatDrain(12, 1, 0.05)"}));
  // The hit was taken: a plain hit by 8 names no skill; a gain follows
  // no hit.
  ASSERT_EQ(Send(hit(1, 8, 99)), 1);
  AvCalls();
  ASSERT_EQ(Send(stat(0, 0.125f, 480, 0.0f)), 1);
  EXPECT_EQ(AvCalls()[1], "AvCharHealthChange(12, 8, -0.125, 0, 0)");
  ASSERT_EQ(Send(stat(0, 0.75f, 480, 0.0f)), 1);
  EXPECT_EQ(AvCalls()[1], "AvCharSetStatValue(12, 0, 1, 0.625, 0, 0)");
  ASSERT_EQ(Send(stat(0, 0.75f, 480, 0.0f)), 1);
  EXPECT_EQ(AvCalls()[1], "AvCharSetStatCurrent(12, 1, 0.75)") << "no change";
  // Energy: the view's stat 0.
  ASSERT_EQ(Send(stat(1, 1.0f, 25, 0.5f)), 1);
  EXPECT_EQ(AvCalls(), (std::vector<std::string>{
                           "AvCharSetStatMax(12, 0, 25)", "AvCharSetStatCurrent(12, 0, 1)",
                           "AvCharSetStatRates(12, 0, 1, 0.02)", "AvCharSetStatDrain(12, 0, 0.02)"}));
  ASSERT_EQ(Send(stat(1, 0.5f, 25, 0.5f)), 1);
  EXPECT_EQ(AvCalls()[1], "AvCharSetEnergyRegen(12, 0, -0.5)");
  ASSERT_EQ(Send(stat(1, 0.75f, 25, 0.5f)), 1);
  EXPECT_EQ(AvCalls()[1], "AvCharSetStatCurrent(12, 0, 0.75)");
  // Reports the row cannot hold are dropped.
  ASSERT_EQ(Send(stat(2, 1.0f, 25, 0.0f)), 1);
  ASSERT_EQ(Send(stat(0, std::nanf(""), 25, 0.0f)), 1);
  ASSERT_EQ(Send(stat(0, 0.5f, 25, INFINITY)), 1);
  EXPECT_TRUE(AvCalls().empty());
  // A report without a maximum has no rate.
  ASSERT_EQ(Send(stat(1, 0.75f, 0, 0.5f)), 1);
  EXPECT_EQ(AvCalls()[2], "AvCharSetStatRates(12, 0, 0.75, 0)");
}

// A status that comes with the character's record reaches the view
// quietly, once.
TEST_F(CharClientTest, TheRecordsStatusReachesTheViewQuietly) {
  CharCliMapLoaded(CHAR_MAP_GAME);
  AddCharacter(12, CHAR_CLASS_MONSTER + 3);
  EXPECT_TRUE(AvCalls().size() == 1u) << "a living character: only its view";
  CharMsgCharAgent m{};
  m.id = CHARMSG_CHAR_AGENT;
  m.agent = 12;
  m.classId = CHAR_CLASS_MONSTER + 3;
  m.state = 0x10;
  ASSERT_EQ(Send(m), 1);
  EXPECT_EQ(AvCalls(), std::vector<std::string>{"AvCharSetStatusQuiet(12, 16)"});
  ASSERT_EQ(Send(m), 1);
  EXPECT_TRUE(AvCalls().empty());
}

// The preference store's writes and the UI messages, in the order they
// happened.
struct SealedDeckLog {
  static inline std::vector<std::string> lines;
  static void SetValue(u32 pref, u32 value) {
    lines.push_back("value " + std::to_string(pref) + " = " + std::to_string(value));
  }
  static u32 SetFlag(u32 pref, u32 value) {
    lines.push_back("flag " + std::to_string(pref) + " = " + std::to_string(value));
    return value;
  }
  static u32 Proc(const FrameMsgHeader* hdr, void* msg, void* param) {
    if (hdr->msgId == UI_MSG_SEALED_DECK_START)
      lines.push_back("deck " + std::to_string(static_cast<const UiMsgValue*>(msg)->value));
    if (hdr->msgId == UI_MSG_SKILLBAR_CHANGED)
      lines.push_back("bar " + std::to_string(static_cast<const UiMsgAgent*>(msg)->agent));
    return FrameCallBaseProc(hdr, msg, param);
  }
};

TEST_F(CharClientTest, ASealedDeckIsStoredInThePreferencesBeforeItIsAnnounced) {
  const CharPrefHooks hooks{&SealedDeckLog::SetValue, &SealedDeckLog::SetFlag};
  CharCliSetPrefHooks(&hooks);
  const u32 frame = FrameCreate(0, 0, 0, &SealedDeckLog::Proc, nullptr, nullptr);
  FrameRegisterMessage(frame, UI_MSG_SEALED_DECK_START);
  FrameRegisterMessage(frame, UI_MSG_SKILLBAR_CHANGED);
  EnterAs(5);
  SealedDeckLog::lines.clear();
  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_CHAR_VALUE, 33, 4711}), 1);
  EXPECT_EQ(SealedDeckLog::lines,
            (std::vector<std::string>{"value 34 = 4711", "value 35 = 20", "flag 73 = 1", "flag 74 = 1",
                                      "flag 75 = 1", "flag 76 = 1", "flag 77 = 1", "deck 4711",
                                      "bar 5"}));
  // Without a store the deck is still announced.
  CharCliSetPrefHooks(nullptr);
  SealedDeckLog::lines.clear();
  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_CHAR_VALUE, 33, 9}), 1);
  EXPECT_EQ(SealedDeckLog::lines, (std::vector<std::string>{"deck 9", "bar 5"}));
  FrameDestroy(frame);
}

TEST_F(CharClientTest, TheCharactersValues) {
  struct Case {
    u32 key;
    u32 value;
    std::vector<u32> raised;
  };
  const Case cases[] = {
      {0, 1500, {0x10000066}},
      {9, 12, {0x10000066}},
      {20, 1000, {}},
      {21, 2000, {}},
      {22, 3000, {}},
      {23, 4000, {}},
      {1, 700, {0x10000066, 0x10000067}},
      {3, 710, {0x10000066, 0x10000068}},
      {11, 720, {0x10000066, 0x10000069}},
      {5, 730, {0x10000066, 0x1000006a}},
      {24, 1, {}},
      {24, 3, {}},  // refused: 0, 1 or 4
      {31, 55, {0x10000035}},
      {32, 77, {}},
      {33, 0x1234, {0x10000061, 0x1000005e}},
      {35, 4, {}},
      {99, 1, {}},  // unknown key
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_CHAR_VALUE, c.key, c.value}), 1);
    EXPECT_EQ(UiIds(), c.raised) << "key " << c.key;
  }
  EXPECT_EQ(CharCliGetStat(0), 1500u);
  EXPECT_EQ(CharCliGetStat(9), 12u);
  EXPECT_EQ(CharCliGetFactionMaxA(), 1000u);
  EXPECT_EQ(CharCliGetFactionMaxC(), 2000u);
  EXPECT_EQ(CharCliGetFactionMaxD(), 3000u);
  EXPECT_EQ(CharCliGetFactionMaxB(), 4000u);
  EXPECT_EQ(CharCliGetFactionAllegiance(), 1u);
  EXPECT_EQ(CharCliGetControlledValue684(), 55u);
  EXPECT_EQ(CharCliGetPetValue(), 77u);
  EXPECT_EQ(CharCliGetSealedDeckSeed(), 0x1234u);
  EXPECT_EQ(CharCliGetControlledChapter(), 4u);

  // A faction's points carry its maximum: faction 2 is stat 11, key 22.
  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_CHAR_VALUE, 11, 800}), 1);
  const std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[1].As<UiMsgFaction>().points, 800u);
  EXPECT_EQ(msgs[1].As<UiMsgFaction>().max, 3000u);

  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_CHAR_VALUE, 30, 0x33}), 1);
  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_CHAR_VALUE, 30, 0x0F}), 1);
  const std::vector<UiMsg> visibility = UiMsgs();
  ASSERT_EQ(visibility.size(), 2u);
  EXPECT_EQ(visibility[1].As<UiMsgVisibility>().changedMask, 0x3Cu);
  EXPECT_EQ(visibility[1].As<UiMsgVisibility>().flags, 0x0Fu);
  EXPECT_TRUE(CharCliIsVisibilityFlagSet(0xC));
  EXPECT_FALSE(CharCliIsVisibilityFlagSet(0x30));
}

TEST_F(CharClientTest, BundlesHenchmenMinionsAndTheAccount) {
  AddCharacter(12, CHAR_CLASS_MONSTER + 3);
  UiMsgs();
  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_BUNDLE, 12, 900}), 1);
  EXPECT_EQ(CharCliAgentGetBundleItem(12), 900u);
  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_BUNDLE, 12, 0}), 1);
  EXPECT_EQ(CharCliAgentGetBundleItem(12), 0u);
  EXPECT_EQ(UiIds(), (std::vector<u32>{0x10000031, 0x10000032}));

  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_HENCHMAN, 12, 1}), 1);
  EXPECT_TRUE(CharCliAgentIsInSet(12));
  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_HENCHMAN, 12, 0}), 1);
  EXPECT_FALSE(CharCliAgentIsInSet(12));
  EXPECT_EQ(UiIds(), (std::vector<u32>{0x10000036, 0x10000037}));

  ASSERT_EQ(Send(GameMsgThreeWords{CHARMSG_MINION, 12, 11, 2}), 1);
  EXPECT_EQ(CharCliGetMinionOwner(12), 11u);

  EXPECT_EQ(CharCliGetContextHead(), nullptr);
  CharMsgAccountHead head{};
  head.id = CHARMSG_ACCOUNT_HEAD;
  Put(head.name, u"acct");
  head.values[5] = 66;
  ASSERT_EQ(Send(head), 1);
  ASSERT_EQ(Send(head), 1);
  const std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].id, 0x1000002au);
  EXPECT_EQ(msgs[1].id, 0x1000002cu);
  const CharAccountHead* record = CharCliGetContextHead();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(std::u16string(record->name), u"acct");
  EXPECT_EQ(record->values[5], 66u);
}

// The party client hears of players' agents and of minions through the
// hooks: a change only, a removed player or a minion's leaving as a loss.
std::vector<std::string> s_partyCalls;
const CharPartyHooks& RecordingPartyHooks() {
  static const CharPartyHooks hooks{
      [](u32 player, u32 agent) {
        s_partyCalls.push_back("agent " + std::to_string(player) + " " + std::to_string(agent));
      },
      [](u32 owner, u32 minion) {
        s_partyCalls.push_back("bound " + std::to_string(owner) + " " + std::to_string(minion));
      },
      [](u32 owner, u32 minion) {
        s_partyCalls.push_back("released " + std::to_string(owner) + " " + std::to_string(minion));
      },
  };
  return hooks;
}

TEST_F(CharClientTest, ThePartyHearsOfPlayersAgentsAndMinions) {
  CharCliSetPartyHooks(&RecordingPartyHooks());
  s_partyCalls.clear();
  AddPlayer(4, 20, u"Bren Ashe");
  AddPlayer(4, 20, u"Bren Ashe");  // the same agent: nothing new
  AddPlayer(4, 21, u"Bren Ashe");
  AddPlayer(5, 0, u"Cal Orr");     // no agent yet
  ASSERT_EQ(Send(GameMsgWord{CHARMSG_PLAYER_REMOVE, 4}), 1);
  ASSERT_EQ(Send(GameMsgWord{CHARMSG_PLAYER_REMOVE, 5}), 1);
  AddCharacter(12, CHAR_CLASS_MONSTER + 3);
  ASSERT_EQ(Send(GameMsgThreeWords{CHARMSG_MINION, 12, 11, 2}), 1);
  ASSERT_EQ(Send(GameMsgThreeWords{CHARMSG_MINION, 12, 11, 3}), 1);  // flags only
  ASSERT_EQ(Send(GameMsgThreeWords{CHARMSG_MINION, 12, 13, 2}), 1);  // another owner
  ASSERT_EQ(Send(GameMsgThreeWords{CHARMSG_MINION, 12, 0, 0}), 1);
  ASSERT_EQ(Send(GameMsgThreeWords{CHARMSG_MINION, 12, 11, 2}), 1);
  ASSERT_EQ(Send(AgentMsgRemove{AGENT_REMOVE, 12}), 1);  // the minion leaves
  EXPECT_EQ(s_partyCalls, (std::vector<std::string>{
                              "agent 4 20", "agent 4 21", "agent 4 0", "bound 11 12",
                              "released 11 12", "bound 13 12", "released 13 12", "bound 11 12",
                              "released 11 12"}));
  // A reset tells nothing: the party client forgets with it.
  AddPlayer(6, 30, u"Dun Hale");
  s_partyCalls.clear();
  CharCliReset();
  EXPECT_TRUE(s_partyCalls.empty());
  CharCliSetPartyHooks(nullptr);
}

TEST_F(CharClientTest, RefusedRowsLeaveTheStateAndTheConnection) {
  AddPlayer(0x10000, 11, u"Far");  // player id out of range
  EXPECT_EQ(CharCliPlayerGetName(0x10000), nullptr);
  AddPlayer(7, 11, u"Tab\tby");    // a control character in a name
  EXPECT_EQ(CharCliPlayerGetName(7), nullptr);

  CharMsgClassDef def{};
  def.id = CHARMSG_CLASS_DEF;
  def.classId = CHAR_CLASS_PLAYER + 1;  // the server defines monster classes only
  ASSERT_EQ(Send(def), 1);
  EXPECT_EQ(CharCliGetClassRecord(CHAR_CLASS_PLAYER + 1), nullptr);
  def.classId = CHAR_CLASS_MONSTER + 2;
  def.flags = 0x10;
  def.modelFile = 4711;
  ASSERT_EQ(Send(def), 1);
  ASSERT_NE(CharCliGetClassRecord(CHAR_CLASS_MONSTER + 2), nullptr);
  EXPECT_EQ(CharCliGetClassRecord(CHAR_CLASS_MONSTER + 2)->flags, 0x10u);
  EXPECT_EQ(CharCliGetClassRecord(CHAR_CLASS_MONSTER + 2)->modelFile, 4711u);

  CharMsgCharAgent agent{};
  agent.id = CHARMSG_CHAR_AGENT;
  agent.agent = 0;
  ASSERT_EQ(Send(agent), 1);
  EXPECT_EQ(CharCliAgentGetName(0), nullptr);
  EXPECT_EQ(CharCliAgentGetAllegiance(0), CHAR_ALLEGIANCE_UNKNOWN);

  ASSERT_EQ(Send(GameMsgWord{CHARMSG_CONTROLLED, 0x10000}), 1);
  EXPECT_EQ(CharCliAgentGetControlled(), 0u);
}

TEST_F(CharClientTest, SpeechNamesPlayersByTheirNames) {
  AddPlayer(7, 11, u"Aster");
  TextBuffer line;
  TextEncodeToBufferParams(&line, 9, TEXT_PARAM_ID1, 7u);
  struct Case {
    u32 kind;
    u32 player;
    std::u16string tag;
    u32 raised;
  };
  const Case cases[] = {
      {1, 0, u"", 0x1000007f},
      {11, 0, u"", 0x1000007f},
      {1, 7, u"", 0x10000081},
      {1, 7, u"GLD", 0x10000080},
      {4, 0, u"", 0},  // no speech of that kind
  };
  for (const Case& c : cases) {
    CharMsgSpeech m{};
    m.id = CHARMSG_SPEECH;
    m.kind = c.kind;
    m.channel = 2;
    m.agent = 11;
    m.player = c.player;
    Put(m.sender, u"Aster");
    Put(m.tag, c.tag);
    std::memcpy(m.text, line.Ptr(), line.words.size() * 2);
    ASSERT_EQ(Send(m), 1);
    const std::vector<UiMsg> msgs = UiMsgs();
    ASSERT_EQ(msgs.size(), c.raised ? 1u : 0u) << "kind " << c.kind;
    if (!c.raised)
      continue;
    EXPECT_EQ(msgs[0].id, c.raised);
    const char16_t* text = c.raised == 0x1000007f   ? msgs[0].As<UiMsgChatSpeech>().text
                           : c.raised == 0x10000081 ? msgs[0].As<UiMsgChatPlayer>().text
                                                    : msgs[0].As<UiMsgChatTagged>().text;
    ASSERT_TRUE(TextValidateCoded(text));
    EXPECT_NE(std::u16string(text).find(u"Aster"), std::u16string::npos);
    // Speech names its speaker in a field of its own; a player's line
    // carries the row's channel.
    if (c.raised == 0x1000007f) {
      const char16_t* sender = msgs[0].As<UiMsgChatSpeech>().sender;
      ASSERT_NE(sender, nullptr);
      EXPECT_TRUE(TextValidateCoded(sender));
      EXPECT_NE(std::u16string(sender).find(u"Aster"), std::u16string::npos);
      EXPECT_EQ(msgs[0].As<UiMsgChatSpeech>().word, 2u);
    }
    if (c.raised == 0x10000081) {
      EXPECT_EQ(msgs[0].As<UiMsgChatPlayer>().kind, 2u);
    }
  }
}

TEST_F(CharClientTest, MoraleOfAgentsAndOfTheControlledCharacter) {
  EXPECT_EQ(CharCliEffectGetValue(12), 100u);
  ASSERT_EQ(Send(GameMsgWord{CHARMSG_CONTROLLED, 11}), 1);
  UiMsgs();
  struct Case {
    u32 agent;
    u32 morale;
    u32 bonus;
    std::vector<u32> raised;
  };
  const Case cases[] = {
      {12, 90, 0, {0x10000047}},
      {11, 110, 5, {0x10000047, 0x1000006c}},
      {0, 50, 0, {}},  // no agent 0
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Send(GameMsgThreeWords{CHARMSG_MORALE, c.agent, c.morale, c.bonus}), 1);
    const std::vector<UiMsg> msgs = UiMsgs();
    std::vector<u32> ids;
    for (const UiMsg& m : msgs)
      ids.push_back(m.id);
    EXPECT_EQ(ids, c.raised) << "agent " << c.agent;
    if (ids.size() == 2) {
      EXPECT_EQ(msgs[1].As<UiMsgMorale>().morale, c.morale);
      EXPECT_EQ(msgs[1].As<UiMsgMorale>().bonus, c.bonus);
    }
  }
  EXPECT_EQ(CharCliEffectGetValue(12), 90u);
  EXPECT_EQ(CharCliGetMorale(), 110u);
  EXPECT_EQ(CharCliGetMoraleBonus(), 5u);
}

TEST_F(CharClientTest, CompositesOfACharacter) {
  CharMsgCharAgent m{};
  m.id = CHARMSG_CHAR_AGENT;
  m.agent = 12;
  m.classId = CHAR_CLASS_MONSTER + 1;
  m.compositeMask = 0x64010203;
  m.compositeCount = 3;
  m.composites[0] = 10;
  m.composites[1] = 20;
  m.composites[2] = 30;
  ASSERT_EQ(Send(m), 1);
  std::vector<u32> ids;
  u32 iterator = 0, id = 0;
  while (CharCliCharacterEnumCompositeData(12, &iterator, &id))
    ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<u32>{10, 20, 30}));
  EXPECT_EQ(CharCliCharacterGetCompositeMask(12), 0x64010203u);
  ASSERT_NE(CharCliAgentGetDisplayData(12), nullptr);
  EXPECT_EQ(CharCliAgentGetDisplayData(12)->compositeMask, 0x64010203u);
}

}  // namespace
