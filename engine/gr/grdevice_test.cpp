#include "engine/gr/grdevice.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/rtl/propctx.h"
#include "base/rtl/time.h"
#include "engine/gr/grid.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtest_util.h"
#include "tools/testing/qvtest.h"

namespace {

TEST(GrDeviceCreate, NullBackEndRefusesTheDevice) {
  EXPECT_EQ(GrDeviceCreate(DDI_INTERFACE_NULL, 0, nullptr), nullptr);
  EXPECT_FALSE(GrDeviceExists());
  // Before a Direct3D 9 back end binds itself, interface 1 has no device
  // either.
  EXPECT_EQ(GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr), nullptr);
}

TEST(GrDeviceCreate, BadInterfaceIdAsserts) {
  EXPECT_ASSERT(GrDdiGetExecute(3), "No valid case for switch variable 'interfaceId'");
}

TEST_F(GrDeviceTest, CreationSendsTheCallbacksAlone) {
  ASSERT_EQ(recorder.commands.size(), 1u);
  EXPECT_EQ(recorder.commands[0].type, DDI_CMD_CREATE_DEVICE);
  EXPECT_EQ(recorder.commands[0].deviceId, deviceId);
  EXPECT_GE(deviceId, 1u);
  ASSERT_TRUE(recorder.haveCallbacks);
  EXPECT_EQ(recorder.callbacks.deviceGetTitle, &DdiDeviceGetTitle);
  EXPECT_STREQ(recorder.callbacks.deviceGetTitle(deviceId), "Untitled");
  EXPECT_TRUE(GrDeviceExists());
}

TEST_F(GrDeviceTest, FirstSubFrameSendsEverySettingThenOnlyChanges) {
  recorder.Clear();
  GrDeviceClear(device, GR_CLEAR_COLOR, 0xFF102030);
  ASSERT_EQ(recorder.commands.size(), 1u);
  EXPECT_EQ(recorder.commands[0].type, DDI_CMD_UPDATE);
  EXPECT_EQ(recorder.commands[0].As<DdiCmdUpdate>().pendingMask, 0xFFF7FFFFu);
  GrDeviceEndFrame(device);
  auto clears = recorder.OfType(DDI_CMD_CLEAR);
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0]->As<DdiCmdClear>().color, 0xFF102030u);
  EXPECT_EQ(recorder.OfType(DDI_CMD_PRESENT).size(), 1u);

  recorder.Clear();
  GrDeviceClear(device, GR_CLEAR_DEPTH, 0);
  GrDeviceEndFrame(device);
  EXPECT_TRUE(recorder.OfType(DDI_CMD_UPDATE).empty());
}

TEST_F(GrDeviceTest, FailedUpdateStaysPendingForTheNextSubFrame) {
  recorder.SetResult(DDI_CMD_UPDATE, DDI_RESULT_FAILED);
  EXPECT_TRUE(GrDeviceFlush(device));  // the update failed, the empty flush did not
  recorder.SetResult(DDI_CMD_UPDATE, DDI_RESULT_OK);
  recorder.Clear();
  GrDeviceEndFrame(device);
  auto updates = recorder.OfType(DDI_CMD_UPDATE);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0]->As<DdiCmdUpdate>().pendingMask, 0xFFF7FFFFu);
  recorder.Clear();
  GrDeviceEndFrame(device);
  EXPECT_TRUE(recorder.OfType(DDI_CMD_UPDATE).empty());
}

