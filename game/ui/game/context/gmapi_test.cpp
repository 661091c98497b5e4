// The game UI helpers: reading time of texts, item-type texts, the location
// type of maps (the locked outpost from the character's real bit sets, sent
// as the game server sends them), the preference value lists and the camera
// settings reaching the camera.
#include "game/ui/game/context/gmapi.h"

#include <string>
#include <utility>
#include <vector>

#include "base/rtl/propctx.h"
#include "engine/text/text.h"
#include "game/char/chartest_util.h"
#include "game/const/consttest_util.h"
#include "game/param/param.h"
#include "game/pref/prefint.h"
#include "game/pref/preftables.h"
#include "game/ui/game/camera/gmcamctl.h"
#include "tools/testing/qvtest.h"

namespace {

TEST(GmTextDisplaySeconds, OneSecondAndThreeQuartersOfATenthPerCharacter) {
  struct Case {
    std::u16string text;
    float seconds;
  } cases[] = {
      {u"", 1.0f},
      {u"a", 1.075f},
      {std::u16string(40, u'x'), 4.0f},
      {std::u16string(100, u'x'), 8.5f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(GmGetTextDisplaySeconds(c.text.c_str()), c.seconds) << c.text.size();
  EXPECT_ASSERT(GmGetTextDisplaySeconds(nullptr), "text");
}

TEST(GmItemTypeText, ByTypeAndUpgradeKinds) {
  constexpr u32 P = GM_ITEM_UPGRADE_FIRST, S = GM_ITEM_UPGRADE_SECOND, I = GM_ITEM_UPGRADE_THIRD;
  struct Case {
    u32 type, flags, text;
  } cases[] = {
      {27, S, 8640},       {27, 0, 100298},     {27, I, 39906},      {27, P, 8628},
      {27, P | S, 8628},   {27, I | P, 39906},  {99, I, 39906},      {0, 0, 8629},
      {0, S, 8629},        {0, P, 53717},       {19, P | S, 53717},  {2, P, 8624},
      {2, S, 8636},        {12, P, 100298},     {12, P | S, 39659},  {12, S, 39659},
      {22, P, 100298},     {24, S, 39661},      {32, S, 21697},      {36, P, 39536},
      {1, P | S, 100298},  {37, S, 100298},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GmGetItemTypeTextId(c.type, c.flags), c.text) << c.type << " " << std::hex << c.flags;
}

TEST(GmPrefValueList, TheListsOfTheSortAndViewPreferences) {
  struct Case {
    u32 pref;
    std::vector<std::pair<u32, u32>> pairs;
  } cases[] = {
      {0, {{1, 0}, {0, 1}}},
      {16, {{2, 2}, {0, 0}, {1, 1}}},
      {17, {{0, 0}, {1, 1}, {2, 2}, {3, 7}, {4, 3}, {5, 4}, {6, 5}, {7, 6}}},
      {18, {{2, 2}, {0, 0}, {1, 1}}},
      {1, {}},
      {15, {}},
      {19, {}},
  };
  for (const Case& c : cases) {
    const PrefMapping stale = {9, 9};
    const PrefMapping* list = &stale;
    u32 count = 5;
    GmPrefGetValueList(c.pref, &list, &count);
    std::vector<std::pair<u32, u32>> pairs;
    for (u32 i = 0; list && i < count; ++i)
      pairs.push_back({list[i].clientValue, list[i].storedValue});
    EXPECT_EQ(pairs, c.pairs) << c.pref;
    EXPECT_EQ(list == nullptr, c.pairs.empty()) << c.pref;
  }
}

// The concise and the full description: the body is the record's text of
// that form whatever preference 50 says, with the values over the levels.
TEST(GmSkillDescription, ConciseOrFullBodyFromTheSkillsRecord) {
  // The category line reads preference 50: the store from its defaults.
  IPref::ResetForTests();
  ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
  PrefInitialize();
  PropContext* context = PropContextCreate(PROP_FLAG_INTERACTIVE);  // the text engine's
  PropContextSet(context);
  ConstTablesReset();
  ConstTestLoad("skill", "row\tconcise\tdescription\n345\t81001\t81002\n");
  // The words of a text id as the body starts with them.
  auto idWords = [](u32 text) {
    std::u16string words(TextEncode(text));
    return words;
  };
  auto holds = [](const std::u16string& coded, const std::u16string& part) {
    return coded.find(part) != std::u16string::npos;
  };
  struct Case {
    u32 concise;
    u32 shown, hidden;
  } cases[] = {{1, 81001, 81002}, {0, 81002, 81001}};
  for (const Case& c : cases) {
    const std::u16string text = GmSkillDescriptionTextConcise(345, c.concise);
    EXPECT_TRUE(holds(text, idWords(c.shown))) << c.concise;
    EXPECT_FALSE(holds(text, idWords(c.hidden))) << c.concise;
  }
  EXPECT_EQ(GmSkillDescriptionTextConcise(SKILLS, 0), u"") << "past the table: no assertion";
  ConstTablesReset();
  PropContextSet(nullptr);
  PropContextDestroy(context);
  IPref::ResetForTests();
  ParamReset();
}

TEST(GmCameraSettings, ReachTheCamera) {
  GmCamShared* camera = GmCamGetShared();
  const GmCamShared saved = *camera;
  GmCamSetFieldOfView(90.0f);
  EXPECT_FLOAT_EQ(camera->fov, 1.5707964f);
  GmCamSetRotateSpeed(1.75f);
  EXPECT_FLOAT_EQ(camera->rotateFactor, 1.75f);
  GmCamSetRotateSpeed(0.0f);
  EXPECT_FLOAT_EQ(camera->rotateFactor, 0.001f) << "never stops turning";
  *camera = saved;
}

// Missions of a small table: {world, flags, type, progress bit}. Worlds 4
// and 5 with flag 0x100 are outposts that unlock by their progress bit in
// the character's per-map set; bit 1440 is always open.
class GmMapLocationTest : public CharTest::CharClientTest {
 protected:
  void SetUp() override {
    ConstTablesReset();
    CharClientTest::SetUp();
    ConstTestLoad("mission",
                  "row\tworld\tflags\ttype\tprogressBit\n"
                  "10\t4\t0x100\t3\t40\n"
                  "11\t5\t0x100\t3\t1440\n"
                  "12\t4\t0\t3\t41\n"
                  "13\t2\t0x100\t3\t42\n"
                  "14\t5\t0x100\t3\t9000\n"
                  "15\t4\t0x101\t6\t43\n");
  }
  void TearDown() override {
    CharClientTest::TearDown();
    ConstTablesReset();
  }
  void Bits(u32 set, u32 word, u32 value) {
    CharMsgBits m{};
    m.id = CHARMSG_BITS;
    m.set = set;
    m.firstWord = word;
    m.count = 1;
    m.words[0] = value;
    ASSERT_EQ(Send(m), 1);
  }
  std::vector<u32> Types() {
    std::vector<u32> types;
    for (u32 mission : {10u, 11u, 12u, 13u, 14u, 15u, 38u})
      types.push_back(GmGetMapLocationType(mission));
    return types;
  }
};

constexpr u32 SET_A = 0, SET_2A = 2, SET_2B = 3, SET_MAP_518 = 5, SET_EXPLORED = 4;

TEST_F(GmMapLocationTest, LockedOutpostsAndTheSplitMission) {
  // Nothing unlocked: the outposts are locked, an open bit, a map that
  // cannot be locked and a bit past every set aside.
  EXPECT_EQ(Types(), (std::vector<u32>{10, 3, 3, 3, 10, 10, 10}));

  Bits(SET_EXPLORED, 1, 1u << 8);  // bit 40 in another set unlocks nothing
  EXPECT_EQ(Types()[0], 10u);
  Bits(SET_MAP_518, 1, 1u << 8);  // bit 40 of the per-map set
  EXPECT_EQ(Types()[0], 3u);
  Bits(SET_2B, 0, 1u << 15);  // mission 15 has a status in the second pair
  EXPECT_EQ(Types()[5], 6u);

  // Mission 38: its three bits of word 3, each found in either set.
  Bits(SET_2A, 3, 0x100000 | 0x200000);
  EXPECT_EQ(GmGetMapLocationType(38), 10u);
  Bits(SET_A, 3, 0x400000);
  EXPECT_EQ(GmGetMapLocationType(38), 5u);
  Bits(SET_2A, 3, 0x100000);
  EXPECT_EQ(GmGetMapLocationType(38), 10u) << "0x200000 in neither set";
  Bits(SET_A, 3, 0x600000);
  EXPECT_EQ(GmGetMapLocationType(38), 5u);
}

}  // namespace
