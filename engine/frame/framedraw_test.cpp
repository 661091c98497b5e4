// The render steps end to end: frames drawn through the event pump onto a
// graphics device whose back end records every command.
#include <sstream>
#include <string>
#include <vector>

#include "engine/frame/framecontent.h"
#include "engine/frame/frameinputtest.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grddi.h"

namespace {

using namespace frameinput;

// One line per recorded command that shows what the frame drew: viewports,
// draw batches with their number of draws, clears, cursors, presents.
std::vector<std::string> DrawLog(const CGrRecorder& recorder) {
  std::vector<std::string> log;
  u32 draws = 0;
  bool inBatch = false;
  auto endBatch = [&] {
    if (inBatch)
      log.push_back("batch " + std::to_string(draws));
    inBatch = false;
  };
  for (const GrRecordedCommand& cmd : recorder.commands) {
    std::ostringstream line;
    switch (cmd.type) {
      case DDI_CMD_DRAW_BATCH:
        endBatch();
        inBatch = true;
        draws = 0;
        continue;
      case DDI_CMD_DRAW_GEOMETRY:
      case DDI_CMD_DRAW_BUFFER:
        ++draws;
        continue;
      case DDI_CMD_DRAW_MATERIAL:
      case DDI_CMD_DRAW_SHADER:
      case DDI_CMD_SET_LIGHT:
        continue;
      case DDI_CMD_SET_VIEWPORT: {
        const auto& v = cmd.As<DdiCmdSetViewport>();
        line << "viewport " << v.x0 << " " << v.y0 << " " << v.x1 << " " << v.y1;
        break;
      }
      case DDI_CMD_CLEAR:
        line << "clear";
        break;
      case DDI_CMD_SET_CURSOR:
        line << "cursor";
        break;
      case DDI_CMD_PRESENT:
        line << "present";
        break;
      default:
        endBatch();
        continue;
    }
    endBatch();
    log.push_back(line.str());
  }
  endBatch();
  return log;
}

class FrameDrawTest : public FrameInputTest {
 protected:
  u32 MakePainted(u32 parentId, float x, float y, float w, float h, u32 styles = 0) {
    u32 id = FrameCreate(parentId, styles, 0, &PaintedProc, nullptr, nullptr);
    const float pos[2] = {x, y};
    const float size[2] = {w, h};
    FrameSetRect(id, pos, size);
    return id;
  }
};

// A small form: a panel with a text line and a nested box, drawn three
// times. The first frame builds everything; the next two replay the same
// commands without rebuilding.
TEST_F(FrameDrawTest, ThreeFramesOfAFormGiveTheSameCommands) {
  u32 panel = MakePainted(0, 100, 100, 300, 200);
  MakePainted(panel, 20, 20, 100, 50);
  Handlers()[FRAME_MSG_PAINT_DONE] = [panel](const FrameMsgHeader* hdr, void* msg,
                                             void*) -> std::optional<u32> {
    const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
    if (hdr->frameId == panel && (done->invalidLayers & (1u << FRAME_LAYER_TEXT))) {
      const float rect[4] = {10, 10, 290, 190};
      FrameAddTextContent(panel, u"Vardenholm", 10, rect, 0, FRAME_TEXT_STYLE_DEFAULT, 0, 0,
                          nullptr, nullptr, FRAME_LAYER_TEXT);
    }
    return 0u;
  };
  m_recorder->Clear();
  for (int i = 0; i < 3; ++i)
    NextFrame();
  // Per frame: the root's viewport (it draws nothing), the panel's with
  // its background and then its text (layers in order), the box's with its
  // background, the viewport reset, the software cursor above everything,
  // the present.
  const std::vector<std::string> frame = {
      "viewport 0 0 1 1",
      "viewport 0.1125 0.15 0.45 0.45",
      "batch 1",
      "batch 1",
      "viewport 0.135 0.18 0.2475 0.255",
      "batch 1",
      "viewport 0 0 1 1",
      "batch 1",
      "present",
  };
  std::vector<std::string> want;
  for (int i = 0; i < 3; ++i)
    want.insert(want.end(), frame.begin(), frame.end());
  EXPECT_EQ(DrawLog(*m_recorder), want);
}

// A box half out of the top of a panel: its background (frame layers) and
// its picture (a client layer) are drawn in the viewport of what is seen of
// it. A panel with a scroll offset (as a scroll view's clip frame) cuts its
// children at its edges; one without lets them reach past it.
TEST_F(FrameDrawTest, ClientLayersAreCutWhereTheFrameIsCut) {
  struct Case {
    const char* name;
    bool scrolled;
    std::vector<std::string> box;  // the box's part of the frame's log
  };
  const Case cases[] = {
      {"scrolled panel", true, {"viewport 0.135 0.375 0.2475 0.45", "batch 1", "batch 1"}},
      {"plain panel", false, {"viewport 0.135 0.375 0.2475 0.525", "batch 1", "batch 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handlers().clear();
    u32 panel = FrameCreate(0, 0, 0, &TestProc, nullptr, nullptr);
    const float pos[2] = {100, 100};
    const float size[2] = {300, 200};
    FrameSetRect(panel, pos, size);
    if (c.scrolled) {
      const float zero[2] = {0, 0};
      FrameSetScrollOffset(panel, zero);
    }
    u32 box = MakePainted(panel, 20, 150, 100, 100);
    Handlers()[FRAME_MSG_PAINT_DONE] = [box](const FrameMsgHeader* hdr, void* msg,
                                             void*) -> std::optional<u32> {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (hdr->frameId == box && (done->invalidLayers & (1u << 5))) {
        const float picture[4] = {10, 10, 90, 90};
        FrameSendContentMessage(box, 0, 0, picture, 5, nullptr);
      }
      return 0u;
    };
    NextFrame();
    m_recorder->Clear();
    NextFrame();
    std::vector<std::string> want = {"viewport 0 0 1 1", "viewport 0.1125 0.15 0.45 0.45"};
    want.insert(want.end(), c.box.begin(), c.box.end());
    want.insert(want.end(), {"viewport 0 0 1 1", "batch 1", "present"});
    EXPECT_EQ(DrawLog(*m_recorder), want);
    FrameDestroy(panel);
    NextFrame();
  }
}

}  // namespace
