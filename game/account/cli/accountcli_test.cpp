// The account client over a real channel-0 connection: feature counts kept
// sorted, PvP unlocks added, replaced and removed (the pool compacted), a
// complete list committed and sorted, hero and skill sets, hostile rows.
#include "game/account/cli/accountcli.h"

#include "base/rtl/propctx.h"
#include "engine/frame/frame.h"
#include "game/account/cli/accountint.h"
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
  void Add(u32 unlock, std::vector<u32> words, u32 id = ACCOUNTMSG_PVP_ADD) {
    if (id == ACCOUNTMSG_PVP_ADD) {
      AccountMsgPvpAdd m{};
      m.id = id;
      m.unlock = unlock;
      m.quiet = 1;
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

}  // namespace
