// The creation context over a small world of composite lists and appearance
// rows, with the real character and item clients inside the real network
// client: what the context asks of the game server is read back by the
// scripted game server on loopback as the messages the clients sent, the
// context's UI messages by a recording frame, and time is the property
// context's simulated millisecond clock, set by each step of a case.
#include "game/ui/game/charcreate/crcontext.h"
#include "game/ui/game/charcreate/crtest_util.h"

#include <algorithm>
#include <functional>
#include <set>

#include "base/rtl/time.h"
#include "engine/sound/sndmain.h"
#include "game/char/charsendtest_util.h"
#include "game/composite/data/compositedata.h"
#include "game/const/consttest_util.h"
#include "game/download/download.h"
#include "game/item/cli/itemcli.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "net/gamemsg/itemmsg.h"
#include "tools/compositewrite/compositewrite.h"
#include "tools/testing/qvtest.h"

namespace crcontext_test {

namespace {

using namespace CharTest;

constexpr u32 AGENT = 40;       // the preview character's agent (inventory owner)
constexpr u32 EQUIP_BAG = 12;  // its equipment bag
constexpr u32 MSG_PREVIEW = 94;

// ---- the world ----------------------------------------------------------------

// Composite lists: race 0 has faces and hair styles for professions 1 and 2
// (three faces for sex 0, two for sex 1), race 1 for profession 7 and faces
// without hair styles for profession 8; professions 3 and 9 have none.
// Professions of every chapter without lists in race 1 use race 0's.
void LoadCompositeWorld() {
  CompositeWriteData d;
  d.races = 3;
  for (u32 profession : {1u, 2u}) {
    d.lists[{0, profession, COMPOSITE_TYPE_FACE_SEX0}] = {1, 2, 3};
    d.lists[{0, profession, COMPOSITE_TYPE_FACE_SEX1}] = {1, 2};
    d.lists[{0, profession, COMPOSITE_TYPE_HAIR_SEX0}] = {4, 5};
    d.lists[{0, profession, COMPOSITE_TYPE_HAIR_SEX1}] = {4};
  }
  d.lists[{1, 7, COMPOSITE_TYPE_FACE_SEX0}] = {1};
  d.lists[{1, 7, COMPOSITE_TYPE_FACE_SEX1}] = {1};
  d.lists[{1, 7, COMPOSITE_TYPE_HAIR_SEX0}] = {4};
  d.lists[{1, 7, COMPOSITE_TYPE_HAIR_SEX1}] = {4};
  d.lists[{1, 8, COMPOSITE_TYPE_FACE_SEX0}] = {1};
  d.lists[{1, 8, COMPOSITE_TYPE_FACE_SEX1}] = {1};
  d.records.resize(6);
  for (u32 id = 1; id <= 5; ++id) {
    d.records[id].header = CompositeHeader(0, id <= 3 ? 1 : 2);
    d.records[id].file[0] = 60000 + id;
  }
  const std::vector<u8> bytes = CompositeWriteFile(d);
  ASSERT_TRUE(CompositeDataParse(bytes.data(), u32(bytes.size())));
}

// A colour record: any four bytes, the fifth, and whether it may be drawn
// at random.
std::string Records(std::initializer_list<bool> random) {
  std::string list;
  u32 n = 0;
  for (bool r : random) {
    if (!list.empty())
      list += ";";
    list += std::to_string(0x80808000u + n++) + ";" + std::to_string(0x80u | (r ? 0x100u : 0u));
  }
  return list.empty() ? "-" : list;
}

std::string Row(u32 race, u32 profession, u32 sex, u32 faces, u32 hairStyles,
                std::initializer_list<bool> hair, std::initializer_list<bool> skin) {
  const u32 row = (race * 11 + profession) * 2 + sex;
  return std::to_string(row) + "\t" + std::to_string(faces) + "\t" + std::to_string(hair.size()) +
         "\t" + std::to_string(hairStyles) + "\t" + std::to_string(skin.size()) + "\t" +
         Records(hair) + "\t" + Records(skin) + "\n";
}

// Appearance rows: ranges equal to the record counts. Race 0, profession 1,
// sex 0 has one random hair colour (index 2) of three; sex 1 of profession
// 2 none; race 1, profession 2, sex 0 has no skin colours.
void LoadAppearanceWorld() {
  std::string source = "row\tfaces\thairColors\thairStyles\tskinColors\thairColorRecords\t"
                       "skinColorRecords\n";
  source += Row(0, 1, 0, 3, 2, {false, false, true}, {true, true});
  source += Row(0, 1, 1, 2, 1, {true, true}, {true});
  source += Row(0, 2, 0, 3, 2, {true}, {true});
  source += Row(0, 2, 1, 2, 1, {false}, {true});
  source += Row(1, 1, 0, 3, 2, {true, true}, {true, true});
  source += Row(1, 1, 1, 2, 1, {true, true}, {true, true});
  source += Row(1, 2, 0, 3, 2, {true}, {});
  source += Row(1, 7, 0, 1, 1, {true}, {true});
  source += Row(1, 7, 1, 1, 1, {true}, {true});
  source += Row(1, 8, 0, 1, 1, {true}, {true});
  source += Row(2, 1, 0, 3, 2, {true}, {true});
  source += Row(2, 1, 1, 2, 1, {true}, {true});
  source += Row(2, 9, 0, 1, 1, {true}, {true});
  ConstTestLoad("appearance", source);
}

// ---- recording the context's messages --------------------------------------------

struct CrMsg {
  u32 id;
  u32 value;  // the payload word, 0 without one
  bool operator==(const CrMsg&) const = default;
};

std::vector<CrMsg> s_crMsgs;

u32 RecordCrProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId >= CR_MSG_FIRST && hdr->msgId <= CR_MSG_LAST) {
    u32 value = 0;
    if (msg)
      std::memcpy(&value, msg, sizeof(value));
    s_crMsgs.push_back({hdr->msgId, value});
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

std::vector<u8> Preview(u32 chapter, u32 profession) {
  return Words(MSG_PREVIEW, {chapter, profession});
}

std::vector<u8> Dye(u32 equipSlot, u32 dye) {
  return Words(ITEMMSG_SEND_EQUIP_COLOR, {equipSlot, dye});
}

// A profession request and the dyes of the seven slots with equipment slots.
std::vector<std::vector<u8>> PreviewWithDyes(u32 chapter, u32 profession, u32 dye) {
  std::vector<std::vector<u8>> out{Preview(chapter, profession)};
  for (u32 equipSlot : {4u, 2u, 3u, 6u, 5u, 0u, 1u})
    out.push_back(Dye(equipSlot, dye));
  return out;
}

class CrContextTest : public CharClientTest {
 protected:
  // The dye d, or 13 (an item colour no choice offers) when d is the
  // starting dye of every slot, so that setting it is a change.
  u32 D(u32 d) const { return d != m_startDye ? d : 13; }

  void InitializeModules() override {
    CharClientTest::InitializeModules();
    DownloadEnable(false);
    ItemCliInitialize();
    ItemCliReset();
  }
  void ShutdownModules() override {
    ItemCliShutdown();
    DownloadEnable(true);
    CharClientTest::ShutdownModules();
  }
  void SetUp() override {
    // The creation sets flag preferences: the store runs, without a local
    // section, as the client start-up makes it.
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    CharClientTest::SetUp();
    if (HasFatalFailure())
      return;
    ConstTablesReset();
    LoadCompositeWorld();
    LoadAppearanceWorld();
    crtest::LoadDyeChoices();
    m_crFrame = FrameCreate(0, 0, 0, &RecordCrProc, nullptr, nullptr);
    for (u32 id = CR_MSG_FIRST; id <= CR_MSG_LAST; ++id)
      FrameRegisterMessage(m_crFrame, id);
    RandomSeed(0x1234, 0x5678);
    At(1000);
    m_context = CrContextCreate(77);
    m_startDye = CrContextGetSlotColor(m_context, 0);
    s_crMsgs.clear();
  }
  void TearDown() override {
    if (m_context)
      CrContextDestroy(m_context);
    CompositeDataClear();
    ConstTablesReset();
    s_crMsgs.clear();
    CharClientTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }

  // The simulated millisecond clock of the client's property context (the
  // event context runs it; pumping the client may have moved it on).
  static void At(u32 ms) { TimeAdvance(ms - TimeGetMs()); }

  static std::vector<CrMsg> CrMsgs() {
    std::vector<CrMsg> msgs;
    msgs.swap(s_crMsgs);
    return msgs;
  }

  std::vector<std::vector<u8>> SentBytes() {
    std::vector<std::vector<u8>> out;
    for (const GameSentMsg& m : Sent())
      out.push_back(m.bytes);
    return out;
  }

  // The preview character's inventory with its equipment bag.
  void Inventory() {
    ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_INVENTORY_CREATE, AGENT, 0}), 1);
    ASSERT_EQ(Send(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, AGENT, ITEM_BAG_EQUIP, 0, EQUIP_BAG, 9, 0}),
              1);
  }
  // An item the server puts on the preview character in an equipment slot.
  void Wear(u32 item, u32 equipSlot) {
    ASSERT_EQ(Send(ItemMsgGeneral{ITEMMSG_GENERAL, item, 1000 + item, 2, 0, 0, 0, 0, 0, 0}), 1);
    ASSERT_EQ(Send(ItemMsgAgentItemBag{ITEMMSG_PUT, AGENT, item, EQUIP_BAG, equipSlot}), 1);
  }
  // The preview character wearing these items (item, equipment slot), told
  // to the context; nothing recorded is left.
  void Dress(std::initializer_list<std::pair<u32, u32>> worn) {
    Inventory();
    for (const auto& [item, equipSlot] : worn) {
      Wear(item, equipSlot);
      CrContextOnItemAdded(m_context, item);
    }
    Sent();
    CrMsgs();
  }

  // Starts the context in state 0 with chapter 1 chosen and the server's
  // answer to the profession request given; nothing recorded is left.
  void StartWithChapter(u32 chapter = 1, bool pvp = false) {
    At(1000);
    pvp ? CrContextStartPvp(m_context) : CrContextStartNormal(m_context);
    CrContextSetChapter(m_context, chapter);
    CrContextSetProfession(m_context, 1);
    Sent();
    CrMsgs();
  }

  CrContext* m_context = nullptr;
  u32 m_crFrame = 0;
  u32 m_startDye = 0;
};

