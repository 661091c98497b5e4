#include "engine/map/terrain/trntask.h"

#include "tools/testing/qvtest.h"

namespace ITerrain {
namespace {

class TrnTaskTest : public testing::Test {
 protected:
  void SetUp() override { mgr.Init(); }
  void TearDown() override { mgr.Destroy(); }
  CTaskMgr mgr;
};

TEST_F(TrnTaskTest, EmptyQueuesGiveKeyZero) {
  EXPECT_EQ(mgr.CurrentKey(), 0u);
  EXPECT_EQ(mgr.ActiveTask(), TASK_NONE);
}

// The oldest head wins whatever its type; equal keys go to the lower type.
TEST_F(TrnTaskTest, OldestKeyThenLowerType) {
  mgr.AddTask(TASK_TEXTURE, 3, {1, 1});
  mgr.AddTask(TASK_BUILD, 5, {0, 0});
  mgr.AddTask(TASK_LIGHT, 3, {2, 2});
  EXPECT_EQ(mgr.CurrentKey(), 3u);
  EXPECT_EQ(mgr.ActiveTask(), TASK_LIGHT);
  mgr.RemoveHead(TASK_LIGHT);
  EXPECT_EQ(mgr.ActiveTask(), TASK_TEXTURE);
  EXPECT_EQ(mgr.CurrentKey(), 3u);
  mgr.RemoveHead(TASK_TEXTURE);
  EXPECT_EQ(mgr.ActiveTask(), TASK_BUILD);
  EXPECT_EQ(mgr.CurrentKey(), 5u);
  mgr.RemoveHead(TASK_BUILD);
  EXPECT_EQ(mgr.ActiveTask(), TASK_NONE);
  EXPECT_EQ(mgr.CurrentKey(), 0u);
  EXPECT_EQ(mgr.Total(), 0u);
}

// Emptying the active queue moves on to the next type of the same key,
// not to an older key queued meanwhile by a lower type.
TEST_F(TrnTaskTest, RemovingTheLastRecordStaysWithTheActiveKey) {
  mgr.AddTask(TASK_PREDECIMATE, 7, {0, 0});
  mgr.AddDecimateTask(TASK_DECIMATE, 7);
  EXPECT_EQ(mgr.CurrentKey(), 7u);
  EXPECT_EQ(mgr.ActiveTask(), TASK_PREDECIMATE);
  mgr.AddTask(TASK_BUILD, 8, {4, 4});
  mgr.RemoveHead(TASK_PREDECIMATE);
  EXPECT_EQ(mgr.ActiveTask(), TASK_DECIMATE);
  EXPECT_EQ(mgr.CurrentKey(), 7u);
}

TEST_F(TrnTaskTest, RemoveByCoordDropsEveryMatchAndAdvances) {
  mgr.AddTask(TASK_BUILD, 1, {2, 3});
  mgr.AddTask(TASK_BUILD, 1, {4, 4});
  mgr.AddTask(TASK_BUILD, 2, {2, 3});
  mgr.AddTask(TASK_LIGHT, 1, {9, 9});
  EXPECT_EQ(mgr.CurrentKey(), 1u);
  mgr.RemoveByCoord(TASK_BUILD, {2, 3});
  EXPECT_EQ(mgr.Count(TASK_BUILD), 1u);
  EXPECT_EQ(mgr.Head(TASK_BUILD)->coord, (TrnChunkCoord{4, 4}));
  EXPECT_EQ(mgr.ActiveTask(), TASK_BUILD);
  mgr.RemoveByCoord(TASK_BUILD, {4, 4});
  EXPECT_EQ(mgr.ActiveTask(), TASK_LIGHT);
  EXPECT_EQ(mgr.Total(), 1u);
}

TEST_F(TrnTaskTest, WrongTypesAssert) {
  EXPECT_ASSERT(mgr.AddTask(TASK_DECIMATE, 1, {0, 0}),
                "No valid case for switch variable 'taskType'");
  EXPECT_ASSERT(mgr.AddDecimateTask(TASK_BUILD, 1), "taskType == TASK_DECIMATE");
}

}  // namespace
}  // namespace ITerrain
