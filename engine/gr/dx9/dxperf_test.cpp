// The performance display through command records and the core's graphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/gr/dx9/dxdevice.h"
#include "engine/gr/dx9/dxperf.h"
#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/dx9/dxwindow.h"
#include "engine/gr/grfont.h"
#include "engine/gr/grid.h"
#include "engine/gr/grperf.h"
#include "engine/gr/img/imgfmt.h"

namespace {

TEST(DxPerfLabels, ValueLabelsByRange) {
  struct Case {
    float min, max;
    u32 k;
    const char16_t* text;
  };
  const Case cases[] = {
      {0, 100, 1, u"10"},  {0, 100, 10, u"100"}, {0, 1, 1, u"0.10"},
      {0, 1, 10, u"1.00"}, {5, 25, 5, u"15"},    {0, 2.5f, 4, u"1.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    EXPECT_EQ(IDxPerfValueLabel(c.min, c.max, c.k), std::u16string(c.text));
  }
}

// The label rows in the built-in font: each text's ink stays in its own
// 16-texel row, an empty text leaves its row clear, wider text reaches
// further right and text wider than a row is cut at the texture's edge.
TEST(DxPerfLabels, RowsInTheBuiltInFont) {
  CIGrFont* font = IGrFontCreateBuiltIn();
  const std::u16string texts[] = {u"1", u"100", u"", u"Frame time (ms) and a lot more text"};
  const u32 rows = 4, height = 64 + DX_PERF_ROW_HEIGHT;  // a spare row stays clear
  std::vector<u8> coverage(DX_PERF_LABEL_WIDTH * height, 0);
  IDxPerfWriteLabels(font, coverage.data(), rows, texts);
  IGrFontRelease(font);

  struct Ink {
    u32 texels = 0;
    u32 right = 0;  // one past the rightmost inked column
  };
  auto inkOfRow = [&](u32 row) {
    Ink ink;
    for (u32 y = row * DX_PERF_ROW_HEIGHT; y < (row + 1) * DX_PERF_ROW_HEIGHT; ++y)
      for (u32 x = 0; x < DX_PERF_LABEL_WIDTH; ++x)
        if (coverage[y * DX_PERF_LABEL_WIDTH + x] > 64) {
          ++ink.texels;
          ink.right = std::max(ink.right, x + 1);
        }
    return ink;
  };
  const Ink one = inkOfRow(0), hundred = inkOfRow(1), empty = inkOfRow(2), wide = inkOfRow(3),
            spare = inkOfRow(4);
  EXPECT_GT(one.texels, 0u);
  EXPECT_GT(hundred.right, one.right * 2);
  EXPECT_LT(hundred.right, DX_PERF_LABEL_WIDTH / 2);
  EXPECT_EQ(empty.texels, 0u);
  EXPECT_GE(wide.right, DX_PERF_LABEL_WIDTH - 8);
  EXPECT_EQ(spare.texels, 0u);
  // Glyphs keep to their row: the top and bottom texel rows of each label
  // row carry at most faint ink from the shrink.
  for (u32 row = 0; row < rows; ++row)
    for (u32 x = 0; x < DX_PERF_LABEL_WIDTH; ++x) {
      EXPECT_LT(coverage[row * DX_PERF_ROW_HEIGHT * DX_PERF_LABEL_WIDTH + x], 200) << row;
    }
}

class DxPerfTest : public DxCoreTest {
 protected:
  void SetUp() override { SetUpDevice(1024, 768); }
  void TearDown() override {
    for (CGrPerfGraph* g : graphs)
      IGrPerfGraphRelease(g);
    DxCoreTest::TearDown();
  }
  u32 Graph(float min, float max, u32 toggles = 0) {
    static const char16_t* const kSeries[2] = {u"frame", u"draw"};
    static const u32 kColors[2] = {0xFFFF0000, 0xFF00FF00};
    static const char16_t* const kToggles[2] = {u"one", u"two"};
    graphs.push_back(
        IGrPerfGraphCreate(u"Timing", 2, kSeries, kColors, {min, max}, toggles, kToggles));
    return IGrPerfGraphGetId(graphs.back());
  }
  void On(bool on) {
    DdiCmdPerfDisplay cmd = {};
    cmd.hdr = {sizeof(cmd), DDI_CMD_PERF_DISPLAY};
    cmd.on = on;
    EXPECT_EQ(Execute(&cmd, sizeof(cmd), context->deviceId), DDI_RESULT_OK);
  }
  void Sample(u32 id, float a, float b) {
    const float samples[2] = {a, b};
    DdiCmdPerfGraphSample cmd = {};
    cmd.hdr = {sizeof(cmd), DDI_CMD_PERF_GRAPH_SAMPLE};
    cmd.graphId = id;
    cmd.samples = samples;
    EXPECT_EQ(Execute(&cmd, sizeof(cmd), context->deviceId), DDI_RESULT_OK);
  }
  DxPerfGraph* Shown() {
    DxPerfDisplay* display = context->perfDisplay;
    return display && display->selected ? display->graphs[display->selected] : nullptr;
  }

  std::vector<CGrPerfGraph*> graphs;
};

TEST_F(DxPerfTest, LayoutOfA1024By768BackBuffer) {
  On(true);
  const u32 id = Graph(0, 100);
  Sample(id, 50, 50);
  context->perfDisplay->selected = id;  // the core's frame-time graph is there too
  GrDeviceEndFrame(device);             // present draws the display and lays it out
  DxPerfGraph* graph = Shown();
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->left, 4.0f);
  EXPECT_EQ(graph->right, 836.0f);
  EXPECT_EQ(graph->top, 154.0f);
  EXPECT_EQ(graph->bottom, 614.0f);
  ASSERT_EQ(graph->rings.size(), 2u);
  EXPECT_EQ(graph->rings[0].size(), 416u);
  // Samples above and below the range sit on the top and bottom lines.
  const u32 at = graph->writePosition;
  Sample(id, 250, -3);
  EXPECT_EQ(graph->rings[0][at].y, 154.0f);
  EXPECT_EQ(graph->rings[1][at].y, 614.0f);
  Sample(id, 25, 75);
  EXPECT_EQ(graph->rings[0][at + 1].y, 614.0f - 0.25f * 460);
  // The display draws in scenes of its own with the device's line lists.
  const u64 draws = Calls().Count(GPU_CALL_DRAW_PRIMITIVE_UP);
  GrDeviceEndFrame(device);
  EXPECT_GE(Calls().Count(GPU_CALL_DRAW_PRIMITIVE_UP) - draws, 3u);
  On(false);
  const u64 off = Calls().Count(GPU_CALL_DRAW_PRIMITIVE_UP);
  GrDeviceEndFrame(device);
  EXPECT_EQ(Calls().Count(GPU_CALL_DRAW_PRIMITIVE_UP), off);
}

TEST_F(DxPerfTest, KeysToggleAndTabCycles) {
  On(true);
  const u32 first = Graph(0, 1, 2);
  const u32 second = Graph(0, 1);
  Sample(first, 0, 0);
  Sample(second, 0, 0);
  DxPerfDisplay* display = context->perfDisplay;
  ASSERT_NE(display, nullptr);
  display->selected = first;
  GrDeviceEndFrame(device);
  EXPECT_EQ(display->selected, first);
  const HWin window = context->devWindow;
  // 'w' and '0' are both bit 0; 'a' is bit 10; other characters do nothing.
  struct Case {
    u32 character;
    u32 state;
  };
  for (const Case& c :
       {Case{'w', 0x1}, Case{'0', 0x0}, Case{'a', 0x400}, Case{'#', 0x400}, Case{'1', 0x402}}) {
    SCOPED_TRACE(c.character);
    WinSendMessage(window, DX_WM_SYSCHAR, c.character, 0);
    EXPECT_EQ(display->graphs[first]->toggleState, c.state);
  }
  // Tab goes round the graphs (the core's frame-time graph among them);
  // releasing the shown graph shows the next.
  WinSendMessage(window, DX_WM_CHAR, 9, 0);
  EXPECT_EQ(display->selected, second);
  for (u32 i = 0; i < 8 && display->selected != first; ++i)
    WinSendMessage(window, DX_WM_CHAR, 9, 0);
  EXPECT_EQ(display->selected, first);
  DdiCmdReleaseId release = {};
  release.hdr = {sizeof(release), DDI_CMD_RELEASE_ID};
  release.idType = DDI_ID_PERF_GRAPH;
  release.id = first;
  Execute(&release, sizeof(release), context->deviceId);
  EXPECT_EQ(display->selected, second);
  // Its textures are managed: the display outlives a reset.
  ASSERT_TRUE(IDxDeviceUpdate(context, DX_UPDATE_REBUILD));
  EXPECT_EQ(context->perfDisplay, display);
  GrDeviceEndFrame(device);
}

class DxPerfPictureTest : public DxPerfTest {
 protected:
  void SetUp() override { SetUpDevice(320, 240); }
};

TEST_F(DxPerfPictureTest, GraphOverTheFrame) {
  On(true);
  const u32 id = Graph(0, 100, 2);
  context->perfDisplay->selected = id;
  Sample(id, 0, 0);
  GrDeviceEndFrame(device);  // lays the graph out
  for (u32 i = 0; i < 64; ++i)
    Sample(id, float(i * 3 % 100), float(50 + (i % 8) * 5));
  WinSendMessage(context->devWindow, DX_WM_SYSCHAR, '1', 0);
  GrDeviceClear(device, 3, 0xFF102030);
  std::vector<u32> pixels(320 * 240);
  ASSERT_TRUE(GrDeviceReadBackBuffer(device, GR_FORMAT_ARGB_8888, {320, 240}, pixels.data()));
  DxExpectGolden(pixels, 320, 240, "perf_display");
}

}  // namespace
