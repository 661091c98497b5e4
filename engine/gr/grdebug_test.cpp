#include "engine/gr/grdebug.h"

#include <vector>

#include "engine/gr/grmaterial.h"
#include "engine/gr/grtest_util.h"
#include "tools/testing/qvtest.h"

namespace {

class GrDebugTest : public GrDeviceTest {
 protected:
  void TearDown() override {
    GrDeviceSetDebugMode(device, 0);
    GrDeviceTest::TearDown();
  }
  // The performance-display switches and the clear the device sends.
  struct Sent {
    std::vector<u32> perfDisplay;
    u32 clearFlags;
    u32 clearColor;
  };
  Sent SetModeAndClear(u32 mode) {
    recorder.Clear();
    GrDeviceSetDebugMode(device, mode);
    GrDeviceClear(device, GR_CLEAR_DEPTH, 0xFF123456);
    GrDeviceFlush(device);
    Sent sent = {{}, 0, 0};
    for (const GrRecordedCommand* cmd : recorder.OfType(DDI_CMD_PERF_DISPLAY))
      sent.perfDisplay.push_back(cmd->As<DdiCmdPerfDisplay>().on);
    auto clears = recorder.OfType(DDI_CMD_CLEAR);
    EXPECT_EQ(clears.size(), 1u);
    if (!clears.empty()) {
      sent.clearFlags = clears[0]->As<DdiCmdClear>().flags;
      sent.clearColor = clears[0]->As<DdiCmdClear>().color;
    }
    GrDeviceEndFrame(device);
    return sent;
  }
};

TEST_F(GrDebugTest, ModesSwitchTheDisplayAndRecolourClears) {
  struct Case {
    u32 mode;
    u32 perfDisplay;
    bool debugObject;
    u32 clearFlags;
    u32 clearColor;
  };
  const Case cases[] = {
      {1, 1, false, GR_CLEAR_DEPTH, 0xFF123456},
      {0, 0, false, GR_CLEAR_DEPTH, 0xFF123456},
      {2, 0, true, GR_CLEAR_DEPTH | GR_CLEAR_COLOR, GR_DEBUG_CLEAR_COLOR},
      {3, 0, true, GR_CLEAR_DEPTH | GR_CLEAR_COLOR, GR_DEBUG_CLEAR_COLOR},
      {4, 0, true, GR_CLEAR_DEPTH, 0xFF123456},
      {5, 0, true, GR_CLEAR_DEPTH, 0xFF123456},
  };
  for (const Case& c : cases) {
    Sent sent = SetModeAndClear(c.mode);
    EXPECT_EQ(sent.perfDisplay, std::vector<u32>{c.perfDisplay}) << "mode " << c.mode;
    EXPECT_EQ(GrDeviceGetDebugMode(device), c.mode);
    EXPECT_EQ(IGrDeviceHasDebugObject(deviceId), c.debugObject) << "mode " << c.mode;
    EXPECT_EQ(sent.clearFlags, c.clearFlags) << "mode " << c.mode;
    EXPECT_EQ(sent.clearColor, c.clearColor) << "mode " << c.mode;
  }
  EXPECT_ASSERT(GrDeviceSetDebugMode(device, GR_DEBUGS), "debugMode < GR_DEBUGS");
}

TEST_F(GrDebugTest, SubstituteChoosesTheEntryOfTheDraw) {
  CGrDebug* five = GrDebugCreate(5);
  CGrDebug* four = GrDebugCreate(4);
  ASSERT_EQ(five->m_entries.size(), 6u);
  ASSERT_EQ(four->m_entries.size(), 2u);
  for (u32 i = 0; i < 6; ++i) {
    EXPECT_EQ(five->m_entries[i].materialFlags & GR_MATERIAL_DISABLE_CULLING,
              (i & 1) ? GR_MATERIAL_DISABLE_CULLING : 0u)
        << i;
  }
  struct Case {
    const CGrDebug* debug;
    u32 shaderFlags;
    u32 materialFlags;
    u32 entry;
  };
  const Case cases[] = {
      {five, 0, 0, 0},
      {five, 0, GR_MATERIAL_DISABLE_CULLING, 1},
      {five, 0x4000000, 0, 2},
      {five, 0x4000000, GR_MATERIAL_DISABLE_CULLING, 3},
      {five, 0x4000000, 0x40000, 4},  // sorted triangles win over translucency
      {five, 0, 0x80000 | GR_MATERIAL_DISABLE_CULLING, 5},
      {four, 0x4000000, 0x40000, 0},
      {four, 0, GR_MATERIAL_DISABLE_CULLING, 1},
  };
  for (const Case& c : cases) {
    u32 shaderId = 999;
    u32 shaderFlags = c.shaderFlags;
    u32 collageId = 999;
    u32 materialFlags = c.materialFlags;
    GrDebugSubstitute(c.debug, &shaderId, &shaderFlags, &collageId, &materialFlags);
    const CGrDebug::Entry& expected = c.debug->m_entries[c.entry];
    EXPECT_EQ(shaderId, expected.shaderId) << c.entry;
    EXPECT_EQ(collageId, expected.collageId) << c.entry;
    EXPECT_EQ(materialFlags, expected.materialFlags) << c.entry;
    EXPECT_EQ(shaderFlags, expected.shaderFlags) << c.entry;
  }
  // Mode 5's colours differ, so its first entries are different materials.
  EXPECT_NE(five->m_entries[0].collageId, five->m_entries[2].collageId);
  IGrDebugRelease(five);
  IGrDebugRelease(four);
}

}  // namespace