// ---- appearance words ------------------------------------------------------------

TEST_F(CrContextTest, RandomWordsKeepTheirFieldsAndDrawOnlyCandidates) {
  struct Case {
    const char* name;
    u32 chapterIndex, profession, sex;
    std::set<s32> faces, hairColors, hairStyles, skins;
  };
  // Chapter index 1 numbers its choices after chapter index 0's: faces after
  // its 3 (sex 0), hair colours after 3, hair styles after 2, skins after 2.
  const std::vector<Case> cases = {
      {"chapter index 0, only hair colour 2 may be drawn", 0, 1, 0, {0, 1, 2}, {2}, {0, 1}, {0, 1}},
      {"chapter index 0, sex 1", 0, 1, 1, {0, 1}, {0, 1}, {0}, {0}},
      {"chapter index 1 after chapter index 0", 1, 1, 0, {3, 4, 5}, {3, 4}, {2, 3}, {2, 3}},
      // Hair and skin colours are numbered by sex 0's counts.
      {"chapter index 1, sex 1", 1, 1, 1, {2, 3}, {3, 4}, {1}, {2, 3}},
      {"a profession of chapter 2 in its own race", 1, 7, 0, {0}, {0}, {0}, {0}},
  };
  for (const Case& c : cases) {
    std::set<s32> faces, hairColors, hairStyles, skins, heights;
    for (u32 draw = 0; draw < 200; ++draw) {
      const u32 word = CrContextRandomAppearance(c.chapterIndex, c.profession, c.sex);
      ASSERT_NE(word, 0u) << c.name;
      // The fields by their bits.
      faces.insert(s32((word >> 15) & 31));
      hairColors.insert(s32((word >> 10) & 31));
      hairStyles.insert(s32((word >> 24) & 63));
      skins.insert(s32((word >> 5) & 31));
      const s32 height = s32((word >> 1) & 15);
      heights.insert(height >= 8 ? height - 16 : height);
      EXPECT_EQ((word >> 20) & 15, c.profession) << c.name;
      EXPECT_EQ(word >> 30, c.chapterIndex) << c.name;
      EXPECT_EQ(word & 1, c.sex) << c.name;
    }
    EXPECT_EQ(faces, c.faces) << c.name;
    EXPECT_EQ(hairColors, c.hairColors) << c.name;
    EXPECT_EQ(hairStyles, c.hairStyles) << c.name;
    EXPECT_EQ(skins, c.skins) << c.name;
    EXPECT_EQ(*heights.begin(), -8) << c.name;
    EXPECT_EQ(*heights.rbegin(), 7) << c.name;
  }
}