TEST_F(GrDeviceTest, RecordQueuedOnTheFlushingQueueGoesToTheNext) {
  GrDeviceValidate(device);
  struct Case {
    u32 queue;
    bool sameFlush;
  };
  const Case cases[] = {{1, true}, {2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queue);
    recorder.Clear();
    bool queued = false;
    recorder.onCommand = [&](const GrRecordedCommand& cmd) {
      if (cmd.type == DDI_CMD_PERF_DISPLAY && !queued) {
        queued = true;
        auto* late = static_cast<DdiCmdPresent*>(
            IGrDeviceAllocCommand(deviceId, c.queue, sizeof(DdiCmdPresent)));
        late->hdr.type = DDI_CMD_PRESENT;
      }
    };
    auto* first = static_cast<DdiCmdPerfDisplay*>(
        IGrDeviceAllocCommand(deviceId, c.queue, sizeof(DdiCmdPerfDisplay)));
    first->hdr.type = DDI_CMD_PERF_DISPLAY;
    EXPECT_TRUE(IGrDeviceFlush(deviceId));
    EXPECT_EQ(recorder.OfType(DDI_CMD_PRESENT).size(), c.sameFlush ? 1u : 0u);
    recorder.onCommand = nullptr;
    IGrDeviceFlush(deviceId);
    EXPECT_EQ(recorder.OfType(DDI_CMD_PRESENT).size(), 1u);
  }
}

TEST_F(GrDeviceTest, EmptyFlushCallsNothing) {
  GrDeviceValidate(device);
  u32 before = recorder.executeCount;
  EXPECT_TRUE(IGrDeviceFlush(deviceId));
  EXPECT_EQ(recorder.executeCount, before);
}

TEST_F(GrDeviceTest, MetricsReadZeroUntilSetAndQualityThree) {
  recorder.callbacks.deviceSetMode(deviceId, GR_MODE_WINDOWED, 0);
  EXPECT_EQ(GrDeviceGetMetric(device, GR_METRIC_WIDTH), 0u);
  EXPECT_EQ(GrDeviceGetMetric(device, GR_METRIC_SHADER_QUALITY), 3u);
  u32 value = 0;
  EXPECT_FALSE(DdiDeviceGetMetric(deviceId, GR_METRIC_WIDTH, &value));
  recorder.callbacks.deviceSetModeMetric(deviceId, GR_MODE_WINDOWED, GR_METRIC_WIDTH, 800, 0);
  EXPECT_EQ(GrDeviceGetMetric(device, GR_METRIC_WIDTH), 800u);
  EXPECT_EQ(GrDeviceGetModeMetric(device, GR_MODE_FULLSCREEN, GR_METRIC_WIDTH), 0u);
}

TEST_F(GrDeviceTest, OnlyTheCurrentModeMarksAPendingBit) {
  recorder.callbacks.deviceSetMode(deviceId, GR_MODE_WINDOWED, 0);
  GrDeviceValidate(device);
  struct Case {
    u32 mode, metric, pending;
  };
  const Case cases[] = {
      {GR_MODE_FULLSCREEN, GR_METRIC_GAMMA, 0},
      {GR_MODE_WINDOWED, GR_METRIC_GAMMA, 0x20},
      {GR_MODE_WINDOWED, GR_METRIC_BORDERLESS, 0x82400},
      {GR_MODE_WINDOWED, GR_METRIC_VSYNC, 0x800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.metric);
    recorder.Clear();
    GrDeviceSetModeMetric(device, c.mode, c.metric, 7);
    GrDeviceValidate(device);
    auto updates = recorder.OfType(DDI_CMD_UPDATE);
    if (!c.pending) {
      EXPECT_TRUE(updates.empty());
    } else {
      ASSERT_EQ(updates.size(), 1u);
      EXPECT_EQ(updates[0]->As<DdiCmdUpdate>().pendingMask, c.pending);
    }
  }
  EXPECT_ASSERT(GrDeviceSetModeMetric(device, 0, GR_METRIC_TEXTURE_MAX_CX, 1),
                "metric != GR_METRIC_TEXTURE_MAX_CX");
  EXPECT_ASSERT(GrDeviceSetModeMetric(device, 3, 0, 1), "mode < GR_MODES");
}

