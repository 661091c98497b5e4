#include "engine/gr/grid.h"

#include <gtest/gtest.h>

#include "engine/gr/grcull.h"
#include "engine/gr/grmatconst.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtest_util.h"
#include "engine/gr/grtrace.h"
#include "engine/gr/grtrans.h"
#include "base/rtl/propctx.h"
#include "base/rtl/time.h"
#include "tools/testing/qvtest.h"

namespace {

// Id objects of the (never marked) program id type.
class CTestObject : public CDdiIdObject {
 public:
  explicit CTestObject(u32 type) : CDdiIdObject(type) {}
};

TEST(GridPolygon, PointsInsideByWindingNumber) {
  const float square[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const float clockwise[4][2] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  // An L: the square without its top-right quarter.
  const float ell[6][2] = {{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}};
  // A pentagram: its centre is wound twice, its points once.
  const float star[5][2] = {{0, 10}, {6, -8}, {-9.5f, 3}, {9.5f, 3}, {-6, -8}};
  struct Case {
    const float (*polygon)[2];
    u32 count;
    float x, y;
    bool inside;
  } const cases[] = {
      {square, 4, 5, 5, true},       {square, 4, 11, 5, false},   {square, 4, -1, -1, false},
      {clockwise, 4, 5, 5, true},    {clockwise, 4, 5, 12, false}, {ell, 6, 2, 8, true},
      {ell, 6, 8, 2, true},          {ell, 6, 8, 8, false},        {star, 5, 0, 0, true},
      {star, 5, 0, 8, true},         {star, 5, 8, 8, false},       {square, 2, 5, 0.0f, false},
      {square, 0, 5, 5, false},
  };
  for (const Case& c : cases) {
    const float point[2] = {c.x, c.y};
    EXPECT_EQ(GridPointInPolygon(point, c.count, c.polygon), c.inside)
        << c.count << " points, (" << c.x << ", " << c.y << ")";
  }
}

TEST(GrId, IdsStartAtOneAndAreReusedLastFreedFirst) {
  EXPECT_EQ(GrIdGetObject(DDI_ID_PIXEL_PROGRAM, 0), nullptr);
  std::vector<CTestObject*> objects;
  for (int i = 0; i < 8; ++i) objects.push_back(new CTestObject(DDI_ID_PIXEL_PROGRAM));
  EXPECT_GE(objects[0]->m_id, 1u);
  u32 a = objects[4]->m_id;
  u32 b = objects[6]->m_id;
  delete objects[4];
  delete objects[6];
  auto* first = new CTestObject(DDI_ID_PIXEL_PROGRAM);
  auto* second = new CTestObject(DDI_ID_PIXEL_PROGRAM);
  EXPECT_EQ(first->m_id, b);
  EXPECT_EQ(second->m_id, a);
  EXPECT_EQ(GrIdGetObject(DDI_ID_PIXEL_PROGRAM, b), first);
  EXPECT_ASSERT(GrIdGetObject(DDI_ID_PIXEL_PROGRAM, 100000), "index < m_refArray.Count()");
  delete first;
  delete second;
  for (CTestObject* o : objects) {
    if (o != objects[4] && o != objects[6]) delete o;
  }
}

TEST(GrId, IdsFromOutsideAreRefusedWithALogLine) {
  auto* object = new CTestObject(DDI_ID_VERTEX_PROGRAM);
  LogCapture log;
  EXPECT_EQ(GrIdFind(DDI_ID_VERTEX_PROGRAM, object->m_id), object);
  struct Case {
    u32 type, id;
  };
  const Case cases[] = {{DDI_ID_VERTEX_PROGRAM, 0},
                        {DDI_ID_VERTEX_PROGRAM, 0x7FFFFFFF},
                        {DDI_IDS, 1},
                        {DDI_ID_VERTEX_PROGRAM, DDI_INVALID_ID}};
  for (const Case& c : cases) {
    EXPECT_EQ(GrIdFind(c.type, c.id), nullptr) << c.type << " " << c.id;
  }
  EXPECT_EQ(log.Lines().size(), 4u);
  delete object;
}

TEST_F(GrDeviceTest, ReleasesReachOnlyTheDevicesThatCreatedTheId) {
  HGrDevice second = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
  u32 secondId = recorder.commands.back().deviceId;
  GrDeviceValidate(device);
  GrDeviceValidate(second);
  auto* unmarked = new CTestObject(DDI_ID_SHADER);
  auto* marked = new CTestObject(DDI_ID_SHADER);
  GrIdMarkCreated(deviceId, DDI_ID_SHADER, marked->m_id);
  GrIdMarkCreated(secondId, DDI_ID_SHADER, marked->m_id);
  u32 markedId = marked->m_id;
  recorder.Clear();
  delete unmarked;
  delete marked;
  IGrDeviceFlush(deviceId);
  IGrDeviceFlush(secondId);
  auto releases = recorder.OfType(DDI_CMD_RELEASE_ID);
  ASSERT_EQ(releases.size(), 2u);
  for (const GrRecordedCommand* r : releases) {
    EXPECT_EQ(r->As<DdiCmdReleaseId>().idType, DDI_ID_SHADER);
    EXPECT_EQ(r->As<DdiCmdReleaseId>().id, markedId);
  }
  EXPECT_NE(releases[0]->deviceId, releases[1]->deviceId);
  HandleClose(second);
}

TEST_F(GrDeviceTest, PreloadBitsGoOutWithEveryFlushOnceMarked) {
  GrDeviceValidate(device);
  const u32 ids[3] = {3, DDI_INVALID_ID, 40};
  GrIdMarkPreload(deviceId, 3, ids, 0xFFFFFFFF, 0);
  recorder.Clear();
  IGrDeviceFlush(deviceId);
  IGrDeviceFlush(deviceId);
  auto preloads = recorder.OfType(DDI_CMD_PRELOAD);
  ASSERT_EQ(preloads.size(), 2u);
  const auto& first = preloads[0]->As<DdiCmdPreload>();
  ASSERT_EQ(first.count, 2u);
  EXPECT_EQ(first.words[0], 1u << 3);
  EXPECT_EQ(first.words[1], 1u << 8);
  const auto& second = preloads[1]->As<DdiCmdPreload>();
  EXPECT_EQ(second.count, 2u);
  EXPECT_EQ(second.words[0] | second.words[1], 0u);
  EXPECT_ASSERT(GrIdMarkPreload(deviceId, 3, ids, 1, -1), "depth >= 0");
}

TEST_F(GrDeviceTest, TextureDirtyRectanglesReachTheHoldingDevices) {
  GrDeviceValidate(device);
  GrIdMarkCreated(deviceId, DDI_ID_TEXTURE, 7);
  const u32 rect[4] = {1, 2, 3, 4};
  recorder.Clear();
  GrIdSendTextureDirty(7, rect);
  GrIdSendTextureDirty(8, rect);
  IGrDeviceFlush(deviceId);
  auto dirty = recorder.OfType(DDI_CMD_TEXTURE_DIRTY);
  ASSERT_EQ(dirty.size(), 1u);
  EXPECT_EQ(dirty[0]->As<DdiCmdTextureDirty>().textureId, 7u);
  EXPECT_EQ(dirty[0]->As<DdiCmdTextureDirty>().bottom, 4u);
}

TEST(GrPerf, CountersAndPeriods) {
  u32 frames = GrPerfGetCounter(GR_COUNTER_FRAMES, GR_PERIOD_SINCE_START);
  GrPerfCounterAdd(GR_COUNTER_DRAW_CALLS, 5);
  EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_DRAW_CALLS, GR_PERIOD_CURRENT_FRAME), 5u);
  GrPerfFrameAdvance();
  EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_FRAMES, GR_PERIOD_SINCE_START), frames + 1);
  EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_DRAW_CALLS, GR_PERIOD_LAST_FRAME), 5u);
  EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_DRAW_CALLS, GR_PERIOD_CURRENT_FRAME), 0u);
  EXPECT_ASSERT(GrPerfCounterAdd(0, 1), "(counter == GR_COUNTER_DRAW_CALLS) || "
                "(counter == GR_COUNTER_MATERIALS) || (counter == GR_COUNTER_MATERIAL_PASSES) || "
                "(counter == GR_COUNTER_VERTICES_HARDWARE_TRANSFORM) || "
                "(counter == GR_COUNTER_VERTICES_SOFTWARE_TRANSFORM) || "
                "(counter == GR_COUNTER_VIDMEM_RESOURCES) || (counter == GR_COUNTER_VIDMEM_TOTAL)");
  EXPECT_ASSERT(GrPerfGetCounter(GR_COUNTERS, 0), "counter < GR_COUNTERS");
}