TEST_F(CrContextTest, ACombinationWithoutAChoiceHasWordZero) {
  struct Case {
    const char* name;
    u32 chapterIndex, profession, sex;
  };
  for (const Case& c : std::vector<Case>{
           {"no composite lists", 0, 3, 0},
           {"no faces in the profession's race", 2, 9, 0},
           {"faces but no hair styles", 1, 8, 0},
           {"no hair colour that may be drawn", 0, 2, 1},
           {"no skin colour", 1, 2, 0},
           {"no appearance row", 2, 2, 0},
           {"profession 0", 0, 0, 0},
       })
    EXPECT_EQ(CrContextRandomAppearance(c.chapterIndex, c.profession, c.sex), 0u) << c.name;
}

TEST_F(CrContextTest, TheWordsComeFromTheGameGeneratorOnce) {
  // The same seed gives the same sex, words and dye; the draws happen at
  // creation only.
  RandomSeed(99, 7);
  CrContext* a = CrContextCreate(1);
  RandomSeed(99, 7);
  CrContext* b = CrContextCreate(1);
  std::vector<u32> wordsA, wordsB;
  for (CrContext* context : {a, b}) {
    std::vector<u32>& words = context == a ? wordsA : wordsB;
    for (u32 chapter = 1; chapter <= 3; ++chapter) {
      CrContextSetChapter(context, chapter);
      words.push_back(CrContextGetSexAppearance(context, 0));
      words.push_back(CrContextGetSexAppearance(context, 1));
    }
    EXPECT_EQ(CrContextGetSlotColor(context, 0), CrContextGetSlotColor(context, 8));
  }
  EXPECT_EQ(CrContextGetSex(a), CrContextGetSex(b));
  EXPECT_EQ(wordsA, wordsB);
  EXPECT_EQ(CrContextGetSlotColor(a, 4), CrContextGetSlotColor(b, 4));
  // Profession 1's words of chapter indexes 0 and 1 exist, chapter index 2's
  // (race 2 falls back to race 0's lists) too.
  for (u32 word : wordsA)
    EXPECT_NE(word, 0u);
  CrContextDestroy(a);
  CrContextDestroy(b);
}

TEST_F(CrContextTest, AppearanceValuesChangeOnlyTheirFields) {
  StartWithChapter(2);  // chapter index 1: choices numbered after chapter index 0's
  CrContextSetSex(m_context, 0);
  struct Case {
    u32 property;
    u32 index;
    u32 shift, width;
    u32 bits;  // the field's bits after the change
  };
  const std::vector<Case> cases = {
      {CHAR_APPEARANCE_FACE, 1, 15, 5, 3 + 1},
      {CHAR_APPEARANCE_HAIR_COLOR, 1, 10, 5, 3 + 1},
      {CHAR_APPEARANCE_HAIR_STYLE, 1, 24, 6, 2 + 1},
      {CHAR_APPEARANCE_SKIN, 0, 5, 5, 2 + 0},
      {CHAR_APPEARANCE_HEIGHT, u32(-3), 1, 4, 13},
      {CHAR_APPEARANCE_HEIGHT, 7, 1, 4, 7},
  };
  for (const Case& c : cases) {
    // Move the field away first, so that the case's change is a change.
    CrContextSetAppearanceValue(m_context, c.property, c.property == CHAR_APPEARANCE_HEIGHT ? 0 : 1);
    if (c.property != CHAR_APPEARANCE_HEIGHT)
      CrContextSetAppearanceValue(m_context, c.property, c.index == 0 ? 1 : 0);
    CrMsgs();
    const u32 before = CrContextGetAppearance(m_context);
    CrContextSetAppearanceValue(m_context, c.property, c.index);
    const u32 after = CrContextGetAppearance(m_context);
    const u32 mask = ((1u << c.width) - 1) << c.shift;
    EXPECT_EQ((before ^ after) & ~mask, 0u) << "property " << c.property;
    EXPECT_EQ((after & mask) >> c.shift, c.bits) << "property " << c.property;
    EXPECT_EQ(CrMsgs(), (std::vector<CrMsg>{{CR_MSG_APPEARANCE_CHANGED, c.property}}))
        << "property " << c.property;
    // The same choice again changes nothing and says nothing.
    CrContextSetAppearanceValue(m_context, c.property, c.index);
    EXPECT_EQ(CrContextGetAppearance(m_context), after);
    EXPECT_TRUE(CrMsgs().empty()) << "property " << c.property;
  }
  EXPECT_EQ(CrContextGetAppearanceValue(m_context, CHAR_APPEARANCE_HEIGHT), 7);
  EXPECT_EQ(CrContextGetAppearanceValue(m_context, CHAR_APPEARANCE_RACE), 1);
  for (u32 property : {CHAR_APPEARANCE_PROFESSION, CHAR_APPEARANCE_RACE, CHAR_APPEARANCE_SEX})
    EXPECT_ASSERT(CrContextSetAppearanceValue(m_context, property, 1),
                  "property != CHAR_APPEARANCE_PROFESSION && property != CHAR_APPEARANCE_SEX && "
                  "property != CHAR_APPEARANCE_RACE");
  EXPECT_ASSERT(CrContextSetAppearanceValue(m_context, CHAR_APPEARANCES, 1),
                "property < CHAR_APPEARANCES");
}