TEST_F(GrDeviceTest, SettingsOutsideAFrameAreStoredAndMarked) {
  GrDeviceValidate(device);
  recorder.Clear();
  GrDeviceSetViewport(device, 0, 0, 0.5f, 1);
  GrDeviceSetFog(device, 0x808080, 10, 100);
  GrDeviceClear(device, GR_CLEAR_COLOR, 0);
  auto viewports = recorder.OfType(DDI_CMD_SET_VIEWPORT);
  ASSERT_EQ(viewports.size(), 1u);
  EXPECT_EQ(viewports[0]->As<DdiCmdSetViewport>().applyNow, 0u);
  auto updates = recorder.OfType(DDI_CMD_UPDATE);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0]->As<DdiCmdUpdate>().pendingMask, GR_PENDING_VIEWPORT | GR_PENDING_FOG);
  GrDeviceSetViewport(device, 0, 0, 1, 1);  // inside the frame now
  GrDeviceEndFrame(device);
  viewports = recorder.OfType(DDI_CMD_SET_VIEWPORT);
  ASSERT_EQ(viewports.size(), 2u);
  EXPECT_EQ(viewports[1]->As<DdiCmdSetViewport>().applyNow, 1u);
  EXPECT_ASSERT(GrDeviceSetViewport(device, 0, 0, 1.5f, 1), "viewport.x1 <= 1");
}

TEST_F(GrDeviceTest, PoppingFogRestoresThePushedStateAndKeepsTheFirst) {
  GrDeviceSetFog(device, 0x111111, 1, 2);
  GrDeviceSetHaze(device, 3, 4);
  GrDevicePushFog(device);
  GrDeviceSetFog(device, 0x222222, 5, 6);
  GrDeviceValidate(device);
  recorder.Clear();
  GrDevicePopFog(device);
  GrDeviceValidate(device);
  auto fogs = recorder.OfType(DDI_CMD_SET_FOG);
  auto hazes = recorder.OfType(DDI_CMD_SET_HAZE);
  ASSERT_EQ(fogs.size(), 1u);
  ASSERT_EQ(hazes.size(), 1u);
  EXPECT_EQ(fogs[0]->As<DdiCmdSetFog>().color, 0x111111u);
  EXPECT_EQ(fogs[0]->As<DdiCmdSetFog>().end, 2.0f);
  EXPECT_EQ(hazes[0]->As<DdiCmdSetHaze>().start, 3.0f);
  EXPECT_ASSERT(GrDevicePopFog(device), "m_count");
}

TEST_F(GrDeviceTest, PresentAfterAResetIsSkippedOnce) {
  recorder.callbacks.deviceNotifyReset(deviceId);
  EXPECT_EQ(GrDeviceGetResetCount(device), 1u);
  GrDeviceEndFrame(device);
  GrDeviceEndFrame(device);
  auto presents = recorder.OfType(DDI_CMD_PRESENT);
  ASSERT_EQ(presents.size(), 2u);
  EXPECT_EQ(presents[0]->As<DdiCmdPresent>().skip, 1u);
  EXPECT_EQ(presents[1]->As<DdiCmdPresent>().skip, 0u);
}

TEST_F(GrDeviceTest, SynchronousCommandsReadTheirOutputs) {
  GrDeviceValidate(device);
  int windowObject = 0;
  recorder.window = &windowObject;
  EXPECT_EQ(GrDeviceGetWindow(device), &windowObject);
  recorder.SetResult(DDI_CMD_GET_WINDOW, DDI_RESULT_FAILED);
  EXPECT_EQ(GrDeviceGetWindow(device), nullptr);

  recorder.modes = {{1024, 768, 32, 60}};
  u32 w, h, bits, hz;
  EXPECT_TRUE(GrDeviceEnumMode(DDI_INTERFACE_DX9, 0, 0, &w, &h, &bits, &hz));
  EXPECT_EQ(w, 1024u);
  EXPECT_EQ(hz, 60u);
  EXPECT_FALSE(GrDeviceEnumMode(DDI_INTERFACE_DX9, 0, 1, &w, &h, &bits, &hz));
  EXPECT_EQ(w, 0u);

  char16_t name[4];
  u32 caps = 0, memory = 0;
  recorder.adapterCaps = 0x123;
  recorder.videoMemory = 64u << 20;
  EXPECT_TRUE(GrDeviceEnumAdapter(DDI_INTERFACE_DX9, 0, 4, name, &caps, &memory));
  EXPECT_EQ(std::u16string(name), u"Rec");
  EXPECT_EQ(caps, 0x123u);
  EXPECT_EQ(memory, 64u << 20);
  EXPECT_EQ(recorder.commands.back().deviceId, 0u);  // executed directly on index 0
}