TEST(GrPerf, SteadyFramesAverageOverAboutOneSecond) {
  PropContext* context = PropContextCreate(PROP_FLAG_INTERACTIVE);
  PropContextSet(context);
  // The frame list is process-wide and holds the frames of earlier tests,
  // some of them on simulated clocks: start an hour after all of them.
  u64 fileTime = TimeGetFileTime();
  u32 ms = TimeGetMs();
  TimeUseSimulated();
  TimeSetSimulated(fileTime, ms + 3600000);
  for (int i = 0; i < 300; ++i) {
    TimeAdvance(10);
    GrPerfFrameAdvance();
  }
  EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_FRAMES, GR_PERIOD_FRAME_AVERAGE), 1u);
  u32 total = GrPerfGetCounter(GR_COUNTER_FRAMES, GR_PERIOD_LIST_TOTAL);
  EXPECT_GE(total, 100u);
  EXPECT_LE(total, 101u);
  TimeUseReal();
  PropContextSet(nullptr);
  PropContextDestroy(context);
}

TEST_F(GrDeviceTest, GraphsSendSamplesWithTheNextFlush) {
  const char16_t* names[1] = {u"Series"};
  const u32 colors[1] = {0xFFFFFFFF};
  const char16_t* toggles[33] = {};
  EXPECT_ASSERT(GrPerfGraphCreate(u"T", 1, names, colors, {0, 1}, 33, toggles),
                "toggleCount <= 32");
  HGrPerfGraph graph = GrPerfGraphCreate(u"T", 1, names, colors, {0, 1}, 0, nullptr);
  GrDeviceValidate(device);
  recorder.Clear();
  const float sample = 0.5f;
  GrPerfGraphAddSample(graph, &sample);
  EXPECT_TRUE(recorder.commands.empty());
  GrDeviceFlush(device);
  auto samples = recorder.OfType(DDI_CMD_PERF_GRAPH_SAMPLE);
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0]->samples, std::vector<float>{0.5f});
  u32 id = samples[0]->As<DdiCmdPerfGraphSample>().graphId;
  HandleClose(graph);
  const char16_t* title;
  u32 seriesCount = 9, toggleCount = 9, state;
  const char16_t* const* n;
  const char16_t* const* t;
  const u32* c;
  const float* range;
  DdiPerfGraphGetData(id, &title, &seriesCount, &n, &c, &range, &toggleCount, &t, &state);
  EXPECT_EQ(seriesCount, 0u) << "a destroyed graph answers no series";
  EXPECT_EQ(toggleCount, 0u);
  GrDeviceEndFrame(device);
}