TEST_F(CrContextTest, ChoiceIndexesAndValuesMapBothWays) {
  struct Case {
    u32 property, chapterIndex, sex, profession, index;
    s32 value;
  };
  // Profession 1, sex 0: chapter index 0 adds 3 faces, 3 hair colours, 2 hair
  // styles and 2 skins; chapter index 1 as many.
  const std::vector<Case> cases = {
      {CHAR_APPEARANCE_FACE, 0, 0, 1, 2, 2},        {CHAR_APPEARANCE_FACE, 1, 0, 1, 0, 3},
      {CHAR_APPEARANCE_FACE, 2, 0, 1, 1, 7},        {CHAR_APPEARANCE_HAIR_COLOR, 0, 0, 1, 2, 2},
      {CHAR_APPEARANCE_HAIR_COLOR, 1, 0, 1, 1, 4},  {CHAR_APPEARANCE_HAIR_STYLE, 1, 0, 1, 1, 3},
      {CHAR_APPEARANCE_SKIN, 1, 0, 1, 1, 3},        {CHAR_APPEARANCE_HEIGHT, 0, 0, 1, 5, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CrAppearanceIndexToValue(c.property, c.index, c.chapterIndex, c.sex, c.profession),
              c.value)
        << c.property << " " << c.chapterIndex << " " << c.index;
    EXPECT_EQ(CrAppearanceValueToIndex(c.property, c.value, c.chapterIndex, c.sex, c.profession),
              c.index)
        << c.property << " " << c.chapterIndex << " " << c.index;
  }
  // Counts: faces and hair styles from the composite lists, colours from the
  // records.
  EXPECT_EQ(CrAppearanceValueCount(CHAR_APPEARANCE_FACE, 0, 0, 1), 3u);
  EXPECT_EQ(CrAppearanceValueCount(CHAR_APPEARANCE_FACE, 0, 1, 1), 2u);
  EXPECT_EQ(CrAppearanceValueCount(CHAR_APPEARANCE_HAIR_STYLE, 1, 0, 1), 2u);
  EXPECT_EQ(CrAppearanceValueCount(CHAR_APPEARANCE_HAIR_COLOR, 0, 0, 1), 3u);
  EXPECT_EQ(CrAppearanceValueCount(CHAR_APPEARANCE_SKIN, 1, 0, 2), 0u);
  EXPECT_EQ(CrAppearanceValueCount(CHAR_APPEARANCE_HEIGHT, 0, 0, 1), 0u);
}

// ---- broadcasts -----------------------------------------------------------------------

TEST_F(CrContextTest, TheSameStateSexOrFlagsAgainSayNothing) {
  StartWithChapter();
  struct Case {
    const char* name;
    void (*change)(CrContext*);
    std::vector<CrMsg> first;  // the change
  };
  const u32 otherSex = CrContextGetSex(m_context) ^ 1;
  static u32 s_sex;
  s_sex = otherSex;
  const std::vector<Case> cases = {
      {"state", [](CrContext* c) { CrContextSetState(c, CR_STATE_APPEARANCE); },
       {{CR_MSG_STATE_CHANGED, 0}}},
      {"sex", [](CrContext* c) { CrContextSetSex(c, s_sex); }, {{CR_MSG_SEX_CHANGED, 0}}},
      {"set flags", [](CrContext* c) { CrContextSetFlags(c, CR_FLAG_SHOW_HEAD); },
       {{CR_MSG_FLAGS_CHANGED, 0}}},
      {"clear flags", [](CrContext* c) { CrContextClearFlags(c, CR_FLAG_SHOW_HEAD); },
       {{CR_MSG_FLAGS_CHANGED, 0}}},
      {"start normal", [](CrContext* c) { CrContextStartNormal(c); }, {{CR_MSG_STATE_CHANGED, 0}}},
  };
  for (const Case& c : cases) {
    c.change(m_context);
    EXPECT_EQ(CrMsgs(), c.first) << c.name;
    c.change(m_context);
    EXPECT_TRUE(CrMsgs().empty()) << c.name << " again";
  }
  EXPECT_EQ(CrContextGetSex(m_context), otherSex);
  EXPECT_FALSE(CrContextTestFlags(m_context, CR_FLAG_SHOW_HEAD));
  EXPECT_TRUE(Sent().empty());
  EXPECT_ASSERT(CrContextSetState(m_context, CREATE_STATES), "state < CREATE_STATES");
  EXPECT_EQ(CrContextGetState(m_context), CR_STATE_CHAPTER);
}

