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

}  // namespace