TEST_F(GrDeviceTest, QueriesAreRefusedInsideASubFrame) {
  GrDeviceClear(device, GR_CLEAR_COLOR, 0);
  EXPECT_ASSERT(GrDeviceGetWindow(device), "!ptr->InSubFrame()");
  EXPECT_ASSERT(GrDeviceValidate(device), "!ptr->InSubFrame()");
  GrDeviceEndFrame(device);
}

TEST_F(GrDeviceTest, ReadBackConvertsOrZeroesExactlyTheDestination) {
  GrDeviceValidate(device);
  // A failed lock gives no source: a 16-bit destination of 2 x 2 is 8
  // bytes, and the byte after it stays.
  u8 dest[10];
  std::memset(dest, 0xAB, sizeof(dest));
  EXPECT_TRUE(GrDeviceReadBackBuffer(device, GR_FORMAT_RGB_565, {2, 2}, dest));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(dest[i], 0) << i;
  EXPECT_EQ(dest[8], 0xAB);

  recorder.readBackPixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  recorder.readBackDims = {3, 1};
  u8 argb[8] = {};
  EXPECT_TRUE(GrDeviceReadBackBuffer(device, GR_FORMAT_ARGB_8888, {2, 1}, argb));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(argb[i], i + 1) << i;
}

TEST_F(GrDeviceTest, DefaultDeviceIsTheFirstUntilItGoes) {
  HGrDevice second = GrDeviceCreate(DDI_INTERFACE_DX9, 0, device);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(u32(IGrDeviceGetDefaultId()), deviceId);
  EXPECT_EQ(IGrDeviceGetCount(), 2u);
  HandleClose(device);
  device = nullptr;
  EXPECT_FALSE(GrDeviceExists());
  recorder.Clear();
  HandleClose(second);
  ASSERT_FALSE(recorder.commands.empty());
  EXPECT_EQ(recorder.commands.back().type, DDI_CMD_DESTROY_DEVICE);
}

TEST_F(GrDeviceTest, TitleAndShaderConstantsReachTheBackEnd) {
  GrDeviceSetTitle(device, u"Welt \u00e4");
  EXPECT_STREQ(DdiDeviceGetTitle(deviceId), "Welt \xc3\xa4");
  const u32 values[4] = {1, 2, 3, 4};
  GrDeviceSetShaderConstant(device, 2, values);
  u32 count = 0;
  const float* constants = nullptr;
  recorder.callbacks.deviceGetShaderConstants(deviceId, &count, &constants);
  ASSERT_EQ(count, 3u);
  u32 stored[4];
  std::memcpy(stored, constants + 8, 16);
  EXPECT_EQ(stored[3], 4u);
  u32 first[4];
  std::memcpy(first, constants, 16);
  EXPECT_EQ(first[0], 0u);
}

TEST_F(GrDeviceTest, FrameTimeSmoothsSteadyFramesAndCarriesAfterALongOne) {
  PropContext* context = PropContextCreate(PROP_FLAG_INTERACTIVE);
  PropContextSet(context);
  // The simulated clock goes on from the real one: the frame list of the
  // counters is process-wide and already holds frames of the real clock.
  u64 fileTime = TimeGetFileTime();
  u32 ms = TimeGetMs();
  TimeUseSimulated();
  TimeSetSimulated(fileTime, ms);
  // A long frame first resets the shared carry.
  TimeAdvance(400);
  GrDeviceEndFrame(device);
  for (int i = 0; i < 200; ++i) {
    TimeAdvance(16);
    GrDeviceEndFrame(device);
  }
  auto samples = recorder.OfType(DDI_CMD_PERF_GRAPH_SAMPLE);
  ASSERT_FALSE(samples.empty());
  const std::vector<float>& last = samples.back()->samples;
  ASSERT_EQ(last.size(), 2u);
  EXPECT_FLOAT_EQ(last[0], 16.0f);
  EXPECT_NEAR(last[1], 16.0f, 0.01f);
  TimeAdvance(300);
  GrDeviceEndFrame(device);
  const std::vector<float>& slow = recorder.OfType(DDI_CMD_PERF_GRAPH_SAMPLE).back()->samples;
  EXPECT_FLOAT_EQ(slow[0], 300.0f);
  EXPECT_NEAR(slow[1], 300.0f, 0.5f);  // 0.3 s plus the small carried error
  TimeUseReal();
  PropContextSet(nullptr);
  PropContextDestroy(context);
}