TEST_F(CrContextTest, StartingPutsTheContextIntoStateZeroOnce) {
  EXPECT_EQ(CrContextGetState(m_context), CR_STATE_NONE);
  EXPECT_EQ(CrContextGetPregameFrame(m_context), 77u);
  // The creation's flag preferences.
  EXPECT_EQ(PrefGetFlag(13), 1u);
  EXPECT_EQ(PrefGetFlag(15), 0u);
  EXPECT_EQ(PrefGetFlag(16), 0u);
  const u32 word = CrContextGetAppearance(m_context);
  CrContextStartPvp(m_context);
  EXPECT_EQ(CrMsgs(), (std::vector<CrMsg>{{CR_MSG_FLAGS_CHANGED, 0}, {CR_MSG_STATE_CHANGED, 0}}));
  EXPECT_TRUE(CrContextIsPvp(m_context));
  EXPECT_EQ(PrefGetFlag(14), 1u);
  EXPECT_EQ(CrContextGetState(m_context), CR_STATE_CHAPTER);
  // The PvP-only flag is no part of the appearance word.
  EXPECT_EQ(CrContextGetAppearance(m_context), word);
  CrContextStartNormal(m_context);
  EXPECT_EQ(CrMsgs(), (std::vector<CrMsg>{{CR_MSG_FLAGS_CHANGED, 0}}));
  EXPECT_FALSE(CrContextIsPvp(m_context));
  EXPECT_EQ(PrefGetFlag(14), 0u);
}

TEST_F(CrContextTest, WithoutAPreferenceStoreTheContextStillStarts) {
  // A tool or test that runs no store: the flag preferences stay untouched.
  IPref::ResetForTests();
  CrContext* context = CrContextCreate(5);
  CrContextStartPvp(context);
  EXPECT_TRUE(CrContextIsPvp(context));
  EXPECT_EQ(CrContextGetState(context), CR_STATE_CHAPTER);
  CrContextDestroy(context);
}

TEST_F(CrContextTest, TheSameChapterAgainRequestsTheProfessionAgain) {
  StartWithChapter(2);
  CrContextSetChapter(m_context, 2);
  EXPECT_EQ(CrMsgs(), (std::vector<CrMsg>{{CR_MSG_CHAPTER_CHANGED, 2}}));
  const u32 dye = CrContextGetSlotColor(m_context, 0);
  EXPECT_EQ(SentBytes(), PreviewWithDyes(2, 1, dye));
  EXPECT_TRUE(CrContextIsRequestPending(m_context));
  EXPECT_EQ(CrContextGetChapterIndex(m_context), 1u);
  EXPECT_EQ(CrContextGetAppearanceValue(m_context, CHAR_APPEARANCE_RACE), 1);
}

TEST_F(CrContextTest, AChapterKeepsOnlyItsOwnProfession) {
  struct Case {
    u32 profession;  // confirmed before
    u32 chapter;
    u32 requested;
  };
  for (const Case& c : std::vector<Case>{
           {7, 2, 7},  // chapter 2's own profession stays
           {7, 3, 1},  // not chapter 3's
           {9, 3, 9},
           {3, 2, 1},  // a profession of every chapter gives way to profession 1
           {1, 1, 1},
       }) {
    At(10000);
    CrContextSetProfession(m_context, c.profession);
    Sent();
    CrContextSetChapter(m_context, c.chapter);
    const std::vector<GameSentMsg> sent = Sent();
    ASSERT_FALSE(sent.empty()) << c.profession << " in chapter " << c.chapter;
    EXPECT_EQ(sent[0].bytes, Preview(c.chapter, c.requested))
        << c.profession << " in chapter " << c.chapter;
    CrContextSetProfession(m_context, c.requested);
  }
  EXPECT_TRUE(CrContextIsProfessionAllowed(m_context, 2));
  EXPECT_FALSE(CrContextIsProfessionAllowed(m_context, 7));
  CrContextSetChapter(m_context, 2);
  EXPECT_TRUE(CrContextIsProfessionAllowed(m_context, 7));
  EXPECT_FALSE(CrContextIsProfessionAllowed(m_context, 9));
  EXPECT_ASSERT(CrContextSetChapter(m_context, CHAPTER_4), "chapter != CHAPTER_4");
  EXPECT_EQ(CrContextGetChapter(m_context), 2u);
}

TEST_F(CrContextTest, APvpOnlyCharacterSendsChapterZero) {
  StartWithChapter(2, true);
  CrContextSetChapter(m_context, 3);
  const u32 dye = CrContextGetSlotColor(m_context, 0);
  EXPECT_EQ(SentBytes(), PreviewWithDyes(0, 1, dye));
  CrContextSetProfession(m_context, 1);
  At(5000);
  CrContextRequestProfession(m_context, 2);
  EXPECT_EQ(SentBytes(), PreviewWithDyes(0, 2, dye));
}

// ---- pacing --------------------------------------------------------------------------------

struct PaceStep {
  u32 at;                                   // ms
  std::function<void(CrContext*)> act;      // then CrContextUpdate unless null
  std::vector<std::vector<u8>> sent;        // what went out
  bool canCreate;
};

class CrContextPacingTest : public CrContextTest {
 protected:
  void Run(const std::vector<PaceStep>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
      const PaceStep& s = steps[i];
      At(s.at);
      if (s.act)
        s.act(m_context);
      else
        CrContextUpdate(m_context);
      EXPECT_EQ(SentBytes(), s.sent) << "step " << i << " at " << s.at << " ms";
      EXPECT_EQ(CrContextCanCreate(m_context), s.canCreate) << "step " << i << " at " << s.at;
    }
  }
};

