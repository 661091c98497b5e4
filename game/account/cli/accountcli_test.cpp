// The account client over a real channel-0 connection: feature counts kept
// sorted, PvP unlocks added, replaced and removed (the pool compacted), a
// complete list committed and sorted, hero and skill sets, hostile rows.
#include "game/account/cli/accountcli.h"

#include "base/rtl/propctx.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "game/account/cli/accountint.h"
#include "game/const/consttest_util.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/accountmsg.h"
#include "net/gamemsg/gamemsgtest_util.h"
#include "tools/testing/qvtest.h"

namespace {

class AccountCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(m_context);
    FrameInitialize(640, 480);
    GameMsgTest::RegisterGameConnRows();
    AccountCliInitialize();
    m_link.Open();
  }
  void TearDown() override {
    ConstTablesReset();
    m_link.Close();
    MsgChannelUnregister(GAMEMSG_CHANNEL, 0);
    FrameShutdown();
    PropContextSet(nullptr);
    PropContextDestroy(m_context);
  }
  template <typename T>
  void Rx(const T& m) {
    ASSERT_EQ(m_link.Send(m), 1);
  }
  void Add(u32 unlock, std::vector<u32> words, u32 id = ACCOUNTMSG_PVP_ADD, u32 quiet = 1) {
    if (id == ACCOUNTMSG_PVP_ADD) {
      AccountMsgPvpAdd m{};
      m.id = id;
      m.unlock = unlock;
      m.quiet = quiet;
      m.count = u32(words.size());
      std::copy(words.begin(), words.end(), m.words);
      Rx(m);
    } else {
      AccountMsgPvpPending m{};
      m.id = id;
      m.unlock = unlock;
      m.count = u32(words.size());
      std::copy(words.begin(), words.end(), m.words);
      Rx(m);
    }
  }
  PropContext* m_context = nullptr;
  GameMsgTest::Link m_link{AccountMsgRows()};
};

TEST_F(AccountCliTest, FeatureCountsStaySorted) {
  for (u32 key : {7u, 3u, 5u})
    Rx(GameMsgThreeWords{ACCOUNTMSG_FEATURE_COUNT, key, 10, 4});
  Rx(GameMsgThreeWords{ACCOUNTMSG_FEATURE_COUNT, 5, 2, 9});
  const auto& f = IAccountState()->features;
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0].key, 3u);
  EXPECT_EQ(f[1].key, 5u);
  EXPECT_EQ(f[2].key, 7u);
  EXPECT_EQ(AccountCliGetUnusedCount(3), 6u);
  EXPECT_EQ(AccountCliGetUnusedCount(5), 0u);  // used above total
  EXPECT_EQ(AccountCliGetTotalCount(99), 0u);
}

TEST_F(AccountCliTest, UnlocksAppendRepointAndCompact) {
  Add(4, {1, 2});
  Add(2, {3});
  Add(4, {5, 6, 7});  // another count: appended, the record repointed
  std::vector<u32> words;
  ASSERT_TRUE(AccountCliGetUnlockWords(4, &words));
  EXPECT_EQ(words, (std::vector<u32>{5, 6, 7}));
  EXPECT_LE(IAccountState()->pool.size(), 2 * size_t(IAccountLivePoolWords()));
  Rx(GameMsgWord{ACCOUNTMSG_PVP_REMOVE, 4});
  Rx(GameMsgWord{ACCOUNTMSG_PVP_REMOVE, 9});  // not owned: nothing
  EXPECT_EQ(IAccountState()->pool.size(), 1u);  // dead words outnumbered the live one
  ASSERT_TRUE(AccountCliGetUnlockWords(2, &words));
  EXPECT_EQ(words, (std::vector<u32>{3}));
}

TEST_F(AccountCliTest, CompleteListIsSortedWhenCommitted) {
  Add(9, {1}, ACCOUNTMSG_PVP_PENDING);
  Add(3, {2}, ACCOUNTMSG_PVP_PENDING);
  Add(6, {3}, ACCOUNTMSG_PVP_PENDING);
  EXPECT_FALSE(AccountCliHasPvpUnlocks());
  Rx(GameMsgEmpty{ACCOUNTMSG_PVP_COMMIT});
  EXPECT_TRUE(AccountCliHasPvpUnlocks());
  std::vector<u32> words;
  for (u32 unlock : {3u, 6u, 9u})
    ASSERT_TRUE(AccountCliGetUnlockWords(unlock, &words));
  AccountCliGetUnlockWords(6, &words);
  EXPECT_EQ(words, (std::vector<u32>{3}));
  Rx(GameMsgWord{ACCOUNTMSG_PVP_REMOVE, 9});
  const std::vector<u32>* set = nullptr;
  AccountCliGetPvpUnlocks(&set);
  EXPECT_EQ(set->size(), 1u);
  AccountCliClear();
  EXPECT_TRUE(AccountCliHasPvpUnlocks());
}