TEST_F(GrDeviceTest, DirectAndSynchronousDeviceCommands) {
  GrDeviceValidate(device);
  recorder.Clear();
  GrDeviceSetViewport(device, 0, 0, 1, 1);
  recorder.SetResult(DDI_CMD_RESET, DDI_RESULT_OUT_OF_VIDEO_MEMORY);
  EXPECT_EQ(GrDeviceReset(device), DDI_RESULT_OUT_OF_VIDEO_MEMORY);
  EXPECT_EQ(GrDeviceGetResetCount(device), 1u);
  ASSERT_EQ(recorder.commands.size(), 2u);
  EXPECT_EQ(recorder.commands[0].type, DDI_CMD_SET_VIEWPORT) << "queues flushed first";
  EXPECT_EQ(recorder.commands[1].type, DDI_CMD_RESET);
  EXPECT_NE(recorder.commands[0].execute, recorder.commands[1].execute) << "reset runs alone";

  EXPECT_TRUE(GrDeviceWindowCommand(device, 3, 7, 9));
  const auto& window = recorder.commands.back().As<DdiCmdWindow>();
  EXPECT_EQ(window.operation, 3u);
  EXPECT_EQ(window.arg1, 9u);
  recorder.SetResult(DDI_CMD_DISABLE_CAPS, DDI_RESULT_FAILED);
  EXPECT_FALSE(GrDeviceDisableCaps(device, 0x8000));
  EXPECT_EQ(recorder.commands.back().As<DdiCmdDisableCaps>().disabledDevCaps, 0x8000u);

  const float planes[2][4] = {{1, 0, 0, 0}, {0, 1, 0, -2}};
  GrDeviceSetClipPlanes(device, 2, planes);
  GrDeviceFlush(device);
  auto clips = recorder.OfType(DDI_CMD_SET_CLIP_PLANES);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0]->bytes.size(), 16u + 32u);
  const float* stored = reinterpret_cast<const float*>(clips[0]->bytes.data() + 16);
  EXPECT_EQ(stored[7], -2.0f);
  GrDeviceEndFrame(device);
}

TEST_F(GrDeviceTest, ModeChangesMarkEverythingPending) {
  GrDeviceValidate(device);
  recorder.callbacks.deviceSetMode(deviceId, GR_MODE_HIDDEN, 0);
  EXPECT_EQ(GrDeviceGetMode(device), GR_MODE_HIDDEN);
  recorder.Clear();
  GrDeviceSetMode(device, GR_MODE_WINDOWED);
  EXPECT_EQ(GrDeviceGetMode(device), GR_MODE_WINDOWED);
  auto updates = recorder.OfType(DDI_CMD_UPDATE);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0]->As<DdiCmdUpdate>().pendingMask, GR_PENDING_ALL);
  recorder.Clear();
  GrDeviceSetMode(device, GR_MODE_WINDOWED);  // no change, nothing pending
  EXPECT_TRUE(GrDeviceValidate(device));
  EXPECT_TRUE(recorder.commands.empty());
  u32 mode = 0;
  EXPECT_TRUE(DdiDeviceGetMode(deviceId, &mode));
  EXPECT_EQ(mode, GR_MODE_WINDOWED);
  EXPECT_EQ(IGrDeviceGetDetailLevel(deviceId), 3u);
  EXPECT_ASSERT(GrDeviceSetMode(device, GR_MODES), "mode < GR_MODES");
}

}  // namespace