TEST_F(CrContextPacingTest, ProfessionsGoOutAtMostEveryFiftyMillisecondsOneAtATime) {
  StartWithChapter();
  CrContextSetNameValid(m_context, true);
  const u32 dye = CrContextGetSlotColor(m_context, 0);
  auto request = [](u32 p) { return [p](CrContext* c) { CrContextRequestProfession(c, p); }; };
  auto answer = [](u32 p) { return [p](CrContext* c) { CrContextSetProfession(c, p); }; };
  Run({
      {2000, request(2), PreviewWithDyes(1, 2, dye), false},
      {2010, request(3), {}, false},  // waits for the answer
      {2060, nullptr, {}, false},
      {2070, answer(2), {}, false},   // profession 3 still to go
      {2071, nullptr, PreviewWithDyes(1, 3, dye), false},
      {2080, answer(3), {}, true},
      {2090, request(4), {}, false},  // 19 ms after the last request: waits 50 ms
      {2139, nullptr, {}, false},
      {2140, nullptr, PreviewWithDyes(1, 4, dye), false},
      {2200, answer(4), {}, true},
  });
  EXPECT_EQ(CrContextGetProfession(m_context), 4u);
}

TEST_F(CrContextPacingTest, DyesOfThreeSlotsWithinHalfASecondGoOutOneByOne) {
  StartWithChapter();
  CrContextSetNameValid(m_context, true);
  Dress({{101, 4}, {102, 2}, {103, 3}, {104, 6}});
  auto color = [this](u32 slot, u32 dye) {
    return [slot, dye = D(dye)](CrContext* c) { CrContextSetSlotColor(c, slot, dye); };
  };
  // The server's answer to a dye: the dyed item, again in its slot.
  auto answer = [](u32 item, u32 /*equipSlot*/) {
    return [item](CrContext* c) { CrContextOnItemAdded(c, item); };
  };
  Run({
      // The last slot send lies far back: the head goes at once.
      {10000, color(CR_SLOT_HEAD, 3), {Dye(4, D(3))}, false},
      // Three slots within half a second wait.
      {10100, color(CR_SLOT_TORSO, 4), {}, false},
      {10200, color(CR_SLOT_LEGS, 5), {}, false},
      {10300, color(CR_SLOT_HANDS, 6), {}, false},
      {10400, answer(101, 4), {}, false},
      {10799, nullptr, {}, false},
      // 500 ms after the last change: the lowest slot.
      {10800, nullptr, {Dye(2, D(4))}, false},
      {10900, answer(102, 2), {}, false},
      {11299, nullptr, {}, false},
      // 500 ms after the previous send, its answer in.
      {11300, nullptr, {Dye(3, D(5))}, false},
      // Long after the send, but no answer yet.
      {11900, nullptr, {}, false},
      {11950, answer(103, 3), {}, false},
      {11951, nullptr, {Dye(6, D(6))}, false},
      {12000, answer(104, 6), {}, true},
  });
  for (u32 slot : {CR_SLOT_HEAD, CR_SLOT_TORSO, CR_SLOT_LEGS, CR_SLOT_HANDS})
    EXPECT_FALSE(CrContextIsSlotPending(m_context, slot)) << slot;
  EXPECT_EQ(CrSlotGetItem(CR_SLOT_TORSO), 102u);
  EXPECT_EQ(CrSlotGetItem(CR_SLOT_FEET), 0u);
  EXPECT_EQ(CrContextGetSlotColor(m_context, CR_SLOT_LEGS), D(5));
}

TEST_F(CrContextPacingTest, AQueuedDyeMayGoWhileAProfessionWaitsItsFiftyMilliseconds) {
  StartWithChapter();
  CrContextSetNameValid(m_context, true);
  Dress({{101, 4}, {102, 2}});
  const u32 dye = CrContextGetSlotColor(m_context, 0);
  auto color = [this](u32 slot, u32 d) {
    return [slot, d = D(d)](CrContext* c) { CrContextSetSlotColor(c, slot, d); };
  };
  auto answered = [](CrContext* c) { CrContextOnItemAdded(c, 0); };
  Run({
      {5000, color(CR_SLOT_HEAD, 2), {Dye(4, D(2))}, false},
      {5100, color(CR_SLOT_TORSO, 3), {}, false},
      // Held behind the head's request, from now on.
      {5580, [](CrContext* c) { CrContextRequestProfession(c, 3); }, {}, false},
      {5600, answered, {}, false},
      // 30 ms into the profession's wait, 510 ms after the torso's change.
      {5610, nullptr, {Dye(2, D(3))}, false},
      {5640, nullptr, {}, false},
      {5700, answered, {}, false},
      // The profession's request carries every slot's own dye.
      {5701,
       nullptr,
       {Preview(1, 3), Dye(4, D(2)), Dye(2, D(3)), Dye(3, dye), Dye(6, dye), Dye(5, dye),
        Dye(0, dye), Dye(1, dye)},
       false},
  });
  EXPECT_EQ(CrContextGetSlotColor(m_context, CR_SLOT_TORSO), D(3));
}

TEST_F(CrContextPacingTest, AnUnansweredRequestIsGivenUpAfterItsTime) {
  StartWithChapter();
  CrContextSetNameValid(m_context, true);
  Dress({{103, 3}, {105, 5}});
  At(20000);
  CrContextSetSlotColor(m_context, CR_SLOT_FEET, D(7));
  CrContextSetSlotColor(m_context, CR_SLOT_LEGS, D(8));
  EXPECT_EQ(SentBytes(), (std::vector<std::vector<u8>>{Dye(5, D(7))}));
  CrMsgs();
  Run({
      {20000 + CR_REQUEST_TIMEOUT_MS - 1, nullptr, {}, false},
      // Given up: the legs' queued dye goes out in the same pass.
      {20000 + CR_REQUEST_TIMEOUT_MS, nullptr, {Dye(3, D(8))}, false},
  });
  EXPECT_FALSE(CrContextIsSlotPending(m_context, CR_SLOT_FEET));
  EXPECT_TRUE(CrContextIsSlotPending(m_context, CR_SLOT_LEGS));
  const std::vector<CrMsg> msgs = CrMsgs();
  EXPECT_EQ(msgs, (std::vector<CrMsg>{{CR_MSG_SLOT_ITEM_CHANGED, CR_SLOT_FEET}}))
      << "Create stays impossible while the legs' dye waits";
  // The legs' answer never comes either: Create becomes possible again.
  Run({{20000 + 2 * CR_REQUEST_TIMEOUT_MS, nullptr, {}, true}});
  EXPECT_EQ(CrMsgs(), (std::vector<CrMsg>{{CR_MSG_CAN_CREATE_CHANGED, 0},
                                          {CR_MSG_SLOT_ITEM_CHANGED, CR_SLOT_LEGS}}));
  // An answer arriving late changes nothing more.
  CrContextOnItemAdded(m_context, 999);
  EXPECT_TRUE(CrContextCanCreate(m_context));
  EXPECT_TRUE(CrMsgs().empty());
}

