// The label art of character creation.
#include "game/ui/game/charcreate/crlabelart.h"

#include <cstring>

#include "base/rtl/file.h"
#include "engine/frame/framecontent.h"

namespace {

constexpr u32 TEX_OP_BLEND = 7;
constexpr float LEFT = 5;
constexpr float UP = 8;

}  // namespace

u32 CrLabelArtProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_BORDERS:
      if (param)
        std::memset(param, 0, 4 * sizeof(float));
      return 0;
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (done && (done->invalidLayers & 1u)) {
        const float* r = done->frameRect;
        const float rect[4] = {r[0] - LEFT, r[1] + UP, r[2], r[3] + UP};
        char16_t name[FILE_ID_MAX_PATH];
        FileIdToName(CR_LABEL_ART, name);
        const float pos[2] = {0, 0};
        const float size[2] = {256, 64};
        FrameAddArtContent(hdr->frameId, rect, name, Coord2u{256, 64}, pos, size, TEX_OP_BLEND, 0,
                           0, nullptr);
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