TEST_F(AccountCliTest, SkillSetAndHostileRows) {
  Rx(GameMsgTwoWords{ACCOUNTMSG_SKILL_UNLOCK, 100, 1});
  const std::vector<u32>* skills = nullptr;
  AccountCliGetUnlockedSkills(&skills);
  EXPECT_EQ(skills->size(), 4u);
  Rx(GameMsgWord{ACCOUNTMSG_SKILL_LOCK, 100});
  EXPECT_EQ(skills->size(), 0u);
  Rx(GameMsgTwoWords{ACCOUNTMSG_SKILL_UNLOCK, 60000, 1});
  Add(400, {1});
  Add(395, {1}, ACCOUNTMSG_PVP_PENDING);
  Add(5, {1}, ACCOUNTMSG_PVP_PENDING);
  Add(5, {2}, ACCOUNTMSG_PVP_PENDING);  // twice in one list: the second dropped
  EXPECT_EQ(skills->size(), 0u);
  EXPECT_TRUE(IAccountState()->unlocks.empty());
  EXPECT_EQ(IAccountState()->pendingUnlocks.size(), 1u);
}

// What UI_MSG_PVP_UNLOCK_ADDED carried, its texts copied during the call.
struct UnlockNotice {
  u32 unlock = 0;
  std::u16string name, description;
  u32 image = 0;
};
std::vector<UnlockNotice> s_notices;

u32 NoticeProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_PVP_UNLOCK_ADDED) {
    struct Payload {
      u32 unlock;
      const char16_t* name;
      const char16_t* description;
      u32 image;
    };
    const auto* m = static_cast<const Payload*>(msg);
    s_notices.push_back({m->unlock, m->name ? m->name : u"", m->description ? m->description : u"",
                         m->image});
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

constexpr u32 Word(u32 modifier, u32 a, u32 b) {
  return (modifier << 20) | (a << 8) | b;
}
// The description of an upgrade whose one word is modifier 527 with
// argument A: its line inside the upgrade frame.
std::u16string Line527(u32 a) {
  const std::u16string range = TextEncode(2372);
  const std::u16string line =
      TextEncodeParams(2436, TEXT_PARAM_CODED1, range.c_str(), TEXT_PARAM_NUM1, a);
  return TextEncodeParams(2364, TEXT_PARAM_CODED1, line.c_str());
}

TEST_F(AccountCliTest, UnlockNamesUseTheOwnedWordsElseTheDefaults) {
  ConstTestLoad("pvpunlock", "row\tfile\tflags\tmodifiers\tname\n3\t70001\t1\t" +
                                 std::to_string(Word(527, 5, 0)) + "\t24\n");
  s_notices.clear();
  FrameRegisterMessage(FrameCreate(0, 0, 0, &NoticeProc, nullptr, nullptr),
                       UI_MSG_PVP_UNLOCK_ADDED);
  // An upgrade is named inside its own frame around the table's name text.
  const std::u16string base24 = TextEncode(24);
  const std::u16string name24 = TextEncodeParams(2367, TEXT_PARAM_CODED1, base24.c_str());
  const char16_t* name = nullptr;
  const char16_t* description = nullptr;

  // Not owned: the table's default words.
  ASSERT_TRUE(AccountCliGetUnlockName(3, 1, &name, &description));
  ASSERT_TRUE(name && description);
  EXPECT_EQ(std::u16string(name), name24);
  EXPECT_EQ(std::u16string(description), Line527(5));

  // Owned, announced: the notice carries the texts of the account's words.
  Add(3, {Word(527, 9, 0)}, ACCOUNTMSG_PVP_ADD, 0);
  ASSERT_EQ(s_notices.size(), 1u);
  EXPECT_EQ(s_notices[0].unlock, 3u);
  EXPECT_EQ(s_notices[0].name, name24);
  EXPECT_EQ(s_notices[0].description, Line527(9));
  EXPECT_EQ(s_notices[0].image, 70001u);
  ASSERT_TRUE(AccountCliGetUnlockName(3, 1, &name, &description));
  EXPECT_EQ(std::u16string(description), Line527(9));

  // Removed again: back to the defaults. Past the table: nothing, no assertion.
  Rx(GameMsgWord{ACCOUNTMSG_PVP_REMOVE, 3});
  ASSERT_TRUE(AccountCliGetUnlockName(3, 1, &name, &description));
  EXPECT_EQ(std::u16string(description), Line527(5));
  EXPECT_FALSE(AccountCliGetUnlockName(ITEM_PVP_UNLOCKS, 1, &name, &description));
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(description, nullptr);
}

}  // namespace