TEST_F(CrContextPacingTest, AGivenUpProfessionLeavesTheNextOneFree) {
  StartWithChapter();
  CrContextSetNameValid(m_context, true);
  auto request = [](u32 p) { return [p](CrContext* c) { CrContextRequestProfession(c, p); }; };
  const u32 dye = CrContextGetSlotColor(m_context, 0);
  Run({
      {3000, request(5), PreviewWithDyes(1, 5, dye), false},
      {3000 + CR_REQUEST_TIMEOUT_MS, nullptr, {}, true},
      {3000 + CR_REQUEST_TIMEOUT_MS + 1, request(6), PreviewWithDyes(1, 6, dye), false},
  });
  EXPECT_EQ(CrContextGetProfession(m_context), 1u) << "no profession was confirmed";
}

TEST_F(CrContextPacingTest, CreatedSendsNothingMore) {
  StartWithChapter();
  CrContextSetNameValid(m_context, true);
  Dress({{101, 4}});
  CrContextSetCreated(m_context);
  Run({
      {4000, [](CrContext* c) { CrContextRequestProfession(c, 2); }, {}, false},
      {4000, [](CrContext* c) { CrContextSetSlotColor(c, CR_SLOT_HEAD, 4); }, {}, false},
      {5000, [](CrContext* c) { CrContextSetChapter(c, 1); }, {}, false},
      {9000, nullptr, {}, false},
      {40000, nullptr, {}, false},
  });
}

// ---- create and slots ----------------------------------------------------------------------

TEST_F(CrContextTest, CreateWaitsForTheNameRequestsQueuedDyesAndProfessions) {
  StartWithChapter();
  Dress({{101, 4}, {105, 5}});
  struct Case {
    const char* name;
    std::function<void()> make;
    bool canCreate;
  };
  const std::vector<Case> cases = {
      {"name not valid", [] {}, false},
      {"name valid", [this] { CrContextSetNameValid(m_context, true); }, true},
      {"a dye in flight",
       [this] {
         At(30000);
         CrContextSetSlotColor(m_context, CR_SLOT_HEAD, D(6));
       },
       false},
      {"and one queued", [this] { CrContextSetSlotColor(m_context, CR_SLOT_FEET, D(6)); },
       false},
      {"answered, one queued", [this] { CrContextOnItemAdded(m_context, 0); }, false},
      {"the queued one in flight",
       [this] {
         At(31000);
         CrContextUpdate(m_context);
       },
       false},
      {"answered", [this] { CrContextOnItemRemoved(m_context, 0); }, true},
      {"a profession in flight",
       [this] {
         At(31010);
         CrContextRequestProfession(m_context, 2);
       },
       false},
      {"and another pending",
       [this] {
         At(31020);
         CrContextRequestProfession(m_context, 3);
       },
       false},
      {"answered, one pending", [this] { CrContextSetProfession(m_context, 2); }, false},
      {"the pending one in flight",
       [this] {
         At(31100);
         CrContextUpdate(m_context);
       },
       false},
      {"confirmed", [this] { CrContextSetProfession(m_context, 3); }, true},
      {"name invalid again", [this] { CrContextSetNameValid(m_context, false); }, false},
  };
  bool could = CrContextCanCreate(m_context);
  for (const Case& c : cases) {
    c.make();
    EXPECT_EQ(CrContextCanCreate(m_context), c.canCreate) << c.name;
    u32 changes = 0;
    for (const CrMsg& m : CrMsgs())
      changes += m.id == CR_MSG_CAN_CREATE_CHANGED;
    EXPECT_EQ(changes, could != c.canCreate ? 1u : 0u) << c.name;
    could = c.canCreate;
  }
}

TEST_F(CrContextTest, SlotsFollowTheServersItems) {
  StartWithChapter();
  Inventory();
  Wear(201, 4);  // the head
  Wear(202, 1);  // the off hand: context slot 6
  EXPECT_EQ(CrSlotGetItem(CR_SLOT_HEAD), 201u) << "read from the item client";
  CrContextOnItemAdded(m_context, 201);
  CrContextOnItemAdded(m_context, 202);
  EXPECT_EQ(CrMsgs(), (std::vector<CrMsg>{{CR_MSG_SLOT_ITEM_CHANGED, CR_SLOT_HEAD},
                                          {CR_MSG_SLOT_ITEM_CHANGED, 6}}));
  CrContextOnItemRemoved(m_context, 202);
  CrContextOnItemRemoved(m_context, 777);  // held by no slot
  EXPECT_EQ(CrMsgs(), (std::vector<CrMsg>{{CR_MSG_SLOT_ITEM_CHANGED, 6}}));
  const std::vector<std::pair<u32, u32>> equipSlots = {{0, 4}, {1, 2}, {2, 3}, {3, 6}, {4, 5},
                                                       {5, 0}, {6, 1}, {7, 9}, {8, 9}};
  for (const auto& [slot, equipSlot] : equipSlots)
    EXPECT_EQ(CrSlotGetEquipSlot(slot), equipSlot) << slot;
  EXPECT_EQ(CrSlotGetItem(7), 0u);
  EXPECT_ASSERT(CrSlotGetEquipSlot(EQUIPMENT_SLOTS), "slot < EQUIPMENT_SLOTS");
  EXPECT_ASSERT(CrContextSetSlotColor(m_context, EQUIPMENT_SLOTS, 2), "slot < EQUIPMENT_SLOTS");
}