TEST(GrMaterialConst, NamesKeepTheirFirstIdAndTheSmallerCount) {
  u32 id = GrMaterialConstRegister1("testLightAmbient");
  LogCapture log;
  EXPECT_EQ(GrMaterialConstRegister1("testLightAmbient"), id);
  EXPECT_TRUE(log.Lines().empty());
  u32 four = GrMaterialConstRegister("testFour", 4);
  EXPECT_EQ(four, id + 1);
  EXPECT_EQ(GrMaterialConstRegister("testFour", 3), four);
  EXPECT_EQ(GrMaterialConstGetRegisterCount(four), 3u);
  EXPECT_EQ(GrMaterialConstRegister("testFour", 4), four);
  EXPECT_EQ(GrMaterialConstGetRegisterCount(four), 3u);
  std::vector<std::string> lines = log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Constant testFour already specified as 3 registers not 4.");
  EXPECT_STREQ(GrMaterialConstGetName(four), "testFour");
  EXPECT_STREQ(GrMaterialConstGetName(0x7FFFFFFF), "");
}

TEST_F(GrDeviceTest, CullingGridOfACameraLookingDown) {
  // Eye at (0, 0, 100) looking down -z, right along +x; the far rectangle
  // (-50..50 x -25..25) lies on the ground.
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-50, -25, 50, 25}, 100);
  const GrRow r0 = {1, 0, 0, 0}, r1 = {0, -1, 0, 0}, r2 = {0, 0, -1, 100};
  GrTransformMultiplyAxes(GR_TRANSFORM_VIEW, r0, r1, r2);
  const float step[2] = {10, 10};
  GrCullRowRange rows[8];
  s32 bounds[4];
  GrCullBuildGridRanges(step, {-4, 4}, rows, bounds);
  EXPECT_EQ(bounds[0], -5);
  EXPECT_EQ(bounds[1], -3);
  EXPECT_EQ(bounds[2], 5);
  EXPECT_EQ(bounds[3], 3);
  EXPECT_EQ(rows[0].first, 0);  // row -4 is below the volume
  EXPECT_EQ(rows[0].end, 0);
  for (int j = 1; j < 7; ++j) {
    EXPECT_EQ(rows[j].first, -5) << j;
    EXPECT_EQ(rows[j].end, 5) << j;
  }
  EXPECT_EQ(rows[7].end, 0);
  s32 only[4];
  GrCullBuildGridRanges(step, {0, 0}, nullptr, only);
  EXPECT_EQ(only[2], 5);
  EXPECT_ASSERT(GrCullBuildGridRanges(step, {0, 1}, nullptr, only),
                "horzLineData || (horzLineRange.min == horzLineRange.max)");
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
}

std::string s_note;
void KeepNote(const char* text) {
  s_note = text;
}

TEST(GrPerf, SlowBlitNoteNamesFormatsAndFlagsInOrder) {
  GrTraceHook previous = GrTraceSetHook(KeepNote);
  GrPerfNoteSlowBlit(0, 0, "DdiTextureBlt()", GR_FORMAT_RGB_565, GR_FORMAT_DXT5, 7);
  EXPECT_EQ(s_note,
            "DdiTextureBlt(): No direct blitter for conversion from DXT5 to RGB 565 (blending) "
            "(preserve rgb) (preserve alpha)");
  GrTraceSetHook(previous);
}

}  // namespace