// The server has nothing to recolour in an empty slot and would answer
// nothing: sent, the dye would keep Create disabled until the timeout. So
// for either kind of character.
class CrContextEmptySlotTest : public CrContextTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CrContextEmptySlotTest, AnEmptySlotsDyeIsKeptForTheNextProfession) {
  StartWithChapter(1, GetParam());
  CrContextSetNameValid(m_context, true);
  Dress({{301, 2}});  // the torso only
  At(50000);
  CrContextSetSlotColor(m_context, CR_SLOT_HEAD, D(5));
  EXPECT_FALSE(CrContextIsSlotPending(m_context, CR_SLOT_HEAD));
  EXPECT_FALSE(CrContextIsRequestPending(m_context));
  EXPECT_TRUE(CrContextCanCreate(m_context));
  EXPECT_EQ(CrContextGetSlotColor(m_context, CR_SLOT_HEAD), D(5)) << "kept for later";
  EXPECT_TRUE(Sent().empty());
  CrContextSetSlotColor(m_context, CR_SLOT_TORSO, D(5));
  EXPECT_EQ(SentBytes(), (std::vector<std::vector<u8>>{Dye(2, D(5))}));
  EXPECT_TRUE(CrContextIsSlotPending(m_context, CR_SLOT_TORSO));
  CrContextOnItemAdded(m_context, 301);
  // The next profession request carries the head's dye.
  At(51000);
  CrContextRequestProfession(m_context, 2);
  const std::vector<std::vector<u8>> sent = SentBytes();
  ASSERT_EQ(sent.size(), 8u);
  EXPECT_EQ(sent[1], Dye(4, D(5)));
  CrContextSetProfession(m_context, 2);
  // A dye queued for a slot that is emptied before it goes stays home too.
  At(60000);
  CrContextSetSlotColor(m_context, CR_SLOT_TORSO, D(6));
  CrContextOnItemAdded(m_context, 0);
  CrContextSetSlotColor(m_context, CR_SLOT_TORSO, D(7));  // queued: within 500 ms
  CrContextOnItemRemoved(m_context, 301);
  Sent();
  At(61000);
  CrContextUpdate(m_context);
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(CrContextIsSlotPending(m_context, CR_SLOT_TORSO));
  EXPECT_TRUE(CrContextCanCreate(m_context));
}

INSTANTIATE_TEST_SUITE_P(NormalAndPvpOnly, CrContextEmptySlotTest, ::testing::Bool());

TEST_F(CrContextTest, WithoutAnInventoryNoSlotHasAnItem) {
  EXPECT_FALSE(ItemCliHasInventory());
  for (u32 slot = 0; slot < EQUIPMENT_SLOTS; ++slot)
    EXPECT_EQ(CrSlotGetItem(slot), 0u) << slot;
}

TEST_F(CrContextTest, DyeChoicesAndTheStartingDye) {
  std::vector<u32> dyes;
  u32 dye = 0;
  for (u32 n = 0; CrItemColorGetChoice(n, &dye); ++n)
    dyes.push_back(dye);
  EXPECT_EQ(dyes, (std::vector<u32>{9, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(CrItemColorChoiceCount(), 8u);
  const u32 start = CrContextGetSlotColor(m_context, 0);
  EXPECT_NE(std::find(dyes.begin(), dyes.end(), start), dyes.end());
  for (u32 slot = 0; slot < EQUIPMENT_SLOTS; ++slot)
    EXPECT_EQ(CrContextGetSlotColor(m_context, slot), start) << slot;
  ConstTablesReset();
  EXPECT_EQ(CrItemColorChoiceCount(), 0u);
  EXPECT_EQ(CrItemColorRandom(), 0u);
}

TEST_F(CrContextTest, ABadDyeOrProfessionFromOutsideIsRefused) {
  StartWithChapter();
  Dress({{101, 4}});
  At(60000);
  // A dye beyond the item colours (as a damaged table could offer) stays
  // at home.
  CrContextSetSlotColor(m_context, CR_SLOT_HEAD, ITEM_COLORS);
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(CrContextIsRequestPending(m_context));
  // A profession the server names that no word holds.
  CrContextRequestProfession(m_context, 2);
  Sent();
  CrContextSetProfession(m_context, 12);
  EXPECT_EQ(CrContextGetProfession(m_context), 1u);
  EXPECT_FALSE(CrContextIsRequestPending(m_context));
}

TEST_F(CrContextTest, TheProfessionStepPlaysTheProfessionsMood) {
  StartWithChapter();
  CrContextSetProfession(m_context, 3);
  CrContextSetState(m_context, CR_STATE_PROFESSION);
  EXPECT_EQ(u32(SndGetValue(SND_KEY_MUSIC_MOOD)), 4u);
  EXPECT_EQ(u32(SndGetValue(SND_KEY_MUSIC_VALUE)), 0x84342CB6u);
  CrContextSetProfession(m_context, 10);
  EXPECT_EQ(u32(SndGetValue(SND_KEY_MUSIC_VALUE)), 0xBEC4444Du);
  CrContextSetState(m_context, CR_STATE_SEX);
  CrContextSetProfession(m_context, 2);
  EXPECT_EQ(u32(SndGetValue(SND_KEY_MUSIC_VALUE)), 0xBEC4444Du) << "only in the profession step";
}

}  // namespace

}  // namespace crcontext_test
